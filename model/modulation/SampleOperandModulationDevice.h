#pragma once

// TSampleOperandModulationDevice: the modulation device "Operand", a constant value 0 to 2
// that its operator applies at its target. While the device is bipolar the value shows as -1
// to 1; the stored value stays.

#include "base/core/Ptr.h"
#include "model/modulation/SampleModulationDevice.h"

class TSampleModulationDeviceParameter;

class TSampleOperandModulationDevice : public TSampleModulationDevice {
public:
  TSampleOperandModulationDevice();
  ~TSampleOperandModulationDevice() override;

  bool HasTempoSync() const override { return false; }
  void ApplyTargetDefaults(int target) override { ApplyPanningOrPitchDefaults(target); }

  TSampleModulationDeviceParameter& Value() const { return *mpValue; }

private:
  void FollowBipolar();

  TPtr<TSampleModulationDeviceParameter> mpValue;
};
