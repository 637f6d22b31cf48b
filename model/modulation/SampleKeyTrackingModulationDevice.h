#pragma once

// TSampleKeyTrackingModulationDevice: the modulation device "Key Tracking": the note's key
// between Min and Max, both shown as note names. The audio side reports the tracked value
// through the monitor tap.

#include "base/core/Ptr.h"
#include "model/modulation/SampleModulationDevice.h"
#include "model/modulation/SampleModulationMonitorTap.h"

class TSampleModulationDeviceParameter;

class TSampleKeyTrackingModulationDevice : public TSampleModulationDevice {
public:
  TSampleKeyTrackingModulationDevice();

  bool HasTempoSync() const override { return false; }
  void ApplyTargetDefaults(int target) override { ApplyPanningOrPitchDefaults(target); }

  TSampleModulationDeviceParameter& Min() const { return *mpMin; }
  TSampleModulationDeviceParameter& Max() const { return *mpMax; }
  TSampleModulationMonitorTap& MonitorTap() { return mMonitorTap; }

private:
  TPtr<TSampleModulationDeviceParameter> mpMin;
  TPtr<TSampleModulationDeviceParameter> mpMax;
  TSampleModulationMonitorTap mMonitorTap;
};
