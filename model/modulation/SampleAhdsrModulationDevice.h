#pragma once

// TSampleAhdsrModulationDevice: the modulation device "AHDSR", a five-stage envelope. This form holds the kind's
// names and its answers to the set; its parameters come with the kind's own settings.

#include "model/modulation/SampleModulationDevice.h"

class TSampleAhdsrModulationDevice : public TSampleModulationDevice {
public:
  TSampleAhdsrModulationDevice() : TSampleModulationDevice(TString(u"AHDSR"), TString(u"AHDSR")) { InitTypeName(); }
  void ApplyTargetDefaults(int target) override { ApplyPanningOrPitchDefaults(target); }
};
