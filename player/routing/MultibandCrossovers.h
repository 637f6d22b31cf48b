#pragma once

// The multiband send's own filter sets (its "LR2" type uses the DSP primitives' crossover and
// its "LR8" type TLinkwitzRiley8Crossover):
//
//   TLinkwitzRiley4Crossover: a two-band 4th-order Linkwitz-Riley split (each band a
//   Butterworth section applied twice; the bands add up flat), the cutoff given as a
//   normalised position (12 Hz .. 22000 Hz on the exponential curve). Doubles inside, a float
//   between the two biquads of a band.
//
//   TFirCrossover: three linear-phase FIR bands (low, mid, high) of one tap count and stopband
//   attenuation, split at two positions on 0 .. 22050 Hz; the bands add up to the input delayed
//   by (taps - 1) / 2 samples. A redesign happens only when a split or the rate changes and
//   allocates nothing (the owner calls it on the audio thread).
//
// Plain objects used on their owner's processing thread.

#include "dsp/fir/LinearPhaseFir.h"
#include "player/routing/LinkwitzRileyBands.h"

class TLinkwitzRiley4Crossover : public TLinkwitzRileyBands<1, 2> {
public:
  TLinkwitzRiley4Crossover();

  void SetCutoff(double position);
  void SetSampleRate(double rate);
  double Cutoff() const { return mCutoff; }
  void UpdateCoefficients();

private:
  double mCutoff = 12.0;
  double mSampleRate = 44100.0;
};

class TFirCrossover {
public:
  static constexpr int kBands = 3;
  // The two sets of the multiband send.
  static constexpr int kFastTaps = 33;
  static constexpr float kFastAttenuation = 24.0f;
  static constexpr int kSteepTaps = 65;
  static constexpr float kSteepAttenuation = 48.0f;

  // Splits 0.3 and 0.7 at 44100 Hz.
  TFirCrossover(int taps, float attenuationDb);

  void SetLowSplit(float position);
  void SetHighSplit(float position);
  void SetSampleRate(float rate);
  // (taps - 1) / 2.
  int Latency() const { return (mTaps - 1) / 2; }
  // The edges between the bands in Hz, as the last redesign placed them.
  double LowEdge() const { return mLowEdge; }
  double HighEdge() const { return mHighEdge; }
  void Process(const float* inLeft, const float* inRight, float* const* bandLeft, float* const* bandRight,
               int frames);
  void Reset();

private:
  void UpdateBandFilters();

  int mTaps;
  float mAttenuation;
  float mLowSplit = 0.3f;
  float mHighSplit = 0.7f;
  float mSampleRate = 44100.0f;
  double mLowEdge = 0.0;
  double mHighEdge = 0.0;
  TLinearPhaseFir mBandFilters[kBands];
};
