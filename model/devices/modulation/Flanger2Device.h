#pragma once

// TFlanger2Device ("Flanger 2", shown as "Flanger"): the stereo flanger of the effects. Each
// channel feeds "Amount" of its input into a short delay line with feedback whose read
// position a sine LFO sweeps by up to 2 × "Amplitude" samples (at 44.1 kHz); the delayed
// signal passes one of the 22 filter types and is added to the dry input.
//
// Saved members after "IsActive": "Amount", "Rate", "Amplitude", "FeedBack", "Delay" (0 .. 1,
// shown as 100 · v² ms), "Dephase", "Reset", "FilterType", "FilterFreq", "FilterResonance",
// "FilterDrive". GUI thread.

#include "model/devices/modulation/SweptFilterDevice.h"

class TFlanger2Device : public TSweptFilterDevice {
public:
  static constexpr float kMinimumRate = 0.000001f;
  static constexpr float kMaximumAmplitude = 80.0f;

  static TString DeviceName();

  TFlanger2Device();

  TFilterDeviceParameter& Amount() const { return *mpAmount; }
  TFilterDeviceParameter& Rate() const { return *mpRate; }
  TFilterDeviceParameter& Amplitude() const { return *mpAmplitude; }
  TFilterDeviceParameter& Feedback() const { return *mpFeedBack; }
  TFilterDeviceParameter& Delay() const { return *mpDelay; }
  TFilterDeviceParameter& Dephase() const { return *mpDephase; }

private:
  TPtr<TFilterDeviceParameter> mpAmount;
  TPtr<TFilterDeviceParameter> mpRate;
  TPtr<TFilterDeviceParameter> mpAmplitude;
  TPtr<TFilterDeviceParameter> mpFeedBack;
  TPtr<TFilterDeviceParameter> mpDelay;
  TPtr<TFilterDeviceParameter> mpDephase;
};
