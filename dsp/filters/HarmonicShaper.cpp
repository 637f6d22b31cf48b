/*
 * Turns the harmonic amplitudes into one power-series polynomial, then runs both channels through
 * it and a one-pole DC blocker. Process uses the coefficients stored last, so changed amplitudes
 * take effect only after UpdatePolynomial.
 */
#include "dsp/filters/HarmonicShaper.h"

#include <cmath>

void THarmonicShaper::UpdatePolynomial() {
  constexpr int kTerms = kNumberOfHarmonics + 1;
  double chebyshev[kTerms] = {};
  double sum = 0.0;
  for (int k = 1; k < kTerms; ++k) {
    chebyshev[k] = mHarmonics[k - 1];
    sum += std::abs(chebyshev[k]);
  }
  // Each T(k) stays within ±1 on [-1, 1], so this bounds Shape there: two amplitudes of 1 become
  // 0.5 each.
  if (sum >= 1.0) {
    const double scale = 1.0 / sum;
    for (double& c : chebyshev) {
      c *= scale;
    }
  }

  // Power-series coefficients of T(k-1), T(k) and T(k+1) = 2x T(k) - T(k-1), accumulated
  // with their Chebyshev weights (the weight of T0 is 0).
  double previous[kTerms] = {1.0};
  double current[kTerms] = {0.0, 1.0};
  for (double& p : mPolynomial) {
    p = 0.0;
  }
  for (int k = 1; k < kTerms; ++k) {
    for (int i = 0; i < kTerms; ++i) {
      mPolynomial[i] += chebyshev[k] * current[i];
    }
    double next[kTerms] = {};
    for (int i = 0; i < kTerms; ++i) {
      // For T(11) the x^11 term does not fit and is dropped; no pass adds that polynomial.
      next[i] = (i > 0 ? 2.0 * current[i - 1] : 0.0) - previous[i];
    }
    for (int i = 0; i < kTerms; ++i) {
      previous[i] = current[i];
      current[i] = next[i];
    }
  }
}

void THarmonicShaper::Process(const float* in1, const float* in2, float* out1, float* out2, int count) {
  for (int i = 0; i < count; ++i) {
    // in2[i] is read after out1[i] is written, so out1 may be in1 but not in2.
    const double y1 = Shape(in1[i]);
    mDcOutputLeft = mDcCoefficient * mDcOutputLeft + (y1 - mDcInputLeft);
    mDcInputLeft = y1;
    out1[i] = static_cast<float>(mDcOutputLeft);
    const double y2 = Shape(in2[i]);
    mDcOutputRight = mDcCoefficient * mDcOutputRight + (y2 - mDcInputRight);
    mDcInputRight = y2;
    out2[i] = static_cast<float>(mDcOutputRight);
  }
}
