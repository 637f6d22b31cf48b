#pragma once

// TLinkwitzRiley8Crossover: splits a stereo signal into a low and a high band at one cutoff with
// an 8th-order Linkwitz-Riley characteristic (48 dB per octave on each side): each band is a
// 4th-order Butterworth filter (two biquad sections) applied twice, so the two bands add up to
// an all-pass and their sum keeps the input's magnitude. The Splitter's frequency mode and the
// multiband send use it.
//
// The cutoff is given as a normalised position: LookupExponentialCurve(x) * 21988 + 12 Hz, so
// 0 is 12 Hz and 1 is 22000 Hz. Coefficients and states are doubles; each biquad's output is
// rounded to float before it enters the next one, as the stored band samples are
// (LinkwitzRileyBands.h).
//
// A plain object used on its owner's processing thread; nothing allocates.

#include "player/routing/LinkwitzRileyBands.h"

class TLinkwitzRiley8Crossover : public TLinkwitzRileyBands<2, 4> {
public:
  static constexpr double kLowestCutoff = 12.0;
  static constexpr double kCutoffSpan = 21988.0;

  // 44100 Hz, position 0, zero states.
  TLinkwitzRiley8Crossover();

  void SetCutoff(double position);
  void SetSampleRate(double rate);
  double Cutoff() const { return mCutoff; }
  double SampleRate() const { return mSampleRate; }
  void UpdateCoefficients();

private:
  double mCutoff = kLowestCutoff;
  double mSampleRate = 44100.0;
};
