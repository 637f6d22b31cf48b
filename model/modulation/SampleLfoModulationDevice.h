#pragma once

// TSampleLfoModulationDevice: a low-frequency oscillator.

#include "model/modulation/SampleModulationDevice.h"

class TSampleLfoModulationDevice : public TSampleModulationDevice {
public:
  TSampleLfoModulationDevice() { InitTypeName(); }
};
