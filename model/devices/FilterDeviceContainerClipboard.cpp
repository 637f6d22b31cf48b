#include "model/devices/FilterDeviceContainerClipboard.h"

#include "document/NamingRules.h"

TFilterDeviceContainerClipboard::TFilterDeviceContainerClipboard()
    : mpDeviceContainerSlot(new TDocumentSlot<TFilterDeviceContainer>()) {
  // Saved, not recorded for undo: clipboard nodes never belong to a document.
  AddNodeMember(mpDeviceContainerSlot.Get(), MemberNameToElementName(TString(u"mpDeviceContainerSlot")),
                kXmlReadWrite);
  InitTypeName();
}
