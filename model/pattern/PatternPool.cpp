/*
 * Owns the song's patterns and keeps their track slots parallel to the song's tracks by applying
 * each track operation to all patterns. Structural changes come back through the pattern list's
 * notifications: an added pattern is attached and numbered, a removed one detached, and the pool
 * then repeats the event to its own observers. Slots report alias and automation changes the same
 * way, while line changes arrive through delegates and go to the listener list before the command
 * states are updated. Indices must be right before an event is repeated, since receivers may look
 * patterns up by them.
 */
#include "model/pattern/PatternPool.h"

#include "base/text/Placeholders.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/NamingRules.h"
#include "model/GlobalSongData.h"
#include "model/hooks/PlayerEngineHook.h"
#include "model/pattern/Pattern.h"
#include "model/pattern/PatternSequence.h"
#include "model/pattern/PatternSongContext.h"
#include "model/pattern/PatternTrackAutomationCacheImpl.h"
#include "model/tracks/SequencerTrack.h"

#include <algorithm>
#include <optional>

namespace {

// These four are in addition to the temporary clipboard, which is a member of its own.
constexpr int kNumberedPatternClipboards = 4;
constexpr float kPoolStepMergeMilliseconds = 2000.0f;

// Holds the command queues of the calling thread's role, when it has one.
class TPoolQueueHold {
public:
  TPoolQueueHold() {
    // A thread without a role, or a call before the communicator exists, holds nothing. The
    // optional allows that choice and still releases a hold at the end of the scope.
    if (const EThreadRole role = CurrentThreadRole(); role >= 0 && TThreadCommunicator::Instance()) {
      mHold.emplace(role);
    }
  }

private:
  std::optional<TQueueFlushHold> mHold;
};

// Restores the listener iteration index of a pass, also when a listener throws.
class TListenerPassScope {
public:
  // Passes can nest, because a listener may change a line itself. With the outer pass at index 2,
  // the inner one counts from 0 over the same member; restoring 2 afterwards lets the outer pass
  // go on with 3.
  explicit TListenerPassScope(int& index) : mIndex(index), mSaved(index) {}
  ~TListenerPassScope() { mIndex = mSaved; }
  TListenerPassScope(const TListenerPassScope&) = delete;
  TListenerPassScope& operator=(const TListenerPassScope&) = delete;

private:
  int& mIndex;
  int mSaved;
};

bool IsPoolEventCode(int code) { return code == TObservable::kWillChange || code == TObservable::kDidChange; }

// Observers register once at the pool's persistent observable, but the details belong to one
// occurrence. So a fresh event borrows the registered notifiers and notifies in its place, and the
// caller's TPtr keeps it alive during the calls.
template <class TEvent>
void RepeatPoolEvent(TEvent& persistent, const TPtr<TEvent>& event, int code) {
  event->CopyNotifiersFrom(persistent);
  event->Notify(code);
}

}  // namespace

TPatternPool::TPatternPool(TPatternSongContext* song)
    : mSong(song),
      mpTempClipboard(new TPatternClipboard()),
      mpClipBoards(new TDocumentList<TPatternClipboard>()),
      mpPatterns(new TDocumentList<TPattern>()) {
  // Flags of 0 make the clipboards part of the node tree without saving or undoing them, unlike
  // the three members registered below.
  AddNodeMember(mpTempClipboard.Get(), MemberNameToElementName(TString(u"mpTempClipboard")), 0);
  AddNodeMember(mpClipBoards.Get(), MemberNameToElementName(TString(u"mpClipBoards")), 0);
  const int flags = kXmlReadWrite | kUndoable;
  AddObservableMember(mHighliteStep, MemberNameToElementName(TString(u"mHighliteStep")), flags);
  AddObservableMember(mDefaultPatternLength, MemberNameToElementName(TString(u"mDefaultPatternLength")), flags);
  AddNodeMember(mpPatterns.Get(), MemberNameToElementName(TString(u"mpPatterns")), flags);
  InitTypeName();
  for (int i = 0; i < kNumberedPatternClipboards; ++i) {
    mpClipBoards->AppendNode(TPtr<TPatternClipboard>(new TPatternClipboard()).Get());
  }
  mCurrentLine.AddDidChangeNotifier<&TPatternPool::OnCurrentLineChanged>(this,
                                                                         TObservable::kDeliverInObserverRole);
  // Registered while the pattern list is still empty, so patterns appended later, by whatever
  // path, are attached and numbered in OnPatternAdded.
  mpPatterns->AddedObservable().AddNotifier(this, &TPatternPool::OnPatternAdded, TObservable::kDeliverInObserverRole);
  mpPatterns->RemovedObservable().AddNotifier(this, &TPatternPool::OnPatternRemoved,
                                              TObservable::kDeliverInObserverRole);
  mpPatterns->SwappedObservable().AddNotifier(this, &TPatternPool::OnPatternsSwapped,
                                              TObservable::kDeliverInObserverRole);
  // A pool may stand without a song; it then follows no tracks and no sequence, and AppendPattern
  // makes patterns without slots from it.
  if (TPatternSongContext* owner = mSong.Get()) {
    const TObservable::TNotifierMode mode = TObservable::kDeliverInObserverRole;
    owner->PatternSequence().UsedPatternsChangedObservable().AddNotifier(this, &TPatternPool::OnUsedPatternsChanged,
                                                                         mode);
    owner->Tracks().AddedObservable().AddNotifier(this, &TPatternPool::OnSongTrackAdded, mode);
    owner->Tracks().RemovedObservable().AddNotifier(this, &TPatternPool::OnSongTrackRemoved, mode);
    // Tracks that were in the song before the pool send no added event, so they are attached by
    // hand.
    for (int i = 0; i < owner->Tracks().Count(); ++i) {
      AttachSequencerTrack(*owner->Tracks().At(i));
    }
  }
  RefreshParameterAutomationStates();
}

TPatternPool::~TPatternPool() {
  for (int i = 0; i < mpPatterns->Count(); ++i) {
    // The pattern's delegates and notifiers point at this pool. A pattern that someone else keeps
    // alive would otherwise call into a destroyed object.
    DetachPattern(*mpPatterns->At(i));
  }
}

void TPatternPool::OnAfterLoading(bool succeeded) {
  TDocumentNode::OnAfterLoading(succeeded);
  // The refresh waits until the base class is done. The flag is cleared first, so that a request
  // made during the refresh itself is not lost.
  if (mRefreshAfterLoading) {
    mRefreshAfterLoading = false;
    RefreshParameterAutomationStates();
  }
}

void TPatternPool::OnEndUndoRedo() {
  TDocumentNode::OnEndUndoRedo();
  // Same pattern as after loading, with a flag of its own, so that neither ending uses up the
  // other's request.
  if (mRefreshAfterUndoRedo) {
    mRefreshAfterUndoRedo = false;
    RefreshParameterAutomationStates();
  }
}

// ---- structure

int TPatternPool::DefaultPatternLength() const {
  // The stored value is left as it is and only the reading is limited: a 0 from a document reads
  // as 1, and a value above kMaxPatternLength as that maximum.
  return std::clamp(mDefaultPatternLength.Value(), 1, kMaxPatternLength);
}

TPattern* TPatternPool::AppendPattern() {
  const TPtr<TPattern> pattern(new TPattern());
  // Length and slots are set before the pattern joins the list, so observers of the added event
  // meet a finished pattern.
  pattern->mNumberOfLines = DefaultPatternLength();
  if (const TPatternSongContext* song = mSong.Get()) {
    std::vector<TSequencerTrack*> tracks;
    tracks.reserve(static_cast<std::size_t>(song->Tracks().Count()));
    for (int i = 0; i < song->Tracks().Count(); ++i) {
      tracks.push_back(song->Tracks().At(i));
    }
    pattern->InsertTracksFor(tracks, 0);
  }
  // The local pointer ends with this method, so the raw pointer returned stays valid only through
  // the list's hold on the pattern.
  mpPatterns->AppendNode(pattern.Get());
  return pattern.Get();
}

void TPatternPool::Reset() {
  // The cursor goes to the first row before any pattern is shortened or removed.
  mCurrentLine = 0;
  // Keeps pattern 0 if there is one and creates it otherwise, so that At(0) below has a pattern to
  // clear.
  SetNumberOfPatterns(1);
  SetNumberOfLinesInPattern(0, DefaultPatternLength());
  mpPatterns->At(0)->Clear();
}

// Grows or shrinks at the end of the list. Going from 5 to 3 removes pattern 4, then 3, so the
// remaining patterns keep their indices and the aliases among them stay right. A negative count
// empties the list like 0.
void TPatternPool::SetNumberOfPatterns(int count) {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Change Number of Patterns")), kPoolStepMergeMilliseconds);
  // Held until the method returns, so the hold covers all the appends and removals of one call.
  const TPoolQueueHold hold;
  while (mpPatterns->Count() < count) {
    AppendPattern();
  }
  while (mpPatterns->Count() > std::max(count, 0)) {
    const int last = mpPatterns->Count() - 1;
    // No alias may name a pattern that is gone.
    for (int p = 0; p < mpPatterns->Count(); ++p) {
      TPattern* pattern = mpPatterns->At(p);
      for (int t = 0; t < pattern->TrackCount(); ++t) {
        if (pattern->Track(t)->mAliasPatternIndex.Value() == last) {
          pattern->Track(t)->ReleaseSlotAlias();
        }
      }
    }
    TPattern* going = mpPatterns->At(last);
    for (int t = 0; t < going->TrackCount(); ++t) {
      // The slots of the pattern that goes give up their own aliases as well, while the patterns
      // they name are still in the list.
      if (going->Track(t)->mAliasPatternIndex.Value() != -1) {
        going->Track(t)->ReleaseSlotAlias();
      }
    }
    // OnPatternRemoved does the rest: it detaches the pattern before the removal and sets its
    // index to -1 afterwards.
    mpPatterns->RemoveAt(last);
  }
}

void TPatternPool::InsertTrack(TSequencerTrack* track, int index) { InsertTracks({track}, index); }

// Slots go in at the same index in all patterns, so slot n belongs to the same track everywhere.
// NumberOfTracks depends on this, as it asks only the first pattern.
void TPatternPool::InsertTracks(const std::vector<TSequencerTrack*>& tracks, int index) {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Insert Track")), kPoolStepMergeMilliseconds);
  for (int i = 0; i < mpPatterns->Count(); ++i) {
    mpPatterns->At(i)->InsertTracksFor(tracks, index);
  }
}

void TPatternPool::DeleteTrack(int index) {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Delete Track")), kPoolStepMergeMilliseconds);
  const TPoolQueueHold hold;
  // Aliases are released in a pass of their own, before any slot goes. If pattern 3 aliases
  // pattern 1, a single pass would already have removed the slot in pattern 1 when it came to the
  // alias in pattern 3.
  for (int i = 0; i < mpPatterns->Count(); ++i) {
    if (TPatternTrack* slot = mpPatterns->At(i)->Track(index); slot && slot->mAliasPatternIndex.Value() != -1) {
      slot->ReleaseSlotAlias();
    }
  }
  for (int i = 0; i < mpPatterns->Count(); ++i) {
    mpPatterns->At(i)->Tracks().RemoveAt(index);
  }
}

void TPatternPool::SwapTracks(int first, int second) {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Swap Tracks")), kPoolStepMergeMilliseconds);
  for (int i = 0; i < mpPatterns->Count(); ++i) {
    // An alias stores a pattern index and no track index, so it needs no change here as long as
    // all patterns exchange the same two slots.
    mpPatterns->At(i)->Tracks().SwapElements(first, second);
  }
}

void TPatternPool::SetNumberOfLinesInPattern(int patternIndex, int count) {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Set Number of Lines in Pattern")),
                  kPoolStepMergeMilliseconds);
  const TPatternSongContext* song = mSong.Get();
  // The cursor moves only when the pattern in question is the current one, and it does so before
  // the pattern shrinks: with 32 lines, row 40 becomes 31 and a negative row becomes 0.
  if (song && patternIndex == song->PatternSequence().GetCurrentPatternIndex()) {
    const int line = mCurrentLine.Value();
    mCurrentLine = line > count - 1 ? count - 1 : std::max(line, 0);
  }
  // For an index without a pattern nothing is resized.
  if (TPattern* pattern = mpPatterns->At(patternIndex)) {
    pattern->SetNumberOfLines(count);
  }
}

int TPatternPool::NumberOfLinesInPattern(int patternIndex) const {
  const TPattern* pattern = mpPatterns->At(patternIndex);
  // An index without a pattern answers with the length a new pattern would get, so callers need no
  // check of their own.
  return pattern ? pattern->NumberOfLines() : DefaultPatternLength();
}

// A "ZB" command ends the pattern early. The earliest one over all tracks counts: with breaks in
// rows 20 and 15, the result is 15 + 1 = 16 lines. Without a break the full length is returned.
int TPatternPool::PlayedNumberOfLinesInPattern(int patternIndex) const {
  const int lines = NumberOfLinesInPattern(patternIndex);
  const TPattern* pattern = mpPatterns->At(patternIndex);
  const int tracks = NumberOfTracks();
  if (!pattern || tracks == 0) {
    return lines;
  }
  const TCharacterPair patternBreak = MakeCharacterPair('Z', 'B');
  int first = -1;
  // The track count comes from pattern 0, while this pattern may have fewer slots for a moment,
  // since tracks are inserted pattern by pattern; the smaller number keeps Track(t) in range.
  for (int t = 0; t < std::min(tracks, pattern->TrackCount()); ++t) {
    const TPatternTrack* slot = pattern->Track(t);
    // The search is given the visible column count, taken anew for each slot, as slots may show
    // different numbers of effect columns.
    const int columns = slot->VisibleEffectColumns();
    const TPatternTrackAutomationCache::TEffectEvent event =
        slot->AutomationCache().FindNextEvent(columns, patternBreak, 0);
    if (event.IsEvent() && (first < 0 || event.mLine < first)) {
      first = event.mLine;
    }
  }
  // The event gives a row counted from 0, hence the 1 added to make it a length; the breaking row
  // itself is still played.
  return first >= 0 ? first + 1 : lines;
}

int TPatternPool::NumberOfTracks() const {
  const TPattern* first = mpPatterns->At(0);
  return first ? first->TrackCount() : 0;
}

// Patterns before the given index are left alone, which is enough after an insertion or removal
// there. A negative index renumbers all.
void TPatternPool::RenumberPatterns(int from) {
  for (int i = std::max(from, 0); i < mpPatterns->Count(); ++i) {
    mpPatterns->At(i)->SetIndex(i);
  }
}

// ---- access

int TPatternPool::NumberOfPatterns() const { return mpPatterns->Count(); }

TPattern* TPatternPool::PatternAt(int index) const { return mpPatterns->At(index); }

TPatternTrack* TPatternPool::PatternTrackAt(int patternIndex, int trackIndex) const {
  const TPattern* pattern = mpPatterns->At(patternIndex);
  return pattern ? pattern->Track(trackIndex) : nullptr;
}

// The slot is returned even when it is an alias; OwnPatternTrackLines is the one that tells the
// two apart.
TPatternLineContainer* TPatternPool::PatternTrackLines(int patternIndex, int trackIndex) const {
  return PatternTrackAt(patternIndex, trackIndex);
}

TPatternLineContainer* TPatternPool::OwnPatternTrackLines(int patternIndex, int trackIndex) const {
  TPatternTrack* slot = PatternTrackAt(patternIndex, trackIndex);
  // An alias index of -1 marks a slot with lines of its own. An aliased slot gives null, as a
  // missing one does, so callers can't tell these two cases apart.
  return slot && slot->mAliasPatternIndex.Value() == -1 ? slot : nullptr;
}

// Null without a song, since only its sequence knows the current pattern.
TPatternLineContainer* TPatternPool::CurrentPatternTrackLines(int trackIndex) const {
  const TPatternSongContext* song = mSong.Get();
  return song ? PatternTrackAt(song->PatternSequence().GetCurrentPatternIndex(), trackIndex) : nullptr;
}

// ---- line-change listeners

void TPatternPool::AddLineChangeListener(void* receiver, TLineChangeFunction function) {
  mLineChangeListeners.push_back({receiver, function});
}

void TPatternPool::RemoveLineChangeListener(void* receiver, TLineChangeFunction function) {
  // Receiver and function must both match. One call removes one entry, so a pair added twice has
  // to be removed twice.
  const auto found = std::find_if(mLineChangeListeners.begin(), mLineChangeListeners.end(),
                                  [&](const TLineChangeListener& listener) {
                                    return listener.mReceiver == receiver && listener.mFunction == function;
                                  });
  if (found == mLineChangeListeners.end()) {
    return;
  }
  const int position = static_cast<int>(found - mLineChangeListeners.begin());
  mLineChangeListeners.erase(found);
  // A running pass neither skips nor repeats a listener.
  if (mListenerIteration >= 0 && position <= mListenerIteration) {
    // With the pass at index 2, removing entry 1 or 2 moves the next listener from 3 to 2.
    // Stepping back to 1 lets the loop's increment land on it.
    --mListenerIteration;
  }
}

void TPatternPool::OnPatternLineChanged(void* pool, TPattern* pattern, TPatternTrack* track, int row,
                                        const TPatternLine& oldLine, const TPatternLine& newLine) {
  // The delegate carries the pool as a plain pointer, as AttachPattern handed it over.
  auto* self = static_cast<TPatternPool*>(pool);
  const TListenerPassScope pass(self->mListenerIteration);
  // The length is read anew after each call: a listener added during the pass is called in it.
  for (self->mListenerIteration = 0;
       self->mListenerIteration < static_cast<int>(self->mLineChangeListeners.size()); ++self->mListenerIteration) {
    // Copied rather than referenced: the listener may add or remove entries, which can move the
    // vector's storage during the call.
    const TLineChangeListener listener = self->mLineChangeListeners[static_cast<std::size_t>(self->mListenerIteration)];
    listener.mFunction(listener.mReceiver, pattern, track, row, oldLine, newLine);
  }
  if (track) {
    // Runs after the listeners and needs both lines, as the old one may hold commands that the new
    // one lacks.
    self->UpdateCommandStatesOfLine(*track, oldLine, newLine);
  }
}

void TPatternPool::OnPatternLineSet(void* pool, TPattern* pattern, TPatternTrack* track, int row) {}

// ---- automation state (the rest in PatternPoolAutomationState.cpp)

bool TPatternPool::IsLoadingOrInUndoRedo() const { return IsLoading() || IsInUndoRedo(); }

void TPatternPool::UpdateEnvelopeStatesOf(TPatternTrack& track) {
  // While the refresh is deferred, single updates are left out altogether.
  if (DefersAutomationRefresh()) {
    return;
  }
  TPatternTrackAutomation& automation = track.Automation();
  for (int i = 0; i < automation.EnvelopeCount(); ++i) {
    UpdateEnvelopeState(automation.EnvelopeAt(i)->GetParameter(), track.GetTrackIndex());
  }
}

// ---- watching patterns and slots

void TPatternPool::AttachPattern(TPattern& pattern) {
  // The pool is set before the delegates and notifiers, so a callback that comes through them
  // finds the pattern already belonging here.
  pattern.SetPool(this);
  NoteAliasLayoutChange();
  pattern.SetLineChangeDelegate(this, &TPatternPool::OnPatternLineChanged);
  pattern.SetSetLineDelegate(this, &TPatternPool::OnPatternLineSet);
  pattern.SetCommandEnteredDelegate(this, &TPatternPool::OnPatternCommandEntered);
  const TObservable::TNotifierMode mode = TObservable::kDeliverInObserverRole;
  pattern.TrackAddedObservable().AddNotifier(this, &TPatternPool::OnTrackAdded, mode);
  pattern.TrackRemovedObservable().AddNotifier(this, &TPatternPool::OnTrackRemoved, mode);
  pattern.TracksSwappedObservable().AddNotifier(this, &TPatternPool::OnTracksSwapped, mode);
  pattern.mNumberOfLines.AddNotifier(this, &TPatternPool::OnNumberOfLinesChanged, mode);
  pattern.mName.AddNotifier(this, &TPatternPool::OnPatternNameChanged, mode);
  // AppendPattern fills the slots before the pattern joins the list, so the pool saw no added
  // event for them and attaches them here.
  for (int i = 0; i < pattern.TrackCount(); ++i) {
    AttachPatternTrack(*pattern.Track(i));
  }
}

void TPatternPool::DetachPattern(TPattern& pattern) {
  // A pattern that has meanwhile been given to another pool keeps that one.
  if (pattern.Pool() == this) {
    pattern.SetPool(nullptr);
  }
  NoteAliasLayoutChange();
  pattern.SetLineChangeDelegate(nullptr, nullptr);
  pattern.SetSetLineDelegate(nullptr, nullptr);
  pattern.SetCommandEnteredDelegate(nullptr, nullptr);
  // AttachPattern registers these notifiers together, so the one on the name stands for the whole
  // set. A pattern that was never attached, or is detached twice, stops here.
  if (!pattern.mName.HasNotifier(this, &TPatternPool::OnPatternNameChanged)) {
    return;
  }
  pattern.TrackAddedObservable().RemoveNotifier(this, &TPatternPool::OnTrackAdded);
  pattern.TrackRemovedObservable().RemoveNotifier(this, &TPatternPool::OnTrackRemoved);
  pattern.TracksSwappedObservable().RemoveNotifier(this, &TPatternPool::OnTracksSwapped);
  pattern.mNumberOfLines.RemoveNotifier(this, &TPatternPool::OnNumberOfLinesChanged);
  pattern.mName.RemoveNotifier(this, &TPatternPool::OnPatternNameChanged);
  for (int i = 0; i < pattern.TrackCount(); ++i) {
    DetachPatternTrack(*pattern.Track(i));
  }
}

void TPatternPool::AttachPatternTrack(TPatternTrack& track) {
  const TObservable::TNotifierMode mode = TObservable::kDeliverInObserverRole;
  track.AliasChangedObservable().AddNotifier(this, &TPatternPool::OnAliasChanged, mode);
  track.Automation().AddedObservable().AddNotifier(this, &TPatternPool::OnAutomationAddedOrRemoved, mode);
  track.Automation().RemovedObservable().AddNotifier(this, &TPatternPool::OnAutomationAddedOrRemoved, mode);
  track.Automation().ChangedObservable().AddNotifier(this, &TPatternPool::OnAutomationChanged, mode);
}

void TPatternPool::DetachPatternTrack(TPatternTrack& track) {
  // The alias notifier stands for all four in the same way, which makes detaching a slot
  // repeatable.
  if (!track.AliasChangedObservable().HasNotifier(this, &TPatternPool::OnAliasChanged)) {
    return;
  }
  track.AliasChangedObservable().RemoveNotifier(this, &TPatternPool::OnAliasChanged);
  track.Automation().AddedObservable().RemoveNotifier(this, &TPatternPool::OnAutomationAddedOrRemoved);
  track.Automation().RemovedObservable().RemoveNotifier(this, &TPatternPool::OnAutomationAddedOrRemoved);
  track.Automation().ChangedObservable().RemoveNotifier(this, &TPatternPool::OnAutomationChanged);
}

// ---- repeating the events

void TPatternPool::OnPatternAdded(TObservable* sender, int code) {
  auto* event = dynamic_cast<TDocumentWasAddedObservable*>(sender);
  auto* pattern = event ? dynamic_cast<TPattern*>(event->Node()) : nullptr;
  if (code != TObservable::kDidChange || !pattern) {
    return;
  }
  // The order matters: attach first, then number, then tell the observers, who may ask for the
  // pattern's index or change the pattern in reply.
  AttachPattern(*pattern);
  // The patterns before the new one keep their indices: an append renumbers only itself.
  RenumberPatterns(event->Index());
  // Without observers no event object is created; the other handlers test for this too.
  if (mPatternAdded.HasNotifiers()) {
    RepeatPoolEvent(mPatternAdded, TPtr<TPatternWasAddedObservable>(new TPatternWasAddedObservable(*event, pattern)),
                    code);
  }
  // The pattern may arrive with envelopes already in its slots, for which no automation event
  // reached the pool.
  for (int i = 0; i < pattern->TrackCount(); ++i) {
    UpdateEnvelopeStatesOf(*pattern->Track(i));
  }
}

void TPatternPool::OnPatternRemoved(TObservable* sender, int code) {
  auto* event = dynamic_cast<TDocumentWasRemovedObservable*>(sender);
  auto* pattern = event ? dynamic_cast<TPattern*>(event->Node()) : nullptr;
  if (!pattern) {
    return;
  }
  // The pattern is let go before it leaves the list, so nothing it reports during or after the
  // removal reaches the pool. Numbering has to wait until the list has closed up.
  if (code == TObservable::kWillChange) {
    DetachPattern(*pattern);
    return;
  }
  if (code != TObservable::kDidChange) {
    return;
  }
  // The pattern that went keeps no index of the list.
  pattern->SetIndex(-1);
  // Removing pattern 2 of 5 moves the old patterns 3 and 4 to 2 and 3, so numbering starts at the
  // gap.
  RenumberPatterns(event->Index());
  if (mPatternRemoved.HasNotifiers()) {
    RepeatPoolEvent(mPatternRemoved, TPtr<TPatternWasRemovedObservable>(new TPatternWasRemovedObservable(*event)),
                    code);
  }
}

void TPatternPool::OnPatternsSwapped(TObservable* sender, int code) {
  auto* event = dynamic_cast<TDocumentListElementsSwappedObservable*>(sender);
  if (code != TObservable::kDidChange || !event) {
    return;
  }
  // A swap moves just these two patterns, so the others keep their indices.
  for (const int index : {event->FirstIndex(), event->SecondIndex()}) {
    if (TPattern* pattern = mpPatterns->At(index)) {
      pattern->SetIndex(index);
    }
  }
  if (mPatternsSwapped.HasNotifiers()) {
    RepeatPoolEvent(mPatternsSwapped, TPtr<TPatternsSwappedObservable>(new TPatternsSwappedObservable(*event)), code);
  }
}

void TPatternPool::OnTrackAdded(TObservable* sender, int code) {
  auto* event = dynamic_cast<TPatternTrackWasAddedObservable*>(sender);
  if (code != TObservable::kDidChange || !event || !event->mpTrack) {
    return;
  }
  // The slot is watched before its envelopes are evaluated and before observers hear of it, so
  // automation they add in reply is noticed.
  AttachPatternTrack(*event->mpTrack);
  UpdateEnvelopeStatesOf(*event->mpTrack);
  if (mTrackAdded.HasNotifiers()) {
    RepeatPoolEvent(mTrackAdded, TPtr<TPatternTrackWasAddedObservable>(new TPatternTrackWasAddedObservable(*event)),
                    code);
  }
}

void TPatternPool::OnTrackRemoved(TObservable* sender, int code) {
  auto* event = dynamic_cast<TPatternTrackWasRemovedObservable*>(sender);
  if (code != TObservable::kDidChange || !event || !event->mpTrack) {
    return;
  }
  // Unlike a pattern, a slot is detached only once its removal is done.
  DetachPatternTrack(*event->mpTrack);
  if (mTrackRemoved.HasNotifiers()) {
    RepeatPoolEvent(mTrackRemoved,
                    TPtr<TPatternTrackWasRemovedObservable>(new TPatternTrackWasRemovedObservable(*event)), code);
  }
}

void TPatternPool::OnTracksSwapped(TObservable* sender, int code) {
  auto* event = dynamic_cast<TPatternTracksSwappedObservable*>(sender);
  // The pool keeps nothing that depends on slot order here, so without observers there is nothing
  // to do.
  if (code != TObservable::kDidChange || !event || !mTracksSwapped.HasNotifiers()) {
    return;
  }
  RepeatPoolEvent(mTracksSwapped, TPtr<TPatternTracksSwappedObservable>(new TPatternTracksSwappedObservable(*event)),
                  code);
}

void TPatternPool::OnAliasChanged(TObservable* sender, int code) {
  auto* event = dynamic_cast<TPatternTrackAliasChangedObservable*>(sender);
  // Both phases are passed on, so observers can read the state before and after the change; each
  // phase gets an event object of its own.
  if (!IsPoolEventCode(code) || !event || !mAliasChanged.HasNotifiers()) {
    return;
  }
  RepeatPoolEvent(mAliasChanged,
                  TPtr<TPatternTrackAliasChangedObservable>(new TPatternTrackAliasChangedObservable(
                      event->mPatternIndex, event->mTrackIndex, event->mAliasPatternIndex)),
                  code);
}

void TPatternPool::OnAutomationAddedOrRemoved(TObservable* sender, int code) {
  auto* event = dynamic_cast<TTrackAutomationEventObservable*>(sender);
  if (!IsPoolEventCode(code) || !event) {
    return;
  }
  // One handler serves both observables; the sender's dynamic type tells an addition from a
  // removal.
  if (dynamic_cast<TTrackAutomationAddedObservable*>(sender)) {
    if (mAutomationAdded.HasNotifiers()) {
      RepeatPoolEvent(mAutomationAdded,
                      TPtr<TTrackAutomationAddedObservable>(new TTrackAutomationAddedObservable(
                          event->mPatternIndex, event->mTrackIndex, event->mpParameter.Get(), event->mEnvelope.Get())),
                      code);
    }
  } else if (mAutomationRemoved.HasNotifiers()) {
    RepeatPoolEvent(mAutomationRemoved,
                    TPtr<TTrackAutomationRemovedObservable>(new TTrackAutomationRemovedObservable(
                        event->mPatternIndex, event->mTrackIndex, event->mpParameter.Get(), event->mEnvelope.Get())),
                    code);
  }
  // The state is evaluated in the second phase only, when the envelope has been added or has gone.
  // This happens whether or not the pool has observers.
  if (code == TObservable::kDidChange && event->mpParameter) {
    UpdateEnvelopeState(event->mpParameter.Get(), event->mTrackIndex);
  }
}

void TPatternPool::OnAutomationChanged(TObservable* sender, int code) {
  auto* event = dynamic_cast<TTrackAutomationChangedObservable*>(sender);
  if (!IsPoolEventCode(code) || !event) {
    return;
  }
  if (mAutomationChanged.HasNotifiers()) {
    RepeatPoolEvent(mAutomationChanged,
                    TPtr<TTrackAutomationChangedObservable>(new TTrackAutomationChangedObservable(
                        event->mPatternIndex, event->mTrackIndex, event->mpParameter.Get(), event->mEnvelope.Get())),
                    code);
  }
  // Observers hear of the change even while the refresh is deferred; only the state update is left
  // out then.
  if (code == TObservable::kDidChange && !DefersAutomationRefresh() && event->mpParameter) {
    UpdateEnvelopeState(event->mpParameter.Get(), event->mTrackIndex);
  }
}

void TPatternPool::OnNumberOfLinesChanged(TObservable* sender, int code) {
  if (!IsPoolEventCode(code) || !mNumberOfLinesChanged.HasNotifiers()) {
    return;
  }
  int index = -1;
  int lines = -1;
  // The sender is the pattern's length member and doesn't say which pattern it belongs to, so its
  // address is compared with each pattern's. If none matches, index and length stay -1.
  for (int i = 0; i < mpPatterns->Count(); ++i) {
    if (&mpPatterns->At(i)->mNumberOfLines == sender) {
      index = i;
      lines = mpPatterns->At(i)->mNumberOfLines.Value();
      break;
    }
  }
  RepeatPoolEvent(mNumberOfLinesChanged,
                  TPtr<TNumberOfLinesInPatternChangedObservable>(new TNumberOfLinesInPatternChangedObservable(lines, index)),
                  code);
}

void TPatternPool::OnPatternNameChanged(TObservable* sender, int code) {
  if (IsPoolEventCode(code)) {
    // Only the phase is passed on; observers don't learn here which pattern was renamed.
    mPatternNameChanged.Notify(code);
  }
}

void TPatternPool::OnCurrentLineChanged() {
  const TPatternSongContext* song = mSong.Get();
  TPlayerEngineHook* engine = TPlayerEngineHook::Instance();
  // The cursor takes the player along only while the song follows it and the engine stands still.
  // During playback, or with a start pending, moving the cursor leaves the play position alone.
  if (!song || !engine || !song->GlobalSongData().IsFollowingPlayer() || engine->IsPlaying() ||
      engine->IsStartPending()) {
    return;
  }
  engine->RelocateToLine(mCurrentLine.Value(), false);
}
