#pragma once

// TFlangerDevice ("Flanger"): the first-generation stereo flanger, kept so that older songs
// and instruments load and sound as they did. Each channel feeds a share of its input
// ("Amount", negative subtracts) into a short delay line whose delay a sine LFO sweeps by up to
// 80 samples around "Delay"; the delayed signal feeds back, may pass one of the 20 legacy filter
// types and is added to the input. The right LFO runs "Phase" radians ahead.
//
// Saved members after "IsActive": "Amount", "Rate", "Amplitude", "FeedBack", "Delay" (ms),
// "Dephase" (radians), "FilterType", "FilterFreq", "FilterResonance". The names and converters
// of the two filter parameters follow the filter type; every type change fires
// FilterTypeChangedObservable (not saved). Old binary files hold a chunk in one of two layouts
// (ReadLegacyChunk).
//
// GUI thread.

#include "model/devices/modulation/FilterTypeEffectDevice.h"

class TFilterDeviceParameter;

class TFlangerDevice : public TFilterTypeEffectDevice {
public:
  // The single-precision bounds of "Rate", "Amplitude" and "Phase".
  static constexpr float kMinimumRate = 0.000001f;
  static constexpr float kMaximumRate = 1.5f;
  static constexpr float kMaximumAmplitude = 0.04f;
  static constexpr float kPi = 3.1415927f;

  static TString DeviceName();

  TFlangerDevice();

  // "Flanger01" and the newer layout, or the older one without a name whose delay is a sample
  // count at 44.1 kHz: active byte, Amount, an unused float, the rate in the old unit
  // (converted to Hz, at most 1.5), Amplitude, Feedback, Delay, Phase. Every field is read
  // before any is applied; a short read throws "Unexpected end of file!" and changes nothing.
  void ReadLegacyChunk(TFile& file) override;

  TFilterDeviceParameter& Amount() const { return *mpAmount; }
  TFilterDeviceParameter& Rate() const { return *mpRate; }
  TFilterDeviceParameter& Amplitude() const { return *mpAmplitude; }
  TFilterDeviceParameter& Feedback() const { return *mpFeedBack; }
  TFilterDeviceParameter& Delay() const { return *mpDelay; }
  TFilterDeviceParameter& Phase() const { return *mpDephase; }

private:
  TPtr<TFilterDeviceParameter> mpAmount;
  TPtr<TFilterDeviceParameter> mpRate;
  TPtr<TFilterDeviceParameter> mpAmplitude;
  TPtr<TFilterDeviceParameter> mpFeedBack;
  TPtr<TFilterDeviceParameter> mpDelay;
  TPtr<TFilterDeviceParameter> mpDephase;
};
