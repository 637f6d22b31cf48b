#include "dsp/filters/legacy/FilterBank1.h"

#include "dsp/DspRounding.h"
#include "dsp/audio/RampRateFactor.h"
#include "dsp/converters/LegacyFilterTypes.h"
#include "dsp/filters/FilterBank1Tables.h"
#include "dsp/filters/legacy/LegacyFilterKernels.h"

#include <algorithm>

namespace {

using TBank1State = std::array<float, TFilterBank1::kStateSize>;

// What the kernels' coefficients are made of: one published grid set and the limited
// parameters of one sample (or of a whole block with fixed parameters) with their grid steps.
struct TBank1Inputs {
  const TFilterBank1Tables::TRateTables& mTables;
  float mCutoff;
  float mResonance;
  int mCutoffStep;
  int mResonanceStep;
  int mType;
};

TBank1Inputs MakeBank1Inputs(const TFilterBank1Tables::TRateTables& tables, float cutoff, float resonance,
                             int type) {
  const float c = ClampLegacyFilterParameter(cutoff);
  const float r = ClampLegacyFilterParameter(resonance);
  return {tables, c, r, RoundToInt(c), RoundToInt(r), type};
}

// A = i/128 never exceeds 127/128, so 1 / (1 − A) needs no guard here.
TLegacyTwoPole Bank1TwoPole(const TBank1Inputs& in, float resonanceFactor) {
  const float a = TFilterBank1Tables::LinearSteps()[in.mCutoffStep];
  const float oneMinusA = 1.0f - a;
  return {a, oneMinusA, (1.0f / oneMinusA + 1.0f) * resonanceFactor};
}

// Each kernel computes its coefficients once (Prepare) and filters one sample (Step).

// Types 2, 3 (low-pass) and 6, 7 (high-pass): one two-pole step on s0, s1.
template <bool kHighPass>
struct TBank1TwoPoleKernel {
  static TLegacyTwoPole Prepare(const TBank1Inputs& in) {
    return Bank1TwoPole(in, TFilterBank1Tables::LinearSteps()[in.mResonanceStep]);
  }
  static float Step(const TLegacyTwoPole& pole, TBank1State& s, float x) {
    const float low = LegacyTwoPoleStep(pole, s[0], s[1], x);
    return kHighPass ? x - low : low;
  }
};

// Types 1, 9, 10 and 15 on x1 = s11, x2 = s12, y1 = s13, y2 = s14.
template <int kSet>
struct TBank1BiquadKernel {
  struct TCoefficients {
    TLegacyBiquadEntry mEntry;
    // The peaking set's output gain 10^(−ir/40).
    float mGain;
  };
  static TCoefficients Prepare(const TBank1Inputs& in) {
    TCoefficients c{};
    for (int plane = 0; plane < 5; ++plane) {
      c.mEntry.mE[plane] = in.mTables.mCoefficients[plane][in.mCutoffStep][in.mResonanceStep][kSet];
    }
    c.mGain = kSet == kLegacyPeakingSet ? TFilterBank1Tables::HalfDecibelSteps()[in.mResonanceStep] : 1.0f;
    return c;
  }
  static float Step(const TCoefficients& c, TBank1State& s, float x) {
    if (kSet == kLegacyPeakingSet) {
      return LegacyBiquadStep(c.mEntry, true, s[11], s[12], s[13], s[14], x) * c.mGain;
    }
    return LegacyBiquadStep(c.mEntry, false, s[11], s[12], s[13], s[14], x);
  }
};

// Types 4 and 8: a four-stage ladder with stages y1 .. y4 in s3 .. s6 and their delayed
// inputs d1 .. d4 in s7 .. s10.
template <bool kHighPass>
struct TBank1LadderKernel {
  struct TCoefficients {
    float mF;
    float mFSquared;
    float mOneMinusF;
    // The resonance times the feedback curve; times y4 it is the feedback.
    float mFeedback;
  };
  static TCoefficients Prepare(const TBank1Inputs& in) {
    // From the unrounded cutoff.
    const float f = (in.mCutoff + 1.0f) * 0.0090625f;
    return {f, f * f, 1.0f - f, in.mResonance * TFilterBank1Tables::MoogFeedbackCurve()[in.mCutoffStep]};
  }
  static float Step(const TCoefficients& c, TBank1State& s, float x) {
    const float feedback = c.mFeedback * s[6];
    const float u = (x - feedback) * 0.35013f * c.mFSquared * c.mFSquared;
    float input = u;
    for (int stage = 0; stage < 4; ++stage) {
      float& y = s[3 + stage];
      float& delayed = s[7 + stage];
      y = input + 0.3f * delayed + c.mOneMinusF * y;
      delayed = input;
      input = y;
    }
    const float ladder = 2.0f * s[6];
    return kHighPass ? x - ladder : ladder;
  }
};

// Type 5: follows moves beyond ±1 by 1 / (128 − c) of the distance and holds inside.
struct TBank1SingleKernel {
  static float Prepare(const TBank1Inputs& in) { return 128.0f - in.mCutoff; }
  static float Step(float divisor, TBank1State& s, float x) {
    const float d = x - s[0];
    if ((d > 1.0f || d < -1.0f) && divisor > 0.00001f) {
      s[0] = s[0] + d / divisor;
    }
    return s[0];
  }
};

// Types 11 .. 14 on w1 = s1, w2 = s2, designed for 44100 Hz at every rate. The input is raised
// by 1.0 first; the bell's gain at 0 Hz is 1, so silence comes out as 1.0 once it settled.
struct TBank1BellKernel {
  static TLegacyBell Prepare(const TBank1Inputs& in) {
    const float frequency = std::min(22050.0f, in.mCutoff * 127.65625f + 320.0f);
    return LegacyBellCoefficients(frequency, std::max(0.01f, in.mResonance * 0.007874f), in.mType);
  }
  static float Step(const TLegacyBell& bell, TBank1State& s, float x) {
    return LegacyBellStep(bell, s[0], s[1], s[2], x + 1.0f);
  }
};

// Types 16 .. 19 on the integrators s0, s1, the previous output s13 and shaped value s14.
struct TBank1DistortionKernel {
  struct TCoefficients {
    TLegacyTwoPole mPole;
    float mExponent;
  };
  static TCoefficients Prepare(const TBank1Inputs& in) {
    static constexpr float kBank1DistortionResonance[4] = {0.25f, 0.56f, 0.78f, 0.96f};
    const float resonance = kBank1DistortionResonance[in.mType - kLegacyFilterDistortionLow];
    return {Bank1TwoPole(in, resonance), LegacyDistortionExponent(in.mResonance)};
  }
  static float Step(const TCoefficients& c, TBank1State& s, float x) {
    return LegacyDistortionStep(c.mPole, c.mExponent, s[0], s[1], s[13], s[14], x);
  }
};

// Type 20 on the phase s0 in degrees; the increment does not follow the rate.
struct TBank1ModulatorKernel {
  struct TCoefficients {
    const float* mSine;
    float mIncrement;
  };
  static TCoefficients Prepare(const TBank1Inputs& in) {
    return {TFilterBank1Tables::Sine(),
            in.mResonance * 0.125f * TFilterBank1Tables::LinearSteps()[in.mCutoffStep]};
  }
  static float Step(const TCoefficients& c, TBank1State& s, float x) {
    return LegacyModulatorStep(c.mSine, c.mIncrement, s[0], x);
  }
};

// Calls visit with the kernel of a type; false for a type outside 1 .. 20.
template <class TVisit>
bool VisitBank1Kernel(int type, TVisit&& visit) {
  switch (type) {
    case kLegacyFilterLowPass2x2Pole:
      visit(TBank1BiquadKernel<kLegacyLowPassSet>{});
      return true;
    // This generation runs one two-pole step for both of these, as for both high-passes.
    case kLegacyFilterLowPass2Pole:
    case kLegacyFilterLowPassBiquad:
      visit(TBank1TwoPoleKernel<false>{});
      return true;
    case kLegacyFilterLowPassMoog:
      visit(TBank1LadderKernel<false>{});
      return true;
    case kLegacyFilterLowPassSingle:
      visit(TBank1SingleKernel{});
      return true;
    case kLegacyFilterHighPass2x2Pole:
    case kLegacyFilterHighPass2Pole:
      visit(TBank1TwoPoleKernel<true>{});
      return true;
    case kLegacyFilterHighPassMoog:
      visit(TBank1LadderKernel<true>{});
      return true;
    case kLegacyFilterBandReject:
      visit(TBank1BiquadKernel<kLegacyBandRejectSet>{});
      return true;
    case kLegacyFilterBandPass:
      visit(TBank1BiquadKernel<kLegacyBandPassSet>{});
      return true;
    case kLegacyFilterEqMinus15Db:
    case kLegacyFilterEqMinus6Db:
    case kLegacyFilterEqPlus6Db:
    case kLegacyFilterEqPlus15Db:
      visit(TBank1BellKernel{});
      return true;
    case kLegacyFilterEqPeaking:
      visit(TBank1BiquadKernel<kLegacyPeakingSet>{});
      return true;
    case kLegacyFilterDistortionLow:
    case kLegacyFilterDistortionMid:
    case kLegacyFilterDistortionHigh:
    case kLegacyFilterDistortion:
      visit(TBank1DistortionKernel{});
      return true;
    case kLegacyFilterRingModulation:
      visit(TBank1ModulatorKernel{});
      return true;
    default:
      return false;
  }
}

}  // namespace

TFilterBank1::~TFilterBank1() = default;

void TFilterBank1::Reset() { mState.fill(0.0f); }

void TFilterBank1::ProcessSample(float cutoff, float resonance, float* sample) { ProcessBlock(cutoff, resonance, sample, 1); }

void TFilterBank1::ProcessBlock(float cutoff, float resonance, float* samples, int count) {
  if (count <= 0) {
    return;
  }
  const int type = mType;
  const TBank1Inputs inputs = MakeBank1Inputs(*TFilterBank1Tables::Current(), cutoff, resonance, type);
  VisitBank1Kernel(type, [&](auto kernel) {
    RunLegacyFilterBlock<decltype(kernel)>(inputs, mState, samples, count);
  });
}

void TFilterBank1::ProcessBlockRamped(TRampable<float>& cutoff, TRampable<float>& resonance, float* samples,
                                      int count) {
  if (count <= 0) {
    return;
  }
  const int type = mType;
  const TFilterBank1Tables::TRateTables& tables = *TFilterBank1Tables::Current();
  const auto makeInputs = [&](float c, float r) { return MakeBank1Inputs(tables, c, r, type); };
  VisitBank1Kernel(type, [&](auto kernel) {
    RunLegacyFilterRamped<decltype(kernel)>(cutoff, resonance, type != kLegacyFilterLowPassSingle, RampRateFactor(),
                                            makeInputs, mState, samples, count);
  });
}
