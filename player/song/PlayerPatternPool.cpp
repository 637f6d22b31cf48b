/*
 * Keeps a player-side copy of the document's pattern pool in step with the document. The
 * constructor copies the patterns, then registers for changes and builds the caches of alias
 * tracks. Additions take two steps: a directly delivered Prepare handler builds the new object and
 * any larger list storage, and a second handler for the same event inserts them. Single line edits
 * travel as commands to the audio thread, which looks the track up again by its indices. Handlers
 * that change the pattern list or a pattern's length finish by telling the song engine.
 */
#include "player/song/PlayerPatternPool.h"

#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "model/pattern/Pattern.h"
#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternPoolEvents.h"
#include "model/pattern/PatternTrack.h"
#include "model/pattern/PatternTrackAliasChangedObservable.h"
#include "model/pattern/PatternTrackListEvents.h"
#include "player/PlayerSongEngine.h"
#include "player/common/PlayerListSwap.h"
#include "player/song/PlayerPattern.h"
#include "player/song/PlayerPatternPoolSetNewLineCommand.h"
#include "player/song/PlayerPatternTrack.h"
#include "player/common/PlayerPreparedChange.h"
#include "player/song/PlayerPatternSongContext.h"

#include <algorithm>

namespace {

using TPatternStorage = TPlayerListStorage<TPtr<TPlayerPattern>>;
using TPatternTrackStorage = TPlayerListStorage<TPtr<TPlayerPatternTrack>>;

// What a Prepare handler leaves for the handler that inserts. mpStorage stays null unless the list
// has to grow, and mpPattern is null when nothing was prepared for the event, which makes the
// inserting handler build the pattern itself.
struct TPreparedPattern {
  TPtr<TPlayerPattern> mpPattern;
  TPtr<TPatternStorage> mpStorage;
};

struct TPreparedPatternTrack {
  TPtr<TPlayerPatternTrack> mpTrack;
  TPtr<TPatternTrackStorage> mpStorage;
};

}  // namespace

// The order matters: the list is complete before notifiers can change it, and alias caches come
// last because they read other patterns. Room is reserved up front from PlayerListCapacity, the
// same measure the Prepare handlers use when the list grows.
TPlayerPatternPool::TPlayerPatternPool(TPlayerPatternSongContext* song, TPatternPool* pool)
    : mpPatternPool(pool), mpSong(song) {
  const int count = pool->NumberOfPatterns();
  mPatterns.reserve(PlayerListCapacity(static_cast<std::size_t>(count)));
  for (int index = 0; index < count; ++index) {
    TPattern* pattern = pool->PatternAt(index);
    std::vector<TPtr<TPatternTrack>> tracks;
    std::vector<int> aliases;
    for (int track = 0; track < pattern->TrackCount(); ++track) {
      tracks.emplace_back(pattern->Track(track));
      // Alias indices are read here and passed along beside the tracks, matching what an
      // added-pattern event carries, so TPlayerPattern is built the same way in both cases.
      aliases.push_back(pattern->Track(track)->mAliasPatternIndex.Value());
    }
    mPatterns.emplace_back(new TPlayerPattern(song, this, pattern, index, tracks, aliases));
  }
  RegisterNotifiers();
  BuildAliasCaches();
}

TPlayerPatternPool::~TPlayerPatternPool() {
  // The line listener is registered with a plain this pointer, so it has to go before the object
  // does. The document pool must therefore still exist at this point, even after ForgetSong.
  mpPatternPool->RemoveLineChangeListener(this, &TPlayerPatternPool::OnLineChanged);
}

// Handlers use mpSong without a null check, so they are detached before it is cleared. Line
// commands that are already queued are covered separately: their Execute asks HasSong() first.
void TPlayerPatternPool::ForgetSong() {
  mpPatternPool->RemoveLineChangeListener(this, &TPlayerPatternPool::OnLineChanged);
  DetachAllAndCheckIdle();
  mpSong = nullptr;
}

// For both kinds of addition the Prepare handler is registered with direct delivery, ahead of the
// handler that inserts, so that the prepared object is waiting when the insertion asks for it.
void TPlayerPatternPool::RegisterNotifiers() {
  const TObservable::TNotifierMode anyThread = TObservable::kDeliverDirect;
  TPatternPool& pool = *mpPatternPool;
  pool.PatternAddedObservable().AddNotifier(this, &TPlayerPatternPool::OnPatternAddedPrepare, anyThread);
  pool.PatternAddedObservable().AddNotifier(this, &TPlayerPatternPool::OnPatternAdded);
  pool.PatternRemovedObservable().AddNotifier(this, &TPlayerPatternPool::OnPatternRemoved);
  pool.PatternsSwappedObservable().AddNotifier(this, &TPlayerPatternPool::OnPatternsSwapped);
  pool.PatternTrackAddedObservable().AddNotifier(this, &TPlayerPatternPool::OnPatternTrackAddedPrepare, anyThread);
  pool.PatternTrackAddedObservable().AddNotifier(this, &TPlayerPatternPool::OnPatternTrackAdded);
  pool.PatternTrackRemovedObservable().AddNotifier(this, &TPlayerPatternPool::OnPatternTrackRemoved);
  pool.PatternTracksSwappedObservable().AddNotifier(this, &TPlayerPatternPool::OnPatternTracksSwapped);
  pool.AliasChangedObservable().AddNotifier(this, &TPlayerPatternPool::OnPatternTrackAliasChanged);
  pool.NumberOfLinesChangedObservable().AddNotifier(this, &TPlayerPatternPool::OnNumberOfLinesChanged);
  pool.AddLineChangeListener(this, &TPlayerPatternPool::OnLineChanged);
}

void TPlayerPatternPool::BuildAliasCaches() {
  // An alias track's target may come after it in the pool: its cache waits until all exist.
  for (const TPtr<TPlayerPattern>& pattern : mPatterns) {
    for (int index = 0; index < pattern->TrackCount(); ++index) {
      TPlayerPatternTrack& track = *pattern->Track(index);
      if (!track.IsAutomationCacheBuilt()) {
        // The flag is set for ordinary tracks as well, although only alias tracks are rebuilt
        // here; a second call then finds nothing left to do.
        track.SetAutomationCacheBuilt();
        if (track.AliasPatternIndex() != -1) {
          track.RebuildAutomationCache();
        }
      }
    }
  }
}

// Takes any index and returns null outside the list, so callers can pass indices from events and
// commands unchecked, as long as they test the result.
TPlayerPattern* TPlayerPatternPool::Pattern(int index) const {
  return index >= 0 && index < PatternCount() ? mPatterns[static_cast<std::size_t>(index)].Get() : nullptr;
}

int TPlayerPatternPool::NumberOfLines(int pattern) const {
  const TPlayerPattern* found = Pattern(pattern);
  // A missing pattern still reports a line count, kMissingPatternLines, so callers need no null
  // case of their own.
  return found ? found->NumberOfLines() : kMissingPatternLines;
}

// Restores the rule that a pattern's index equals its position in mPatterns. After pattern 2 of
// five is removed, the former 3 and 4 become 2 and 3.
void TPlayerPatternPool::RenumberPatterns() {
  for (int index = 0; index < PatternCount(); ++index) {
    Pattern(index)->SetIndex(index);
  }
}

// Searches by document object, not by index, so the result does not depend on how the list was
// renumbered in the meantime. Null means the pattern has no player copy here.
TPlayerPattern* TPlayerPatternPool::FindPattern(const TPattern* pattern) const {
  for (const TPtr<TPlayerPattern>& each : mPatterns) {
    if (each->Document() == pattern) {
      return each.Get();
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Patterns

void TPlayerPatternPool::OnPatternAddedPrepare(TObservable* sender, int code) {
  auto* event = dynamic_cast<TPatternWasAddedObservable*>(sender);
  if (code != TObservable::kDidChange || !event || !event->mpPattern) {
    return;
  }
  // Cache memory is grown before the pattern is built, in this handler, so the inserting step does
  // not have to ask for it.
  mpSong->GrowPatternAutomationCacheMemory();
  TPreparedPattern prepared;
  // Tracks and aliases come from the event, not from the document pattern, so the copy reflects
  // the state that the event describes.
  prepared.mpPattern = new TPlayerPattern(mpSong, this, event->mpPattern.Get(), event->Index(), event->mTracks,
                                          event->mAliasPatternIndices);
  // The size is taken from the document pool; this handler does not touch mPatterns, which the
  // inserting handler owns. The storage is made only when that count calls for more capacity.
  const std::size_t count = static_cast<std::size_t>(mpPatternPool->NumberOfPatterns());
  if (PlayerListGrows(count)) {
    prepared.mpStorage = new TPatternStorage(PlayerListCapacity(count));
  }
  // The event pointer is the key under which OnPatternAdded finds this entry again, so both
  // handlers must see the same event object.
  mPreparedPatterns.Push(new TPlayerPreparedChange<TPreparedPattern>(event, std::move(prepared)));
}

void TPlayerPatternPool::OnPatternAdded(TObservable* sender, int code) {
  auto* event = dynamic_cast<TPatternWasAddedObservable*>(sender);
  if (code != TObservable::kDidChange || !event || !event->mpPattern) {
    return;
  }
  TPreparedPattern prepared = TPlayerPreparedChange<TPreparedPattern>::Take(mPreparedPatterns, event);
  if (!prepared.mpPattern) {
    prepared.mpPattern = new TPlayerPattern(mpSong, this, event->mpPattern.Get(), event->Index(), event->mTracks,
                                            event->mAliasPatternIndices);
  }
  // The larger storage has to be in place before the insert, since it was sized for the list
  // including the new pattern. The pointer is null when no growth was needed.
  AdoptPlayerListStorage(mPatterns, prepared.mpStorage.Get());
  // The clamp keeps the insert position valid even if the event's index lies beyond the current
  // list: index 7 with five patterns appends at 5.
  const int at = std::clamp(event->Index(), 0, PatternCount());
  mPatterns.insert(mPatterns.begin() + at, std::move(prepared.mpPattern));
  RenumberPatterns();
  // Comes after renumbering, so the engine finds the patterns at their final positions when it
  // reacts.
  mpSong->SongEngine().OnPatternLengthChanged();
}

void TPlayerPatternPool::OnPatternRemoved(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasRemovedObservable*>(sender);
  // An event of another type gives -1 and is turned away by the range check along with indices
  // past the end.
  const int index = event ? event->Index() : -1;
  if (code != TObservable::kDidChange || index < 0 || index >= PatternCount()) {
    return;
  }
  mPatterns.erase(mPatterns.begin() + index);
  RenumberPatterns();
  mpSong->SongEngine().OnPatternLengthChanged();
}

void TPlayerPatternPool::OnPatternsSwapped(TObservable* sender, int code) {
  const std::optional<TPlayerListSwap> swap = PlayerListSwapDone(sender, code);
  // SetIndex is passed in so that the swapped patterns get their new indices as part of the swap,
  // without a full renumbering. The engine hears of it only if the swap took place.
  if (swap && SwapIndexedPlayerListElements(mPatterns, *swap, &TPlayerPattern::SetIndex)) {
    mpSong->SongEngine().OnPatternLengthChanged();
  }
}

// ---------------------------------------------------------------------------------------------
// Pattern tracks

void TPlayerPatternPool::OnPatternTrackAddedPrepare(TObservable* sender, int code) {
  auto* event = dynamic_cast<TPatternTrackWasAddedObservable*>(sender);
  TPattern* pattern = event ? event->mPattern.Get() : nullptr;
  if (code != TObservable::kDidChange || !pattern || !event->mpTrack) {
    return;
  }
  mpSong->GrowPatternAutomationCacheMemory();
  TPreparedPatternTrack prepared;
  prepared.mpTrack = new TPlayerPatternTrack(mpSong, this, event->mpTrack.Get(), event->Index(),
                                             event->mpTrack->GetPatternIndex(), event->mAliasPatternIndex,
                                             pattern->NumberOfLines());
  const std::size_t count = static_cast<std::size_t>(pattern->TrackCount());
  if (PlayerListGrows(count)) {
    prepared.mpStorage = new TPatternTrackStorage(PlayerListCapacity(count));
  }
  mPreparedTracks.Push(new TPlayerPreparedChange<TPreparedPatternTrack>(event, std::move(prepared)));
}

void TPlayerPatternPool::OnPatternTrackAdded(TObservable* sender, int code) {
  auto* event = dynamic_cast<TPatternTrackWasAddedObservable*>(sender);
  TPattern* document = event ? event->mPattern.Get() : nullptr;
  if (code != TObservable::kDidChange || !document || !event->mpTrack) {
    return;
  }
  // Taken before the pattern lookup, so the prepared track is claimed even when its pattern has
  // gone, and is then released with this local.
  TPreparedPatternTrack prepared = TPlayerPreparedChange<TPreparedPatternTrack>::Take(mPreparedTracks, event);
  TPlayerPattern* pattern = FindPattern(document);
  if (!pattern) {
    return;
  }
  if (!prepared.mpTrack) {
    // Fallback for an event without a prepared entry: the pattern makes the track itself, from the
    // same event data.
    prepared.mpTrack = pattern->MakeTrack(event->mpTrack.Get(), event->Index(), event->mAliasPatternIndex);
  }
  AdoptPlayerListStorage(pattern->Tracks(), prepared.mpStorage.Get());
  pattern->InsertTrack(std::move(prepared.mpTrack), event->Index());
}

void TPlayerPatternPool::OnPatternTrackRemoved(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TPatternTrackWasRemovedObservable*>(sender);
  const TPattern* document = event ? event->mPattern.Get() : nullptr;
  if (code != TObservable::kDidChange || !document) {
    return;
  }
  if (TPlayerPattern* pattern = FindPattern(document)) {
    pattern->RemoveTrack(event->Index());
  }
}

void TPlayerPatternPool::OnPatternTracksSwapped(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TPatternTracksSwappedObservable*>(sender);
  const TPattern* document = event ? event->mPattern.Get() : nullptr;
  if (code != TObservable::kDidChange || !document) {
    return;
  }
  if (TPlayerPattern* pattern = FindPattern(document)) {
    pattern->SwapTracks(event->FirstIndex(), event->SecondIndex());
  }
}

void TPlayerPatternPool::OnPatternTrackAliasChanged(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TPatternTrackAliasChangedObservable*>(sender);
  if (code != TObservable::kDidChange || !event) {
    return;
  }
  // This event names its pattern by index, unlike the other track events, so both indices are
  // range-checked before the track is touched.
  const TPlayerPattern* pattern = Pattern(event->mPatternIndex);
  if (!pattern || event->mTrackIndex < 0 || event->mTrackIndex >= pattern->TrackCount()) {
    return;
  }
  TPlayerPatternTrack& track = *pattern->Track(event->mTrackIndex);
  // The new alias is stored before the test below, because AliasTarget() is asked about the new
  // target. An index of -1 ends the alias, and the cache is then rebuilt without one.
  track.SetAliasPatternIndex(event->mAliasPatternIndex);
  // Without a target that holds lines of its own the track keeps its former cache.
  if (event->mAliasPatternIndex == -1 || track.AliasTarget()) {
    track.RebuildAutomationCache();
    track.SetAutomationCacheBuilt();
  }
}

void TPlayerPatternPool::OnNumberOfLinesChanged(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TNumberOfLinesInPatternChangedObservable*>(sender);
  if (code != TObservable::kDidChange || !event) {
    return;
  }
  // The pattern gets its new length first, then the tracks that differ from it. Within a track the
  // cache is rebuilt last, so that it is made from the new length and the trimmed lines.
  if (TPlayerPattern* pattern = Pattern(event->mPatternIndex)) {
    const int lines = event->mNumberOfLines;
    pattern->SetNumberOfLines(lines);
    for (int index = 0; index < pattern->TrackCount(); ++index) {
      TPlayerPatternTrack& track = *pattern->Track(index);
      if (track.NumberOfLines() != lines) {
        // Lines stored past the new end stay: lengthening the pattern again brings them back.
        track.SetNumberOfLines(lines);
        track.TrimTrailingEmptyLines();
        track.RebuildAutomationCache();
      }
    }
  }
  // Sent even when the index matched no pattern here.
  mpSong->SongEngine().OnPatternLengthChanged();
}

// ---------------------------------------------------------------------------------------------
// Line edits

void TPlayerPatternPool::OnLineChanged(void* pool, TPattern* pattern, TPatternTrack* track, int row,
                                       const TPatternLine& oldLine, const TPatternLine& newLine) {
  auto* self = static_cast<TPlayerPatternPool*>(pool);
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  if (!communicator || !track) {
    return;
  }
  self->mpSong->GrowPatternAutomationCacheMemory();
  // The command carries indices and its own copy of the new line, so it depends neither on the
  // caller's reference nor on track pointers that could be gone by the time it runs.
  communicator->PostCommand(kThreadRoleAudio, new TPlayerPatternPoolSetNewLineCommand(
                                                  self, track->GetPatternIndex(), track->GetTrackIndex(), row,
                                                  new TPlayerPatternLine(newLine)));
}

TPlayerPatternPoolSetNewLineCommand::TPlayerPatternPoolSetNewLineCommand(TPlayerPatternPool* pool,
                                                                         int patternIndex, int trackIndex,
                                                                         int lineIndex,
                                                                         TPlayerPatternLine* line)
    : mpPool(pool),
      mPatternIndex(patternIndex),
      mTrackIndex(trackIndex),
      mLineIndex(lineIndex),
      mpLine(line) {}

TPlayerPatternPoolSetNewLineCommand::~TPlayerPatternPoolSetNewLineCommand() = default;

void TPlayerPatternPoolSetNewLineCommand::Execute() {
  // The pool may have let go of its song between posting and execution; the edit is then dropped.
  if (!mpPool->HasSong()) {
    return;
  }
  const TPlayerPattern* pattern = mpPool->Pattern(mPatternIndex);
  // The indices date from the moment of the edit. If the pattern or track no longer exists at that
  // position, the command ends without effect.
  if (!pattern || mTrackIndex < 0 || mTrackIndex >= pattern->TrackCount()) {
    return;
  }
  TPlayerPatternTrack& track = *pattern->Track(mTrackIndex);
  // The track itself: an alias slot's own lines are what changed in the document.
  const TPlayerPatternLine line(*mpLine);
  // The qualified name calls the container's version directly and bypasses any override in the
  // track. SetLine also receives the address of mpLine, so the values are passed from a separate
  // local copy that stays intact whatever happens to that pointer.
  track.TPlayerPatternLineContainer::SetLine(mLineIndex, line, true, &mpLine);
}
