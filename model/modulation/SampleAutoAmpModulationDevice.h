#pragma once

// TSampleAutoAmpModulationDevice: the modulation device "Follower", an amplitude follower with
// attack, release and a bipolar amount. The set admits it only at Cutoff and Resonance, one per
// target. It offers the tempo-sync switch but converts nothing when it changes. The audio side
// reports the followed level through the monitor tap.

#include "base/core/Ptr.h"
#include "model/modulation/SampleModulationDevice.h"
#include "model/modulation/SampleModulationMonitorTap.h"

class TSampleModulationDeviceParameter;

class TSampleAutoAmpModulationDevice : public TSampleModulationDevice {
public:
  TSampleAutoAmpModulationDevice();

  TSampleModulationDeviceParameter& Attack() const { return *mpAttack; }
  TSampleModulationDeviceParameter& Release() const { return *mpRelease; }
  TSampleModulationDeviceParameter& Amount() const { return *mpAmount; }
  TSampleModulationMonitorTap& MonitorTap() { return mMonitorTap; }

private:
  TPtr<TSampleModulationDeviceParameter> mpAttack;
  TPtr<TSampleModulationDeviceParameter> mpRelease;
  TPtr<TSampleModulationDeviceParameter> mpAmount;
  TSampleModulationMonitorTap mMonitorTap;
};
