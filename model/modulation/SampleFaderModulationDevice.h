#pragma once

// TSampleFaderModulationDevice: the modulation device "Fader", a one-time ramp from one value
// to another along one of five curves, after a delay. Duration and delay show in milliseconds
// (up to 32 s) or beats (up to 64) while tempo-synced; From and To show as -1 to 1 while the
// device is bipolar.

#include "base/core/Ptr.h"
#include "document/ObservableEnum.h"
#include "model/modulation/SampleModulationDevice.h"

class TSampleModulationBeatsConverter;
class TSampleModulationDeviceParameter;
class TSampleModulationMsConverter;

struct TSampleFaderModulationDeviceEnums {
  enum TScaling : int { kScalingLogFast, kScalingLogSlow, kScalingLinear, kScalingExpSlow, kScalingExpFast };
};

template <>
struct TEnumValueNames<TSampleFaderModulationDeviceEnums::TScaling> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Log Fast", "Log Slow", "Linear", "Exp Slow", "Exp Fast"};
    return kNames;
  }
};

class TSampleFaderModulationDevice : public TSampleModulationDevice, public TSampleFaderModulationDeviceEnums {
public:
  TSampleFaderModulationDevice();
  ~TSampleFaderModulationDevice() override;

  // The base part, then the curve back to "Linear".
  void ResetPropertiesToDefaults() override;
  void OnTempoSyncChanged() override;
  void ApplyTargetDefaults(int target) override { ApplyPanningOrPitchDefaults(target); }

  TSampleModulationDeviceParameter& From() const { return *mpFrom; }
  TSampleModulationDeviceParameter& To() const { return *mpTo; }
  TSampleModulationDeviceParameter& Duration() const { return *mpDuration; }
  TSampleModulationDeviceParameter& Delay() const { return *mpDelay; }

  // The display values through the active converter: milliseconds, or units of 1/256 beat.
  float DurationDisplayValue() const;
  float DelayDisplayValue() const;
  // A time parameter's audio value through the converter of the given sync state: the time
  // the audio side counts in. Any thread.
  float AudioTimeValue(const TSampleModulationDeviceParameter& parameter, bool synced) const;

  TObservableEnum<TScaling> mScaling{kScalingLinear};

private:
  const TValueConverter<float>& ActiveTimeConverter() const;
  void FollowBipolar();
  void InstallTimeConverters();

  TPtr<TSampleModulationBeatsConverter> mpBeatsConverter;
  TPtr<TSampleModulationMsConverter> mpMsConverter;
  TPtr<TSampleModulationDeviceParameter> mpFrom;
  TPtr<TSampleModulationDeviceParameter> mpTo;
  TPtr<TSampleModulationDeviceParameter> mpDuration;
  TPtr<TSampleModulationDeviceParameter> mpDelay;
};
