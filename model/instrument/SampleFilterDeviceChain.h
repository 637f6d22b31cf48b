#pragma once

// TSampleFilterDeviceChain: an effect chain of an instrument's sample generator.

#include "model/devices/FilterDeviceContainer.h"

class TSampleFilterDeviceChain : public TFilterDeviceContainer {
public:
  TSampleFilterDeviceChain() { InitTypeName(); }
};
