#include "document/DocumentSlot.h"

#include "document/NamingRules.h"
#include "document/XmlDocument.h"

TDocumentSlotBase::TDocumentSlotBase() : mpOptionalNodes(new TDocumentList<TDocumentNode>()) {
  AddNodeMember(mpOptionalNodes.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpOptionalNodes), kListElement);
  mpOptionalNodes->AddedObservable().AddNotifier(this, &TDocumentSlotBase::OnOptionalNodesChanged);
  mpOptionalNodes->RemovedObservable().AddNotifier(this, &TDocumentSlotBase::OnOptionalNodesChanged);
  XmlBinding().SetSlot(this);
  InitTypeName();
}

TDocumentSlotBase::~TDocumentSlotBase() { XmlBinding().SetSlot(nullptr); }

void TDocumentSlotBase::SetNode(TDocumentNode* node) {
  const TPtr<TDocumentNode> hold(node);
  if (mpOptionalNodes->Count() > 0) {
    mpOptionalNodes->RemoveAt(0);
  }
  if (node) {
    mpOptionalNodes->AppendNode(node);
  }
}

void TDocumentSlotBase::OnOptionalNodesChanged(TObservable*, int code) {
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    mChanged.Notify(code);
  }
}
