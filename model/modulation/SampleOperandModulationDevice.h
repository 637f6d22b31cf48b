#pragma once

// TSampleOperandModulationDevice: the modulation device "Operand", a constant value. This form holds the kind's
// names and its answers to the set; its parameters come with the kind's own settings.

#include "model/modulation/SampleModulationDevice.h"

class TSampleOperandModulationDevice : public TSampleModulationDevice {
public:
  TSampleOperandModulationDevice() : TSampleModulationDevice(TString(u"Operand"), TString(u"Op")) { InitTypeName(); }
  bool HasTempoSync() const override { return false; }
  void ApplyTargetDefaults(int target) override { ApplyPanningOrPitchDefaults(target); }
};
