#pragma once

// Document slots: a node that holds at most one child node (an optional device, an optional
// sample), built on an internal document list registered as the member "OptionalNodes"
// (written, read and undoable). In XML the held node's element stands in the slot's place.
//
//   TDocumentSlot<TDevice> mpEffect;
//   mpEffect->SetNode(new TDelayDevice());   // changed: 2 and 3
//   mpEffect->SetNode(nullptr);              // removed again: 2 and 3

#include "base/core/Ptr.h"
#include "document/DocumentList.h"
#include "document/DocumentNode.h"
#include "document/Observable.h"

class TDocumentSlotBase : public TDocumentNode {
public:
  TDocumentSlotBase();
  ~TDocumentSlotBase() override;

  // Removes the held node, if any, then inserts the given one, if any; each with both
  // notifications of the internal list and of the changed observable.
  void SetNode(TDocumentNode* node);
  TDocumentNode* Node() const { return mpOptionalNodes->ElementAt(0); }

  // Notified with 2 and 3 around every insertion into and removal from the slot.
  TObservableBang& ChangedObservable() { return mChanged; }
  TDocumentList<TDocumentNode>& OptionalNodes() { return *mpOptionalNodes; }

private:
  void OnOptionalNodesChanged(TObservable* sender, int code);

  TPtr<TDocumentList<TDocumentNode>> mpOptionalNodes;
  TObservableBang mChanged;
};

template <class T>
class TDocumentSlot : public TDocumentSlotBase {
public:
  TDocumentSlot() { InitTypeName(); }

  T* Node() const { return static_cast<T*>(TDocumentSlotBase::Node()); }
};
