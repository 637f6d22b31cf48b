#pragma once

// TLofiDspDeviceBase: what both LofiMat generations' audio devices share: the sample-and-hold
// (LofiSampleHold.h), the quantiser step, the per-capture noise values, "Smooth" and the
// device's own random state, seeded from the process-wide seed when the device is made.
//
// Both always run while bypassed and answer IsRamping, so the hold phase runs on (AdvanceIdle)
// while the device is bypassed or asleep; a wrap there forgets the held pair. Playback start
// makes the next sample a capture; a reset forgets the held pair; a new rate recomputes the
// hold period. Sleeps at once.
//
// Audio role; nothing here allocates.

#include "devices/distortion/LofiRandom.h"
#include "devices/distortion/LofiSampleHold.h"
#include "player/chains/DspDevice.h"

class TLofiDspDeviceBase : public TDspDevice {
public:
  void ProcessBypassed(float* left, float* right, int frames) override { AdvanceIdle(left, right, frames); }
  // The buffers stay untouched: the hold phase advances.
  void AdvanceIdle(float* /*left*/, float* /*right*/, int frames) override { mHold.AdvanceIdle(frames); }
  bool RunsWhileBypassed() const override { return true; }
  bool IsRamping() const override { return true; }
  void SetSampleRate(int /*rate*/) override { UpdateHoldPeriod(); }
  // The held pair becomes 0.
  void Reset() override { mHold.Forget(); }
  void OnPlaybackStarted(double /*position*/) override { mHold.OnPlaybackStarted(); }

  float QuantiserStep() const { return mStep; }
  double HoldPeriod() const { return mHold.mPeriod; }
  double HoldPhase() const { return mHold.mPhase; }
  bool Smooth() const { return mSmooth; }
  TLofiRandom& Random() { return mRandom; }

protected:
  explicit TLofiDspDeviceBase(TFilterDevice* document) : TDspDevice(document, kSleepAtOnce) { mRandom.Seed(); }

  // The hold period for the device's sample rate and its parameters.
  virtual void UpdateHoldPeriod() = 0;

  bool mSmooth = false;
  float mStep = 1.0f;
  TLofiSampleHold mHold;
  float mNoiseLeft = 0.0f;
  float mNoiseRight = 0.0f;
  TLofiRandom mRandom;
};
