/*
 * Pins down the conversions between linear gain and decibels, the slider mapping built on them,
 * and the ratio comparisons, mostly by running tables of inputs and expected results. Each
 * direction is checked at its limits first, then against the other as a round trip. The last test
 * calls the same functions inside a realtime scope and requires that the allocation count stays as
 * it was.
 */
#include "base/values/Decibels.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Serves as an input only: NaN equals nothing, itself included, so as an expected value it would
// fail EXPECT_EQ and EXPECT_NEAR alike.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

struct TGainCase {
  float mGain;
  float mDecibels;
};

}  // namespace

TEST(DecibelsTest, LinearToDbAtTheLimits) {
  const TGainCase cases[] = {
      {1.0f, 0.0f},
      {0.5f, -6.0205999f},
      {2.0f, 6.0205999f},
      {0.1f, -20.0f},
      {1e-11f, -220.0f},  // just above the cut-off the logarithm holds, below the floor
      {1e-12f, kMinimumDecibels},
      {0.0f, kMinimumDecibels},
      {-0.0f, kMinimumDecibels},
      {-1.0f, kMinimumDecibels},
      {kNaN, kMinimumDecibels},
      {kInfinity, kInfinity},
  };
  for (const TGainCase& c : cases) {
    SCOPED_TRACE(c.mGain);
    const float decibels = LinearToDb(c.mGain);
    // Infinity minus infinity is NaN, so a tolerance means nothing here and the infinite case is
    // compared for equality.
    if (std::isinf(c.mDecibels)) {
      EXPECT_EQ(decibels, c.mDecibels);
    } else {
      EXPECT_NEAR(decibels, c.mDecibels, 1e-4f);
    }
  }
  // Unity is exact, not merely close.
  EXPECT_EQ(LinearToDb(1.0f), 0.0f);
}

TEST(DecibelsTest, DbToLinearAtTheLimits) {
  const TGainCase cases[] = {
      {1.0f, 0.0f},
      {0.5f, -6.0205999f},
      {10.0f, 20.0f},
      {1.0116e-10f, -199.9f},  // just above the floor: no cut to 0 yet
      {0.0f, kMinimumDecibels},
      {0.0f, -250.0f},
      {0.0f, -kInfinity},
      {0.0f, kNaN},
      {kInfinity, kInfinity},
  };
  for (const TGainCase& c : cases) {
    SCOPED_TRACE(c.mDecibels);
    const float gain = DbToLinear(c.mDecibels);
    if (c.mGain == 0.0f || std::isinf(c.mGain)) {
      EXPECT_EQ(gain, c.mGain);
    } else {
      // The quotient makes the tolerance relative. With an absolute 1e-4 the 1.0116e-10 case would
      // pass even if the gain were cut to 0. Zero and infinity cannot be divided this way, hence
      // the branch above.
      EXPECT_NEAR(gain / c.mGain, 1.0f, 1e-4f);
    }
  }
  EXPECT_EQ(DbToLinear(0.0f), 1.0f);
}

TEST(DecibelsTest, ConversionsRoundTrip) {
  // Starts above the floor, since anything at or below it becomes gain 0 and comes back as
  // kMinimumDecibels.
  for (float decibels = -190.0f; decibels <= 24.0f; decibels += 3.7f) {
    SCOPED_TRACE(decibels);
    EXPECT_NEAR(LinearToDb(DbToLinear(decibels)), decibels, 1e-4f);
  }
}

TEST(DecibelsTest, SliderPositionsAreLinearInAmplitude) {
  const TFloatRange positions(0.0f, 100.0f);
  const TFloatRange decibels(kMinimumDecibels, 6.0f);
  // The ends map to the ends of the decibel range.
  EXPECT_EQ(PositionToDb(0.0f, positions, decibels), kMinimumDecibels);
  EXPECT_NEAR(PositionToDb(100.0f, positions, decibels), 6.0f, 1e-4f);
  // Half way is half the amplitude of +6 dB, so close to 0 dB.
  EXPECT_NEAR(PositionToDb(50.0f, positions, decibels), LinearToDb(DbToLinear(6.0f) * 0.5f), 1e-4f);
  // The expectation before this one uses the functions under test on both sides; this literal does
  // not. +6 dB is a gain of about 1.9953, half of it 0.9976, which is -0.0206 dB.
  EXPECT_NEAR(PositionToDb(50.0f, positions, decibels), -0.0206f, 1e-3f);
}

TEST(DecibelsTest, DbToPositionInvertsPositionToDb) {
  struct TSlider {
    TFloatRange mPositions;
    TFloatRange mDecibels;
  };
  const TSlider sliders[] = {
      {{0.0f, 1.0f}, {kMinimumDecibels, 0.0f}},
      {{0.0f, 100.0f}, {kMinimumDecibels, 6.0f}},
      {{-10.0f, 10.0f}, {-48.0f, 12.0f}},
      {{1.0f, 0.0f}, {-60.0f, 0.0f}},  // a slider that runs the other way round
  };
  for (const TSlider& slider : sliders) {
    for (int step = 0; step <= 20; ++step) {
      const float position =
          slider.mPositions.Min() + slider.mPositions.Length() * static_cast<float>(step) / 20.0f;
      SCOPED_TRACE(position);
      const float decibels = PositionToDb(position, slider.mPositions, slider.mDecibels);
      // The tolerance grows with the slider's travel, 0.01 for positions from 0 to 100, and fabs
      // keeps it positive for the reversed slider.
      EXPECT_NEAR(DbToPosition(decibels, slider.mPositions, slider.mDecibels), position,
                  1e-4f * std::fabs(slider.mPositions.Length()));
    }
  }
}

TEST(DecibelsTest, RatioComparisons) {
  struct TRatioCase {
    TRatio mA;
    TRatio mB;
    // The four answers are listed separately because with a zero denominator greater and
    // less-or-equal are both false, so neither is the negation of the other.
    bool mDiffer;
    bool mLessOrEqual;
    bool mGreater;
    bool mLess;
  };
  const TRatioCase cases[] = {
      {{2, 4}, {1, 2}, false, true, false, false},
      {{3, 4}, {3, 4}, false, true, false, false},
      {{3, 4}, {1, 2}, true, false, true, false},
      {{1, 3}, {1, 2}, true, true, false, true},
      {{-1, 2}, {1, -2}, false, true, false, false},
      // A zero denominator gives NaN: only identical pairs count as equal, nothing orders.
      {{3, 0}, {3, 0}, false, false, false, false},
      {{3, 0}, {4, 0}, true, false, false, false},
      {{1, 0}, {1, 2}, true, false, false, false},
      {{1, 2}, {0, 0}, true, false, false, false},
  };
  for (const TRatioCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mA.mNumerator << "/" << c.mA.mDenominator << " vs "
                                    << c.mB.mNumerator << "/" << c.mB.mDenominator);
    EXPECT_EQ(RatiosDiffer(c.mA, c.mB), c.mDiffer);
    EXPECT_EQ(RatioLessOrEqual(c.mA, c.mB), c.mLessOrEqual);
    EXPECT_EQ(RatioGreater(c.mA, c.mB), c.mGreater);
    EXPECT_EQ(RatioLess(c.mA, c.mB), c.mLess);
  }
}

TEST(DecibelsTest, ConversionsAllocateNothingOnTheAudioThread) {
  const TFloatRange positions(0.0f, 1.0f);
  const TFloatRange decibels(-60.0f, 0.0f);
  const int64_t before = AllocationTrap::RealtimeAllocationCount();
  float sink = 0.0f;
  {
    // Only the conversions run in this scope; it closes before the expectations, whose own
    // allocations must not be counted.
    AllocationTrap::TScopedRealtimeThread realtime;
    sink += LinearToDb(0.25f) + DbToLinear(-12.0f);
    sink += DbToPosition(PositionToDb(0.3f, positions, decibels), positions, decibels);
    sink += RatioLess({1, 3}, {1, 2}) ? 1.0f : 0.0f;
  }
  EXPECT_EQ(AllocationTrap::RealtimeAllocationCount(), before);
  EXPECT_TRUE(std::isfinite(sink));
}
