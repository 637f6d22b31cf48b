#pragma once

// TSampleCompatibilityModulationDevice: the modulation device "Modulation", the deprecated all-in-one modulation device of old instruments; sets holding one take no new kinds until it is upgraded. This form holds the kind's
// names and its answers to the set; its parameters come with the kind's own settings.

#include "model/modulation/SampleModulationDevice.h"

class TSampleCompatibilityModulationDevice : public TSampleModulationDevice {
public:
  TSampleCompatibilityModulationDevice() : TSampleModulationDevice(TString(u"Modulation"), TString(u"Mod")) { InitTypeName(); }
  bool HasTempoSync() const override { return false; }
};
