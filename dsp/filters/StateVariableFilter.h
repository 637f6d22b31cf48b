#pragma once

// TStateVariableFilter: a two-integrator state-variable filter in the trapezoidal
// (topology-preserving) form, in double precision, with nine responses mixed from its low-,
// band- and high-pass outputs. Set up from a type, a frequency (limited to 0.0001 .. 0.49 of
// the rate), a sample rate, a q on the scale 0 .. 4 and, for the shelves, a gain in dB; the
// set-up is cached by exact comparison and never touches the states.
//
// Types: 0 low-pass, 1 high-pass, 2 band-pass, 3 band-pass by bandwidth, 4 notch, 5 unity sum
// (the input again), 6 peak, 7 low shelf, 8 high shelf; other types are silent.
//
// Process keeps both channels' states equal (the copy also for 0 samples), so that a later
// ProcessStereo starts both channels alike. Each object belongs to one thread; nothing but
// RenderResponse allocates.

#include <cstdint>
#include <span>

class TStateVariableFilter {
public:
  // Returns 1 + g k + g^2 of the current set-up (no caller needs it).
  double SetParameters(int32_t type, double frequency, double sampleRate, double q, double gainDb);

  void Process(float* samples, int count);
  void ProcessStereo(float* left, float* right, int count);

  // One sample of channel 0 (or of the given channel), the step of the block routines.
  double ProcessSample(double x) { return ProcessChannelSample(0, x); }
  double ProcessChannelSample(int channel, double x) {
    const double hp = (x - mK * mS1[channel] - mG * mS1[channel] - mS2[channel]) * mH;
    const double bp = mG * hp + mS1[channel];
    mS1[channel] = mG * hp + bp;
    const double lp = mG * bp + mS2[channel];
    mS2[channel] = mG * bp + lp;
    return lp * mMixLP + bp * mMixBP + hp * mMixHP;
  }

  // All four integrator states 0.
  void Reset();

  // The magnitude curve of the current set-up's impulse response over 16384 samples at the
  // stored sample rate. Channel 0's state is consumed: callers render on an object of their own.
  void RenderResponse(std::span<float> response);

  static double Exp2(double x);

  int32_t mType = -1;
  double mFrequency = 0.0;
  double mSampleRate = 44100.0;
  double mQ = 0.0;
  double mGain = 0.0;
  double mG = 0.0;
  double mH = 0.0;
  double mK = 0.0;
  double mMixLP = 0.0;
  double mMixBP = 0.0;
  double mMixHP = 0.0;
  double mS1[2] = {};
  double mS2[2] = {};
};
