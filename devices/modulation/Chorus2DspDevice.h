#pragma once

// TChorus2DspDevice: the audio side of "Chorus 2". Per channel the input passes the filter
// bank into a delay ring read (cubic) at 2 + delay + (lfo + 1) · depth · 256 samples at
// 44.1 kHz (the same time at other rates); the read sample feeds back (at most ±0.999) and
// mixes with the unfiltered input by "Dry/Wet". Rings of 4925 samples and more at 44.1 kHz
// (100 ms, twice the sweep and 3). The LFO display value is the left sine times the depth.
//
// Audio role; Process allocates nothing.

#include "devices/modulation/SweptDelayDspDevice.h"

class TChorus2Device;

class TChorus2DspDevice : public TSweptDelayDspDevice {
public:
  explicit TChorus2DspDevice(TChorus2Device* document);

  void Process(float* left, float* right, int frames) override;
  void SetSampleRate(int rate) override;

  double SweepScale() const { return mSweepScale; }

private:
  void OnParameterChanged(TObservable* sender);
  float DisplayScale() const override { return mDepth.mTarget; }
  template <bool kRamping>
  void ProcessFrames(float* left, float* right, int frames);

  TChorus2Device* mpChorus;
  TRampable<float> mDepth;
  TRampable<float> mFeedback;
  TRampable<float> mDelay;
  TRampable<float> mDryWet;
  double mSweepScale = 256.0;
};
