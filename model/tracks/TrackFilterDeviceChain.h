#pragma once

// TTrackFilterDeviceChain: the device chain of a sequencer track; its first device is the
// track's mixer device.

#include "model/devices/FilterDeviceContainer.h"

class TTrackFilterDeviceChain : public TFilterDeviceContainer {
public:
  TTrackFilterDeviceChain() { InitTypeName(); }
};
