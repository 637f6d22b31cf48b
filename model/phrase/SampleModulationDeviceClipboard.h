#pragma once

// TSampleModulationDeviceClipboard: the clipboard document of one copied modulation device.
// It adds nothing to the device clipboard; its own type keeps modulation devices and effect
// devices apart.

#include "model/devices/FilterDeviceClipboard.h"

class TSampleModulationDeviceClipboard : public TFilterDeviceClipboard {
public:
  TSampleModulationDeviceClipboard() { InitTypeName(); }
};
