#pragma once

// TSampleStepperModulationDevice: a sequence of modulation steps.

#include "model/modulation/SampleModulationDevice.h"

class TSampleStepperModulationDevice : public TSampleModulationDevice {
public:
  TSampleStepperModulationDevice() { InitTypeName(); }
};
