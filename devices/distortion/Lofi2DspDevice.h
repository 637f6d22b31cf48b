#pragma once

// TLofi2DspDevice: the audio side of "LofiMat 2". A held pair is captured every hold period
// (fs / 44100 / the hold rate + 1 samples, at least 2 at 44.1 kHz); each capture draws a noise
// factor per channel in 1 ± noise / 2, held until the next capture. Between captures the
// output is the held value times its factor or, with "Smooth", 0.4 (input + held) + 0.4 input
// plus the dry part's noise. The result is rounded to the quantiser step 32767 / 2^bits,
// scaled by the wet gain and mixed with the dry input.
//
// The device always runs while bypassed and answers IsRamping, so the hold phase and the ramps
// run on (AdvanceIdle) while it is bypassed or asleep; a wrap there clears the held pair.
// Playback start makes the next sample a capture. Sleeps at once.
//
// Audio role; Process allocates nothing and calls no power function.

#include "devices/distortion/LofiDspDeviceBase.h"
#include "dsp/audio/Rampable.h"

class TLofi2Device;

class TLofi2DspDevice : public TLofiDspDeviceBase {
public:
  explicit TLofi2DspDevice(TLofi2Device* document);

  void Process(float* left, float* right, int frames) override;
  // The buffers stay untouched: the hold phase and the ramps advance.
  void AdvanceIdle(float* left, float* right, int frames) override;

private:
  void OnParameterChanged(TObservable* sender);
  void UpdateHoldPeriod() override;
  bool RampsMove(float factor) const;
  void AdvanceRamps(float factor);

  TLofi2Device* mpLofi;
  TRampable<float> mWet;
  TRampable<float> mDry;
  TRampable<float> mNoise;
  float mRate = 0.0f;
};
