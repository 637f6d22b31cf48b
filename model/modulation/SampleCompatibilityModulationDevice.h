#pragma once

// TSampleCompatibilityModulationDevice: the settings of old files' envelopes, kept for their upgrade.

#include "model/modulation/SampleModulationDevice.h"

class TSampleCompatibilityModulationDevice : public TSampleModulationDevice {
public:
  TSampleCompatibilityModulationDevice() { InitTypeName(); }
};
