#pragma once

// TGainerDspDevice: the audio side of the "Gainer": gain, constant-power panning and the
// polarity signs, applied in place. Gain and panning glide by 1/256 of the remaining distance
// per sample at 44.1 kHz (the same time in seconds at other rates) while the document's
// smoothing switch is on, and jump while it is off. Both ramps jump to their targets when
// playback starts and when the device wakes.
//
// The ramps are tested once per block: only those that move step frame by frame; settled
// gains are applied in one pass, and a unity gain without inversion leaves the buffers
// untouched. Sleeps at the end of the first silent block; no latency, no signal history.
//
// Audio role: the document's notifications and every processing call. Allocates nothing
// after construction.

#include "dsp/audio/PanRampable.h"
#include "dsp/audio/Rampable.h"
#include "player/chains/DspDevice.h"

class TGainerDevice;

class TGainerDspDevice : public TDspDevice {
public:
  explicit TGainerDspDevice(TGainerDevice* document);

  void Process(float* left, float* right, int frames) override;

  // The processing state, for the device's tests.
  const TRampable<float>& GainRamp() const { return mGain; }
  const TPanRampable<float>& PanRamp() const { return mPan; }

private:
  void OnParameterChanged(TObservable* sender);

  TGainerDevice* mpGainer;
  TRampable<float> mGain;
  TPanRampable<float> mPan;
  float mLeftSign = 1.0f;
  float mRightSign = 1.0f;
  bool mSmoothing = true;
};
