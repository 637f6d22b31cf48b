#pragma once

// TRewireInDspDevice: the audio side of the "#ReWire Input", whose sources are no longer
// opened. An input device without latency that leaves the chain's signal as it is; the delay
// compensation's values reach it and change nothing. Allocates nothing.

#include "player/chains/RoutingDspDevice.h"

class TRewireInDevice;

class TRewireInDspDevice : public TRoutingDspDevice {
public:
  explicit TRewireInDspDevice(TRewireInDevice* document);
};
