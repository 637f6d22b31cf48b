#pragma once

// TSampleAutoAmpModulationDevice: a modulation value that follows the sample's level.

#include "model/modulation/SampleModulationDevice.h"

class TSampleAutoAmpModulationDevice : public TSampleModulationDevice {
public:
  TSampleAutoAmpModulationDevice() { InitTypeName(); }
};
