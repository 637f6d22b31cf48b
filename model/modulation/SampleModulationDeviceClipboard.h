#pragma once

// TSampleModulationDeviceClipboard: a modulation device on the clipboard. It is a device
// clipboard of its own type name, so that a copied modulation device is a clipboard kind of
// its own, apart from copies of chain devices.

#include "model/devices/FilterDeviceClipboard.h"

class TSampleModulationDeviceClipboard : public TFilterDeviceClipboard {
public:
  TSampleModulationDeviceClipboard() { InitTypeName(); }
};
