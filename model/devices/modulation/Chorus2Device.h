#pragma once

// TChorus2Device ("Chorus 2", shown as "Chorus"): the stereo chorus of the effects. Each
// channel's input passes one of the 22 filter types, then a delay line whose read position a
// sine LFO sweeps (the right LFO "Phase" ahead); the delayed signal feeds back and "Dry/Wet"
// mixes it with the untouched input.
//
// Saved members after "IsActive": "Rate", "Depth", "Feedback", "Delay" (0 .. 1, shown as
// 100 · v² ms), "DryWetMix", "Dephase", "Reset", "FilterType", "FilterFreq",
// "FilterResonance", "FilterDrive". GUI thread.

#include "model/devices/modulation/SweptFilterDevice.h"

class TChorus2Device : public TSweptFilterDevice {
public:
  static TString DeviceName();

  TChorus2Device();

  TFilterDeviceParameter& Rate() const { return *mpRate; }
  TFilterDeviceParameter& Depth() const { return *mpDepth; }
  TFilterDeviceParameter& Feedback() const { return *mpFeedback; }
  TFilterDeviceParameter& Delay() const { return *mpDelay; }
  TFilterDeviceParameter& DryWetMix() const { return *mpDryWetMix; }
  TFilterDeviceParameter& Dephase() const { return *mpDephase; }

private:
  TPtr<TFilterDeviceParameter> mpRate;
  TPtr<TFilterDeviceParameter> mpDepth;
  TPtr<TFilterDeviceParameter> mpFeedback;
  TPtr<TFilterDeviceParameter> mpDelay;
  TPtr<TFilterDeviceParameter> mpDryWetMix;
  TPtr<TFilterDeviceParameter> mpDephase;
};
