#pragma once

// TSampleOperandModulationDevice: a constant operand of the modulation domain.

#include "model/modulation/SampleModulationDevice.h"

class TSampleOperandModulationDevice : public TSampleModulationDevice {
public:
  TSampleOperandModulationDevice() { InitTypeName(); }
};
