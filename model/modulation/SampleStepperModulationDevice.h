#pragma once

// TSampleStepperModulationDevice: the modulation device "Stepper", a sequence of steps. This form holds the kind's
// names and its answers to the set; its parameters come with the kind's own settings.

#include "model/modulation/SampleModulationDevice.h"

class TSampleStepperModulationDevice : public TSampleModulationDevice {
public:
  TSampleStepperModulationDevice() : TSampleModulationDevice(TString(u"Stepper"), TString(u"Stepper")) { InitTypeName(); }
  bool HasTempoSync() const override { return false; }
  void ApplyTargetDefaults(int target) override { ApplyPanningOrPitchDefaults(target); }
};
