#pragma once

// TLofiDspDevice: the audio side of the old "LofiMat". Every hold period (the nearest whole
// number to fs / 44100 / quality samples; quality 0 holds until playback starts) a pair is
// captured and each channel draws a noise factor in 1 +- Noise / 163.84 (about 0.39 .. 1.61 at
// Noise 100), applied to the capture. Between captures the output is the held value times its
// factor or, with "Smooth", 0.4 (input + held) + 0.2 input plus the dry part's noise. The result
// is rounded to the quantiser step 2^(16 - bits), scaled by the wet gain and mixed with the dry
// input. No parameter glides.
//
// Bypassed and asleep it runs its hold phase on, as LofiDspDeviceBase.h says; each device draws
// from its own random state.
//
// Audio role; Process allocates nothing and calls no power function.

#include "devices/distortion/LofiDspDeviceBase.h"

class TLofiDevice;

class TLofiDspDevice : public TLofiDspDeviceBase {
public:
  // The hold period of quality 0: in practice only playback start captures.
  static constexpr double kEndlessHoldPeriod = 2147483647.0;

  explicit TLofiDspDevice(TLofiDevice* document);

  void Process(float* left, float* right, int frames) override;

  float NoiseAmount() const { return mNoiseAmount; }

private:
  void OnParameterChanged(TObservable* sender);
  void UpdateHoldPeriod() override;

  TLofiDevice* mpLofi;
  float mWet = 0.0f;
  float mDry = 0.0f;
  float mNoiseAmount = 0.0f;
  float mQuality = 0.0f;
};
