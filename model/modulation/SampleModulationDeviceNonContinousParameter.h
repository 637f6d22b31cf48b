#pragma once

// TSampleModulationDeviceNonContinousParameter: a trigger parameter of a modulation device,
// a kind of its own so that views and the player tell it from the effect devices' triggers.

#include "model/devices/NonContinuesDeviceParameter.h"

class TSampleModulationDeviceNonContinousParameter : public TNonContinuesDeviceParameter {
public:
  explicit TSampleModulationDeviceNonContinousParameter(const TString& name)
      : TNonContinuesDeviceParameter(name) {
    InitTypeName();
  }
};
