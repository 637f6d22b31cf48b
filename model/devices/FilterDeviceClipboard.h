#pragma once

// TFilterDeviceClipboard: holds one device on the clipboard. A device asks whether a clipboard
// holds it (TFilterDevice::IsInsideClipboard): the holder's typed accessor of the device is built
// beside the device (FilterDevice.cpp), so that this header does not include it.

#include "base/core/Ptr.h"
#include "model/devices/FilterDeviceSlots.h"

class TFilterDeviceClipboard : public TDocumentNode {
public:
  TFilterDeviceClipboard();
  TFilterDevice* Device() const;
  TDocumentSlot<TFilterDevice>& DeviceSlot() { return *mpDeviceSlot; }

private:
  TPtr<TDocumentSlot<TFilterDevice>> mpDeviceSlot;
};
