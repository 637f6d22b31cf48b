#pragma once

// TSubChainDeviceChain: an inner device chain of a sub-chain device.

#include "model/devices/FilterDeviceContainer.h"

class TSubChainDeviceChain : public TFilterDeviceContainer {
public:
  TSubChainDeviceChain() { InitTypeName(); }
};
