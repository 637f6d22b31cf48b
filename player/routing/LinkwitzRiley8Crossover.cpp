/*
 * Turns a cutoff position and a sample rate into the four biquads, two for each band, that the
 * base class runs. A change of either input recomputes the whole set at once and leaves the filter
 * states alone, so the signal carries on through the change.
 */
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
    // Equals 1 / (1 + alpha), the normalisation by a0: alpha = 0.25 gives a2 = 0.6 and k = 0.8.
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
