#pragma once

// TSignalFollowerDevice ("*Signal Follower"): a meta device that follows the level of the audio
// passing through it with an attack/release envelope and writes the envelope, mapped into the
// link's range and moved by "Dest. Offset", into one parameter of a later device once per tick.
// The side signal can pass a high-pass and a low-pass filter first; "Listen" puts the filtered
// side signal out instead of the input; a look-ahead delays the audio (and reports it as
// latency while delay compensation is on) so that the destination moves ahead of the sound.
// Its link reaches only the devices after it and the chains after its own.
//
// Parameters after "IsActive": the link's "Dest. Track" ... "Dest. Max" (1 .. 5), "Dest.
// Offset", "Attack", "Release", "Sensitivity", "LP Filter", "HP Filter" (6 .. 11). Saved
// members in this order: "DestTrack" ... "DestMax", "DestOffset", "Attack", "Release",
// "Sensitivity", "DestScaling", "LpFreq", "HpFreq", "InputMode", "LookAhead", "ListenToInput".
// GUI thread.

#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "model/devices/MetaDevice.h"

class TFilterDeviceParameter;

class TSignalFollowerDevice : public TMetaDevice {
public:
  enum TInputMode : int { kLeft, kRight, kLeftAndRight };

  // "*Signal Follower".
  static TString DisplayName();

  TSignalFollowerDevice();

  bool TargetsOnlyFollowingDevices() const override { return true; }
  // "*SFW>" and the destination parameter's name, or "None".
  void UpdateDisplayName() override;
  // The link scaling "Linear", input "L+R", no look-ahead, listen off.
  void ResetPropertiesToDefaults() override;

  TFilterDeviceParameter& DestOffset() const { return *mpDestOffset; }
  TFilterDeviceParameter& Attack() const { return *mpAttack; }
  TFilterDeviceParameter& Release() const { return *mpRelease; }
  TFilterDeviceParameter& Sensitivity() const { return *mpSensitivity; }
  TFilterDeviceParameter& LowPass() const { return *mpLpFreq; }
  TFilterDeviceParameter& HighPass() const { return *mpHpFreq; }

  TObservableEnum<TInputMode> mInputMode{kLeftAndRight};
  // Milliseconds.
  TObservableBaseType<float> mLookAhead{0.0f};
  TObservableBaseType<bool> mListenToInput{false};

private:
  TPtr<TFilterDeviceParameter> mpDestOffset;
  TPtr<TFilterDeviceParameter> mpAttack;
  TPtr<TFilterDeviceParameter> mpRelease;
  TPtr<TFilterDeviceParameter> mpSensitivity;
  TPtr<TFilterDeviceParameter> mpLpFreq;
  TPtr<TFilterDeviceParameter> mpHpFreq;
};

template <>
struct TEnumValueNames<TSignalFollowerDevice::TInputMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"L", "R", "L+R"};
    return kNames;
  }
};
