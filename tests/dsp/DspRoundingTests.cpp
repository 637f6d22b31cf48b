/*
 * Runs one table of doubles through both conversions to int, so that truncation and rounding are
 * compared on the same inputs, including ones far outside the int range.
 */
#include "dsp/DspRounding.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>

TEST(DspRoundingTest, TruncationCutsTowardZeroAndSaturates) {
  // 2147483646.6 still fits after rounding up, giving exactly INT_MAX; NaN has no nearest integer
  // and is expected as INT_MIN.
  const struct {
    double mValue;
    int mTruncated;
    int mRounded;
  } cases[] = {
      {0.0, 0, 0},
      {0.5, 0, 1},  // halves go away from zero
      {1.5, 1, 2},
      {2.5, 2, 3},  // not to even
      {-0.5, 0, -1},
      {-2.5, -2, -3},
      {-2.4, -2, -2},
      {59.5, 59, 60},
      {2147483646.6, 2147483646, 2147483647},
      {3e9, INT_MAX, INT_MAX},
      {-3e9, INT_MIN, INT_MIN},
      {std::numeric_limits<double>::infinity(), INT_MAX, INT_MAX},
      {-std::numeric_limits<double>::infinity(), INT_MIN, INT_MIN},
      {std::numeric_limits<double>::quiet_NaN(), INT_MIN, INT_MIN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mValue);
    EXPECT_EQ(TruncateToInt(c.mValue), c.mTruncated);
    EXPECT_EQ(RoundToInt(c.mValue), c.mRounded);
  }
}
