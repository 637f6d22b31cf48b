// What a document node does with the document lists among its members: a list registered as a
// node member is named after the member, and a clone of a list keeps the list's allowed classes.
// A list is a node, so these live apart from the node's own file, above the list.

#include "base/desktop/StatusMessages.h"
#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"
#include "document/DocumentList.h"
#include "document/DocumentNode.h"
#include "document/DocumentTypeRegistry.h"
#include "document/NamingRules.h"
#include "document/XmlDocument.h"

#include <cstdint>
#include <vector>

void TDocumentNode::AddNodeMember(TDocumentNode* child, const TString& elementName, int flags, int index) {
  // A child already under this node (a quiet list insertion set it) stays in the same tree:
  // nothing for SetParent to do but walk up to the root twice.
  if (child->Parent() != this) {
    child->SetParent(this);
  }
  if (index < 0 || index > static_cast<int>(mNodeMembers.size())) {
    mNodeMembers.emplace_back(child, elementName, flags);
  } else {
    mNodeMembers.emplace(mNodeMembers.begin() + index, child, elementName, flags);
  }
  if (child->IsDocumentList()) {
    auto* list = static_cast<TDocumentListBase*>(child);
    if (list->ItemName().IsEmpty() && list->ElementNames().empty()) {
      list->SetItemName(ItemNameFromListName(elementName));
    }
  }
  if (IsUndoable(flags)) {
    AttachNodeUndoNotifiers(*child);
  }
  if (IsXmlBound(flags)) {
    TXmlDocument& binding = child->XmlBinding();
    binding.SetName(elementName);
    mXmlBinding->InsertChild(&binding, nullptr, flags, index < 0 ? mXmlBinding->ChildCount() : index);
  }
}

TPtr<TDocumentNode> TDocumentNode::Clone() {
  TPtr<TDocumentNode> clone = CreateInstance();
  if (!clone) {
    return clone;
  }
  if (clone->IsDocumentList() && IsDocumentList()) {
    const auto* list = static_cast<const TDocumentListBase*>(this);
    auto* clonedList = static_cast<TDocumentListBase*>(clone.Get());
    if (list->AllowedClasses().size() != 1) {
      clonedList->SetAllowedClasses(list->AllowedClasses());
    }
    clonedList->SetTypesOnlyForSubclasses(list->TypesOnlyForSubclasses());
  }
  try {
    std::vector<uint8_t> bytes;
    SaveToXmlMemory(bytes, 0);
    clone->LoadFromXmlMemory(bytes.data(), bytes.size());
  } catch (const TReadableException& exception) {
    ShowStatusMessage(
        FormatWithStrings2(TString(u"Fatal Error: Failed to create an object of type '%s' (%s)."),
                           DynamicTypeNameOf(this), exception.Message()),
        2);
    return TPtr<TDocumentNode>();
  }
  return clone;
}
