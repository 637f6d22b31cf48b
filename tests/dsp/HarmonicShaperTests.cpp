/*
 * Tests a waveshaper that turns ten harmonic amplitudes into one polynomial and passes the shaped
 * samples through a DC blocker, separately for left and right. The helper fills in the amplitudes
 * and has the polynomial rebuilt; the tests then inspect the coefficients, call Shape for the
 * curve alone, or call Process for curve and blocker together. Process carries blocker state from
 * sample to sample, so each test starts with a fresh shaper.
 */
#include "dsp/filters/HarmonicShaper.h"

#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Entry k is the amplitude of harmonic k + 1. UpdatePolynomial has to follow the assignments,
// because the coefficients are derived from the amplitudes.
THarmonicShaper ShaperWithHarmonics(const std::array<double, 10>& harmonics, double dcCoefficient) {
  THarmonicShaper shaper;
  for (int k = 0; k < 10; ++k) {
    shaper.mHarmonics[k] = harmonics[k];
  }
  shaper.mDcCoefficient = dcCoefficient;
  shaper.UpdatePolynomial();
  return shaper;
}

TEST(HarmonicShaperTest, ThePolynomialIsTheChebyshevSeriesScaledDownOnly) {
  // Coefficients are listed from x^0 up to x^10; entries left out of a row are zero.
  struct TShaperPolynomialCase {
    std::array<double, 10> mHarmonics;
    std::array<double, 11> mPolynomial;
  };
  const TShaperPolynomialCase cases[] = {
      {{1.0}, {0.0, 1.0}},
      // h1 = h2 = 1 sum to 2 and are halved: 0.5 x + 0.5 (2 x^2 - 1).
      {{1.0, 1.0}, {-0.5, 0.5, 1.0}},
      // Below 1 in sum: T3 = 4 x^3 - 3 x at 0.5, unscaled.
      {{0.0, 0.0, 0.5}, {0.0, -1.5, 0.0, 2.0}},
      // T10 = 512 x^10 - 1280 x^8 + 1120 x^6 - 400 x^4 + 50 x^2 - 1, with a negative amplitude.
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, -1.0}, {1.0, 0, -50.0, 0, 400.0, 0, -1120.0, 0, 1280.0, 0, -512.0}},
      {{}, {}},
  };
  for (const TShaperPolynomialCase& c : cases) {
    const THarmonicShaper shaper = ShaperWithHarmonics(c.mHarmonics, 0.0);
    for (int i = 0; i < 11; ++i) {
      EXPECT_NEAR(shaper.mPolynomial[i], c.mPolynomial[i], 1e-12) << "p" << i;
    }
  }
}

TEST(HarmonicShaperTest, TheFundamentalAlonePassesBeforeTheDcBlocker) {
  THarmonicShaper shaper = ShaperWithHarmonics({1.0}, 0.0);
  for (double x : {-1.0, -0.3, 0.0, 0.25, 0.9}) {
    EXPECT_DOUBLE_EQ(shaper.Shape(x), x);
  }
  // With R = 0 the blocker is a first difference of the shaped samples.
  const float in[3] = {0.5f, 0.75f, -0.25f};
  // The blocker starts from zero: 0.5 - 0 = 0.5, 0.75 - 0.5 = 0.25 and -0.25 - 0.75 = -1.
  float out1[3], out2[3];
  shaper.Process(in, in, out1, out2, 3);
  EXPECT_FLOAT_EQ(out1[0], 0.5f);
  EXPECT_FLOAT_EQ(out1[1], 0.25f);
  EXPECT_FLOAT_EQ(out2[2], -1.0f);
}

TEST(HarmonicShaperTest, ASineOfAmplitudeOneComesOutAsTheChosenHarmonics) {
  // The magnitudes add up to 0.84, below 1, so no scaling takes place and the amplitudes can be
  // compared directly.
  const std::array<double, 10> harmonics = {0.3, 0.15, -0.1, 0.08, 0.06, -0.05, 0.04, 0.03, 0.02, 0.01};
  THarmonicShaper shaper = ShaperWithHarmonics(harmonics, 0.9999);
  // 1 kHz at 48 kHz: 48 samples a period. The blocker's start-up settles first.
  constexpr int kPeriod = 48;
  // 201600 samples are about twenty time constants of a blocker with R = 0.9999, which leaves
  // about 2e-9 of its start-up.
  constexpr int kSettle = 4200 * kPeriod;
  // Whole periods only, so that the different harmonics cancel in the sums below.
  constexpr int kMeasured = 100 * kPeriod;
  std::vector<float> in(kSettle + kMeasured), left(in.size()), right(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    // The input is a cosine because the k-th Chebyshev polynomial turns cos(t) into cos(k t).
    // Taking i modulo the period makes all periods identical.
    in[i] = static_cast<float>(std::cos(2.0 * std::numbers::pi * static_cast<double>(i % kPeriod) / kPeriod));
  }
  shaper.Process(in.data(), in.data(), left.data(), right.data(), static_cast<int>(in.size()));
  for (int k = 1; k <= 10; ++k) {
    double re = 0.0, im = 0.0;
    for (int i = 0; i < kMeasured; ++i) {
      const double phase = 2.0 * std::numbers::pi * k * (i % kPeriod) / kPeriod;
      re += left[kSettle + i] * std::cos(phase);
      im += left[kSettle + i] * std::sin(phase);
    }
    // The squared cosine sums to half the sample count, hence the factor 2 / kMeasured. The
    // tolerance leaves room for the blocker's slight effect at 1 kHz.
    EXPECT_NEAR(2.0 * re / kMeasured, harmonics[k - 1], 1e-3) << "harmonic " << k;
    EXPECT_NEAR(2.0 * im / kMeasured, 0.0, 1e-3) << "harmonic " << k;
  }
  EXPECT_EQ(left, right);
}

TEST(HarmonicShaperTest, NoHarmonicsSettleAtSilence) {
  THarmonicShaper shaper = ShaperWithHarmonics({}, 0.99);
  // Only the left channel is given leftover state. It fades by 0.99 a sample, to far below 1e-9
  // after 5000 samples, while the right channel must stay at exactly zero.
  shaper.mDcOutputLeft = 0.7;
  shaper.mDcInputLeft = 0.3;
  std::vector<float> in(5000, 0.8f), left(in.size()), right(in.size());
  {
    AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    shaper.Process(in.data(), in.data(), left.data(), right.data(), static_cast<int>(in.size()));
    EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
  }
  EXPECT_NEAR(left.back(), 0.0f, 1e-9f);
  EXPECT_EQ(right.back(), 0.0f);
}

}  // namespace
