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

#include "devices/distortion/LofiRandom.h"
#include "dsp/audio/Rampable.h"
#include "player/chains/DspDevice.h"

class TLofi2Device;

class TLofi2DspDevice : public TDspDevice {
public:
  explicit TLofi2DspDevice(TLofi2Device* document);
  ~TLofi2DspDevice() override;

  void Process(float* left, float* right, int frames) override;
  void ProcessBypassed(float* left, float* right, int frames) override { AdvanceIdle(left, right, frames); }
  // The buffers stay untouched: the hold phase and the ramps advance.
  void AdvanceIdle(float* left, float* right, int frames) override;
  bool RunsWhileBypassed() const override { return true; }
  bool IsRamping() const override { return true; }
  void SetSampleRate(int rate) override;
  // The held pair becomes 0.
  void Reset() override;
  void OnPlaybackStarted(double position) override;

  float QuantiserStep() const { return mStep; }
  double HoldPeriod() const { return mHoldPeriod; }
  double HoldPhase() const { return mHoldPhase; }
  bool Smooth() const { return mSmooth; }
  TLofiRandom& Random() { return mRandom; }

private:
  void OnParameterChanged(TObservable* sender, int code);
  void UpdateHoldPeriod();
  bool RampsMove(float factor) const;
  void AdvanceRamps(float factor);

  TLofi2Device* mpLofi;
  bool mSmooth = false;
  TRampable<float> mWet;
  TRampable<float> mDry;
  TRampable<float> mNoise;
  float mRate = 0.0f;
  float mStep = 1.0f;
  double mHoldPhase = 0.0;
  double mHoldPeriod = 1.0;
  float mHeldLeft = 0.0f;
  float mHeldRight = 0.0f;
  float mNoiseLeft = 0.0f;
  float mNoiseRight = 0.0f;
  TLofiRandom mRandom;
};
