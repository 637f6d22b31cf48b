#pragma once

// TLinkwitzRiley8Crossover: splits a stereo signal into a low and a high band at one cutoff with
// an 8th-order Linkwitz-Riley characteristic (48 dB per octave on each side): each band is a
// 4th-order Butterworth filter (two biquad sections) applied twice, so the two bands add up to
// an all-pass and their sum keeps the input's magnitude. The Splitter's frequency mode and the
// multiband send use it.
//
// The cutoff is given as a normalised position: LookupExponentialCurve(x) * 21988 + 12 Hz, so
// 0 is 12 Hz and 1 is 22000 Hz. Coefficients and states are doubles; each biquad's output is
// rounded to float before it enters the next one, as the stored band samples are.
//
// A plain object used on its owner's processing thread; nothing allocates.

class TLinkwitzRiley8Crossover {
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

  // Every frame of the inputs into the four outputs (which may not alias the inputs).
  void Process(const float* inLeft, const float* inRight, float* lowLeft, float* lowRight, float* highLeft,
               float* highRight, int frames);
  // States to zero; coefficients stay.
  void Reset();

private:
  struct TBiquad {
    double mB0 = 0.0;
    double mB1 = 0.0;
    double mB2 = 0.0;
    double mA1 = 0.0;
    double mA2 = 0.0;
  };
  // The four biquads of one band and channel, in order: section 1, 2, 1, 2.
  struct TBandState {
    double mS1[4] = {};
    double mS2[4] = {};
  };

  static float RunBand(const TBiquad* sections, TBandState& state, float input);

  double mCutoff = kLowestCutoff;
  double mSampleRate = 44100.0;
  // [band][section]: band 0 low pass, 1 high pass.
  TBiquad mSections[2][2];
  // [band][channel].
  TBandState mStates[2][2];
};
