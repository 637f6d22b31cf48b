#pragma once

// TSampleEnvelopeModulationDevice: a freely drawn modulation envelope.

#include "model/modulation/SampleModulationDevice.h"

class TSampleEnvelopeModulationDevice : public TSampleModulationDevice {
public:
  TSampleEnvelopeModulationDevice() { InitTypeName(); }
};
