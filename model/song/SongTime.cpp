/*
 * Connects the song to the timing algorithm it inherits from: it tells the algorithm when its
 * caches are out of date and answers its questions about the song. The constructor subscribes to
 * whatever can change the timing, and those notifications end in MarkDirty, some after a filter.
 * The getters below read sequence, patterns and tracks afresh through the weak song reference.
 * Each of them copes with a song that is null or gone by returning a neutral value.
 */
#include "model/song/SongTime.h"

#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentListEvents.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/pattern/Pattern.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternSequence.h"
#include "model/pattern/PatternTrackAutomationCacheImpl.h"
#include "model/GlobalSongData.h"
#include "model/song/SongTimeAlgorithmRecalcCacheCommand.h"
#include "model/song/SpeedTiming.h"
#include "model/tracks/SequencerTrack.h"

namespace {

// Engine versions below this one count in ticks: version 2 is tick based, version 3 is not.
constexpr int kFirstLinesPerBeatSongEngine = 3;

}  // namespace

// Without a song nothing is observed and the getters give their fallbacks. The notifiers are
// delivered in this object's own role, so MarkDirty does not run on the thread that made the edit.
TSongTime::TSongTime(TSongPartsContext* song, EThreadRole role)
    : TSongTimeAlgorithm(role, song, std::pmr::new_delete_resource()) {
  if (!song) {
    return;
  }
  const TObservable::TNotifierMode mode = TObservable::kDeliverInObserverRole;
  TPatternSequence& sequence = song->PatternSequence();
  sequence.PosAddedObservable().AddDidChangeNotifier<&TSongTime::MarkDirty>(this, mode);
  sequence.AssignmentChangedObservable().AddDidChangeNotifier<&TSongTime::MarkDirty>(this, mode);
  sequence.Entries().RemovedObservable().AddDidChangeNotifier<&TSongTime::MarkDirty>(this, mode);
  if (TPatternPool* pool = song->FindPatternPool()) {
    pool->PatternsSwappedObservable().AddDidChangeNotifier<&TSongTime::MarkDirty>(this, mode);
    pool->AliasChangedObservable().AddDidChangeNotifier<&TSongTime::MarkDirty>(this, mode);
    pool->NumberOfLinesChangedObservable().AddDidChangeNotifier<&TSongTime::MarkDirty>(this, mode);
    pool->AutomationAddedObservable().AddNotifier(this, &TSongTime::OnAutomationChange, mode);
    pool->AutomationRemovedObservable().AddNotifier(this, &TSongTime::OnAutomationChange, mode);
    pool->AutomationChangedObservable().AddNotifier(this, &TSongTime::OnAutomationChange, mode);
    // Unlike the notifiers above, this listener takes no delivery mode; OnLineChanged sorts out
    // the thread itself.
    pool->AddLineChangeListener(this, &TSongTime::OnLineChanged);
  }
  song->Tracks().GetAddedRemovedOrSwappedObservable().AddNotifier(this, &TSongTime::OnTracksChanged, mode);
  // The list's observable reports later changes only, so tracks that already exist are watched by
  // hand.
  for (int i = 0; i < song->Tracks().Count(); ++i) {
    WatchTrack(*song->Tracks().At(i), true);
  }
}

// The pool holds a bare pointer to this object for line changes, so it must be taken off here. If
// the song has already died, there is no pool left to ask.
TSongTime::~TSongTime() {
  if (const TSongPartsContext* song = Song()) {
    if (TPatternPool* pool = song->FindPatternPool()) {
      pool->RemoveLineChangeListener(this, &TSongTime::OnLineChanged);
    }
  }
}

// ---- what marks the caches dirty

void TSongTime::OnLineChanged(void* songTime, TPattern* pattern, TPatternTrack* track, int row,
                              const TPatternLine& oldLine, const TPatternLine& newLine) {
  // The pointer travels as void*, so registration has to pass exactly a TSongTime*, not a pointer
  // to a base class.
  auto* self = static_cast<TSongTime*>(songTime);
  // Both lines count: overwriting a tempo command with an empty line changes the timing as much as
  // entering one. Plain note edits stop here and leave the caches valid.
  if (!LineHasTimingCommand(oldLine) && !LineHasTimingCommand(newLine)) {
    return;
  }
  // The caches are touched in this object's role only; a change made in another role is passed on
  // as a command.
  if (CurrentThreadRole() == self->Role()) {
    self->MarkDirty();
  } else if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostCommand(self->Role(), new TSongTimeAlgorithmRecalcCacheCommand(self));
  }
}

void TSongTime::OnAutomationChange(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TTrackAutomationEventObservable*>(sender);
  // Only automation on the master track matters, as the global timing parameters sit on that
  // track's first device (see GlobalParameterDevice).
  if (code != TObservable::kDidChange || !event || event->mTrackIndex != MasterTrackIndex() || !event->mpParameter) {
    return;
  }
  const TString& name = event->mpParameter->KeyName();
  if (name == TString(u"BPM") || name == TString(u"LPB") || name == TString(u"TPL")) {
    MarkDirty();
  }
}

// Checks the present state first, so watching a track twice does not add a second notifier and
// unwatching an unknown one does nothing.
void TSongTime::WatchTrack(TSequencerTrack& track, bool watch) {
  const bool watched = track.mNumberOfVisibleEffectColumns.HasDidChangeNotifier<&TSongTime::MarkDirty>(this);
  if (watch && !watched) {
    track.mNumberOfVisibleEffectColumns.AddDidChangeNotifier<&TSongTime::MarkDirty>(
        this, TObservable::kDeliverInObserverRole);
  } else if (!watch && watched) {
    track.mNumberOfVisibleEffectColumns.RemoveDidChangeNotifier<&TSongTime::MarkDirty>(this);
  }
}

void TSongTime::OnTracksChanged(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentListAddedRemovedOrSwappedObservable*>(sender);
  if (code != TObservable::kDidChange || !event) {
    return;
  }
  if (const auto* change = dynamic_cast<TDocumentListElementEvent*>(event->Cause())) {
    if (auto* track = dynamic_cast<TSequencerTrack*>(change->Node())) {
      // An element event that is not an addition is taken as a removal and ends the watch. Causes
      // that are not element events, such as a swap, skip this and just mark the caches dirty.
      WatchTrack(*track, dynamic_cast<const TDocumentWasAddedObservable*>(change) != nullptr);
    }
  }
  MarkDirty();
}

// ---- the data source

bool TSongTime::IsTickBasedTiming() const {
  const TSongPartsContext* song = Song();
  return song && song->GlobalSongData().mPlaybackEngineVersion.Value() < kFirstLinesPerBeatSongEngine;
}

double TSongTime::LinesPerBeatForTicks(int ticks) const {
  const TSongPartsContext* song = Song();
  return SpeedTimingLinesPerBeat(ticks, song && song->GlobalSongData().mAdjustVstTempoWithTPL.Value());
}

int TSongTime::SequenceLength() const {
  const TSongPartsContext* song = Song();
  return song ? song->PatternSequence().EntryCount() : 0;
}

int TSongTime::HighestPatternIndex() const {
  const TSongPartsContext* song = Song();
  return song ? song->PatternSequence().HighestPatternIndex() : 0;
}

const std::vector<int>& TSongTime::UsedPatternIndices() const {
  const TSongPartsContext* song = Song();
  // Returned by reference, so the fallback has to be a member; a temporary would dangle.
  return song ? song->PatternSequence().UsedPatternIndices() : mNoPatterns;
}

int TSongTime::PatternAtSequencePos(int sequenceIndex) const {
  const TSongPartsContext* song = Song();
  const TPatternSequenceEntry* entry = song ? song->PatternSequence().EntryAt(sequenceIndex) : nullptr;
  // A missing entry reads as pattern 0, which callers cannot tell from a real pattern 0.
  return entry ? entry->PatternIndex() : 0;
}

int TSongTime::TrackCount(int pattern) const {
  const TSongPartsContext* song = Song();
  const TPatternPool* pool = song ? song->FindPatternPool() : nullptr;
  // An existing pattern answers with its own track count; the song's track list serves only when
  // the pattern or the pool is missing.
  if (const TPattern* found = pool ? pool->PatternAt(pattern) : nullptr) {
    return found->TrackCount();
  }
  return song ? song->Tracks().Count() : 0;
}

const TPatternTrackAutomationCache* TSongTime::AutomationCache(int pattern, int track) const {
  const TSongPartsContext* song = Song();
  const TPatternPool* pool = song ? song->FindPatternPool() : nullptr;
  const TPatternTrack* slot = pool ? pool->PatternTrackAt(pattern, track) : nullptr;
  return slot ? &slot->AutomationCache() : nullptr;
}

int TSongTime::NumberOfLines(int pattern) const {
  const TSongPartsContext* song = Song();
  const TPatternPool* pool = song ? song->FindPatternPool() : nullptr;
  return pool ? pool->NumberOfLinesInPattern(pattern) : 64;
}

int TSongTime::VisibleEffectColumns(int track) const {
  const TSongPartsContext* song = Song();
  const TSequencerTrack* found = song ? song->Tracks().At(track) : nullptr;
  return found ? found->mNumberOfVisibleEffectColumns.Value() : 0;
}

TCharacterPair TSongTime::EffectNumberAt(int pattern, int track, int line, int column) const {
  const TSongPartsContext* song = Song();
  const TPatternPool* pool = song ? song->FindPatternPool() : nullptr;
  const TPatternTrack* slot = pool ? pool->PatternTrackAt(pattern, track) : nullptr;
  if (!slot) {
    return TPatternLineEffectColumn::kEmptyNumber;
  }
  const TPatternLine& stored = slot->GetLine(line);
  // A line may store fewer columns than are asked for. EffectAmountAt applies the same test, so
  // column 2 of a line with one stored column gives the empty number here and amount 0 there.
  return column < stored.EffectColumnCount() ? stored.EffectColumn(column).mNumber
                                             : TPatternLineEffectColumn::kEmptyNumber;
}

uint8_t TSongTime::EffectAmountAt(int pattern, int track, int line, int column) const {
  const TSongPartsContext* song = Song();
  const TPatternPool* pool = song ? song->FindPatternPool() : nullptr;
  const TPatternTrack* slot = pool ? pool->PatternTrackAt(pattern, track) : nullptr;
  if (!slot) {
    return 0;
  }
  const TPatternLine& stored = slot->GetLine(line);
  return column < stored.EffectColumnCount() ? stored.EffectColumn(column).mValue : 0;
}

TFilterDevice* TSongTime::GlobalParameterDevice() const {
  const TSongPartsContext* song = Song();
  const TSequencerTrack* master = song ? song->Tracks().At(MasterTrackIndex()) : nullptr;
  return master ? master->FilterDevices().GetDevice(0) : nullptr;
}

int TSongTime::MasterTrackIndex() const {
  const TSongPartsContext* song = Song();
  // The master track follows the sequencer tracks: with 8 of them, at 0 to 7, it has index 8.
  // Without a song, -1 matches no track.
  return song ? song->GetSequencerTrackCount() : -1;
}

TSongPosition TSongTime::EndPosition() {
  const int count = SequenceLength();
  if (count <= 0) {
    return {};
  }
  const TSongPartsContext* song = Song();
  const TPatternPool* pool = song ? song->FindPatternPool() : nullptr;
  const int pattern = PatternAtSequencePos(count - 1);
  // The end lies one past the last played line: 4 entries whose last pattern plays 64 lines give
  // {3, 64, 0.0}. It asks for the played length, not the NumberOfLines value.
  return {count - 1, pool ? pool->PlayedNumberOfLinesInPattern(pattern) : 0, 0.0};
}
