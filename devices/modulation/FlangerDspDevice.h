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

#include "devices/modulation/LegacySweptDelayDspDevice.h"
#include "dsp/audio/Rampable.h"

class TFlangerDevice;

class TFlangerDspDevice : public TLegacySweptDelayDspDevice {
public:
  explicit TFlangerDspDevice(TFlangerDevice* document);

  void Process(float* left, float* right, int frames) override;
  void SetSampleRate(int rate) override;
  void Reset() override;

  // The processing state, for the device's tests.
  const TRampable<float>& AmplitudeRamp() const { return mAmplitude; }
  const TRampable<float>& FeedbackRamp() const { return mFeedback; }
  // The integer base delay of the left channel for these ramp values at the current rate,
  // limited to the ring.
  int BaseDelay(float delayMs, float feedback, float amplitude) const;
  // True when the block about to run would pass the filter banks.
  bool FiltersRun() const;

private:
  void OnParameterChanged(TObservable* sender);
  template <bool kRamping>
  void ProcessFrames(float* left, float* right, int frames);

  TFlangerDevice* mpFlanger;
  TRampable<float> mAmount;
  TRampable<float> mAmplitude;
  TRampable<float> mFeedback;
  TRampable<float> mDelay;
  int mFilterType = 4;
  float mCutoff = 127.0f;
  float mResonance = 0.0f;
};
