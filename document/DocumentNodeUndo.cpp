// The undo notifiers that a document node attaches to its undoable members. Each asks, on
// code 2, whether the root records this node's changes now and if so calls the root's
// operation for code 2; on code 3, if so, marks the node and its ancestors modified and calls
// the root's operation for code 3.

#include "document/DocumentByteBag.h"
#include "document/DocumentList.h"
#include "document/DocumentNode.h"
#include "document/DocumentRoot.h"
#include "document/ObservableList.h"
#include "document/Serializable.h"

#include "base/threads/ThreadManager.h"

namespace {

bool IsChange(int code) { return code == TObservable::kWillChange || code == TObservable::kDidChange; }

// A direct delivery runs while the list changes; a posted one (from another role) may run after
// the element was removed and destroyed.
bool DeliveredDirectly() { return GetNotificationSourceRole() == CurrentThreadRole(); }

}  // namespace

TDocumentRoot* TDocumentNode::RecordingRoot() const {
  TDocumentRoot* root = GetDocumentRoot();
  return root && root->IsRecordingChangesOf(this) ? root : nullptr;
}

void TDocumentNode::AttachListUndoNotifiers(TObservableListBase& list) {
  list.AddedObservable().AddNotifier(this, &TDocumentNode::OnUndoableListInsertion);
  list.RemovedObservable().AddNotifier(this, &TDocumentNode::OnUndoableListRemoval);
  list.SwappedObservable().AddNotifier(this, &TDocumentNode::OnUndoableListSwap);
}

void TDocumentNode::DetachListUndoNotifiers(TObservableListBase& list) {
  list.AddedObservable().RemoveNotifier(this, &TDocumentNode::OnUndoableListInsertion);
  list.RemovedObservable().RemoveNotifier(this, &TDocumentNode::OnUndoableListRemoval);
  list.SwappedObservable().RemoveNotifier(this, &TDocumentNode::OnUndoableListSwap);
  for (int i = 0; i < list.Count(); ++i) {
    DetachElementUndoNotifiers(*list.ElementAt(i));
  }
}

void TDocumentNode::AttachElementUndoNotifiers(TSerializable& element) {
  if (element.IsObservableList()) {
    AttachListUndoNotifiers(static_cast<TObservableListBase&>(element));
  } else {
    // The notifier acts on changes only: no call with code 0 (an element of every stored row).
    element.AddNotifierWithoutAttachCall(ValueUndoNotifier(), TObservable::kDeliverInObserverRole);
  }
}

void TDocumentNode::DetachElementUndoNotifiers(TSerializable& element) {
  if (element.IsObservableList()) {
    DetachListUndoNotifiers(static_cast<TObservableListBase&>(element));
  } else {
    element.RemoveNotifier(this, &TDocumentNode::OnUndoableValueChange);
  }
}

void TDocumentNode::OnUndoableValueChange(TObservable* sender, int code) {
  if (!IsChange(code)) {
    return;
  }
  TDocumentRoot* root = RecordingRoot();
  if (!root) {
    return;
  }
  auto* value = static_cast<TSerializable*>(sender);
  if (code == TObservable::kWillChange) {
    root->OnValueWillChange(this, value);
  } else {
    SetModified();
    root->OnValueChanged(this, value);
  }
}

void TDocumentNode::OnUndoableListInsertion(TObservable* sender, int code) {
  if (!IsChange(code)) {
    return;
  }
  const auto* event = static_cast<const TObservableWasAddedObservable*>(sender);
  TObservableListBase* list = event->List();
  TSerializable* element = event->Element();
  if (code == TObservable::kDidChange &&
      (DeliveredDirectly() || (list && list->IndexOfElement(element) >= 0))) {
    AttachElementUndoNotifiers(*element);
  }
  TDocumentRoot* root = RecordingRoot();
  if (!root) {
    return;
  }
  if (code == TObservable::kWillChange) {
    root->OnObservableWillInsert(list, event->Index(), element);
  } else {
    SetModified();
    root->OnObservableInserted(list, event->Index(), element);
  }
}

void TDocumentNode::OnUndoableListRemoval(TObservable* sender, int code) {
  if (!IsChange(code)) {
    return;
  }
  const auto* event = static_cast<const TObservableWasRemovedObservable*>(sender);
  TObservableListBase* list = event->List();
  TSerializable* element = event->Element();
  // A removed element of an observable list dies right after the removal: only a direct
  // delivery still finds it.
  if (code == TObservable::kDidChange && DeliveredDirectly()) {
    DetachElementUndoNotifiers(*element);
  }
  TDocumentRoot* root = RecordingRoot();
  if (!root) {
    return;
  }
  if (code == TObservable::kWillChange) {
    root->OnObservableWillRemove(list, event->Index(), element);
  } else {
    SetModified();
    root->OnObservableRemoved(list, event->Index(), element);
  }
}

void TDocumentNode::OnUndoableListSwap(TObservable* sender, int code) {
  if (!IsChange(code)) {
    return;
  }
  TDocumentRoot* root = RecordingRoot();
  if (!root) {
    return;
  }
  const auto* event = static_cast<const TObservablesSwappedObservable*>(sender);
  if (code == TObservable::kWillChange) {
    root->OnObservablesWillSwap(this, event->List(), event->FirstIndex(), event->SecondIndex());
  } else {
    SetModified();
    root->OnObservablesSwapped(this, event->List(), event->FirstIndex(), event->SecondIndex());
  }
}

// --- document lists and byte bags registered as node members --------------------------------

void TDocumentNode::AttachNodeUndoNotifiers(TDocumentNode& child) {
  if (child.IsDocumentList()) {
    auto& list = static_cast<TDocumentListBase&>(child);
    list.AddedObservable().AddNotifier(this, &TDocumentNode::OnUndoableNodeInsertion);
    list.RemovedObservable().AddNotifier(this, &TDocumentNode::OnUndoableNodeRemoval);
    list.SwappedObservable().AddNotifier(this, &TDocumentNode::OnUndoableNodeSwap);
  } else if (child.IsByteBag()) {
    static_cast<TDocumentByteBag&>(child).DataChangedObservable().AddNotifier(
        this, &TDocumentNode::OnUndoableByteBagChange);
  }
}

void TDocumentNode::DetachNodeUndoNotifiers(TDocumentNode& child) {
  if (child.IsDocumentList()) {
    auto& list = static_cast<TDocumentListBase&>(child);
    list.AddedObservable().RemoveNotifier(this, &TDocumentNode::OnUndoableNodeInsertion);
    list.RemovedObservable().RemoveNotifier(this, &TDocumentNode::OnUndoableNodeRemoval);
    list.SwappedObservable().RemoveNotifier(this, &TDocumentNode::OnUndoableNodeSwap);
  } else if (child.IsByteBag()) {
    static_cast<TDocumentByteBag&>(child).DataChangedObservable().RemoveNotifier(
        this, &TDocumentNode::OnUndoableByteBagChange);
  }
}

TObservable::TBoundNotifier TDocumentNode::ValueUndoNotifier() const {
  return TObservable::Bind(const_cast<TDocumentNode*>(this), &TDocumentNode::OnUndoableValueChange);
}

bool TDocumentNode::ValueChangesWouldGoUnrecorded() const {
  if (!IsLoading()) {
    return false;
  }
  // Without a root nothing records, whatever role the delivery would come from.
  return !GetDocumentRoot() ||
         !AnswerAsDirectDelivery(
             [](const void* node) { return static_cast<const TDocumentNode*>(node)->RecordingRoot() != nullptr; },
             this);
}

bool TDocumentNode::InsertionEventsWouldGoUnrecorded(const TObservable& added, int& notifierCount) const {
  const TDocumentNode* owner = Parent();
  bool ownerAttached = false;
  notifierCount = owner ? added.NotifierCount(TObservable::Bind(const_cast<TDocumentNode*>(owner),
                                                                &TDocumentNode::OnUndoableNodeInsertion),
                                              ownerAttached)
                        : added.NotifierCount();
  if (notifierCount == 0) {
    return true;
  }
  if (notifierCount != 1 || !ownerAttached) {
    return false;
  }
  if (!owner->GetDocumentRoot()) {
    return true;  // nothing records without a root, whatever role the delivery would come from
  }
  // A posted delivery would come from this thread's role too, and record exactly when a direct
  // one would (only changes from the GUI role are recorded).
  return !AnswerAsDirectDelivery(
      [](const void* node) { return static_cast<const TDocumentNode*>(node)->RecordingRoot() != nullptr; }, owner);
}

bool TDocumentNode::ListInsertionWouldGoUnrecorded(TObservableListBase& list,
                                                   const TObservable::TBoundNotifier& own) const {
  bool undoAttached = false;
  const TObservable& added = list.AddedObservable();
  if (added.NotifierCount(TObservable::Bind(const_cast<TDocumentNode*>(this), &TDocumentNode::OnUndoableListInsertion),
                          undoAttached) != 2 ||
      !undoAttached || !added.HasNotifier(own)) {
    return false;
  }
  if (!GetDocumentRoot()) {
    return true;  // nothing records without a root, whatever role the delivery would come from
  }
  // A posted delivery would come from this thread's role too, and record exactly when a direct
  // one would.
  return !AnswerAsDirectDelivery(
      [](const void* node) { return static_cast<const TDocumentNode*>(node)->RecordingRoot() != nullptr; }, this);
}

void TDocumentNode::AttachUnheardElementUndoNotifiers(TSerializable& element) { AttachElementUndoNotifiers(element); }

void TDocumentNode::OnUndoableNodeInsertion(TObservable* sender, int code) {
  if (!IsChange(code)) {
    return;
  }
  const auto* event = static_cast<const TDocumentWasAddedObservable*>(sender);
  TDocumentListBase* list = event->List();
  TDocumentNode* node = event->Node();
  // The root's record of the insertion finds the node by its path.
  if (code == TObservable::kWillChange && list && node && DeliveredDirectly()) {
    node->SetParent(list);
  }
  TDocumentRoot* root = RecordingRoot();
  if (!root) {
    return;
  }
  if (code == TObservable::kWillChange) {
    root->OnNodeWillInsert(list, event->Index(), node);
  } else {
    SetModified();
    root->OnNodeInserted(list, event->Index(), node);
  }
}

void TDocumentNode::OnUndoableNodeRemoval(TObservable* sender, int code) {
  if (!IsChange(code)) {
    return;
  }
  const auto* event = static_cast<const TDocumentWasRemovedObservable*>(sender);
  TDocumentListBase* list = event->List();
  TDocumentNode* node = event->Node();
  if (TDocumentRoot* root = RecordingRoot()) {
    if (code == TObservable::kWillChange) {
      root->OnNodeWillRemove(list, event->Index(), node);
    } else {
      SetModified();
      root->OnNodeRemoved(list, event->Index(), node);
    }
  }
  if (code == TObservable::kDidChange && node && DeliveredDirectly()) {
    node->SetParent(nullptr);
  }
}

void TDocumentNode::OnUndoableNodeSwap(TObservable* sender, int code) {
  if (!IsChange(code)) {
    return;
  }
  TDocumentRoot* root = RecordingRoot();
  if (!root) {
    return;
  }
  const auto* event = static_cast<const TDocumentListElementsSwappedObservable*>(sender);
  if (code == TObservable::kWillChange) {
    root->OnNodesWillSwap(event->List(), event->FirstIndex(), event->SecondIndex());
  } else {
    SetModified();
    root->OnNodesSwapped(event->List(), event->FirstIndex(), event->SecondIndex());
  }
}

void TDocumentNode::OnUndoableByteBagChange(TObservable* sender, int code) {
  if (!IsChange(code)) {
    return;
  }
  TDocumentRoot* root = RecordingRoot();
  if (!root) {
    return;
  }
  TDocumentByteBag* bag = static_cast<const TDocumentByteBagDataChangedObservable*>(sender)->Bag();
  if (code == TObservable::kWillChange) {
    root->OnByteBagWillChange(bag);
  } else {
    SetModified();
    root->OnByteBagChanged(bag);
  }
}
