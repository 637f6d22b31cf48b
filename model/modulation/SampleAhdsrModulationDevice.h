#pragma once

// TSampleAhdsrModulationDevice: the modulation device "AHDSR", a five-stage envelope (attack,
// hold, decay, sustain, release) with a scaling of each of its three slopes. Its four times
// show in milliseconds, or in beats while it is tempo-synced (up to 60 s or 120 beats, cubic
// in the parameter value); switching the sync through SetTempoSynced converts them so that
// they stand for the same time at the current tempo. The sustain level shows as -1 to 1 while
// the device is bipolar.

#include "base/core/Ptr.h"
#include "model/modulation/SampleModulationDevice.h"

class TSampleModulationBeatsConverter;
class TSampleModulationDeviceParameter;
class TSampleModulationMsConverter;

class TSampleAhdsrModulationDevice : public TSampleModulationDevice {
public:
  TSampleAhdsrModulationDevice();
  ~TSampleAhdsrModulationDevice() override;

  void OnTempoSyncChanged() override;
  void ApplyTargetDefaults(int target) override { ApplyPanningOrPitchDefaults(target); }

  TSampleModulationDeviceParameter& Attack() const { return *mpAttack; }
  TSampleModulationDeviceParameter& Hold() const { return *mpHold; }
  TSampleModulationDeviceParameter& Decay() const { return *mpDecay; }
  TSampleModulationDeviceParameter& Sustain() const { return *mpSustain; }
  TSampleModulationDeviceParameter& Release() const { return *mpRelease; }
  TSampleModulationDeviceParameter& AttackScaling() const { return *mpAttackScaling; }
  TSampleModulationDeviceParameter& DecayScaling() const { return *mpDecayScaling; }
  TSampleModulationDeviceParameter& ReleaseScaling() const { return *mpReleaseScaling; }

  // The display value of a time parameter through the active converter: milliseconds, or
  // units of 1/256 beat while synced.
  float TimeDisplayValue(const TSampleModulationDeviceParameter& parameter) const;
  // The same for the parameter's audio value, through the converter of the given sync state:
  // the time the audio side counts in. Any thread.
  float AudioTimeValue(const TSampleModulationDeviceParameter& parameter, bool synced) const;

private:
  void FollowBipolar();
  void InstallTimeConverters();

  TPtr<TSampleModulationBeatsConverter> mpBeatsConverter;
  TPtr<TSampleModulationMsConverter> mpMsConverter;
  TPtr<TValueConverter<float>> mpScalingConverter;
  TPtr<TSampleModulationDeviceParameter> mpAttack;
  TPtr<TSampleModulationDeviceParameter> mpHold;
  TPtr<TSampleModulationDeviceParameter> mpDecay;
  TPtr<TSampleModulationDeviceParameter> mpSustain;
  TPtr<TSampleModulationDeviceParameter> mpRelease;
  TPtr<TSampleModulationDeviceParameter> mpAttackScaling;
  TPtr<TSampleModulationDeviceParameter> mpDecayScaling;
  TPtr<TSampleModulationDeviceParameter> mpReleaseScaling;
};
