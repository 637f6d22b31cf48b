#pragma once

// TFilterDeviceContainerClipboard: holds one device chain on the clipboard. A chain's copy goes
// into the slot, the node is written as XML and the bytes go to the application clipboard of
// the node's document type ("FilterDeviceContainerClipboard"); pasting reads them back into a
// fresh node. The modulation set clipboard derives from it.

#include "base/core/Ptr.h"
#include "document/DocumentSlot.h"
#include "model/devices/FilterDeviceContainer.h"

class TFilterDeviceContainerClipboard : public TDocumentNode {
public:
  TFilterDeviceContainerClipboard();

  // Null when the slot is empty.
  TFilterDeviceContainer* DeviceContainer() const { return mpDeviceContainerSlot->Node(); }
  TDocumentSlot<TFilterDeviceContainer>& DeviceContainerSlot() { return *mpDeviceContainerSlot; }

private:
  TPtr<TDocumentSlot<TFilterDeviceContainer>> mpDeviceContainerSlot;
};
