#pragma once

#include <cstdint>

// TRbjBiquad: a stereo second-order section with the Audio EQ Cookbook's coefficients in
// double precision, run in transposed direct form II over float buffers.
//
// Kinds: 0 low-pass, 1 high-pass, 2 band-pass (constant skirt gain), 3 band-pass (0 dB peak),
// 4 notch, 5 all-pass, 6 peaking, 7 low shelf, 8 high shelf; any other kind is silent.
// The set-up is cached by exact comparison (the gain counts for every kind) and never
// touches the state. Each object belongs to one thread; nothing here allocates.
struct TRbjBiquad {
  struct TChannel {
    double mZ1 = 0.0;
    double mZ2 = 0.0;
    double mSpare[2] = {};
  };

  // Returns the unnormalised a0 (no caller needs it).
  double SetParameters(uint32_t kind, double frequency, double sampleRate, double q, double gainDb);

  void ProcessStereo(float* left, float* right, int count);

  // One sample of a channel, the step of ProcessStereo.
  double ProcessChannelSample(int channel, double x) {
    TChannel& state = mState[channel];
    const double y = mB0 * x + state.mZ1;
    state.mZ1 = mB1 * x - mA1 * y + state.mZ2;
    state.mZ2 = mB2 * x - mA2 * y;
    return y;
  }

  // Linear magnitude of the current coefficients at a frequency in Hz (limited as the design).
  double MagnitudeAt(double frequency) const;

  void Reset();

  uint32_t mKind = UINT32_MAX;
  double mFrequency = 0.0;
  double mSampleRate = 0.0;
  double mQ = 0.0;
  double mGain = 0.0;
  double mB0 = 0.0;
  double mB1 = 0.0;
  double mB2 = 0.0;
  double mA0 = 0.0;
  double mA1 = 0.0;
  double mA2 = 0.0;
  TChannel mState[2];
};
