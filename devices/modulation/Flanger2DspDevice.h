#pragma once

// TFlanger2DspDevice: the audio side of "Flanger 2". Per channel "Amount" of the input (and
// the feedback of the unfiltered read, at most ±0.999) enters a delay ring read (cubic) at
// 2 + delay + (lfo + 1) · amplitude samples at 44.1 kHz (the same time at other rates); the
// read passes the filter bank and is added to the dry input, which is never filtered. Rings of
// 4573 samples and more at 44.1 kHz (100 ms, twice the widest sweep and 3). The LFO display
// value is the left sine times amplitude / 80.
//
// Audio role; Process allocates nothing.

#include "devices/modulation/SweptDelayDspDevice.h"

class TFlanger2Device;

class TFlanger2DspDevice : public TSweptDelayDspDevice {
public:
  explicit TFlanger2DspDevice(TFlanger2Device* document);

  void Process(float* left, float* right, int frames) override;
  void SetSampleRate(int rate) override;

private:
  void OnParameterChanged(TObservable* sender);
  float DisplayScale() const override;
  template <bool kRamping>
  void ProcessFrames(float* left, float* right, int frames);

  TFlanger2Device* mpFlanger;
  TRampable<float> mAmount;
  TRampable<float> mAmplitude;
  TRampable<float> mFeedback;
  TRampable<float> mDelay;
};
