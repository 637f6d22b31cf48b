#pragma once

// TMixerEqDevice ("Mixer EQ"): the fixed three-band equaliser of a mixer strip: a low band, a
// mid band with frequency and width, and a high band, each from -18 to +18 dB. The three gains
// show in the mixer as well as on the device. An input mode picks the channel it equalises.
//
// Saved members after "IsActive": "InputMode" ("L", "R", "L+R"), "MaxVisualizedGain" (the
// largest gain the views draw; not used for the sound), "LowGain", "MidGain", "MidFreq",
// "MidQ", "HiGain". A change of the input mode marks the selected preset modified; the
// views' gain range does not. No old binary chunk exists for this kind.
//
// GUI thread.

#include "document/ObservableEnum.h"
#include "model/devices/EffectDevice.h"

class TFilterDeviceParameter;

class TMixerEqDevice : public TEffectDevice {
public:
  enum TInputMode : int { kInputLeft = 0, kInputRight = 1, kInputStereo = 2 };
  static constexpr float kGainRange = 18.0f;

  // "Mixer EQ", the kind's device name.
  static TString DeviceName();

  TMixerEqDevice();

  // The input mode goes back to "L+R" and the views' gain range to 18 dB.
  void ResetPropertiesToDefaults() override;

  TFilterDeviceParameter& LowGain() const { return *mpLowGain; }
  TFilterDeviceParameter& MidGain() const { return *mpMidGain; }
  TFilterDeviceParameter& MidFreq() const { return *mpMidFreq; }
  TFilterDeviceParameter& MidQ() const { return *mpMidQ; }
  TFilterDeviceParameter& HiGain() const { return *mpHiGain; }

  TObservableEnum<TInputMode> mInputMode{kInputStereo};
  TObservableBaseType<float> mMaxVisualizedGain{kGainRange};

private:
  TPtr<TFilterDeviceParameter> mpLowGain;
  TPtr<TFilterDeviceParameter> mpMidGain;
  TPtr<TFilterDeviceParameter> mpMidFreq;
  TPtr<TFilterDeviceParameter> mpMidQ;
  TPtr<TFilterDeviceParameter> mpHiGain;
};

template <>
struct TEnumValueNames<TMixerEqDevice::TInputMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"L", "R", "L+R"};
    return kNames;
  }
};
