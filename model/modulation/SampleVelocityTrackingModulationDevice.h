#pragma once

// TSampleVelocityTrackingModulationDevice: the modulation device "Velocity Tracking", the note's velocity. This form holds the kind's
// names and its answers to the set; its parameters come with the kind's own settings.

#include "model/modulation/SampleModulationDevice.h"

class TSampleVelocityTrackingModulationDevice : public TSampleModulationDevice {
public:
  TSampleVelocityTrackingModulationDevice() : TSampleModulationDevice(TString(u"Velocity Tracking"), TString(u"Vel.")) { InitTypeName(); }
  bool HasTempoSync() const override { return false; }
  void ApplyTargetDefaults(int target) override { ApplyPanningOrPitchDefaults(target); }
};
