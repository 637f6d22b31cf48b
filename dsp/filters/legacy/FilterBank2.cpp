#include "dsp/filters/legacy/FilterBank2.h"

#include "dsp/DspRounding.h"
#include "dsp/audio/RampRateFactor.h"
#include "dsp/converters/LegacyFilterTypes.h"
#include "dsp/filters/FilterBank2Tables.h"
#include "dsp/filters/legacy/LegacyFilterKernels.h"

#include <algorithm>
#include <cmath>

namespace {

using TBank2State = std::array<float, TFilterBank2::kStateSize>;

// 1/6665536 in single precision: the ladder's input scale (the output scales back up).
constexpr float kBank2LadderInputScale = 1.500254427e-7f;
constexpr float kBank2LadderOutputScale = 6665536.0f;
constexpr float kBank2LadderLimit = 0.02f;

// What the kernels' coefficients are made of: one published grid set and the limited
// parameters of one sample (or of a whole block with fixed parameters).
struct TBank2Inputs {
  const TFilterBank2Tables::TRateTables& mTables;
  float mCutoff;
  float mResonance;
  int mType;
  bool mLimitLadder;
};

float Bank2PoleFactor(const TBank2Inputs& in) {
  return in.mTables.mScaledCutoffCurve[RoundToInt(in.mCutoff * kBank2PerValue * 1023.0f)];
}

int Bank2GridStep(float value) { return RoundToInt(value * kBank2PerValue * 255.0f); }

const TLegacyBiquadEntry& Bank2GridEntry(const TBank2Inputs& in, int set) {
  return in.mTables.mCoefficients[set][Bank2GridStep(in.mResonance)][Bank2GridStep(in.mCutoff)];
}

// Each kernel computes its coefficients once (Prepare) and filters one sample (Step).

// Types 1, 2, 6, 7 on the integrators s1, s2: once or twice, low- or high-pass.
template <bool kHighPass, bool kTwice>
struct TBank2TwoPoleKernel {
  static TLegacyTwoPole Prepare(const TBank2Inputs& in) {
    const float a = Bank2PoleFactor(in);
    const float oneMinusA = 1.0f - a;
    // High cutoffs at low rates bring A near 1, where 1 / (1 − A) would explode.
    const float feedback = oneMinusA < 0.01f ? 1.0f : (1.0f / oneMinusA + 1.0f) * (in.mResonance * 0.0078125f);
    return {a, oneMinusA, feedback};
  }
  static float Step(const TLegacyTwoPole& pole, TBank2State& s, float x) {
    float y = kHighPass ? x - LegacyTwoPoleStep(pole, s[1], s[2], x) : LegacyTwoPoleStep(pole, s[1], s[2], x);
    if (kTwice) {
      y = kHighPass ? y - LegacyTwoPoleStep(pole, s[1], s[2], y) : LegacyTwoPoleStep(pole, s[1], s[2], y);
    }
    return y;
  }
};

// Types 3, 9, 10 and 15 on x1 = s1, x2 = s2, y1 = s3, y2 = s4.
template <int kSet>
struct TBank2BiquadKernel {
  struct TCoefficients {
    TLegacyBiquadEntry mEntry;
    // The peaking set's output divisor 10^(r/40).
    float mDivisor;
  };
  static TCoefficients Prepare(const TBank2Inputs& in) {
    const bool peaking = kSet == kLegacyPeakingSet;
    return {Bank2GridEntry(in, kSet), peaking ? std::pow(10.0f, in.mResonance / 40.0f) : 1.0f};
  }
  static float Step(const TCoefficients& c, TBank2State& s, float x) {
    if (kSet == kLegacyPeakingSet) {
      return LegacyBiquadStep(c.mEntry, true, s[1], s[2], s[3], s[4], x) / c.mDivisor;
    }
    return LegacyBiquadStep(c.mEntry, false, s[1], s[2], s[3], s[4], x);
  }
};

// Types 4 and 8: a four-stage ladder on s1 .. s4 with its previous input in s0 and a cubic
// saturation of the last stage, which the limit flag holds to ±0.02.
template <bool kHighPass>
struct TBank2LadderKernel {
  struct TCoefficients {
    float mP;
    float mK;
    // The resonance feedback gain of the last stage.
    float mFeedback;
    bool mLimit;
  };
  static TCoefficients Prepare(const TBank2Inputs& in) {
    const float a = Bank2PoleFactor(in);
    const float q = 1.0f - a;
    const float p = a * 0.8f * q + a;
    const float feedback = (((q * 5.6f - 1.0f) * q + 1.0f) * (q * 0.5f) + 1.0f) * (in.mResonance * kBank2PerValue);
    return {p, 2.0f * p - 1.0f, feedback, in.mLimitLadder};
  }
  static float Step(const TCoefficients& c, TBank2State& s, float x) {
    const float u = x * kBank2LadderInputScale - c.mFeedback * s[4];
    const float n1 = (u + s[0]) * c.mP - s[1] * c.mK;
    const float n2 = (n1 + s[1]) * c.mP - s[2] * c.mK;
    const float n3 = (n2 + s[2]) * c.mP - s[3] * c.mK;
    const float n4 = (n3 + s[3]) * c.mP - s[4] * c.mK;
    s[0] = u;
    s[1] = n1;
    s[2] = n2;
    s[3] = n3;
    const double wide = n4;
    float v = static_cast<float>(wide - wide * wide * wide * 0.1666666666);
    if (c.mLimit) {
      v = std::clamp(v, -kBank2LadderLimit, kBank2LadderLimit);
    }
    s[4] = v;
    const float ladder = v * kBank2LadderOutputScale;
    return kHighPass ? x - ladder : ladder;
  }
};

// Type 5: follows moves beyond ±1 by 1 / (128 − c) of the distance and holds inside.
struct TBank2SingleKernel {
  static float Prepare(const TBank2Inputs& in) { return 128.0f - in.mCutoff; }
  static float Step(float divisor, TBank2State& s, float x) {
    const float d = x - s[1];
    if (d > 1.0f || d < -1.0f) {
      s[1] = s[1] + d / divisor;
    }
    return s[1];
  }
};

// Types 11 .. 14 on w1 = s2, w2 = s3. The frequency is scaled by the rate factor, which places
// the bell at 320 + 127.65625 c Hz at any rate.
struct TBank2BellKernel {
  static TLegacyBell Prepare(const TBank2Inputs& in) {
    const float frequency = std::min(22050.0f, in.mTables.mRateFactor * in.mCutoff * 127.65625f + 320.0f);
    return LegacyBellCoefficients(frequency, std::max(0.01f, in.mResonance * kBank2PerValue), in.mType);
  }
  static float Step(const TLegacyBell& bell, TBank2State& s, float x) {
    return LegacyBellStep(bell, s[1], s[2], s[3], x);
  }
};

// Types 16 .. 19 on the integrators s1, s2, the previous output s3 and shaped value s4.
struct TBank2DistortionKernel {
  struct TCoefficients {
    TLegacyTwoPole mPole;
    float mExponent;
  };
  static TCoefficients Prepare(const TBank2Inputs& in) {
    static constexpr float kBank2DistortionResonance[4] = {0.25f, 0.56f, 0.78f, 0.96f};
    const float a = Bank2PoleFactor(in);
    const float oneMinusA = 1.0f - a;
    const float resonance = kBank2DistortionResonance[in.mType - kLegacyFilterDistortionLow];
    const float feedback = oneMinusA < 0.1f ? 10.0f : (1.0f / oneMinusA + 1.0f) * resonance;
    return {{a, oneMinusA, feedback}, LegacyDistortionExponent(in.mResonance)};
  }
  static float Step(const TCoefficients& c, TBank2State& s, float x) {
    return LegacyDistortionStep(c.mPole, c.mExponent, s[1], s[2], s[3], s[4], x);
  }
};

// Type 20 on the phase s1 in degrees; the increment follows the rate.
struct TBank2RingKernel {
  struct TCoefficients {
    const float* mSine;
    float mIncrement;
  };
  static TCoefficients Prepare(const TBank2Inputs& in) {
    return {TFilterBank2Tables::Sine(),
            in.mCutoff * kBank2PerValue * (in.mResonance * 0.125f) * in.mTables.mRateFactor};
  }
  static float Step(const TCoefficients& c, TBank2State& s, float x) {
    return LegacyModulatorStep(c.mSine, c.mIncrement, s[1], x);
  }
};

// Calls visit with the kernel of a type; false for a type outside 1 .. 20.
template <class TVisit>
bool VisitBank2Kernel(int type, TVisit&& visit) {
  switch (type) {
    case kLegacyFilterLowPass2x2Pole:
      visit(TBank2TwoPoleKernel<false, true>{});
      return true;
    case kLegacyFilterLowPass2Pole:
      visit(TBank2TwoPoleKernel<false, false>{});
      return true;
    case kLegacyFilterLowPassBiquad:
      visit(TBank2BiquadKernel<kLegacyLowPassSet>{});
      return true;
    case kLegacyFilterLowPassMoog:
      visit(TBank2LadderKernel<false>{});
      return true;
    case kLegacyFilterLowPassSingle:
      visit(TBank2SingleKernel{});
      return true;
    case kLegacyFilterHighPass2x2Pole:
      visit(TBank2TwoPoleKernel<true, true>{});
      return true;
    case kLegacyFilterHighPass2Pole:
      visit(TBank2TwoPoleKernel<true, false>{});
      return true;
    case kLegacyFilterHighPassMoog:
      visit(TBank2LadderKernel<true>{});
      return true;
    case kLegacyFilterBandReject:
      visit(TBank2BiquadKernel<kLegacyBandRejectSet>{});
      return true;
    case kLegacyFilterBandPass:
      visit(TBank2BiquadKernel<kLegacyBandPassSet>{});
      return true;
    case kLegacyFilterEqMinus15Db:
    case kLegacyFilterEqMinus6Db:
    case kLegacyFilterEqPlus6Db:
    case kLegacyFilterEqPlus15Db:
      visit(TBank2BellKernel{});
      return true;
    case kLegacyFilterEqPeaking:
      visit(TBank2BiquadKernel<kLegacyPeakingSet>{});
      return true;
    case kLegacyFilterDistortionLow:
    case kLegacyFilterDistortionMid:
    case kLegacyFilterDistortionHigh:
    case kLegacyFilterDistortion:
      visit(TBank2DistortionKernel{});
      return true;
    case kLegacyFilterRingModulation:
      visit(TBank2RingKernel{});
      return true;
    default:
      return false;
  }
}

}  // namespace

TFilterBank2::~TFilterBank2() = default;

void TFilterBank2::Reset() { mState.fill(0.0f); }

void TFilterBank2::SetFilterType(int type) {
  if (type == mType) {
    return;
  }
  mType = type;
  mState.fill(0.0f);
}

void TFilterBank2::ProcessSample(float cutoff, float resonance, float* sample) { ProcessBlock(cutoff, resonance, sample, 1); }

void TFilterBank2::ProcessBlock(float cutoff, float resonance, float* samples, int count) {
  if (count <= 0) {
    return;
  }
  const TBank2Inputs inputs{*TFilterBank2Tables::Current(), ClampLegacyFilterParameter(cutoff),
                            ClampLegacyFilterParameter(resonance), mType, mLimitLadder};
  VisitBank2Kernel(mType, [&](auto kernel) {
    RunLegacyFilterBlock<decltype(kernel)>(inputs, mState, samples, count);
  });
}

void TFilterBank2::ProcessBlockRamped(TRampable<float>& cutoff, TRampable<float>& resonance, float* samples,
                                      int count) {
  if (count <= 0) {
    return;
  }
  const TFilterBank2Tables::TRateTables& tables = *TFilterBank2Tables::Current();
  const auto makeInputs = [&](float c, float r) {
    return TBank2Inputs{tables, ClampLegacyFilterParameter(c), ClampLegacyFilterParameter(r), mType, mLimitLadder};
  };
  VisitBank2Kernel(mType, [&](auto kernel) {
    RunLegacyFilterRamped<decltype(kernel)>(cutoff, resonance, mType != kLegacyFilterLowPassSingle, RampRateFactor(),
                                            makeInputs, mState, samples, count);
  });
}
