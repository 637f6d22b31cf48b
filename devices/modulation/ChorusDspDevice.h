#pragma once

// TChorusDspDevice: the audio side of the legacy "Chorus". Per channel a delay ring whose read
// position a sine LFO sweeps between delay + 1 + depth and delay + 1 + 3 · depth samples
// (depth 1 is 256 samples at 44.1 kHz, the same time at other rates); the right LFO runs
// "Phase" radians ahead. The input passes the legacy filter bank on its way into the ring
// (skipped while it is the transparent "LP Moog" at 127 without resonance), the read sample
// feeds back (at most ±0.999) and mixes with the unfiltered input by "Dry/Wet".
//
// Six ramps (depth, feedback, delay, resonance, cutoff, dry/wet) snap when playback starts
// and on wake-up; a block in which none moves reads their targets once. The LFO phase moves
// on at block ends by the nominal rate, survives Reset and rate changes, and rate or phase
// changes continue it without a jump. The rings are sized for a one-second delay by
// SetSampleRate (between blocks, the only place that allocates) and keep their contents while
// their power-of-two size stays. Sleeps two seconds after the delayed output has decayed.
//
// Audio role: the document's notifications and every processing call.

#include "base/core/Ptr.h"
#include "dsp/audio/DelayRingBuffer.h"
#include "dsp/audio/Rampable.h"
#include "dsp/filters/RecursiveSineOscillator.h"
#include "dsp/filters/legacy/FilterBank2.h"
#include "player/chains/DspDevice.h"

class TChorusDevice;

class TChorusDspDevice : public TDspDevice {
public:
  // 2π and the engine-scale level above which the delayed output counts as ringing.
  static constexpr float kTwoPi = 6.2831855f;
  static constexpr float kRingingLevel = 2.5f;

  explicit TChorusDspDevice(TChorusDevice* document);
  ~TChorusDspDevice() override;

  void Process(float* left, float* right, int frames) override;
  void SetSampleRate(int rate) override;
  void Reset() override;

  // The processing state, for the device's tests.
  const TDelayRingBuffer& LeftLine() const { return mLeftLine; }
  const TDelayRingBuffer& RightLine() const { return mRightLine; }
  const TFilterBank2& LeftFilter() const { return *mpLeftFilter; }
  const TFilterBank2& RightFilter() const { return *mpRightFilter; }
  float RunningPhase() const { return mRunningPhase; }
  float DepthScale() const { return mDepthScale; }
  const TRecursiveSineOscillator& LeftLfo() const { return mLeftLfo; }
  const TRecursiveSineOscillator& RightLfo() const { return mRightLfo; }
  // True when the block about to run would pass the filter banks.
  bool FiltersRun() const;

private:
  void OnParameterChanged(TObservable* sender, int code);
  void RestartLfos();
  template <bool kRamping>
  void ProcessFrames(float* left, float* right, int frames);

  TChorusDevice* mpChorus;
  float mRate = 1.0f;
  float mPhaseOffset = 0.0f;
  TRampable<float> mDepth;
  TRampable<float> mFeedback;
  TRampable<float> mDelay;
  TRampable<float> mDryWet;
  TRampable<float> mResonance;
  TRampable<float> mCutoff;
  float mDepthScale = 256.0f;
  TRecursiveSineOscillator mLeftLfo;
  TRecursiveSineOscillator mRightLfo;
  float mRunningPhase = 0.0f;
  TDelayRingBuffer mLeftLine;
  TDelayRingBuffer mRightLine;
  TPtr<TFilterBank2> mpLeftFilter;
  TPtr<TFilterBank2> mpRightFilter;
};
