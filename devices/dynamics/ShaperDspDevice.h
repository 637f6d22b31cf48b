#pragma once

// TShaperDspDevice: the audio side of the old "Shaper". Per channel (left, then right, per
// frame) an envelope grows towards 16384 while the sample lies above the threshold (slower as it
// gets there, by 1 / attack of the remaining way) and falls by 1 / release per sample while it
// lies below it by more than 10; a one-pole smoother (TFilterBank2's "LP Single") follows the
// envelope, and only while the smoothed envelope and the sample are both above the threshold is
// the magnitude above it divided by the ratio. The gain multiplies every sample.
//
// Parameter changes apply from the next frame, with no smoothing. Damaged old files can hold a
// ratio or times of 0: ratios below 0.01 act as 0.01 and times below 1 sample as 1.
//
// Sleeps at once; no latency; not run while bypassed. Audio role: the document's notifications
// and every processing call. Allocates nothing after construction.

#include "base/core/Ptr.h"
#include "player/chains/DspDevice.h"

#include <cstdint>

class TFilterBank2;
class TShaperDevice;

class TShaperDspDevice : public TDspDevice {
public:
  // Where the envelopes start after a reset.
  static constexpr float kResetEnvelope = 8384.0f;

  explicit TShaperDspDevice(TShaperDevice* document);
  ~TShaperDspDevice() override;

  void Process(float* left, float* right, int frames) override;
  // Envelopes 8384, smoothers 0: the shaping starts again once the smoothed envelope climbs
  // past the threshold.
  void Reset() override;

  // The processing state, for the device's tests.
  float Envelope(int channel) const { return mChannels[channel].mEnvelope; }
  float SmoothedEnvelope(int channel) const;
  int32_t ThresholdInSamples() const { return mThreshold; }
  int32_t AttackInSamples() const { return mAttack; }
  int32_t ReleaseInSamples() const { return mRelease; }
  float Ratio() const { return mRatio; }

private:
  struct TChannel {
    float mEnvelope = kResetEnvelope;
    TPtr<TFilterBank2> mpSmoother;
  };

  void OnParameterChanged(TObservable* sender);

  TShaperDevice* mpShaper;
  int32_t mThreshold = 0;
  int32_t mAttack = 1;
  int32_t mRelease = 1;
  float mGain = 0.0f;
  float mRatio = 1.0f;
  TChannel mChannels[2];
};
