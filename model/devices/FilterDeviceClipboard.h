#pragma once

// TFilterDeviceClipboard: holds one device on the clipboard.

#include "base/core/Ptr.h"
#include "document/DocumentSlot.h"
#include "model/devices/FilterDevice.h"

class TFilterDeviceClipboard : public TDocumentNode {
public:
  TFilterDeviceClipboard();
  ~TFilterDeviceClipboard() override;
  TFilterDevice* Device() const { return mpDeviceSlot->Node(); }
  TDocumentSlot<TFilterDevice>& DeviceSlot() { return *mpDeviceSlot; }

private:
  TPtr<TDocumentSlot<TFilterDevice>> mpDeviceSlot;
};
