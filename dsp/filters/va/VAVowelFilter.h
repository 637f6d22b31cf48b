#pragma once

// TVAVowelFilter: three resonant peak sections of the two-pole structure in series, tuned to the
// formants of a vowel. The position 0 .. 1 glides through ten rows of formants (F1, F2, F3);
// between two rows the weight (1 - fraction)^4 favours the lower row. Positions outside
// 0 .. 1 (and NaN) read as the nearest end. The frame's rules (VAFilterFrame.h) hold, with one
// difference in the cache: a change of the drive alone sets up the drive stage and nothing else.
//
// A block runs in three passes, keeping the results between them as floats: the input level,
// the three sections, then the resonance gain, drive and output level. StepChannel, the
// single-sample step, computes the same in double precision throughout.

#include "dsp/filters/va/VA2PoleFilter.h"

struct TVAVowelChannel {
  TVA2PoleChannel mSections[3];
};

struct TVAVowelSection {
  // Formant frequency, sample rate, resonance.
  TVASetUpCache<3> mInputs;
  double mG = 0.0;
  double mH = 0.0;
  double mK = 0.0;
  double mOutputScale = 0.0;

  void SetFormantParameters(double frequency, double sampleRate, double resonance);

  // At the formant lp + bp + hp is q times the input, elsewhere close to it.
  double Step(TVA2PoleChannel& state, double x) const {
    const double hp = (x - mK * state.mS1 - mG * state.mS1 - state.mS2) * mH;
    const double bp = mG * hp + state.mS1;
    const double clipped = Clip4(bp);
    const double lp = mG * bp + state.mS2;
    state.mS1 = mG * hp + clipped;
    state.mS2 = lp + mG * clipped;
    return (lp + bp + hp) * mOutputScale;
  }
};

class TVAVowelFilter : public TVAFilterFrame<TVAVowelFilter, TVAVowelChannel> {
public:
  static constexpr int kVowelRows = 10;
  // F1, F2, F3 in Hz per row.
  static const double kFormants[kVowelRows][3];

  void SetParameters(double position, double sampleRate, double resonance, double drive);

  void Process(float* samples, int count);
  void ProcessStereo(float* left, float* right, int count);

  double Step(TVAVowelChannel& state, double sample) const {
    double x = sample * mInputLevel;
    for (int s = 0; s < 3; ++s) {
      x = mSections[s].Step(state.mSections[s], x);
    }
    return Finish(x * mResonanceGain);
  }

  double SampleRate() const { return mInputs.mInputs[1]; }

  // Position, sample rate, resonance; the drive is the drive stage's.
  TVASetUpCache<3> mInputs;
  double mResonanceGain = 0.0;
  TVAVowelSection mSections[3];

private:
  void ProcessChannel(float* samples, int count, TVAVowelChannel& state) const;
};
