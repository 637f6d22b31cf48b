#pragma once

// TSampleAhdsrModulationDevice: an attack, hold, decay, sustain and release envelope.

#include "model/modulation/SampleModulationDevice.h"

class TSampleAhdsrModulationDevice : public TSampleModulationDevice {
public:
  TSampleAhdsrModulationDevice() { InitTypeName(); }
};
