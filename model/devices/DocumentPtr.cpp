/*
 * Keeps a weak reference to a node and translates it to a stored path and back. Saving writes the
 * path from the pointee's root, while resolving searches from the pointer's own root, so a
 * reference survives loading only if both hang in the same tree.
 */
#include "model/devices/DocumentPtr.h"

#include "base/core/AssignIfChanged.h"
#include "document/NamingRules.h"

namespace {

// The topmost ancestor of the node: the root of its document, or of the tree it hangs in.
const TDocumentNode* TopOfDocumentPtrTree(const TDocumentNode* node) {
  const TDocumentNode* top = node;
  while (const TDocumentNode* parent = top->Parent()) {
    top = parent;
  }
  return top;
}

// Display text only: resolving looks at the path, never at the type.
TString UnassignedPointeeText() { return TString(u"Not assigned"); }

}  // namespace

TDocumentPtrBase::TDocumentPtrBase() : mPointeeType(UnassignedPointeeText()) {
  AddObservableMember(mPointeePath, LUMBO_MEMBER_ELEMENT_NAME(mPointeePath), kXmlReadWrite);
  AddObservableMember(mPointeeType, LUMBO_MEMBER_ELEMENT_NAME(mPointeeType), kXmlReadWrite);
  InitTypeName();
}

void TDocumentPtrBase::SetPointeeNode(TDocumentNode* node) {
  if (!AssignIfChanged(mPointee, node)) {
    return;
  }
  mPointeeChanged.Notify(TObservable::kDidChange);
}

TDocumentNode* TDocumentPtrBase::GetPointeeNode() {
  // A path that finds nothing leaves the pointee null, so the search is repeated at the next call.
  if (!mPointee.Get() && !mPointeePath.Value().IsEmpty()) {
    OnResolveReferences();
  }
  return mPointee.Get();
}

void TDocumentPtrBase::OnPrepareSaving() {
  if (const TDocumentNode* pointee = mPointee.Get()) {
    mPointeePath = PathOfNode(TopOfDocumentPtrTree(pointee), pointee);
    mPointeeType = pointee->DocumentTypeName();
  } else {
    mPointeePath = TString();
    mPointeeType = UnassignedPointeeText();
  }
}

void TDocumentPtrBase::OnResolveReferences() {
  const TString& path = mPointeePath.Value();
  TDocumentNode* target = path.IsEmpty() ? nullptr : TopOfDocumentPtrTree(this)->FindNodeByPath(path);
  // Loading notifies the resolved observable alone; listeners to pointee changes hear only
  // SetPointeeNode.
  if (AssignIfChanged(mPointee, target)) {
    mPointeeResolved.Notify(TObservable::kDidChange);
  }
}
