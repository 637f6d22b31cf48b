#pragma once

// TChorusDevice ("Chorus"): the first-generation stereo chorus, kept so that older songs and
// instruments load and sound as they did. Each channel reads its own delay line at a position
// that a sine LFO sweeps, the right LFO ahead of the left by "Phase"; the signal entering the
// lines can pass one of the 20 legacy filter types, the delayed signal feeds back, and
// "Dry/Wet" mixes it with the untouched input.
//
// Saved members after "IsActive": "LfoRate", "LfoDepth", "Feedback", "Delay" (0 .. 1, shown
// as 1000 · v² ms), "DryWetMix", "Phase" (radians), "FilterType", "FilterFreq",
// "FilterResonance". The names and converters of the two filter parameters follow the filter
// type; every type change fires FilterTypeChangedObservable (not saved). No old binary chunk.
//
// GUI thread.

#include "model/devices/modulation/FilterTypeEffectDevice.h"

class TFilterDeviceParameter;

class TChorusDevice : public TFilterTypeEffectDevice {
public:
  // The single-precision bounds of "Rate" and "Phase".
  static constexpr float kMinimumRate = 0.01f;
  static constexpr float kPi = 3.1415927f;

  static TString DeviceName();

  TChorusDevice();

  TFilterDeviceParameter& LfoRate() const { return *mpLfoRate; }
  TFilterDeviceParameter& LfoDepth() const { return *mpLfoDepth; }
  TFilterDeviceParameter& Feedback() const { return *mpFeedback; }
  TFilterDeviceParameter& Delay() const { return *mpDelay; }
  TFilterDeviceParameter& DryWetMix() const { return *mpDryWetMix; }
  TFilterDeviceParameter& Phase() const { return *mpPhase; }

private:
  TPtr<TFilterDeviceParameter> mpLfoRate;
  TPtr<TFilterDeviceParameter> mpLfoDepth;
  TPtr<TFilterDeviceParameter> mpFeedback;
  TPtr<TFilterDeviceParameter> mpDelay;
  TPtr<TFilterDeviceParameter> mpDryWetMix;
  TPtr<TFilterDeviceParameter> mpPhase;
};
