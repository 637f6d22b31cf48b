#pragma once

// TFlangerDspDevice: the audio side of the legacy "Flanger". Per channel a ring of at least
// 100 ms and 84 samples receives "Amount" times the input plus the fed-back read; the read
// lies an integer base delay D minus the LFO times four amplitude units behind the write
// position (cubic read), D the largest of the delay in samples, what a feedback above 0.96
// needs, and the amplitude's swing plus one. The right channel's D grows by the integer part of
// its phase offset. The read, filtered by the legacy filter bank unless that is the open
// "LP Moog", is added to the input.
//
// Four ramps (amount, amplitude, feedback, delay) snap when playback starts and on wake-up; a
// block in which none moves reads their targets once. SetSampleRate and Reset start the LFO
// phase from 0 again. Sleeps two seconds after the delayed output has decayed.
//
// Audio role: the document's notifications and every processing call; Process allocates
// nothing.

#include "base/core/Ptr.h"
#include "dsp/audio/DelayRingBuffer.h"
#include "dsp/audio/Rampable.h"
#include "dsp/filters/RecursiveSineOscillator.h"
#include "dsp/filters/legacy/FilterBank2.h"
#include "player/chains/DspDevice.h"

class TFlangerDevice;

class TFlangerDspDevice : public TDspDevice {
public:
  static constexpr float kTwoPi = 6.2831855f;
  static constexpr float kRingingLevel = 2.5f;
  static constexpr float kMaximumFeedback = 0.999f;

  explicit TFlangerDspDevice(TFlangerDevice* document);
  ~TFlangerDspDevice() override;

  void Process(float* left, float* right, int frames) override;
  void SetSampleRate(int rate) override;
  void Reset() override;

  // The processing state, for the device's tests.
  const TDelayRingBuffer& LeftLine() const { return mLeftLine; }
  const TDelayRingBuffer& RightLine() const { return mRightLine; }
  const TFilterBank2& LeftFilter() const { return *mpLeftFilter; }
  float Rate() const { return mRate; }
  float RunningPhase() const { return mRunningPhase; }
  const TRampable<float>& AmplitudeRamp() const { return mAmplitude; }
  const TRampable<float>& FeedbackRamp() const { return mFeedback; }
  // The integer base delay of the left channel for these ramp values at the current rate,
  // limited to the ring.
  int BaseDelay(float delayMs, float feedback, float amplitude) const;
  // True when the block about to run would pass the filter banks.
  bool FiltersRun() const;

private:
  void OnParameterChanged(TObservable* sender, int code);
  void RestartLfos();
  template <bool kRamping>
  void ProcessFrames(float* left, float* right, int frames);

  TFlangerDevice* mpFlanger;
  float mRate = 1.0f;
  float mPhaseOffset = 0.0f;
  TRampable<float> mAmount;
  TRampable<float> mAmplitude;
  TRampable<float> mFeedback;
  TRampable<float> mDelay;
  int mFilterType = 4;
  float mCutoff = 127.0f;
  float mResonance = 0.0f;
  float mRunningPhase = 0.0f;
  TRecursiveSineOscillator mLeftLfo;
  TRecursiveSineOscillator mRightLfo;
  TDelayRingBuffer mLeftLine;
  TDelayRingBuffer mRightLine;
  TPtr<TFilterBank2> mpLeftFilter;
  TPtr<TFilterBank2> mpRightFilter;
};
