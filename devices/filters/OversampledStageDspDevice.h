#pragma once

// TOversampledStageDspDevice: a device whose processing may run oversampled through a
// TOversampledStage ("Scream Filter", and "Analog Filter" and "Digital Filter" through their
// shared frame). Its latency is the oversampler's; while that is above 0 the device runs while
// bypassed and its bypass lines delay the bypassed signal by the same frames.
//
// Audio role, except construction.

#include "dsp/fir/OversampledStage.h"
#include "player/chains/DspDevice.h"

#include <cstdint>

class TOversampledStageDspDevice : public TDspDevice {
public:
  // Both channels through the bypass lines while the latency is above 0.
  void ProcessBypassed(float* left, float* right, int frames) override;
  int LatencyInSamples() const override { return mStage.Latency(); }
  bool RunsWhileBypassed() const override { return LatencyInSamples() > 0; }
  void SetMaxBlockSize(int frames) override;

  int Factor() const { return mStage.Factor(); }
  int32_t FactorIndex() const { return mStage.FactorIndex(); }

protected:
  TOversampledStageDspDevice(TFilterDevice* document, TSleepMode sleepMode);

  // The oversampler switches to the factor index (0 .. 3) when it differs; the bypass delay
  // follows in any case. The caller signals the latency change.
  void SelectFactor(int32_t index);

  TOversampledStage mStage;
};
