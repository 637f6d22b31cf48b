#pragma once

// TSampleModulationSetClipboard: the clipboard document of a copied modulation set. It adds
// nothing to the chain clipboard; its own type keeps a modulation chain from being pasted into
// an effect chain and back.

#include "model/devices/FilterDeviceContainerClipboard.h"

class TSampleModulationSetClipboard : public TFilterDeviceContainerClipboard {
public:
  TSampleModulationSetClipboard() { InitTypeName(); }
};
