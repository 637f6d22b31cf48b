/*
 * Computes the filters that split a signal into frequency bands, once with recursive sections and
 * once with three linear-phase FIR filters. In both classes a setter stores its value and
 * recalculates from all stored values, so split and sample rate may be set in either order. The
 * FIR class also runs its filters over the audio, each band from the same input.
 */
#include "player/routing/MultibandCrossovers.h"

#include "base/core/AssignIfChanged.h"
#include "dsp/CurveLookups.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// ---- TLinkwitzRiley4Crossover

TLinkwitzRiley4Crossover::TLinkwitzRiley4Crossover() { SetCutoff(0.0); }

void TLinkwitzRiley4Crossover::SetCutoff(double position) {
  // As the curve goes from 0 to 1, the cutoff runs from 12 to 22000 Hz.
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
  // Both bands are divided by the same 1 + alpha and share their poles; only the numerators
  // differ. At a quarter of the sample rate c is 0, k about 0.586 and the low band's mB0 about
  // 0.293.
  const double k = 1.0 / (1.0 + alpha);
  for (auto& band : mSections) {
    band[0].mA1 = -2.0 * k * c;
    band[0].mA2 = (1.0 - alpha) * k;
  }
  TBiquad& low = mSections[0][0];
  low.mB0 = low.mB2 = (1.0 - c) * k / 2.0;
  low.mB1 = (1.0 - c) * k;
  TBiquad& high = mSections[1][0];
  high.mB0 = high.mB2 = (1.0 + c) * k / 2.0;
  high.mB1 = -(1.0 + c) * k;
}

// ---- TFirCrossover

TFirCrossover::TFirCrossover(int taps, float attenuationDb)
    : mTaps(taps), mAttenuation(attenuationDb), mBandFilters{TLinearPhaseFir(taps), TLinearPhaseFir(taps),
                                                             TLinearPhaseFir(taps)} {
  UpdateBandFilters();
}

void TFirCrossover::SetLowSplit(float position) {
  // An unchanged value skips the redesign of all three filters.
  if (AssignIfChanged(mLowSplit, position)) {
    UpdateBandFilters();
  }
}

void TFirCrossover::SetHighSplit(float position) {
  if (AssignIfChanged(mHighSplit, position)) {
    UpdateBandFilters();
  }
}

void TFirCrossover::SetSampleRate(float rate) {
  if (AssignIfChanged(mSampleRate, rate)) {
    UpdateBandFilters();
  }
}

void TFirCrossover::UpdateBandFilters() {
  // The splits may cross: a low split of 0.7 and a high split of 0.3 simply swap roles, so band 0
  // stays the lowest.
  const double low = std::min(mLowSplit, mHighSplit);
  const double high = std::max(mLowSplit, mHighSplit);
  const double nyquist = mSampleRate / 2.0;
  mLowEdge = std::min(22050.0 * LookupExponentialCurve(low), nyquist);
  mHighEdge = std::min(22050.0 * LookupExponentialCurve(high), nyquist);
  // Neighbouring bands share an edge, which leaves no gap up to top. At 32000 Hz edges above 16000
  // are clamped, and the highest band can shrink to zero width.
  const double top = std::min(22050.0, nyquist);
  mBandFilters[0].SetBand(0.0, mLowEdge, mSampleRate, mAttenuation);
  mBandFilters[1].SetBand(mLowEdge, mHighEdge, mSampleRate, mAttenuation);
  mBandFilters[2].SetBand(mHighEdge, top, mSampleRate, mAttenuation);
}

void TFirCrossover::Process(const float* inLeft, const float* inRight, float* const* bandLeft,
                            float* const* bandRight, int frames) {
  // Each band reads the original input, so the band buffers must not overlap it, or later bands
  // would filter already filtered samples.
  for (int band = 0; band < kBands; ++band) {
    mBandFilters[band].Process(inLeft, inRight, bandLeft[band], bandRight[band], frames);
  }
}

void TFirCrossover::Reset() {
  for (TLinearPhaseFir& filter : mBandFilters) {
    filter.ClearDelayLines();
  }
}
