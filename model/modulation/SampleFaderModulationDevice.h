#pragma once

// TSampleFaderModulationDevice: the modulation device "Fader", a one-time ramp from one value to another. This form holds the kind's
// names and its answers to the set; its parameters come with the kind's own settings.

#include "model/modulation/SampleModulationDevice.h"

class TSampleFaderModulationDevice : public TSampleModulationDevice {
public:
  TSampleFaderModulationDevice() : TSampleModulationDevice(TString(u"Fader"), TString(u"Fader")) { InitTypeName(); }
  void ApplyTargetDefaults(int target) override { ApplyPanningOrPitchDefaults(target); }
};
