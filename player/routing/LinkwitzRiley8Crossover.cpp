#include "player/routing/LinkwitzRiley8Crossover.h"

#include "dsp/CurveLookups.h"

#include <cmath>
#include <numbers>

TLinkwitzRiley8Crossover::TLinkwitzRiley8Crossover() {
  mCutoff = LookupExponentialCurve(0.0) * kCutoffSpan + kLowestCutoff;
  UpdateCoefficients();
}

void TLinkwitzRiley8Crossover::SetCutoff(double position) {
  mCutoff = LookupExponentialCurve(position) * kCutoffSpan + kLowestCutoff;
  UpdateCoefficients();
}

void TLinkwitzRiley8Crossover::SetSampleRate(double rate) {
  mSampleRate = rate;
  UpdateCoefficients();
}

void TLinkwitzRiley8Crossover::UpdateCoefficients() {
  const double w = 2.0 * std::numbers::pi * mCutoff / mSampleRate;
  const double s = std::sin(w);
  const double c = std::cos(w);
  for (int section = 0; section < 2; ++section) {
    // sin(w) / (2Q) with Q = 1.3066 and 0.5412 for the two sections of a 4th-order Butterworth.
    const double alpha = s * std::sin((2.0 * (section + 1) - 1.0) * std::numbers::pi / 8.0);
    const double a2 = (1.0 - alpha) / (1.0 + alpha);
    const double k = a2 / 2.0 + 0.5;
    const double a1 = -2.0 * k * c;
    TBiquad& low = mSections[0][section];
    low.mB0 = low.mB2 = (1.0 - c) * k / 2.0;
    low.mB1 = (1.0 - c) * k;
    low.mA1 = a1;
    low.mA2 = a2;
    TBiquad& high = mSections[1][section];
    high.mB0 = high.mB2 = (1.0 + c) * k / 2.0;
    high.mB1 = -(1.0 + c) * k;
    high.mA1 = a1;
    high.mA2 = a2;
  }
}

float TLinkwitzRiley8Crossover::RunBand(const TBiquad* sections, TBandState& state, float input) {
  float sample = input;
  for (int stage = 0; stage < 4; ++stage) {
    const TBiquad& biquad = sections[stage % 2];
    const double x = sample;
    const double y = biquad.mB0 * x + state.mS1[stage];
    state.mS1[stage] = biquad.mB1 * x - biquad.mA1 * y + state.mS2[stage];
    state.mS2[stage] = biquad.mB2 * x - biquad.mA2 * y;
    sample = static_cast<float>(y);
  }
  return sample;
}

void TLinkwitzRiley8Crossover::Process(const float* inLeft, const float* inRight, float* lowLeft, float* lowRight,
                                       float* highLeft, float* highRight, int frames) {
  for (int frame = 0; frame < frames; ++frame) {
    const float left = inLeft[frame];
    const float right = inRight[frame];
    lowLeft[frame] = RunBand(mSections[0], mStates[0][0], left);
    highLeft[frame] = RunBand(mSections[1], mStates[1][0], left);
    lowRight[frame] = RunBand(mSections[0], mStates[0][1], right);
    highRight[frame] = RunBand(mSections[1], mStates[1][1], right);
  }
}

void TLinkwitzRiley8Crossover::Reset() {
  for (auto& band : mStates) {
    for (TBandState& state : band) {
      state = TBandState();
    }
  }
}
