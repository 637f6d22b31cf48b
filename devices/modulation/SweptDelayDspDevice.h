#pragma once

// TSweptDelayDspDevice: what the audio sides of "Chorus 2" and "Flanger 2" share: two delay
// rings read at positions that a pair of sine LFOs sweeps (the right one "Phase" radians
// ahead), the 22-type filter bank with its three smoothed inputs, the "Reset" trigger and the
// LFO display value.
//
// The LFO phase (radians, kept below 2π) moves on at block ends by the nominal rate, also
// while the device sleeps (IsRamping answers true, so AdvanceIdle runs and the display keeps
// moving); waking restarts the oscillators at it, so the sweep resumes where it would have
// been. Rate and phase changes continue from it; "Reset" v (0 .. 255) restarts it at v/255 of
// a cycle and puts the trigger back to −1 without a notification; Reset and rate changes
// start it at 0. A filter-type change keeps the kernel when its class stays and takes a comb's
// lines from the pool, so it allocates nothing on the audio thread.
//
// Audio role: the document's notifications and every processing call.

#include "base/core/Ptr.h"
#include "dsp/audio/DelayRingBuffer.h"
#include "dsp/audio/Rampable.h"
#include "dsp/filters/FilterBank3.h"
#include "devices/modulation/StereoSweepLfo.h"
#include "player/chains/DspDevice.h"

class TSweptFilterDevice;

class TSweptDelayDspDevice : public TDspDevice {
public:
  static constexpr float kRingingLevel = 2.5f;
  static constexpr float kMaximumFeedback = 0.999f;

  void AdvanceIdle(float* left, float* right, int frames) override;
  bool IsRamping() const override { return true; }
  void Reset() override;
  void OnResumed() override;

  // The processing state, for the devices' tests.
  const TDelayRingBuffer& LeftLine() const { return mLeftLine; }
  const TDelayRingBuffer& RightLine() const { return mRightLine; }
  const TFilterBank3& FilterBank() const { return *mpFilterBank; }
  TFilterBank3& FilterBank() { return *mpFilterBank; }
  double LfoPhase() const { return mLfo.mPhase; }
  const TRampable<float>& FrequencyRamp() const { return mFrequency; }
  const TRampable<float>& ResonanceRamp() const { return mResonance; }
  const TRampable<float>& DriveRamp() const { return mDrive; }

protected:
  // Sleep mode kSleepAfterTwoSeconds; the three filter ramps registered (both snap flags).
  explicit TSweptDelayDspDevice(TSweptFilterDevice* document);

  // Both continue the sweep from the LFO phase; the rate is raised to mMinimumRate.
  void SetRate(float rate);
  void SetPhaseOffset(float radians);
  // The trigger and the filter parameters; false for the device's own.
  bool HandleSweepParameter(TObservable* sender, float value);
  // Both lines sized for `length` (a new power-of-two size empties a line), the bank's rate,
  // the LFOs restarted at 0.
  void ResizeLines(int length, int rate);
  // The block's end: the phase moved on, the display written, the ringing flag from the sums.
  void FinishBlock(int frames, float leftSum, float rightSum);
  // The display value's factor: the depth or amplitude target on the scale 0 .. 1.
  virtual float DisplayScale() const = 0;

  double NextLeftLfo() { return mLfo.NextLeft(); }
  double NextRightLfo() { return mLfo.NextRight(); }

  float mMinimumRate = 0.0f;
  TRampable<float> mFrequency;
  TRampable<float> mResonance;
  TRampable<float> mDrive;
  TDelayRingBuffer mLeftLine;
  TDelayRingBuffer mRightLine;
  TPtr<TFilterBank3> mpFilterBank;

private:
  void AdvancePhase(int frames);

  TSweptFilterDevice* mpSweptDevice;
  TStereoSweepLfo mLfo;
};
