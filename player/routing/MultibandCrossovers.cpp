#include "player/routing/MultibandCrossovers.h"

#include "dsp/CurveLookups.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// ---- TLinkwitzRiley4Crossover

TLinkwitzRiley4Crossover::TLinkwitzRiley4Crossover() { SetCutoff(0.0); }

void TLinkwitzRiley4Crossover::SetCutoff(double position) {
  mCutoff = LookupExponentialCurve(position) * 21988.0 + 12.0;
  UpdateCoefficients();
}

void TLinkwitzRiley4Crossover::SetSampleRate(double rate) {
  mSampleRate = rate;
  UpdateCoefficients();
}

void TLinkwitzRiley4Crossover::UpdateCoefficients() {
  const double w = 2.0 * std::numbers::pi * mCutoff / mSampleRate;
  const double c = std::cos(w);
  // A Butterworth section: Q = 1 / sqrt(2).
  const double alpha = std::sin(w) * std::sin(std::numbers::pi / 4.0);
  const double k = 1.0 / (1.0 + alpha);
  for (TBiquad& band : mBands) {
    band.mA1 = -2.0 * k * c;
    band.mA2 = (1.0 - alpha) * k;
  }
  mBands[0].mB0 = mBands[0].mB2 = (1.0 - c) * k / 2.0;
  mBands[0].mB1 = (1.0 - c) * k;
  mBands[1].mB0 = mBands[1].mB2 = (1.0 + c) * k / 2.0;
  mBands[1].mB1 = -(1.0 + c) * k;
}

float TLinkwitzRiley4Crossover::RunBand(const TBiquad& biquad, TBandState& state, float input) {
  float sample = input;
  for (int stage = 0; stage < 2; ++stage) {
    const double x = sample;
    const double y = biquad.mB0 * x + state.mS1[stage];
    state.mS1[stage] = biquad.mB1 * x - biquad.mA1 * y + state.mS2[stage];
    state.mS2[stage] = biquad.mB2 * x - biquad.mA2 * y;
    sample = static_cast<float>(y);
  }
  return sample;
}

void TLinkwitzRiley4Crossover::Process(const float* inLeft, const float* inRight, float* lowLeft, float* lowRight,
                                       float* highLeft, float* highRight, int frames) {
  for (int frame = 0; frame < frames; ++frame) {
    const float left = inLeft[frame];
    const float right = inRight[frame];
    lowLeft[frame] = RunBand(mBands[0], mStates[0][0], left);
    highLeft[frame] = RunBand(mBands[1], mStates[1][0], left);
    lowRight[frame] = RunBand(mBands[0], mStates[0][1], right);
    highRight[frame] = RunBand(mBands[1], mStates[1][1], right);
  }
}

void TLinkwitzRiley4Crossover::Reset() {
  for (auto& band : mStates) {
    for (TBandState& state : band) {
      state = TBandState();
    }
  }
}

// ---- TFirCrossover

TFirCrossover::TFirCrossover(int taps, float attenuationDb)
    : mTaps(taps), mAttenuation(attenuationDb), mBandFilters{TLinearPhaseFir(taps), TLinearPhaseFir(taps),
                                                             TLinearPhaseFir(taps)} {
  UpdateBandFilters();
}

void TFirCrossover::SetLowSplit(float position) {
  if (position != mLowSplit) {
    mLowSplit = position;
    UpdateBandFilters();
  }
}

void TFirCrossover::SetHighSplit(float position) {
  if (position != mHighSplit) {
    mHighSplit = position;
    UpdateBandFilters();
  }
}

void TFirCrossover::SetSampleRate(float rate) {
  if (rate != mSampleRate) {
    mSampleRate = rate;
    UpdateBandFilters();
  }
}

void TFirCrossover::UpdateBandFilters() {
  const double low = std::min(mLowSplit, mHighSplit);
  const double high = std::max(mLowSplit, mHighSplit);
  const double nyquist = mSampleRate / 2.0;
  mLowEdge = std::min(22050.0 * LookupExponentialCurve(low), nyquist);
  mHighEdge = std::min(22050.0 * LookupExponentialCurve(high), nyquist);
  const double top = std::min(22050.0, nyquist);
  mBandFilters[0].SetBand(0.0, mLowEdge, mSampleRate, mAttenuation);
  mBandFilters[1].SetBand(mLowEdge, mHighEdge, mSampleRate, mAttenuation);
  mBandFilters[2].SetBand(mHighEdge, top, mSampleRate, mAttenuation);
}

void TFirCrossover::Process(const float* inLeft, const float* inRight, float* const* bandLeft,
                            float* const* bandRight, int frames) {
  for (int band = 0; band < kBands; ++band) {
    mBandFilters[band].Process(inLeft, inRight, bandLeft[band], bandRight[band], frames);
  }
}

void TFirCrossover::Reset() {
  for (TLinearPhaseFir& filter : mBandFilters) {
    filter.ClearDelayLines();
  }
}
