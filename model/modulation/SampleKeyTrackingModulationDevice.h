#pragma once

// TSampleKeyTrackingModulationDevice: a modulation value taken from the played key.

#include "model/modulation/SampleModulationDevice.h"

class TSampleKeyTrackingModulationDevice : public TSampleModulationDevice {
public:
  TSampleKeyTrackingModulationDevice() { InitTypeName(); }
};
