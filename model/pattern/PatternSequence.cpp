/*
 * Holds the ordered entries that name patterns and keeps what follows from them in step: the
 * sorted list of used pattern indices and the current pattern, its index and its track. Control
 * enters through notifiers on the entry list, the position and each attached entry. A change
 * arrives twice: at kWillChange the old used indices are recorded, at kDidChange the new ones are
 * computed, and FollowChangedEntries compares the two and refreshes the current objects. Inside a
 * TEntryBatch the recording and comparing wait for the outermost batch to end, while the current
 * pattern still follows each change.
 */
#include "model/pattern/PatternSequence.h"

#include "document/DocumentListEvents.h"
#include "document/NamingRules.h"
#include "model/GlobalSongData.h"
#include "model/hooks/PlayerEngineHook.h"
#include "model/pattern/Pattern.h"
#include "model/pattern/PatternSongContext.h"

#include <algorithm>

namespace {

bool IsSequenceChangeCode(int code) { return code == TObservable::kWillChange || code == TObservable::kDidChange; }

// Keeps the object when it differs from the kept one; true when it changed to one (a change
// to none is kept silently).
template <class T>
bool KeepSequenceObjectIfChanged(TWeakPtr<T>& kept, T* now) {
  if (now == kept.Get()) {
    return false;
  }
  kept = now;
  return now != nullptr;
}

TPatternSequenceEntry* EntryOfSequenceListEvent(TObservable* sender) {
  const auto* event = dynamic_cast<TDocumentListElementEvent*>(sender);
  return event ? dynamic_cast<TPatternSequenceEntry*>(event->Node()) : nullptr;
}

}  // namespace

TPatternSequence::TPatternSequence(TPatternSongContext* song)
    : mpSequenceEntries(new TDocumentList<TPatternSequenceEntry>()),
      mpSequenceSelection(new TPatternSequenceSelection()),
      mpLoopSelection(new TPatternSequenceSelection()),
      mSong(song) {
  // Undo covers the entries and the loop range; the position, the selection and the view sizes are
  // saved without it.
  const int saved = kXmlReadWrite;
  const int savedAndUndone = kXmlReadWrite | kUndoable;
  AddObservableMember(mCurrentPosition, MemberNameToElementName(TString(u"mCurrentPosition")), saved);
  AddNodeMember(mpSequenceEntries.Get(), MemberNameToElementName(TString(u"mpSequenceEntries")), savedAndUndone);
  AddNodeMember(mpSequenceSelection.Get(), MemberNameToElementName(TString(u"mpSequenceSelection")), saved);
  AddNodeMember(mpLoopSelection.Get(), MemberNameToElementName(TString(u"mpLoopSelection")), savedAndUndone);
  AddObservableMember(mPatternNameWidth, MemberNameToElementName(TString(u"mPatternNameWidth")), saved);
  AddObservableMember(mPatternMatrixWidth, MemberNameToElementName(TString(u"mPatternMatrixWidth")), saved);
  AddObservableMember(mPatternSlotHeight, MemberNameToElementName(TString(u"mPatternSlotHeight")), saved);
  AddObservableMember(mPatternSlotWidth, MemberNameToElementName(TString(u"mPatternSlotWidth")), saved);
  AddObservableMember(mHighliteStep, MemberNameToElementName(TString(u"mHighliteStep")), saved);
  AddObservableMember(mHighliteOffset, MemberNameToElementName(TString(u"mHighliteOffset")), saved);
  AddObservableMember(mKeepSequenceSorted, MemberNameToElementName(TString(u"mKeepSequenceSorted")), saved);
  InitTypeName();
  const TPtr<TPatternSequenceEntry> first(new TPatternSequenceEntry());
  mpSequenceEntries->AppendNode(first.Get());
  // The list's notifiers are registered further down, so OnEntryAdded does not see this first
  // entry; without the call here, changes of its pattern, mutes or section would go unnoticed.
  AttachEntry(*first);
  const TObservable::TNotifierMode mode = TObservable::kDeliverInObserverRole;
  if (song) {
    song->SelectedTrackChangedObservable()
        .AddDidChangeNotifier<&TPatternSequence::RefreshCurrentPatternTrack>(this, mode);
  }
  mpSequenceEntries->AddedObservable().AddNotifier(this, &TPatternSequence::OnEntryAdded, mode);
  mpSequenceEntries->RemovedObservable().AddNotifier(this, &TPatternSequence::OnEntryRemoved, mode);
  mCurrentPosition.AddDidChangeNotifier<&TPatternSequence::OnPositionChanged>(this, mode);
}

void TPatternSequence::OnAfterLoading(bool succeeded) {
  TDocumentNode::OnAfterLoading(succeeded);
  // The derived state is built anew whether or not loading succeeded. The used patterns are stored
  // without an event, while the two refreshes notify if the pattern or track changed to another
  // one.
  mUsedPatterns = ComputeUsedPatternIndices();
  UpdateCurrentPatternIndex();
  RefreshCurrentPattern();
  RefreshCurrentPatternTrack();
}

void TPatternSequence::OnBeforeSaving() {
  TDocumentNode::OnBeforeSaving();
  int first = -1;
  int last = -1;
  const TPlayerEngineHook* engine = TPlayerEngineHook::Instance();
  // The engine's live loop range replaces the stored one just before saving; with no engine, or
  // when it reports no range, the stored one is saved as it stands.
  if (engine && engine->GetSequenceLoopRange(first, last)) {
    mpLoopSelection->SetRange(first, last);
  }
}

// ---- changes (those of the length and the patterns, which reach the pool: PatternSequencePool.cpp)

void TPatternSequence::ShiftMutedTracks(int first, int last, int delta) {
  for (int i = 0; i < mpSequenceEntries->Count(); ++i) {
    TObservableList<TObservableBaseType<int>>& muted = mpSequenceEntries->At(i)->mMutedTracks;
    for (int j = 0; j < muted.Count(); ++j) {
      // Each value is tested once, so a shifted one is not shifted again: with first 2, last 4 and
      // delta 1, tracks 1, 2 and 4 become 1, 3 and 5.
      const int value = muted.At(j)->Value();
      if (value >= first && value <= last) {
        muted.At(j)->SetValue(value + delta);
      }
    }
  }
}

// ---- queries

TPatternSequenceEntry* TPatternSequence::EntryAt(int position) const { return mpSequenceEntries->At(position); }

int TPatternSequence::CurrentPosition() const { return std::max(mCurrentPosition.Value(), 0); }

int TPatternSequence::GetCurrentPatternIndex() const {
  const int count = mpSequenceEntries->Count();
  // An empty sequence gives 0, the same as an entry naming pattern 0. CurrentPosition has no upper
  // bound, so it is limited below: a position of 5 among 3 entries reads the entry at 2.
  if (count == 0) {
    return 0;
  }
  return mpSequenceEntries->At(std::min(CurrentPosition(), count - 1))->PatternIndex();
}

TPatternTrack* TPatternSequence::GetCurrentPatternTrack() const {
  const TPattern* pattern = GetCurrentPattern();
  const TPatternSongContext* song = mSong.Get();
  return pattern && song ? pattern->Track(song->SelectedTrackIndex()) : nullptr;
}

std::vector<int> TPatternSequence::ComputeUsedPatternIndices() const {
  // Sorted distinct indices: the same list a table of counters per index gives, without a
  // table as large as the highest index a file may name.
  std::vector<int> used;
  used.reserve(static_cast<std::size_t>(mpSequenceEntries->Count()));
  for (int i = 0; i < mpSequenceEntries->Count(); ++i) {
    used.push_back(mpSequenceEntries->At(i)->PatternIndex());
  }
  // Sorted first because std::unique drops only neighbouring duplicates: 3, 0, 3 becomes 0, 3. The
  // fixed order also lets two such lists be compared with a plain !=.
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  return used;
}

std::vector<int> TPatternSequence::MutedTracksAt(int position) const {
  const TPatternSequenceEntry* entry = EntryAt(position);
  return entry ? entry->MutedTracks() : std::vector<int>();
}

// ---- derived state

template <class TEvent>
void TPatternSequence::SendSequenceEvent(TEvent& persistent, const TPtr<TEvent>& event, int code) {
  // Listeners register on the long-lived member, and each sending gets its own object with its own
  // data and a copy of those notifiers. The caller's pointer keeps the object alive during Notify.
  event->CopyNotifiersFrom(persistent);
  event->Notify(code);
}

void TPatternSequence::RefreshCurrentPattern() {
  if (KeepSequenceObjectIfChanged(mCurrentPattern, GetCurrentPattern())) {
    mCurrentPatternChanged.Notify(TObservable::kDidChange);
  }
}

void TPatternSequence::RefreshCurrentPatternTrack() {
  if (KeepSequenceObjectIfChanged(mCurrentPatternTrack, GetCurrentPatternTrack())) {
    mCurrentPatternTrackChanged.Notify(TObservable::kDidChange);
  }
}

void TPatternSequence::CompareUsedPatterns() {
  // Needs both lists set for this very change, since the old one is cleared at the end. Going from
  // 0, 1 to 0, 1, 2 sends the new list; a change that leaves the same set of patterns in use sends
  // nothing.
  if (mUsedPatterns != mPreviousUsedPatterns && mUsedPatternsChanged.HasNotifiers()) {
    SendSequenceEvent(mUsedPatternsChanged,
                      TPtr<TPatternSequenceUsedPatternsChangedObservable>(
                          new TPatternSequenceUsedPatternsChangedObservable(TObservable::kDidChange, mUsedPatterns)),
                      TObservable::kDidChange);
  }
  mPreviousUsedPatterns.clear();
}

void TPatternSequence::UpdateCurrentPatternIndex() {
  // With no entries the last index is kept, where GetCurrentPatternIndex would give 0.
  if (mpSequenceEntries->Count() > 0) {
    mCurrentPatternIndex = GetCurrentPatternIndex();
  }
}

void TPatternSequence::FollowChangedEntries() {
  // During a batch only the comparison waits; the current index, pattern and track follow at once.
  if (!InEntryBatch()) {
    CompareUsedPatterns();
  }
  UpdateCurrentPatternIndex();
  RefreshCurrentPattern();
  RefreshCurrentPatternTrack();
}

// ---- entries

void TPatternSequence::AttachEntry(TPatternSequenceEntry& entry) {
  const TObservable::TNotifierMode mode = TObservable::kDeliverInObserverRole;
  entry.mPattern.AddNotifier(this, &TPatternSequence::OnEntryPatternChanged, mode);
  entry.MutedTracksChanged().AddNotifier(this, &TPatternSequence::OnEntryMutedTracksChanged, mode);
  entry.mIsSectionStart.AddNotifier(this, &TPatternSequence::OnSectionStartChanged, mode);
  entry.mSectionName.AddNotifier(this, &TPatternSequence::OnSectionNameChanged, mode);
}

void TPatternSequence::DetachEntry(TPatternSequenceEntry& entry) {
  // The four notifiers are added and removed together, so the first one stands for them all, and
  // an entry that is not attached is left alone. A notifier added to AttachEntry has to be removed
  // here too.
  if (!entry.mPattern.HasNotifier(this, &TPatternSequence::OnEntryPatternChanged)) {
    return;
  }
  entry.mPattern.RemoveNotifier(this, &TPatternSequence::OnEntryPatternChanged);
  entry.MutedTracksChanged().RemoveNotifier(this, &TPatternSequence::OnEntryMutedTracksChanged);
  entry.mIsSectionStart.RemoveNotifier(this, &TPatternSequence::OnSectionStartChanged);
  entry.mSectionName.RemoveNotifier(this, &TPatternSequence::OnSectionNameChanged);
}

TPatternSequence::TEntryBatch::TEntryBatch(TPatternSequence& sequence) : mSequence(sequence) {
  // Only the outermost batch takes the snapshot: a nested one would record a list already changed
  // halfway.
  if (mSequence.mEntryBatchDepth++ == 0) {
    mSequence.mUsedPatternsBeforeBatch = mSequence.ComputeUsedPatternIndices();
  }
}

TPatternSequence::TEntryBatch::~TEntryBatch() {
  if (--mSequence.mEntryBatchDepth > 0) {
    return;
  }
  // Handed over only now, because CompareUsedPatterns clears mPreviousUsedPatterns after use. The
  // depth is back at 0, so FollowChangedEntries makes one comparison for the whole batch.
  mSequence.mPreviousUsedPatterns = std::move(mSequence.mUsedPatternsBeforeBatch);
  mSequence.mUsedPatternsBeforeBatch.clear();
  mSequence.mUsedPatterns = mSequence.ComputeUsedPatternIndices();
  mSequence.FollowChangedEntries();
}

void TPatternSequence::OnEntryAdded(TObservable* sender, int code) {
  TPatternSequenceEntry* entry = EntryOfSequenceListEvent(sender);
  const auto* event = dynamic_cast<TDocumentListElementEvent*>(sender);
  if (!entry || !IsSequenceChangeCode(code)) {
    return;
  }
  const int position = event->Index();
  if (code == TObservable::kWillChange) {
    if (!InEntryBatch()) {
      mPreviousUsedPatterns = ComputeUsedPatternIndices();
    }
    mSequenceChanged.Notify(code);
    if (mPosAdded.HasNotifiers()) {
      SendSequenceEvent(mPosAdded,
                        TPtr<TPatternSequencePosAddedObservable>(new TPatternSequencePosAddedObservable(entry, position)),
                        code);
    }
    return;
  }
  // Attached before the events below go out, so a change their listeners make to the new entry is
  // followed.
  AttachEntry(*entry);
  if (mPosAdded.HasNotifiers()) {
    // Where the insertion put it, unless something moved it since: no search of a long list for
    // each appended entry.
    const int at = EntryAt(position) == entry ? position : mpSequenceEntries->IndexOf(entry);
    SendSequenceEvent(mPosAdded,
                      TPtr<TPatternSequencePosAddedObservable>(new TPatternSequencePosAddedObservable(entry, at)),
                      code);
  }
  if (!InEntryBatch()) {
    mUsedPatterns = ComputeUsedPatternIndices();
  }
  FollowChangedEntries();
  // Sent last, so its listeners find the used patterns and the current pattern already up to date.
  mSequenceChanged.Notify(code);
}

void TPatternSequence::OnEntryRemoved(TObservable* sender, int code) {
  TPatternSequenceEntry* entry = EntryOfSequenceListEvent(sender);
  if (!entry || !IsSequenceChangeCode(code)) {
    return;
  }
  if (code == TObservable::kWillChange) {
    // The entry still counts here, so the last position afterwards is count - 2: with 4 entries, a
    // position of 3 goes to 2. Selection and position are clamped ahead of the removal so that
    // neither is left past the end; with one entry they stop at 0.
    const int count = mpSequenceEntries->Count();
    mpSequenceSelection->ClampTo(std::max(count - 2, 0));
    DetachEntry(*entry);
    if (mCurrentPosition.Value() >= count - 1) {
      mCurrentPosition = std::max(count - 2, 0);
    }
    if (!InEntryBatch()) {
      mPreviousUsedPatterns = ComputeUsedPatternIndices();
    }
    mSequenceChanged.Notify(code);
    return;
  }
  if (!InEntryBatch()) {
    mUsedPatterns = ComputeUsedPatternIndices();
  }
  // Removing an entry ahead of the current position keeps the number but moves another entry under
  // it, so the current pattern may have changed.
  FollowChangedEntries();
  mSequenceChanged.Notify(code);
}

int TPatternSequence::PositionOfPatternValue(const TObservable* sender) {
  // The entry after the last one changed, then that one, before the whole list.
  const int count = mpSequenceEntries->Count();
  // The remembered position is only a hint, checked for range and against the sender's address, so
  // entries added or removed since cannot give a wrong answer. When entries are assigned in order,
  // each next one is found at the first try.
  for (const int candidate : {mLastChangedPosition + 1, mLastChangedPosition}) {
    if (candidate >= 0 && candidate < count && &mpSequenceEntries->At(candidate)->mPattern == sender) {
      return mLastChangedPosition = candidate;
    }
  }
  for (int i = 0; i < count; ++i) {
    if (&mpSequenceEntries->At(i)->mPattern == sender) {
      return mLastChangedPosition = i;
    }
  }
  return -1;
}

void TPatternSequence::OnEntryPatternChanged(TObservable* sender, int code) {
  if (!IsSequenceChangeCode(code)) {
    return;
  }
  const int position = PositionOfPatternValue(sender);
  const TPatternSequenceEntry* entry = EntryAt(position);
  if (!entry) {
    return;
  }
  if (code == TObservable::kWillChange) {
    if (!InEntryBatch()) {
      mPreviousUsedPatterns = ComputeUsedPatternIndices();
    }
  } else {
    if (position == CurrentPosition()) {
      ClampPoolLineTo(entry->PatternIndex());
    }
    if (!InEntryBatch()) {
      mUsedPatterns = ComputeUsedPatternIndices();
    }
  }
  if (mAssignmentChanged.HasNotifiers()) {
    SendSequenceEvent(mAssignmentChanged,
                      TPtr<TPatternSequenceAssignmentChangedObservable>(
                          new TPatternSequenceAssignmentChangedObservable(position, entry->mPattern.Value())),
                      code);
  }
  if (code == TObservable::kDidChange) {
    FollowChangedEntries();
  }
}

void TPatternSequence::OnEntryMutedTracksChanged(TObservable* sender, int code) {
  if (!IsSequenceChangeCode(code) || !mMutedTracksChanged.HasNotifiers()) {
    return;
  }
  // The sender is an entry's own member, so its address tells which entry changed.
  for (int i = 0; i < mpSequenceEntries->Count(); ++i) {
    TPatternSequenceEntry* entry = mpSequenceEntries->At(i);
    if (&entry->MutedTracksChanged() == sender) {
      SendSequenceEvent(mMutedTracksChanged,
                        TPtr<TPatternSequenceMutedTracksChangedObservable>(
                            new TPatternSequenceMutedTracksChangedObservable(i, entry->MutedTracks())),
                        code);
      return;
    }
  }
}

void TPatternSequence::OnSectionStartChanged(TObservable* sender, int code) {
  if (IsSequenceChangeCode(code)) {
    // Passed on without a position, unlike the muted tracks; a listener has to look through the
    // entries itself.
    mSectionStartsChanged.Notify(code);
  }
}

void TPatternSequence::OnSectionNameChanged(TObservable* sender, int code) {
  if (IsSequenceChangeCode(code)) {
    mSectionNamesChanged.Notify(code);
  }
}

void TPatternSequence::OnPositionChanged() {
  ClampPoolLineTo(GetCurrentPatternIndex());
  if (TPlayerEngineHook* engine = TPlayerEngineHook::Instance(); engine && PlayerFollowsSequenceSelection()) {
    engine->SetCurrentPosInSequencer(CurrentPosition());
  }
  // Moving the position changes no entry, so the used patterns are not compared. A step between
  // two entries with the same pattern leaves the index as it was and sends no pattern event.
  UpdateCurrentPatternIndex();
  RefreshCurrentPattern();
  RefreshCurrentPatternTrack();
}
