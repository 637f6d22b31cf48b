#pragma once

// TSampleVelocityTrackingModulationDevice: a modulation value taken from the played velocity.

#include "model/modulation/SampleModulationDevice.h"

class TSampleVelocityTrackingModulationDevice : public TSampleModulationDevice {
public:
  TSampleVelocityTrackingModulationDevice() { InitTypeName(); }
};
