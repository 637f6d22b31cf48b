/*
 * Checks a stereo two-band crossover from its control curve through its coefficients to the
 * processed audio. SetFrequency turns a position from 0 to 1 into a frequency and updates the
 * coefficients, and Process then splits two inputs into low and high outputs. Both bands share one
 * denominator, and the high band is fed the negated input. The tests read the filter's fields
 * directly, so they depend on its coefficient names and sign convention.
 */
#include "dsp/filters/CrossoverFilter.h"

#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

// Evaluates one second-order section on the unit circle, where w is in radians per sample and z1
// stands for a delay of one sample. The leading denominator coefficient is taken as 1, so the a1
// and a2 passed in must be normalised and carry the sign used in the denominator.
std::complex<double> CrossoverSectionAt(double b0, double b1, double b2, double a1, double a2, double w) {
  const std::complex<double> z1 = std::polar(1.0, -w);
  const std::complex<double> z2 = z1 * z1;
  return (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2);
}

class CrossoverFilterTest : public ::testing::Test {
protected:
};

TEST_F(CrossoverFilterTest, TheControlPositionMapsOntoTheExponentialCurve) {
  struct TCrossoverPositionCase {
    float mPosition;
    double mFrequency;
    double mTolerance;
  };
  // The middle case fits (100^x - 1) / 99: at 0.5 that is 9 / 99 of the span of 22030, and adding
  // 10 gives about 2012.7, hence the wide tolerance.
  const TCrossoverPositionCase cases[] = {{0.0f, 10.0, 1e-9}, {1.0f, 22040.0, 1e-9}, {0.5f, 2012.0, 1.0}};
  EXPECT_DOUBLE_EQ(TCrossoverFilter().mFrequency, 10.0);
  for (const TCrossoverPositionCase& c : cases) {
    TCrossoverFilter crossover;
    crossover.SetFrequency(c.mPosition);
    EXPECT_NEAR(crossover.mFrequency, c.mFrequency, c.mTolerance) << c.mPosition;
  }
}

TEST_F(CrossoverFilterTest, LowPlusTheStoredHighIsAllPass) {
  for (const double rate : {44100.0, 96000.0}) {
    for (const float position : {0.1f, 0.5f, 0.8f}) {
      TCrossoverFilter crossover;
      // Assigning the field recomputes nothing, so the rate has to be in place before SetFrequency
      // derives the coefficients from it.
      crossover.mSampleRate = rate;
      crossover.SetFrequency(position);
      for (double f = 20.0; f <= 20000.0; f *= 1.1) {
        const double w = 2.0 * std::numbers::pi * f / rate;
        const auto& c = crossover;
        const std::complex<double> low = CrossoverSectionAt(c.mLowB0, c.mLowB1, c.mLowB2, c.mA1, c.mA2, w);
        const std::complex<double> high = CrossoverSectionAt(c.mHighB0, c.mHighB1, c.mHighB2, c.mA1, c.mA2, w);
        // The high coefficients are applied to a negated input, so adding the two outputs means
        // subtracting the responses here. A magnitude of 1 says that the summed bands change phase
        // but not level.
        EXPECT_NEAR(std::abs(low - high), 1.0, 1e-6) << rate << " " << position << " " << f;
      }
    }
  }
}

TEST_F(CrossoverFilterTest, AConstantGoesToTheLowBandAndTheStateSurvivesAFrequencyChange) {
  TCrossoverFilter crossover;
  crossover.SetFrequency(0.4f);
  constexpr int kCrossoverFrames = 4000;
  std::vector<float> in1(kCrossoverFrames, 0.5f), in2(kCrossoverFrames, -0.25f);
  std::vector<float> low1(kCrossoverFrames), low2(kCrossoverFrames), high1(kCrossoverFrames),
      high2(kCrossoverFrames);
  {
    // The buffers are built before this scope, so the allocation count covers Process alone.
    AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    crossover.Process(in1.data(), in2.data(), low1.data(), low2.data(), high1.data(), high2.data(),
                      kCrossoverFrames);
    EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
  }
  // The run is long enough for the start-up transient to die away, leaving a gain of 1 for a
  // constant in the low band and 0 in the high band.
  EXPECT_NEAR(low1.back(), 0.5f, 1e-6f);
  EXPECT_NEAR(low2.back(), -0.25f, 1e-6f);
  EXPECT_NEAR(high1.back(), 0.0f, 1e-6f);
  EXPECT_NEAR(high2.back(), 0.0f, 1e-6f);
  // The first high sample is the negated input times b0.
  EXPECT_FLOAT_EQ(high1[0], static_cast<float>(-crossover.mHighB0 * 0.5));

  const TCrossoverFilter before = crossover;
  crossover.SetFrequency(0.9f);
  EXPECT_NE(crossover.mA1, before.mA1);
  for (int branch = 0; branch < 4; ++branch) {
    // The states are compared exactly: a new frequency must replace the coefficients and leave the
    // running history alone, or a sweep during playback would restart the filter.
    EXPECT_EQ(crossover.mBranches[branch].mZ1, before.mBranches[branch].mZ1);
    EXPECT_EQ(crossover.mBranches[branch].mZ2, before.mBranches[branch].mZ2);
  }
}

}  // namespace
