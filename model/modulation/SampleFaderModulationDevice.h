#pragma once

// TSampleFaderModulationDevice: a fade from one value to another.

#include "model/modulation/SampleModulationDevice.h"

class TSampleFaderModulationDevice : public TSampleModulationDevice {
public:
  TSampleFaderModulationDevice() { InitTypeName(); }
};
