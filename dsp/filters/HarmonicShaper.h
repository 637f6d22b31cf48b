#pragma once

// THarmonicShaper: a polynomial waveshaper built from Chebyshev polynomials, so that a
// full-scale sine of amplitude 1 comes out as the sum of its harmonics 1 to 10 at the
// amplitudes the owner sets, followed by a DC blocker per channel. A plain record embedded by
// value; the owner writes mHarmonics and mDcCoefficient, calls UpdatePolynomial and clears the
// memory on its reset. Nothing here allocates.
struct THarmonicShaper {
  static constexpr int kNumberOfHarmonics = 10;

  // Amplitudes whose absolute values sum to 1 or more are scaled down to sum to 1; smaller
  // sets are left as they are (never scaled up).
  void UpdatePolynomial();

  void Process(const float* in1, const float* in2, float* out1, float* out2, int count);

  double Shape(double x) const {
    double y = mPolynomial[kNumberOfHarmonics];
    for (int k = kNumberOfHarmonics - 1; k >= 0; --k) {
      y = y * x + mPolynomial[k];
    }
    return y;
  }

  double mDcCoefficient = 0.0;
  double mDcOutputLeft = 0.0;
  double mDcInputLeft = 0.0;
  double mDcOutputRight = 0.0;
  double mDcInputRight = 0.0;
  double mPolynomial[kNumberOfHarmonics + 1] = {};
  double mHarmonics[kNumberOfHarmonics] = {};
};

// The names it also goes by, so that a search under either finds it.
using TChebyshevShaper = THarmonicShaper;
