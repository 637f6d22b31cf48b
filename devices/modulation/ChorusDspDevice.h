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

#include "devices/modulation/LegacySweptDelayDspDevice.h"
#include "dsp/audio/Rampable.h"

class TChorusDevice;

class TChorusDspDevice : public TLegacySweptDelayDspDevice {
public:
  explicit TChorusDspDevice(TChorusDevice* document);

  void Process(float* left, float* right, int frames) override;
  void SetSampleRate(int rate) override;
  void Reset() override;

  // The processing state, for the device's tests.
  float DepthScale() const { return mDepthScale; }
  // True when the block about to run would pass the filter banks.
  bool FiltersRun() const;

private:
  void OnParameterChanged(TObservable* sender);
  template <bool kRamping>
  void ProcessFrames(float* left, float* right, int frames);

  TChorusDevice* mpChorus;
  TRampable<float> mDepth;
  TRampable<float> mFeedback;
  TRampable<float> mDelay;
  TRampable<float> mDryWet;
  TRampable<float> mResonance;
  TRampable<float> mCutoff;
  float mDepthScale = 256.0f;
};
