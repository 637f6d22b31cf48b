#pragma once

// TFilterDistortionDspDevice: the audio side of "Scream Filter". Per channel a resonant
// two-pole filter (low-pass output s1, high-pass x - s1) in 64-bit state, then the scream: the
// sample rounded to an integer (halves away from zero), its magnitude bent by the power
// 1 - 0.8 x drive on the full scale 32767, and a DC blocker that removes the mean the
// rectification leaves. With "Oversample" on everything runs at 8x through the FIR
// oversampler (latency 15); the device then runs while bypassed and delays the bypassed
// signal by the same 15 frames. The oversampler is sized for 8x in SetMaxBlockSize and the
// bypass lines at construction, so the switch (an Audio-role document change) allocates
// nothing.
//
// Cutoff, drive and resonance glide with the inertia's coefficient, one step per processed
// (oversampled) frame; the coefficients follow every step while a ramp moves and are formed
// once from the targets when none does.
//
// Sleeps after the base's tail. Audio role; Process allocates nothing.

#include "dsp/audio/Rampable.h"
#include "devices/filters/OversampledStageDspDevice.h"

#include <cstdint>

class TFilterDistortionDevice;

class TFilterDistortionDspDevice : public TOversampledStageDspDevice {
public:
  // The filter, shaper and blocker constants of one cutoff, resonance and drive at an internal
  // rate (the sample rate times the oversampling factor).
  struct TCoefficients {
    // The cutoff in Hz along the frequency curve (0 .. 22050).
    double mFrequency = 0.0;
    // The frequency ratio f, at most 0.999.
    double mF = 0.0;
    // The feedback b = (1 / (1 - f) + 1) x min(0.98, resonance).
    double mFeedback = 0.0;
    // The shaper's exponent 1 - 0.8 x drive.
    double mExponent = 1.0;
    // The DC blocker's R = rate / 44100 x 0.001 + 0.99, kept below 1.
    double mDcCoefficient = 0.99;
  };

  explicit TFilterDistortionDspDevice(TFilterDistortionDevice* document);

  void Process(float* left, float* right, int frames) override;
  // Steps the ramps up to `frames` times, stopping as soon as none moves.
  void AdvanceIdle(float* left, float* right, int frames) override;
  bool IsRamping() const override;
  // Clears the filter, blocker, oversampler and bypass-line histories; ramps and type stay.
  void Reset() override;

  // The cutoff is limited to 0 .. 1 before it reads the frequency curve.
  static TCoefficients Coefficients(double cutoff, double resonance, double drive, double rate);
  // The scream of one filtered sample: |round(y)| / 32767 to the exponent, times 32767.
  static double ScreamSample(float y, double exponent);

  int32_t FilterType() const { return mFilterType; }
  const TRampable<float>& CutoffRamp() const { return mCutoff; }
  const TRampable<float>& DriveRamp() const { return mDrive; }
  const TRampable<float>& ResonanceRamp() const { return mResonance; }

private:
  struct TChannelState {
    double mStage0 = 0.0;
    double mStage1 = 0.0;
    double mDcOutput = 0.0;
    double mDcInput = 0.0;
  };

  void OnParameterChanged(TObservable* sender, bool attached);
  void Render(float* left, float* right, int count);
  float ProcessChannel(TChannelState& state, const TCoefficients& c, float input) const;
  bool AnyRampMoves(float rampRateFactor) const;

  TFilterDistortionDevice* mpFilter;
  int32_t mFilterType = 0;
  TRampable<float> mCutoff;
  TRampable<float> mDrive;
  TRampable<float> mResonance;
  TChannelState mChannels[2];
};
