#pragma once

// TSampleKeyTrackingModulationDevice: the modulation device "Key Tracking", the note's key. This form holds the kind's
// names and its answers to the set; its parameters come with the kind's own settings.

#include "model/modulation/SampleModulationDevice.h"

class TSampleKeyTrackingModulationDevice : public TSampleModulationDevice {
public:
  TSampleKeyTrackingModulationDevice() : TSampleModulationDevice(TString(u"Key Tracking"), TString(u"Key")) { InitTypeName(); }
  bool HasTempoSync() const override { return false; }
  void ApplyTargetDefaults(int target) override { ApplyPanningOrPitchDefaults(target); }
};
