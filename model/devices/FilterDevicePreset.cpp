/*
 * Builds a holder whose device slot is registered as a read-write XML member, and derives its type
 * name from where it sits in the document tree.
 */
#include "model/devices/FilterDevicePreset.h"

#include "document/DocumentTypeRegistry.h"
#include "document/NamingRules.h"

TFilterDevicePreset::TFilterDevicePreset() : mpDeviceSlot(new TDocumentSlot<TFilterDevice>()) {
  AddNodeMember(mpDeviceSlot.Get(), MemberNameToElementName(TString(u"mpDeviceSlot")), kXmlReadWrite);
  InitTypeName();
}

TString TFilterDevicePreset::CppTypeName() const {
  const TDocumentNode* slot = GetParentNode();
  // The direct parent is the slot, so the owner is two levels up; without one the plain class name
  // is used.
  const TDocumentNode* owner = slot ? slot->GetParentNode() : nullptr;
  if (owner) {
    return DynamicTypeNameOf(owner) + u"Preset";
  }
  return TDocumentNode::CppTypeName();
}

TString PresetWithoutDeviceText() { return TString(u"the preset's \"DeviceSlot\" holds no device"); }
