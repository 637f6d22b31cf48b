#pragma once

// TMaximizerDspDevice: the audio side of the "Maximizer". The boosted stereo peak (never below
// the threshold) lifts the gain level u within one frame; u falls with the slow release while
// a slowly smoothed level stays within 1 dB of it, else with the peak release, which lights
// the document's flag for an eighth of a second. Each frame is scaled by threshold / u and the
// ceiling gain. No look-ahead, no latency.
//
// Sleeps at the end of the first silent block; waking starts the limiter from the threshold.
// It runs while bypassed only to let its meters fall; the audio is not touched then.
//
// Audio role: the document's notifications and every processing call. Allocates nothing.

#include "dsp/audio/TimeConstant.h"
#include "model/devices/dynamics/MeterLevels.h"
#include "player/chains/DspDevice.h"

#include <cstdint>

class TMaximizerDevice;

class TMaximizerDspDevice : public TDspDevice {
public:
  explicit TMaximizerDspDevice(TMaximizerDevice* document);

  void Process(float* left, float* right, int frames) override;
  void ProcessBypassed(float* left, float* right, int frames) override;
  bool RunsWhileBypassed() const override { return true; }
  void SetSampleRate(int rate) override;
  // Meters 0, gain and slow level at the threshold, no peak release shown.
  void Reset() override;
  // As Reset, but the gain and slow level stay.
  void OnSuspended() override;
  void OnResumed() override;

  // The processing state, for the device's tests.
  double GainLevel() const { return mGainLevel; }
  double SlowLevel() const { return mSlowLevel; }
  double ThresholdGain() const { return mThreshold; }

private:
  void OnParameterChanged(TObservable* sender);
  void ClearMeters();

  TMaximizerDevice* mpMaximizer;
  TTimeConstant mAttack;
  TTimeConstant mSlowRise;
  TTimeConstant mSlowRelease;
  TTimeConstant mSlowFall;
  TTimeConstant mPeakRelease;
  double mBoost = 1.0;
  double mCeiling = 1.0;
  double mGainLevel = 0.9f;
  double mSlowLevel = 0.9f;
  // 1 dB below the gain level, in single precision.
  double mWindow = 0.8912509f;
  double mThreshold = 0.9f;
  float mInputLevels[TMeterLevels::kCount] = {};
  float mOutputLevels[TMeterLevels::kCount] = {};
  double mLastGain = 1.0;
  int32_t mPeakReleaseCounter = 0;
};
