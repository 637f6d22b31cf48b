/*
 * Records the changes of a document tree as named maneuvers and restores them on undo and redo.
 * While a maneuver is open, the undo notifiers call one operation before a change, which captures
 * the undo state, and one after it, which adds the redo state; the complete record then goes into
 * the maneuver. Ending the maneuver writes it to the undo chain behind the current index, from
 * where undo and redo read it back. Recording pauses while the capture depth or the internal
 * change depth is above zero, so that neither a capture nor a restore records itself.
 */
#include "document/DocumentRoot.h"

#include "base/desktop/StatusMessages.h"
#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentByteBag.h"
#include "document/DocumentList.h"
#include "document/FileBasedChain.h"
#include "document/Maneuver.h"
#include "document/ObservableList.h"
#include "document/RestorableStateKinds.h"
#include "document/Serializable.h"
#include "document/UndoChain.h"

#include <optional>

namespace {

constexpr int kInformation = 0;
constexpr int kError = 2;
// Automatic names never merge; the interval is the one nearly every caller gives.
constexpr float kAutomaticNameInterval = 2000.0f;

// Shown in two cases: when one undo state could not be captured, so that a void state takes its
// place, and when EndManeuver ran out of memory and the whole maneuver is lost.
TString UndoWillNotWorkText() {
  return TString(u"Out of memory!\nUndo will not work for the last performed action.");
}
TString RedoWillNotWorkText() {
  return TString(u"Out of memory!\nRedo will not work for the last performed action.");
}

// The name under which the node is registered in its parent; empty when it is none.
TString ElementNameInParent(const TDocumentNode* node) {
  const TDocumentNode* parent = node->Parent();
  const TDocumentNode::TNodeMember* member = parent ? parent->FindNodeMember(node) : nullptr;
  return member ? member->mElementName : TString();
}

// A null state counts as not void, because dynamic_cast of a null pointer gives null.
bool IsVoid(const TRestorableState* state) { return dynamic_cast<const TVoidRestorableState*>(state) != nullptr; }

}  // namespace

// Raises the capture depth while a record operation builds a state, on every exit path.
class TDocumentRoot::TCaptureScope {
public:
  // Above depth zero, BeginManeuver and EndManeuver return at once and IsRecordingChangesOf
  // answers false, so node hooks run by a capture can neither close the open maneuver nor add to
  // it. A count rather than a flag lets one capture run inside another.
  explicit TCaptureScope(TDocumentRoot& root) : mRoot(root) { ++mRoot.mCaptureDepth; }
  ~TCaptureScope() { --mRoot.mCaptureDepth; }
  TCaptureScope(const TCaptureScope&) = delete;
  TCaptureScope& operator=(const TCaptureScope&) = delete;

private:
  TDocumentRoot& mRoot;
};

// A node's ways to the root of its tree (DocumentNode.h), defined beside the root: the root is a
// node, so the node's own file does not include it.
TDocumentRoot* TDocumentNode::GetDocumentRoot() const {
  const TDocumentNode* top = this;
  // The walk follows the present parents on each call, so a node just taken out of the tree has no
  // root from then on. A tree whose topmost node is no document root gives null, which callers
  // must expect.
  while (TDocumentNode* parent = top->Parent()) {
    top = parent;
  }
  return top->IsDocumentRoot() ? static_cast<TDocumentRoot*>(const_cast<TDocumentNode*>(top)) : nullptr;
}

void TDocumentNode::SetManeuverName(const TString& name, float mergeIntervalMilliseconds) {
  // Only changes made on the GUI role are recorded as undo steps: a node changed on another
  // thread (a file thread loading, say) has no step to name.
  if (CurrentThreadRole() != kThreadRoleGui) {
    return;
  }
  if (TDocumentRoot* root = GetDocumentRoot()) {
    root->SetManeuverName(name, false, mergeIntervalMilliseconds);
  }
}

void TDocumentNode::RecordValueAsItIs(TSerializable& value) {
  if (TDocumentRoot* root = GetDocumentRoot()) {
    root->RecordValueAsItIs(this, &value);
  }
}

TDocumentRoot::TDocumentRoot() : mUndoChain(new TUndoChain(this)) { InitTypeName(); }

// Steps recorded before the load must not be restored into the loaded content, so the chain is
// emptied. Clearing the stored flag alone is enough to stop the next maneuver from merging, since
// SetManeuverName asks for that flag as well as the last maneuver.
void TDocumentRoot::OnAfterLoading(bool) {
  mUndoChain->Clear();
  mLastManeuverStored = false;
  ClearModified();
  ClearBackupModified();
}

// Saving resets the two modified marks but keeps the undo history, so steps made before a save can
// still be undone after it.
void TDocumentRoot::OnAfterSaving(bool) {
  ClearModified();
  ClearBackupModified();
}

// --- undo and redo ----------------------------------------------------------------------------

bool TDocumentRoot::CanUndo() const { return mUndoChain->CurrentIndex() >= 0 && !HasPendingActions(); }

// The current index names the last maneuver in effect. With 3 maneuvers and index 2 there is
// nothing to redo (3 < 3 fails); after one undo the index is 1 and 2 < 3 allows it. Pending
// actions forbid both directions, because the open maneuver is not yet in the chain.
bool TDocumentRoot::CanRedo() const {
  return mUndoChain->CurrentIndex() + 1 < mUndoChain->Count() && !HasPendingActions();
}

void TDocumentRoot::Undo() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!CanUndo()) {
    return;
  }
  RunUndoOrRedo(mUndoChain->UndoName(), u"Undoing...", u"Undoing '%s'...", u"Undo finished.", u"'%s' was undone.",
                [this] { mUndoChain->Undo(); });
}

void TDocumentRoot::Redo() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!CanRedo()) {
    return;
  }
  RunUndoOrRedo(mUndoChain->RedoName(), u"Redoing...", u"Redoing '%s'...", u"Redo finished.", u"'%s' was redone.",
                [this] { mUndoChain->Redo(); });
}

// Common frame of undo and redo: it shows the running text, delivers what was posted, restores,
// then shows the finished text. The named texts are used when the maneuver has a name.
template <class TRun>
void TDocumentRoot::RunUndoOrRedo(const TString& name, const char16_t* runningText, const char16_t* runningNamedText,
                                  const char16_t* doneText, const char16_t* doneNamedText, TRun&& run) {
  ShowStatusMessage(name.IsEmpty() ? TString(runningText) : FormatWithString(TString(runningNamedText), name),
                    kInformation);
  // What this role posted runs first; what restoring posts waits until the tree is whole again.
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    // The delivered calls may still change the tree or the history. The chain's own Undo and Redo
    // therefore check their index again after this.
    communicator->FlushAndWait(CurrentThreadRole());
  }
  {
    const TQueueFlushHold hold(Role());
    BeginUndoRedo();
    try {
      run();
    } catch (const TReadableException&) {
      // BeginUndoRedo needs its counterpart on this path too. The last maneuver is forgotten
      // because the tree may be only partly restored, and the rethrow skips the modified mark and
      // the finished text below.
      AbortUndoRedo();
      ForgetLastManeuver();
      throw;
    }
    EndUndoRedo();
    // The next maneuver never merges across an undo or redo.
    ForgetLastManeuver();
  }
  // The undo notifiers return before their own SetModified while changes go unrecorded, as they do
  // during a restore. Without this call an undo or redo would leave the root unmarked.
  SetModified();
  ShowStatusMessage(name.IsEmpty() ? TString(doneText) : FormatWithString(TString(doneNamedText), name),
                    kInformation);
}

void TDocumentRoot::ClearUndoHistory() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mUndoChain->Clear();
  ForgetLastManeuver();
}

void TDocumentRoot::ForgetLastManeuver() {
  mLastManeuver = nullptr;
  mLastManeuverStored = false;
  mLastManeuverName = TString();
}

// --- maneuvers --------------------------------------------------------------------------------

bool TDocumentRoot::HasPendingActions() const {
  return (mOpenManeuver && mOpenManeuver->Count() > 0) || !mValueRecords.empty() || mPendingObservableListRecord ||
         mPendingDocumentListRecord;
}

// Starts collecting into a new, unnamed maneuver. An open one with pending actions is ended first
// and so gets stored; an open one without them is simply replaced, and no end is notified for it.
// The owner token is only compared later, by TManeuverScope, to tell whose maneuver is open.
void TDocumentRoot::BeginManeuver(const void* ownerToken) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mCaptureDepth > 0) {
    return;
  }
  if (HasPendingActions()) {
    EndManeuver();
  }
  mManeuverOpen = true;
  mContinuing = false;
  mOwnerToken = ownerToken;
  mOpenManeuver = new TManeuver();
  mValueRecords.clear();
  mValueRecordIndices.clear();
  mPendingDocumentListRecord = nullptr;
  OnManeuverBegun();
  mManeuverBegun.Notify(TObservable::kDidChange);
}

// Names the open maneuver once: later calls return early as soon as it has a non-empty name. A
// mergeable name given before the first change may instead reopen the last stored maneuver, so
// that a run of like changes becomes one undo step.
void TDocumentRoot::SetManeuverName(const TString& name, bool mergeable, float mergeIntervalMilliseconds) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mManeuverOpen || !mOpenManeuver || !mOpenManeuver->Name().IsEmpty()) {
    return;
  }
  if (mergeable && !HasPendingActions()) {
    if (mLastManeuver && mLastManeuverStored && mLastManeuverName == name &&
        mMergeStopwatch.ElapsedMilliseconds() < mergeIntervalMilliseconds) {
      // With an interval of 2000, the same name given 1500 ms after the previous naming continues
      // the stored maneuver, but at 2000 ms a new one begins. The stopwatch restarts at each
      // naming, so a long run keeps merging while its gaps stay short. The owner token is left
      // alone here, so the scope that opened the maneuver still ends it.
      mContinuing = true;
      mOpenManeuver = mLastManeuver;
      mLastManeuverName = name;
    } else {
      // A fresh maneuver without owner: owners that end only their own leave it open, so that
      // it collects the changes until it is ended directly or by a forced scope.
      BeginManeuver(nullptr);
      mLastManeuverName = name;
    }
  } else {
    // Emptying the name matters beyond this call: once the open maneuver is stored it becomes the
    // last one, and a later mergeable call with a non-empty name then finds no match and does not
    // merge into it.
    mLastManeuver = nullptr;
    mLastManeuverStored = false;
    mLastManeuverName = TString();
    if (mContinuing) {
      mContinuing = false;
      mMergeStopwatch.Restart();
      BeginManeuver(nullptr);
    }
  }
  mMergeStopwatch.Restart();
  if (mOpenManeuver) {
    mOpenManeuver->SetName(name);
  }
}

// Closes the open maneuver, storing it only if at least one record reached it. A maneuver without
// changes therefore leaves the chain, and with it any redo steps, untouched, but its end is
// notified all the same.
void TDocumentRoot::EndManeuver() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mCaptureDepth > 0) {
    return;
  }
  // The maneuver is taken out of the member first, so the flushes below get it passed explicitly.
  // When continuing, it is the same object as the last maneuver, and new records follow those
  // already stored.
  TPtr<TManeuver> maneuver = std::move(mOpenManeuver);
  mOpenManeuver = nullptr;
  try {
    FlushValueRecords(maneuver.Get());
    FlushRecord(mPendingObservableListRecord, maneuver.Get());
    FlushRecord(mPendingDocumentListRecord, maneuver.Get());
    FlushRecord(mPendingByteBagRecord, maneuver.Get());
    if (maneuver && maneuver->Count() > 0) {
      StoreManeuver(maneuver);
    }
  } catch (const TOutOfMemoryException&) {
    // The user's changes stay in the tree; only their undo step is given up. Pending records are
    // dropped so that they cannot slip into a later maneuver, and the code below still closes this
    // one.
    maneuver = nullptr;
    mLastManeuver = nullptr;
    mLastManeuverStored = false;
    DropPendingRecords();
    ShowStatusMessage(UndoWillNotWorkText(), kError);
  }
  mManeuverOpen = false;
  // This must come after StoreManeuver, which reads the flag to choose between replacing the last
  // entry and appending one.
  mContinuing = false;
  mOwnerToken = nullptr;
  OnManeuverEnded();
  mManeuverEnded.Notify(TObservable::kDidChange);
}

void TDocumentRoot::StoreManeuver(const TPtr<TManeuver>& maneuver) {
  TFileBasedChain& files = mUndoChain->FileChain();
  const int current = mUndoChain->CurrentIndex();
  // A new step makes the undone ones behind the current index invalid, so they go first. With
  // index 4 of 7 entries, entries 5 and 6 are cut and the new maneuver becomes entry 5. The cut
  // also makes the current entry the last one, which the replacement below relies on.
  files.TruncateAfter(current);
  if (mContinuing && mLastManeuver && mLastManeuverStored) {
    // The continued maneuver is the chain's last entry; its block is written anew.
    files.ReplaceLastManeuver(*maneuver);
    return;
  }
  mLastManeuverStored = files.AppendManeuver(*maneuver);
  // When the append reports failure the index stays where it was, and the cleared flag keeps a
  // later maneuver from continuing one that is not in the chain.
  if (mLastManeuverStored) {
    mUndoChain->SetCurrentIndex(current + 1);
  }
  mLastManeuver = maneuver;
}

// Adds a finished record directly. Pending records are flushed before it, because the maneuver
// must hold its records in the order of the changes. Without an open maneuver the record is
// dropped.
void TDocumentRoot::AddActionRecord(const TPtr<TActionRecord>& record) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mManeuverOpen || !mOpenManeuver) {
    return;
  }
  FlushValueRecords(mOpenManeuver.Get());
  FlushRecord(mPendingObservableListRecord, mOpenManeuver.Get());
  FlushRecord(mPendingDocumentListRecord, mOpenManeuver.Get());
  FlushRecord(mPendingByteBagRecord, mOpenManeuver.Get());
  mOpenManeuver->Append(record);
}

// Records a value without a change to it: both states are captured one after the other, so undo
// and redo bring back the same value. The conditions repeat those of recording, except that the
// calling thread's role counts here, as no notification is being delivered.
void TDocumentRoot::RecordValueAsItIs(TDocumentNode* node, TSerializable* observable) {
  if (!mManeuverOpen || mInternalChangeDepth != 0 || mCaptureDepth != 0 || CurrentThreadRole() != kThreadRoleGui ||
      !node || node->GetDocumentRoot() != this) {
    return;
  }
  const auto capture = [&] { return new TObservableState(mUndoChain.Get(), node, observable); };
  const TPtr<TActionRecord> record(new TActionRecord(CaptureState(EOnOutOfMemory::kStoreVoidForUndo, capture)));
  record->SetRedoState(CaptureState(EOnOutOfMemory::kStoreVoidForRedo, capture));
  AddActionRecord(record);
}

// Moves a pending record into the maneuver if it is complete and its node still belongs to this
// root's tree. The pending slot is emptied in every case, so a record whose change never finished
// is discarded here.
void TDocumentRoot::FlushRecord(TPtr<TActionRecord>& record, TManeuver* maneuver) {
  const TPtr<TActionRecord> taken = std::move(record);
  record = nullptr;
  if (!taken || !maneuver || !taken->IsComplete()) {
    return;
  }
  // The record's node is the one its redo state changed; a void redo state names none, and
  // the undo state's node decides. A record of two void states restores nothing either way.
  const TRestorableState* judged = IsVoid(taken->RedoState()) ? taken->UndoState() : taken->RedoState();
  if (!IsVoid(judged)) {
    const TDocumentNode* node = judged->ChangedNode();
    if (!node || node->GetDocumentRoot() != this) {
      return;
    }
  }
  maneuver->Append(taken);
}

void TDocumentRoot::FlushValueRecords(TManeuver* maneuver) {
  std::vector<TPtr<TActionRecord>> records = std::move(mValueRecords);
  mValueRecords.clear();
  // The indices point into the vector just emptied and must go with it. The next change of the
  // same value then opens a new record: a value going 1 to 2, a list insertion, then 2 to 5 gives
  // three records in that order.
  mValueRecordIndices.clear();
  for (TPtr<TActionRecord>& record : records) {
    FlushRecord(record, maneuver);
  }
}

void TDocumentRoot::DropPendingRecords() {
  mValueRecords.clear();
  mValueRecordIndices.clear();
  mPendingObservableListRecord = nullptr;
  mPendingDocumentListRecord = nullptr;
  mPendingByteBagRecord = nullptr;
}

// Value records are flushed first so that edits made before the list change also precede it in the
// maneuver. A previous record still waiting in this slot is appended if complete, otherwise lost.
void TDocumentRoot::StartListRecord(TPtr<TActionRecord>& pending, const TPtr<TRestorableState>& undoState) {
  FlushValueRecords(mOpenManeuver.Get());
  FlushRecord(pending, mOpenManeuver.Get());
  pending = new TActionRecord(undoState);
}

// The pending record must not be null; the callers return before this when no matching start was
// recorded.
void TDocumentRoot::FinishListRecord(TPtr<TActionRecord>& pending, const TPtr<TRestorableState>& redoState) {
  pending->SetRedoState(redoState);
  FlushRecord(pending, mOpenManeuver.Get());
}

// The first recorded change names a maneuver that has no name yet. Callers do this before they
// store a record, because SetManeuverName can begin another maneuver, which clears pending ones.
void TDocumentRoot::NameIfUnnamed(const char16_t* nameText, const TString& description) {
  if (mOpenManeuver && mOpenManeuver->Name().IsEmpty()) {
    SetManeuverName(FormatWithString(TString(nameText), description), false, kAutomaticNameInterval);
  }
}

// Builds a state with recording switched off. If memory runs out, kPassOn hands the exception to
// the caller; the other two modes report it and return a void state, so that the other side of the
// record can still be restored.
template <class TCapture>
TPtr<TRestorableState> TDocumentRoot::CaptureState(EOnOutOfMemory handling, TCapture&& capture) {
  try {
    const TCaptureScope scope(*this);
    return TPtr<TRestorableState>(capture());
  } catch (const TOutOfMemoryException&) {
    if (handling == EOnOutOfMemory::kPassOn) {
      throw;
    }
  }
  // The change goes on; this side of it cannot be restored.
  TPtr<TRestorableState> standIn(new TVoidRestorableState(mUndoChain.Get()));
  ShowStatusMessage(handling == EOnOutOfMemory::kStoreVoidForUndo ? UndoWillNotWorkText() : RedoWillNotWorkText(),
                    kError);
  return standIn;
}

// --- recording --------------------------------------------------------------------------------

bool TDocumentRoot::IsRecordingChangesOf(const TDocumentNode* node) const {
  // A capture may run node hooks (writing an element's XML) that change the tree; recording
  // those would nest a record inside the one being built.
  if (!mManeuverOpen || mInternalChangeDepth != 0 || mCaptureDepth != 0 ||
      GetNotificationSourceRole() != kThreadRoleGui) {
    return false;
  }
  // The node and its ancestors up to the root are checked, so one member registered without
  // kUndoable switches off recording for its whole subtree.
  for (const TDocumentNode* current = node; current && current->Parent(); current = current->Parent()) {
    // A node that its parent does not register (a list element) does not stop the walk.
    const TNodeMember* member = current->Parent()->FindNodeMember(current);
    if (member && (member->mFlags & kUndoable) == 0) {
      return false;
    }
  }
  return true;
}

void TDocumentRoot::OnValueWillChange(TDocumentNode* node, TSerializable* observable) {
  NameIfUnnamed(u"Change %s", node->MemberNameOf(observable));
  const TPtr<TRestorableState> state = CaptureState(EOnOutOfMemory::kStoreVoidForUndo, [&] {
    return new TObservableState(mUndoChain.Get(), node, observable);
  });
  // The first record of a maneuver for an observable keeps the oldest value.
  if (mValueRecordIndices.find(observable) != mValueRecordIndices.end()) {
    return;
  }
  // Between flushes the vector only grows at its end, so the stored index stays right.
  mValueRecords.push_back(new TActionRecord(state));
  mValueRecordIndices.emplace(observable, mValueRecords.size() - 1);
}

// Runs after each change of the value. Without a record, because recording started in between or a
// flush took it, there is no undo state to complete.
void TDocumentRoot::OnValueChanged(TDocumentNode* node, TSerializable* observable) {
  const auto record = mValueRecordIndices.find(observable);
  if (record == mValueRecordIndices.end()) {
    return;
  }
  const std::size_t index = record->second;
  const TPtr<TRestorableState> state = CaptureState(EOnOutOfMemory::kStoreVoidForRedo, [&] {
    return new TObservableState(mUndoChain.Get(), node, observable);
  });
  // Each further change replaces the redo state. For a value going 1, 2, 3 within one maneuver,
  // the undo state keeps 1 and the redo state is first 2, then 3, so one record covers both
  // changes.
  mValueRecords[index]->SetRedoState(state);
}

void TDocumentRoot::OnObservableWillInsert(TObservableListBase* list, int index, TSerializable* element) {
  NameIfUnnamed(u"Insert %s", list->Name());
  StartListRecord(mPendingObservableListRecord, CaptureState(EOnOutOfMemory::kStoreVoidForUndo, [&] {
                    return new TObservableListState(mUndoChain.Get(), list, index, element,
                                                    kListActionBeforeInsertion);
                  }));
}

void TDocumentRoot::OnObservableInserted(TObservableListBase* list, int index, TSerializable* element) {
  // No start was recorded for this insertion, so a redo state would have no undo side.
  if (!mPendingObservableListRecord) {
    return;
  }
  FinishListRecord(mPendingObservableListRecord, CaptureState(EOnOutOfMemory::kStoreVoidForRedo, [&] {
                     return new TObservableListState(mUndoChain.Get(), list, index, element,
                                                     kListActionAfterInsertion);
                   }));
}

// Unlike an insertion, a removal does not fall back to a void state: if the element cannot be
// captured, the out-of-memory exception goes on to the caller.
void TDocumentRoot::OnObservableWillRemove(TObservableListBase* list, int index, TSerializable* element) {
  NameIfUnnamed(u"Delete %s", list->Name());
  StartListRecord(mPendingObservableListRecord, CaptureState(EOnOutOfMemory::kPassOn, [&] {
                    return new TObservableListState(mUndoChain.Get(), list, index, element, kListActionBeforeRemoval);
                  }));
}

void TDocumentRoot::OnObservableRemoved(TObservableListBase* list, int index, TSerializable* element) {
  if (!mPendingObservableListRecord) {
    return;
  }
  FinishListRecord(mPendingObservableListRecord, CaptureState(EOnOutOfMemory::kPassOn, [&] {
                     return new TObservableListState(mUndoChain.Get(), list, index, element, kListActionAfterRemoval);
                   }));
}

void TDocumentRoot::OnObservablesWillSwap(TDocumentNode* node, TObservableListBase* list, int first, int second) {
  NameIfUnnamed(u"Swap %s", list->Name());
  StartListRecord(mPendingObservableListRecord, CaptureState(EOnOutOfMemory::kStoreVoidForUndo, [&] {
                    return new TObservableListElementsSwappedState(mUndoChain.Get(), node, list, first, second);
                  }));
}

void TDocumentRoot::OnObservablesSwapped(TDocumentNode* node, TObservableListBase* list, int first, int second) {
  if (!mPendingObservableListRecord) {
    return;
  }
  FinishListRecord(mPendingObservableListRecord, CaptureState(EOnOutOfMemory::kStoreVoidForRedo, [&] {
                     return new TObservableListElementsSwappedState(mUndoChain.Get(), node, list, first, second);
                   }));
}

// Node lists have a pending slot of their own, apart from that of observable lists, so a record
// waiting in one is not replaced by a change in the other.
void TDocumentRoot::OnNodeWillInsert(TDocumentListBase* list, int index, TDocumentNode* element) {
  NameIfUnnamed(u"Insert %s", list->ElementNameFor(element));
  StartListRecord(mPendingDocumentListRecord, CaptureState(EOnOutOfMemory::kStoreVoidForUndo, [&] {
                    return new TDocumentListState(mUndoChain.Get(), list, index, element, kListActionBeforeInsertion);
                  }));
}

void TDocumentRoot::OnNodeInserted(TDocumentListBase* list, int index, TDocumentNode* element) {
  if (!mPendingDocumentListRecord) {
    return;
  }
  FinishListRecord(mPendingDocumentListRecord, CaptureState(EOnOutOfMemory::kStoreVoidForRedo, [&] {
                     return new TDocumentListState(mUndoChain.Get(), list, index, element, kListActionAfterInsertion);
                   }));
}

void TDocumentRoot::OnNodeWillRemove(TDocumentListBase* list, int index, TDocumentNode* element) {
  NameIfUnnamed(u"Delete %s", list->ElementNameFor(element));
  StartListRecord(mPendingDocumentListRecord, CaptureState(EOnOutOfMemory::kPassOn, [&] {
                    return new TDocumentListState(mUndoChain.Get(), list, index, element, kListActionBeforeRemoval);
                  }));
}

void TDocumentRoot::OnNodeRemoved(TDocumentListBase* list, int index, TDocumentNode* element) {
  if (!mPendingDocumentListRecord) {
    return;
  }
  FinishListRecord(mPendingDocumentListRecord, CaptureState(EOnOutOfMemory::kPassOn, [&] {
                     return new TDocumentListState(mUndoChain.Get(), list, index, element, kListActionAfterRemoval);
                   }));
}

void TDocumentRoot::OnNodesWillSwap(TDocumentListBase* list, int first, int second) {
  // The swap is named after the list itself, as registered in its parent, because two elements are
  // involved.
  NameIfUnnamed(u"Swap in %s", ElementNameInParent(list));
  StartListRecord(mPendingDocumentListRecord, CaptureState(EOnOutOfMemory::kStoreVoidForUndo, [&] {
                    return new TDocumentListElementsSwappedState(mUndoChain.Get(), list, first, second);
                  }));
}

void TDocumentRoot::OnNodesSwapped(TDocumentListBase* list, int first, int second) {
  if (!mPendingDocumentListRecord) {
    return;
  }
  FinishListRecord(mPendingDocumentListRecord, CaptureState(EOnOutOfMemory::kPassOn, [&] {
                     return new TDocumentListElementsSwappedState(mUndoChain.Get(), list, first, second);
                   }));
}

// A byte bag record spans one change: each new change starts another record, where repeated
// changes of a value share one.
void TDocumentRoot::OnByteBagWillChange(TDocumentByteBag* bag) {
  NameIfUnnamed(u"Change %s", ElementNameInParent(bag));
  const TPtr<TRestorableState> state = CaptureState(EOnOutOfMemory::kStoreVoidForUndo, [&] {
    return new TDocumentByteBagState(mUndoChain.Get(), bag);
  });
  FlushRecord(mPendingByteBagRecord, mOpenManeuver.Get());
  mPendingByteBagRecord = new TActionRecord(state);
}

void TDocumentRoot::OnByteBagChanged(TDocumentByteBag* bag) {
  if (!mPendingByteBagRecord) {
    return;
  }
  FinishListRecord(mPendingByteBagRecord, CaptureState(EOnOutOfMemory::kStoreVoidForRedo, [&] {
                     return new TDocumentByteBagState(mUndoChain.Get(), bag);
                   }));
}

// --- scopes -----------------------------------------------------------------------------------

// The undo chain's ties to its root (UndoChain.h), defined beside the root: the chain holds the
// root weakly and restores maneuvers into the root's tree while the root changes its own tree.
namespace {

// Restoring changes the root's own tree: nothing of it is recorded again.
class TRootChangeScope {
public:
  // A chain that has lost its root opens no scope; there is then no tree to protect.
  explicit TRootChangeScope(TDocumentRoot* root) {
    if (root) {
      mScope.emplace(root);
    }
  }

private:
  std::optional<TInternalChangeScope> mScope;
};

}  // namespace

TUndoChain::TUndoChain(TDocumentRoot* root) : mRoot(root), mFileChain(new TFileBasedChain()) {}

// Restores the maneuver at the current index and steps back by one: from index 2, entry 2 is
// restored and the index becomes 1. If the entry cannot be read the index is put back, so the step
// is not skipped.
void TUndoChain::Undo() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mCurrentIndex < 0) {
    return;
  }
  TDocumentRoot* root = mRoot.Get();
  const TRootChangeScope internalChange(root);
  const int index = mCurrentIndex;
  mCurrentIndex = index - 1;
  const TPtr<TManeuver> maneuver = mFileChain->ReadManeuver(index);
  if (!maneuver) {
    mCurrentIndex = index;
    return;
  }
  if (root) {
    maneuver->RestoreUndoStates(root);
  }
}

// The mirror of Undo: the index moves forward first, and the entry it then names is restored. From
// index 1, entry 2 is read and its redo states applied; an unreadable entry moves the index back.
void TUndoChain::Redo() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mCurrentIndex + 1 >= Count()) {
    return;
  }
  TDocumentRoot* root = mRoot.Get();
  const TRootChangeScope internalChange(root);
  ++mCurrentIndex;
  const TPtr<TManeuver> maneuver = mFileChain->ReadManeuver(mCurrentIndex);
  if (!maneuver) {
    --mCurrentIndex;
    return;
  }
  if (root) {
    maneuver->RestoreRedoStates(root);
  }
}

// Begins a maneuver for the lifetime of the scope. Inside an already open maneuver an unforced
// scope does nothing, so its changes join the outer one; a forced scope begins its own, which ends
// the outer one if that has pending actions.
TManeuverScope::TManeuverScope(TDocumentRoot* root, bool force) : mRoot(root), mForce(force) {
  if (root && (!root->IsManeuverOpen() || force)) {
    root->BeginManeuver(this);
    mBegan = true;
  }
}

TManeuverScope::~TManeuverScope() {
  TDocumentRoot* root = mRoot.Get();
  // An unforced scope ends only the maneuver carrying its own token. If SetManeuverName began a
  // fresh one without owner meanwhile, it stays open to collect further changes; a forced scope
  // ends it regardless.
  if (root && mBegan && (mForce || (root->IsManeuverOpen() && root->ManeuverOwnerToken() == this))) {
    root->EndManeuver();
  }
  mRoot = nullptr;
}

// Switches recording off for the root while the scope lives. The depth is counted, so recording
// resumes only when the outermost of nested scopes ends.
TInternalChangeScope::TInternalChangeScope(TDocumentRoot* root) : mRoot(root) {
  if (root) {
    ++root->mInternalChangeDepth;
  }
}

TInternalChangeScope::~TInternalChangeScope() {
  if (TDocumentRoot* root = mRoot.Get()) {
    --root->mInternalChangeDepth;
  }
}
