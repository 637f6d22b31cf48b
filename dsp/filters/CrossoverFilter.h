#pragma once

// TCrossoverFilter: a second-order Linkwitz-Riley crossover that splits two channels into a
// low and a high band. The high outputs are written negated, so that low plus high sums to an
// all-pass response. Frequency and coefficient changes keep the state; the owner's reset
// clears it. A plain record embedded by value; nothing here allocates.
struct TCrossoverFilter {
  struct TBranch {
    double mZ1 = 0.0;
    double mZ2 = 0.0;
  };

  TCrossoverFilter();

  // A position 0 .. 1 on the exponential control curve: 10 .. 22040 Hz.
  void SetFrequency(float position);
  // Owners store mSampleRate and call this.
  void UpdateCoefficients();

  void Process(const float* in1, const float* in2, float* low1, float* low2, float* high1, float* high2,
               int count);

  double mA1 = 0.0;
  double mA2 = 0.0;
  double mLowB0 = 0.0;
  double mLowB1 = 0.0;
  double mLowB2 = 0.0;
  double mHighB0 = 0.0;
  double mHighB1 = 0.0;
  double mHighB2 = 0.0;
  // Low 1, high 1, low 2, high 2.
  TBranch mBranches[4];
  double mFrequency = 0.0;
  double mSampleRate = 44100.0;
};

// The names it also goes by, so that a search under either finds it.
using TLinkwitzRiley2Crossover = TCrossoverFilter;
