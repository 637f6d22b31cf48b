#pragma once

// TSampleEnvelopeModulationDevice: the modulation device "Envelope", a drawn envelope. This form holds the kind's
// names and its answers to the set; its parameters come with the kind's own settings.

#include "model/modulation/SampleModulationDevice.h"

class TSampleEnvelopeModulationDevice : public TSampleModulationDevice {
public:
  TSampleEnvelopeModulationDevice() : TSampleModulationDevice(TString(u"Envelope"), TString(u"Env.")) { InitTypeName(); }
  void ApplyTargetDefaults(int target) override { ApplyPanningOrPitchDefaults(target); }
};
