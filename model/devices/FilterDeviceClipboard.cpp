/*
 * Registers the slot for the held device as a member read from and written to XML.
 */
#include "model/devices/FilterDeviceClipboard.h"

#include "document/NamingRules.h"

TFilterDeviceClipboard::TFilterDeviceClipboard() : mpDeviceSlot(new TDocumentSlot<TFilterDevice>()) {
  AddNodeMember(mpDeviceSlot.Get(), MemberNameToElementName(TString(u"mpDeviceSlot")), kXmlReadWrite);
  InitTypeName();
}
