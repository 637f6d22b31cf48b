/*
 * Keeps the track slots of a pattern in step with the pattern. Changes of the slot list arrive as
 * list events, whose handlers connect or disconnect the slot, renumber the slots and then tell the
 * pattern's own observers. Line changes and entered commands run the other way, from a connected
 * slot through static forwarders to the delegates. A new number of lines reaches the slots through
 * a notifier on the member, or through OnAfterLoading when it comes from a file.
 */
#include "model/pattern/Pattern.h"

#include "base/core/AssignIfChanged.h"
#include "document/NamingRules.h"
#include "model/pattern/PatternGroupTrack.h"
#include "model/pattern/PatternMasterTrack.h"
#include "model/pattern/PatternSendTrack.h"
#include "model/pattern/PatternTrackAutomationCacheImpl.h"
#include "model/tracks/SequencerTrack.h"

#include <algorithm>

namespace {

// Zero and negative counts become 1, and 600 becomes 512.
int PatternLinesInRange(int count) { return std::clamp(count, 1, TPattern::kMaxNumberOfLines); }

}  // namespace

// The events of the slot list (PatternTrackListEvents.h), which hold the pattern weakly, are made
// beside it.
TPatternTrackWasAddedObservable::TPatternTrackWasAddedObservable() = default;

// The base part is a copy of the list's own event, so observers can still ask it for the index and
// the node.
TPatternTrackWasAddedObservable::TPatternTrackWasAddedObservable(const TDocumentWasAddedObservable& listEvent,
                                                                 TPatternTrack* track, TPattern* pattern,
                                                                 int aliasPatternIndex)
    : TDocumentWasAddedObservable(listEvent), mpTrack(track), mPattern(pattern), mAliasPatternIndex(aliasPatternIndex) {}

TPatternTrackWasAddedObservable::~TPatternTrackWasAddedObservable() = default;

TPatternTrackWasRemovedObservable::TPatternTrackWasRemovedObservable() = default;

TPatternTrackWasRemovedObservable::TPatternTrackWasRemovedObservable(const TDocumentWasRemovedObservable& listEvent,
                                                                     TPatternTrack* track, TPattern* pattern)
    : TDocumentWasRemovedObservable(listEvent), mpTrack(track), mPattern(pattern) {}

TPatternTrackWasRemovedObservable::~TPatternTrackWasRemovedObservable() = default;

TPatternTracksSwappedObservable::TPatternTracksSwappedObservable() = default;

TPatternTracksSwappedObservable::TPatternTracksSwappedObservable(
    const TDocumentListElementsSwappedObservable& listEvent, TPatternTrack* first, TPatternTrack* second,
    TPattern* pattern)
    : TDocumentListElementsSwappedObservable(listEvent), mpFirst(first), mpSecond(second), mPattern(pattern) {}

TPatternTracksSwappedObservable::~TPatternTracksSwappedObservable() = default;

TPattern::TPattern() : mpTracks(new TDocumentList<TPatternTrack>()) {
  const int flags = kXmlReadWrite | kUndoable;
  AddObservableMember(mName, LUMBO_MEMBER_ELEMENT_NAME(mName), flags);
  AddObservableMember(mNumberOfLines, LUMBO_MEMBER_ELEMENT_NAME(mNumberOfLines), flags);
  AddNodeMember(mpTracks.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpTracks), flags);
  InitTypeName();
  mpTracks->AddAllowedClass(StoredClassNameOf<TPatternMasterTrack>());
  mpTracks->AddAllowedClass(StoredClassNameOf<TPatternSendTrack>());
  mpTracks->AddAllowedClass(StoredClassNameOf<TPatternGroupTrack>());
  // Slots are named by their class; only the three derived kinds carry their type.
  mpTracks->SetTypesOnlyForSubclasses(true);
  // Slots are connected by these notifiers and not by the insert methods, so a slot put into the
  // list directly through Tracks() is connected as well.
  mpTracks->AddedObservable().AddNotifier(this, &TPattern::OnTrackAdded, TObservable::kDeliverInObserverRole);
  mpTracks->RemovedObservable().AddNotifier(this, &TPattern::OnTrackRemoved, TObservable::kDeliverInObserverRole);
  mpTracks->SwappedObservable().AddNotifier(this, &TPattern::OnTracksSwapped, TObservable::kDeliverInObserverRole);
  mNumberOfLines.AddNotifier(this, &TPattern::OnNumberOfLinesChanged, TObservable::kDeliverInObserverRole);
}

TPattern::~TPattern() {
  // The slots hold callbacks with this pattern as their data. A slot that something else keeps
  // alive must not call into a destroyed pattern.
  for (int i = 0; i < mpTracks->Count(); ++i) {
    DisconnectTrack(*mpTracks->At(i));
  }
}

void TPattern::OnAfterLoading(bool succeeded) {
  TDocumentNode::OnAfterLoading(succeeded);
  // The member is written only when the stored count is out of range: 0 becomes 1 and 1000 becomes
  // 512.
  if (mNumberOfLines.Value() != PatternLinesInRange(mNumberOfLines.Value())) {
    mNumberOfLines.SetValue(PatternLinesInRange(mNumberOfLines.Value()));
  }
  // This runs even when the count needed no correction, because OnNumberOfLinesChanged ignores the
  // changes made while loading.
  for (int i = 0; i < mpTracks->Count(); ++i) {
    mpTracks->At(i)->SetNumberOfLines(mNumberOfLines.Value());
  }
}

int TPattern::GetIndex() const {
  // An index of -1 means that none was assigned. The place in the parent list is then looked up on
  // each call and not stored, so it follows later moves in that list.
  if (mPatternIndex != -1) {
    return mPatternIndex;
  }
  const auto* list = dynamic_cast<const TDocumentListBase*>(Parent());
  return list ? list->IndexOf(this) : -1;
}

void TPattern::SetIndex(int index) {
  // An unchanged index ends here without touching the slots. Setting -1 hands -1 to the slots,
  // while GetIndex goes back to the look-up in the parent list.
  if (!AssignIfChanged(mPatternIndex, index)) {
    return;
  }
  for (int i = 0; i < mpTracks->Count(); ++i) {
    mpTracks->At(i)->SetPatternIndex(index, false);
  }
}

// Only the member is set here; the slots follow through OnNumberOfLinesChanged.
void TPattern::SetNumberOfLines(int count) { mNumberOfLines = PatternLinesInRange(count); }

TPatternTrack* TPattern::Track(int index) const { return mpTracks->At(index); }

bool TPattern::HasContent() const {
  for (int i = 0; i < mpTracks->Count(); ++i) {
    if (mpTracks->At(i)->HasContent()) {
      return true;
    }
  }
  return false;
}

bool TPattern::HasAutomation() const {
  for (int i = 0; i < mpTracks->Count(); ++i) {
    if (mpTracks->At(i)->Automation().EnvelopeCount() > 0) {
      return true;
    }
  }
  return false;
}

void TPattern::Clear() {
  mName = TString();
  for (int i = 0; i < mpTracks->Count(); ++i) {
    mpTracks->At(i)->Reset();
  }
}

int TPattern::CountMasterAndSendTracks() const {
  int count = 0;
  for (int i = 0; i < mpTracks->Count(); ++i) {
    const TSequencerTrack* track = mpTracks->At(i)->GetSequencerTrack();
    // A slot that finds no sequencer track counts as a normal one and adds nothing.
    const int kind = track ? track->TrackKind() : TSequencerTrack::kTrackKindNormal;
    count += kind == TSequencerTrack::kTrackKindMaster || kind == TSequencerTrack::kTrackKindSend ? 1 : 0;
  }
  return count;
}

TPatternTrack* TPattern::InsertTrackFor(const TSequencerTrack& track, int position) {
  // Holds the new slot until the list has it. The raw pointer returned below then depends on the
  // list keeping the slot.
  TPtr<TPatternTrack> slot;
  switch (track.TrackKind()) {
    case TSequencerTrack::kTrackKindMaster:
      slot = new TPatternMasterTrack();
      break;
    case TSequencerTrack::kTrackKindSend:
      slot = new TPatternSendTrack();
      break;
    case TSequencerTrack::kTrackKindGroup:
      slot = new TPatternGroupTrack();
      break;
    default:
      slot = new TPatternTrack();
      break;
  }
  // OnTrackAdded runs from this insert, so the slot is already connected and has its number of
  // lines when the method returns.
  mpTracks->InsertNode(slot.Get(), position);
  return slot.Get();
}

void TPattern::InsertTracksFor(const std::vector<TSequencerTrack*>& tracks, int position) {
  // The earlier value is restored at the end, so a nested call does not end the outer one's batch:
  // only the outermost call numbers the slots.
  const bool insertingBefore = mInsertingTracks;
  mInsertingTracks = true;
  // Clamped once, before the list grows: position 99 in a list of 8 gives 8, and three tracks then
  // go to 8, 9 and 10.
  const int first = std::clamp(position, 0, mpTracks->Count());
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    InsertTrackFor(*tracks[i], first + static_cast<int>(i));
  }
  mInsertingTracks = insertingBefore;
  if (!mInsertingTracks) {
    UpdateTrackIndices();
  }
}

void TPattern::UpdateTrackIndices() {
  for (int i = 0; i < mpTracks->Count(); ++i) {
    TPatternTrack* track = mpTracks->At(i);
    // The cached index, not the one GetTrackIndex finds: a slot whose place was found is given
    // it here, so that no later look-up walks the list for it.
    if (track->CachedTrackIndex() != i) {
      track->SetTrackIndex(i, false);
    }
    // Without an assigned index the slots keep the one they got when they were added.
    if (mPatternIndex != -1) {
      track->SetPatternIndex(mPatternIndex, false);
    }
  }
}

void TPattern::SetLineChangeDelegate(void* data, TLineChangeFunction function) {
  mLineChangeData = data;
  mLineChange = function;
}

void TPattern::SetSetLineDelegate(void* data, TSetLineFunction function) {
  mSetLineData = data;
  mSetLine = function;
}

void TPattern::SetCommandEnteredDelegate(void* data, TCommandEnteredFunction function) {
  mCommandEnteredData = data;
  mCommandEntered = function;
}

// The callback takes a plain function, so the pattern comes back out of the data pointer. The
// unchecked cast of the container holds because ConnectTrack registers this function on pattern
// tracks only.
void TPattern::ForwardLineChange(void* pattern, TPatternLineContainer* container, int row,
                                 const TPatternLine& oldLine, const TPatternLine& newLine) {
  auto* self = static_cast<TPattern*>(pattern);
  if (self->mLineChange) {
    self->mLineChange(self->mLineChangeData, self, static_cast<TPatternTrack*>(container), row, oldLine, newLine);
  }
}

void TPattern::ForwardSetLine(void* pattern, TPatternLineContainer* container, int row) {
  auto* self = static_cast<TPattern*>(pattern);
  if (self->mSetLine) {
    self->mSetLine(self->mSetLineData, self, static_cast<TPatternTrack*>(container), row);
  }
}

void TPattern::ForwardCommandEntered(void* pattern, TPatternTrack* track, TCharacterPair number) {
  auto* self = static_cast<TPattern*>(pattern);
  if (self->mCommandEntered) {
    self->mCommandEntered(self->mCommandEnteredData, track, number);
  }
}

// Each registration made here has its counterpart in DisconnectTrack; one added here must be
// undone there too.
void TPattern::ConnectTrack(TPatternTrack& track) {
  track.SetConnectedPattern(this);
  track.AutomationCache().SetPresenceCallback(this, &TPattern::ForwardCommandEntered);
  track.AddLineChangeCallback(this, &TPattern::ForwardLineChange);
  track.AddSetLineListener(this, &TPattern::ForwardSetLine);
}

void TPattern::DisconnectTrack(TPatternTrack& track) {
  track.SetConnectedPattern(nullptr);
  track.AutomationCache().SetPresenceCallback(nullptr, nullptr);
  // Names the same data and function that ConnectTrack registered.
  track.RemoveLineChangeCallback(this, &TPattern::ForwardLineChange);
  track.RemoveSetLineListener(this, &TPattern::ForwardSetLine);
}

void TPattern::OnTrackAdded(TObservable* sender, int code) {
  auto* event = dynamic_cast<TDocumentWasAddedObservable*>(sender);
  auto* track = event ? dynamic_cast<TPatternTrack*>(event->Node()) : nullptr;
  if (code != TObservable::kDidChange || !track) {
    return;
  }
  // GetIndex and not mPatternIndex, so that a pattern without an assigned index still gives the
  // slot its place in the parent list.
  track->SetPatternIndex(GetIndex(), false);
  // The new slot gets its position even during InsertTracksFor, before observers hear of it. The
  // slots behind it wait: with two tracks inserted at 0 into a list of three, the new ones get 0
  // and 1 at once, and the old ones move to 2, 3 and 4 when the batch ends.
  if (track->CachedTrackIndex() != event->Index()) {
    track->SetTrackIndex(event->Index(), false);
  }
  ConnectTrack(*track);
  track->SetNumberOfLines(mNumberOfLines.Value());
  if (!mInsertingTracks) {
    UpdateTrackIndices();
  }
  // The event is built only when somebody listens.
  if (mTrackAdded.HasNotifiers()) {
    const TPtr<TPatternTrackWasAddedObservable> added(
        new TPatternTrackWasAddedObservable(*event, track, this, track->mAliasPatternIndex.Value()));
    // The member mTrackAdded only collects the observers. What happened travels in a fresh event
    // object that borrows its notifiers; removed and swapped slots are announced in the same way.
    added->CopyNotifiersFrom(mTrackAdded);
    added->Notify(TObservable::kDidChange);
  }
}

void TPattern::OnTrackRemoved(TObservable* sender, int code) {
  auto* event = dynamic_cast<TDocumentWasRemovedObservable*>(sender);
  auto* track = event ? dynamic_cast<TPatternTrack*>(event->Node()) : nullptr;
  if (code != TObservable::kDidChange || !track) {
    return;
  }
  // Disconnected first, so the slot no longer forwards anything to this pattern's delegates by the
  // time observers hear of the removal.
  DisconnectTrack(*track);
  // The slots behind the gap move down by one; the removed slot is no longer in the list and is
  // not renumbered.
  UpdateTrackIndices();
  if (mTrackRemoved.HasNotifiers()) {
    const TPtr<TPatternTrackWasRemovedObservable> removed(new TPatternTrackWasRemovedObservable(*event, track, this));
    removed->CopyNotifiersFrom(mTrackRemoved);
    removed->Notify(TObservable::kDidChange);
  }
}

void TPattern::OnTracksSwapped(TObservable* sender, int code) {
  auto* event = dynamic_cast<TDocumentListElementsSwappedObservable*>(sender);
  if (code != TObservable::kDidChange || !event) {
    return;
  }
  // Both slots stay in the list and keep their connections, so only the numbers change. This comes
  // before the event, so observers find positions that match the list.
  UpdateTrackIndices();
  if (mTracksSwapped.HasNotifiers()) {
    const TPtr<TPatternTracksSwappedObservable> swapped(new TPatternTracksSwappedObservable(
        *event, dynamic_cast<TPatternTrack*>(event->FirstNode()), dynamic_cast<TPatternTrack*>(event->SecondNode()),
        this));
    swapped->CopyNotifiersFrom(mTracksSwapped);
    swapped->Notify(TObservable::kDidChange);
  }
}

void TPattern::OnNumberOfLinesChanged(TObservable* sender, int code) {
  // A file's count waits for OnAfterLoading, which brings it into range first.
  if (code != TObservable::kDidChange || IsLoading()) {
    return;
  }
  // The member is public and can be set without SetNumberOfLines, so the count is bounded again
  // before the slots see it.
  const int count = PatternLinesInRange(mNumberOfLines.Value());
  for (int i = 0; i < mpTracks->Count(); ++i) {
    mpTracks->At(i)->SetNumberOfLines(count);
  }
}
