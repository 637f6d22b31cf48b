#pragma once

// TDistortion2DspDevice: the audio side of "Distortion 2". Each sample is shaped by the
// selected curve at the smoothed drive d (at least 0.0001), passed through a cookbook high
// shelf (1200 Hz, Q 1.5, (16 tone - 8) dB) in direct form I and 64-bit state, scaled by the
// curve's output gain and mixed with the dry input. "Shift" rectifies and removes the DC it
// makes with a 20 Hz blocker before the shelf.
//
// The curve constants (powers of d) are formed once per block, and per sample only while the
// drive ramps. With "Oversample" on everything runs at 8x through the FIR oversampler
// (latency 15); the device then runs while bypassed and delays the bypassed signal by the same
// 15 frames. The oversampler is sized for 8x in SetMaxBlockSize and the bypass lines at
// construction, so the switch (an Audio-role document change) allocates nothing. A change of
// Type clears the filter, DC-blocker, oversampler and bypass histories.
//
// Sleeps after a tail of sample rate / 1000 frames. Audio role; Process allocates nothing.

#include "dsp/audio/Rampable.h"
#include "dsp/filters/RbjBiquad.h"
#include "dsp/fir/OversampledStage.h"
#include "player/chains/DspDevice.h"

#include <cstdint>

class TDistortion2Device;

class TDistortion2DspDevice : public TDspDevice {
public:
  // The constants of the curves at one drive amount.
  struct TCurveConstants {
    int64_t mRazorQ = 197;
    double mRazorGain = 1.0;
    double mShapeK = 0.0;
    double mShapeGain = 1.0;
    double mFoldGain = 1.0;
    double mFoldThreshold = 1.0;
    double mFoldBoost = 1.0;
    double mShiftExponent = 1.0;
    double mShiftGain = 1.0;
  };

  explicit TDistortion2DspDevice(TDistortion2Device* document);

  void Process(float* left, float* right, int frames) override;
  // Each channel through its bypass line: the latency's delay, nothing when it is 0.
  void ProcessBypassed(float* left, float* right, int frames) override;
  int LatencyInSamples() const override { return mStage.Latency(); }
  bool RunsWhileBypassed() const override { return LatencyInSamples() > 0; }
  void SetMaxBlockSize(int frames) override;
  void SetSampleRate(int rate) override;
  // Clears the DC-blocker, tone-filter, oversampler and bypass-line histories.
  void Reset() override;

  // The constants of drive amount d (callers pass at least 0.0001).
  static TCurveConstants CurveConstants(double d);
  // One sample of a curve before the tone filter (engine scale in; Shape and Fold give the
  // unit scale, Razor and Shift the engine scale). Shift's blocker state is the channel's.
  static double ShapeSample(int32_t curve, const TCurveConstants& constants, double x);

  int32_t Curve() const { return mCurve; }
  float Tone() const { return mTone; }
  const TRampable<float>& DriveRamp() const { return mDrive; }
  const TRampable<float>& WetRamp() const { return mWet; }
  const TRampable<float>& DryRamp() const { return mDry; }
  const TRbjBiquad& ToneFilter() const { return mToneFilter; }
  double DcCoefficient() const { return mDcCoefficient; }
  int Factor() const { return mStage.Factor(); }

private:
  struct TChannelState {
    double mDcInput = 0.0;
    double mDcOutput = 0.0;
    double mX1 = 0.0;
    double mX2 = 0.0;
    double mY1 = 0.0;
    double mY2 = 0.0;
  };

  void OnParameterChanged(TObservable* sender);
  void UpdateFilters();
  void Render(float* left, float* right, int count);
  double ProcessChannel(TChannelState& state, const TCurveConstants& constants, double x) const;

  TDistortion2Device* mpDistortion;
  int32_t mCurve = 0;
  TRampable<float> mDrive;
  float mTone = 0.0f;
  TRampable<float> mWet;
  TRampable<float> mDry;
  double mDcCoefficient = 0.0;
  TRbjBiquad mToneFilter;
  TChannelState mChannels[2];
  TOversampledStage mStage;
};
