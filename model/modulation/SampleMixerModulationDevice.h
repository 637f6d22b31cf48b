#pragma once

// TSampleMixerModulationDevice: the modulation set's mixer, the last device of every domain.

#include "model/modulation/SampleModulationDevice.h"

class TSampleMixerModulationDevice : public TSampleModulationDevice {
public:
  TSampleMixerModulationDevice() { InitTypeName(); }
};
