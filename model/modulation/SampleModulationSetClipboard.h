#pragma once

// TSampleModulationSetClipboard: a whole modulation set on the clipboard, a chain clipboard of
// its own type name and clipboard kind.

#include "model/devices/FilterDeviceContainerClipboard.h"

class TSampleModulationSetClipboard : public TFilterDeviceContainerClipboard {
public:
  TSampleModulationSetClipboard() { InitTypeName(); }
};
