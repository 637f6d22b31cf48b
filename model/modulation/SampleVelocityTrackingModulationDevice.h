#pragma once

// TSampleVelocityTrackingModulationDevice: the modulation device "Velocity Tracking": the
// note's velocity between Min and Max, clamped to them or scaled into them. The audio side
// reports the tracked value through the monitor tap.

#include "base/core/Ptr.h"
#include "document/ObservableEnum.h"
#include "model/modulation/SampleModulationDevice.h"
#include "model/modulation/SampleModulationMonitorTap.h"

class TSampleModulationDeviceParameter;

struct TSampleVelocityTrackingModulationDeviceEnums {
  // Clamp: velocities outside Min to Max count as the nearer end; Scale: the whole velocity
  // range is scaled into Min to Max.
  enum TMode : int { kModeClamp = 0, kModeScale = 1 };
};

template <>
struct TEnumValueNames<TSampleVelocityTrackingModulationDeviceEnums::TMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Clamp", "Scale"};
    return kNames;
  }
};

class TSampleVelocityTrackingModulationDevice : public TSampleModulationDevice,
                                                public TSampleVelocityTrackingModulationDeviceEnums {
public:
  TSampleVelocityTrackingModulationDevice();

  // The base part, then the mode back to Clamp.
  void ResetPropertiesToDefaults() override;
  bool HasTempoSync() const override { return false; }
  void ApplyTargetDefaults(int target) override { ApplyPanningOrPitchDefaults(target); }

  TSampleModulationDeviceParameter& Min() const { return *mpMin; }
  TSampleModulationDeviceParameter& Max() const { return *mpMax; }
  TSampleModulationMonitorTap& MonitorTap() { return mMonitorTap; }

  TObservableEnum<TMode> mMode{kModeClamp};

private:
  TPtr<TSampleModulationDeviceParameter> mpMin;
  TPtr<TSampleModulationDeviceParameter> mpMax;
  TSampleModulationMonitorTap mMonitorTap;
};
