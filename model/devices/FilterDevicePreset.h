#pragma once

// TFilterDevicePreset: holds one device as preset data: the root of a device preset file
// (".xkdp", root element "FilterDevicePreset", the device in "DeviceSlot" with its "type") and
// the content of a compare preset. A device holds its compare presets: the holder's typed
// accessor of the device is built beside the device (FilterDevice.cpp), so that this header does
// not include it.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "model/devices/FilterDeviceSlots.h"

// Holds one device as preset data: the root of a device preset file and the content of a
// compare preset.
class TFilterDevicePreset : public TDocumentNode {
public:
  TFilterDevicePreset();
  // Inside a device's compare preset: that device's class name and "Preset".
  TString CppTypeName() const override;
  TFilterDevice* Device() const;
  TDocumentSlot<TFilterDevice>& DeviceSlot() { return *mpDeviceSlot; }

private:
  TPtr<TDocumentSlot<TFilterDevice>> mpDeviceSlot;
};

// The failure of a preset whose slot holds no device: it reads like an unreadable file.
TString PresetWithoutDeviceText();
