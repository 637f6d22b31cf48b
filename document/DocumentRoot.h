#pragma once

// TDocumentRoot: the top of a document tree (songs, the plug-in document, preferences, key
// bindings, stand-alone documents). It owns the document's undo history and turns the changes
// of its tree into undoable steps.
//
// Undo works by observation: edits change the tree directly. While a maneuver is open, every
// change that an undoable member of the tree announces from the GUI role (a value about to
// change and changed, an element about to be inserted, removed or swapped in an observable list
// or a document list, a byte bag about to change and changed) is captured as an action record:
// a restorable state before the change and one after it (RestorableStateKinds.h). Closing the
// maneuver hands it to the undo chain, which keeps it in a temporary file (FileBasedChain.h).
//
//   {
//     const TManeuverScope step(song);            // opens unless a maneuver is open already
//     song->SetManeuverName(TString(u"Rename Track"), 2000.0f);
//     track->mName = TString(u"Bass");            // recorded: "ObservableState" undo and redo
//   }                                             // closed: one undo step named "Rename Track"
//   song->Undo();                                 // "Undoing 'Rename Track'...", then
//                                                 // "'Rename Track' was undone."
//
// A maneuver without a name gets one from its first change ("Change %s", "Insert %s",
// "Delete %s", "Swap %s", "Swap in %s" with the member's or list's name). The first name given
// stays. A value changed many times in one maneuver costs one record: the oldest value for
// undo, the newest for redo. A mergeable name ("Live Recording") continues the last stored
// maneuver of the same name when it was named less than the interval ago; an undo or redo in
// between prevents that.
//
// Not recorded: changes notified from another role, changes while no maneuver is open, while
// the root changes its own tree (undo, redo, TInternalChangeScope) or while a state is being
// captured, and changes below a member registered without kUndoable.
//
// Running out of memory while capturing a state stores a void state instead ("Out of
// memory!\nUndo will not work for the last performed action." before the change, "...Redo
// will not work..." after it) and the change goes on; while closing, the maneuver is dropped.
//
// Everything here runs on the GUI thread.

#include "base/core/Ptr.h"
#include "base/system/Clock.h"
#include "base/text/String.h"
#include "document/DocumentNode.h"
#include "document/Observable.h"
#include "document/containers/FrameworkContainers.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TActionRecord;
class TDocumentByteBag;
class TDocumentListBase;
class TManeuver;
class TObservableListBase;
class TRestorableState;
class TSerializable;
class TUndoChain;

class TDocumentRoot : public TDocumentNode {
public:
  TDocumentRoot();

  bool IsDocumentRoot() const override { return true; }
  // The undo history is cleared whatever the outcome, and both modified flags of the tree.
  // Roots that override these two call them.
  void OnAfterLoading(bool succeeded) override;
  // Both modified flags of the tree are cleared.
  void OnAfterSaving(bool succeeded) override;

  // Hooks after a maneuver was opened and after one was closed; nothing here.
  virtual void OnManeuverBegun() {}
  virtual void OnManeuverEnded() {}

  // ---- undo and redo
  // A stored maneuver in effect, and nothing pending in the open one.
  bool CanUndo() const;
  // A stored maneuver after the current one, and nothing pending.
  bool CanRedo() const;
  // Nothing unless CanUndo; a TReadableException of a restore aborts the undo and passes on.
  void Undo();
  void Redo();
  // Drops every stored maneuver and forgets the last one (no merging into it).
  void ClearUndoHistory();
  TUndoChain& UndoChain() const { return *mUndoChain; }

  // ---- maneuvers
  // Opens a new maneuver; one with pending changes is closed first. Nothing while a state is
  // being captured. The owner token tells who opened it (TManeuverScope, the application).
  void BeginManeuver(const void* ownerToken);
  // Closes the open maneuver and stores it unless it holds no record. Nothing while a state is
  // being captured.
  void EndManeuver();
  // The first name given to an open maneuver stays; a mergeable name continues the last
  // maneuver of the same name when less than the interval has passed since it was named.
  virtual void SetManeuverName(const TString& name, bool mergeable, float mergeIntervalMilliseconds);
  using TDocumentNode::SetManeuverName;
  // The open maneuver holds a record, or a value, observable-list or document-list record is
  // being built (a byte-bag record being built does not count).
  bool HasPendingActions() const;
  // For undoable operations that build their own records: flushes what is pending into the
  // open maneuver and appends the record; nothing when no maneuver is open.
  void AddActionRecord(const TPtr<TActionRecord>& record);
  // For a member whose changes are not recorded (a selection) that a step changes along with
  // what it replaces: its value as it is now becomes part of the open maneuver, so that undo
  // brings it back once it has undone what the step did after this point (and redo sets it here
  // again). Nothing outside the GUI role or an open maneuver, while the tree changes itself or
  // a state is captured.
  void RecordValueAsItIs(TDocumentNode* node, TSerializable* observable);
  using TDocumentNode::RecordValueAsItIs;

  bool IsManeuverOpen() const { return mManeuverOpen; }
  // While undo, redo or an internal reaction changes the tree (TInternalChangeScope).
  bool IsChangingItsOwnTree() const { return mInternalChangeDepth > 0; }
  // While a restorable state is being captured: a node written then is written into a state
  // (the element of a list change), whose side of the change undo or redo brings back.
  bool IsCapturingState() const { return mCaptureDepth > 0; }
  const void* ManeuverOwnerToken() const { return mOwnerToken; }
  // The open maneuver (null when none), and the last one stored, the candidate for merging.
  TManeuver* OpenManeuver() const { return mOpenManeuver.Get(); }
  TManeuver* LastManeuver() const { return mLastManeuver.Get(); }
  const TString& LastManeuverName() const { return mLastManeuverName; }

  // Notified with code 3 when a maneuver was opened and when one was closed.
  TObservableBang& ManeuverBegunObservable() { return mManeuverBegun; }
  TObservableBang& ManeuverEndedObservable() { return mManeuverEnded; }

  // ---- what the undo notifiers of the tree's undoable members call (DocumentNode.h): the
  // before operation on code 2, the after operation on code 3, and only while
  // IsRecordingChangesOf is true for the node.
  // A maneuver is open, the root is not changing its own tree, the notification comes from the
  // GUI role, and every registration from the node up to the top carries kUndoable.
  virtual bool IsRecordingChangesOf(const TDocumentNode* node) const;

  virtual void OnValueWillChange(TDocumentNode* node, TSerializable* observable);
  virtual void OnValueChanged(TDocumentNode* node, TSerializable* observable);

  virtual void OnObservableWillInsert(TObservableListBase* list, int index, TSerializable* element);
  virtual void OnObservableInserted(TObservableListBase* list, int index, TSerializable* element);
  virtual void OnObservableWillRemove(TObservableListBase* list, int index, TSerializable* element);
  virtual void OnObservableRemoved(TObservableListBase* list, int index, TSerializable* element);
  virtual void OnObservablesWillSwap(TDocumentNode* node, TObservableListBase* list, int first, int second);
  virtual void OnObservablesSwapped(TDocumentNode* node, TObservableListBase* list, int first, int second);

  virtual void OnNodeWillInsert(TDocumentListBase* list, int index, TDocumentNode* element);
  virtual void OnNodeInserted(TDocumentListBase* list, int index, TDocumentNode* element);
  virtual void OnNodeWillRemove(TDocumentListBase* list, int index, TDocumentNode* element);
  virtual void OnNodeRemoved(TDocumentListBase* list, int index, TDocumentNode* element);
  virtual void OnNodesWillSwap(TDocumentListBase* list, int first, int second);
  virtual void OnNodesSwapped(TDocumentListBase* list, int first, int second);

  virtual void OnByteBagWillChange(TDocumentByteBag* bag);
  virtual void OnByteBagChanged(TDocumentByteBag* bag);

private:
  friend class TInternalChangeScope;
  class TCaptureScope;
  // How an out-of-memory failure of a capture is handled.
  enum class EOnOutOfMemory { kStoreVoidForUndo, kStoreVoidForRedo, kPassOn };
  template <class TCapture>
  TPtr<TRestorableState> CaptureState(EOnOutOfMemory handling, TCapture&& capture);

  void NameIfUnnamed(const char16_t* nameText, const TString& description);
  // Appends the record to the maneuver when both are there, both states are set and the node
  // that the record changes still belongs to this root; drops it otherwise.
  void FlushRecord(TPtr<TActionRecord>& record, TManeuver* maneuver);
  void FlushValueRecords(TManeuver* maneuver);
  void DropPendingRecords();
  // Flushes the value records and the pending record of the list kind, then starts a new one.
  void StartListRecord(TPtr<TActionRecord>& pending, const TPtr<TRestorableState>& undoState);
  void FinishListRecord(TPtr<TActionRecord>& pending, const TPtr<TRestorableState>& redoState);
  void StoreManeuver(const TPtr<TManeuver>& maneuver);
  void ForgetLastManeuver();
  template <class TRun>
  void RunUndoOrRedo(const TString& name, const char16_t* runningText, const char16_t* runningNamedText,
                     const char16_t* doneText, const char16_t* doneNamedText, TRun&& run);

  TPtr<TUndoChain> mUndoChain;
  TPtr<TManeuver> mOpenManeuver;
  TPtr<TManeuver> mLastManeuver;
  // The last maneuver is the chain's last entry: only then can it be continued.
  bool mLastManeuverStored = false;
  TString mLastManeuverName;
  TStopwatch mMergeStopwatch;
  TPtr<TActionRecord> mPendingObservableListRecord;
  TPtr<TActionRecord> mPendingDocumentListRecord;
  TPtr<TActionRecord> mPendingByteBagRecord;
  // The value records of the open maneuver, one per observable, in the order they began.
  std::vector<TPtr<TActionRecord>> mValueRecords;
  TFrameworkHashMap<const TSerializable*, std::size_t> mValueRecordIndices;
  TObservableBang mManeuverBegun;
  TObservableBang mManeuverEnded;
  bool mManeuverOpen = false;
  bool mContinuing = false;
  const void* mOwnerToken = nullptr;
  int32_t mInternalChangeDepth = 0;
  int32_t mCaptureDepth = 0;
};

// Opens a maneuver for its lifetime, owned by the scope: when no maneuver is open, or always
// with force. At its end it closes the maneuver it began when forced, or when the open
// maneuver is still its own.
class TManeuverScope {
public:
  explicit TManeuverScope(TDocumentRoot* root, bool force = false);
  ~TManeuverScope();
  TManeuverScope(const TManeuverScope&) = delete;
  TManeuverScope& operator=(const TManeuverScope&) = delete;

private:
  TWeakPtr<TDocumentRoot> mRoot;
  bool mForce;
  bool mBegan = false;
};

// Raises the root's internal-change depth for its lifetime: the root changes its own tree and
// records nothing meanwhile.
class TInternalChangeScope {
public:
  explicit TInternalChangeScope(TDocumentRoot* root);
  ~TInternalChangeScope();
  TInternalChangeScope(const TInternalChangeScope&) = delete;
  TInternalChangeScope& operator=(const TInternalChangeScope&) = delete;

private:
  TWeakPtr<TDocumentRoot> mRoot;
};
