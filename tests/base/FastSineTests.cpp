/*
 * Compares the table-based sine with std::sin over many phases and at chosen table indices, then
 * feeds it huge phases and NaN.
 */
#include "base/math/FastSine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

TEST(FastSineTest, StaysWithinOneFineStepOfTheSineForPhasesOfEitherSign) {
  double worst = 0.0;
  for (int i = -100000; i <= 100000; ++i) {
    const double phase = i * 0.001;
    worst = std::max(worst, std::fabs(static_cast<double>(FastSine(phase)) - std::sin(phase)));
  }
  // A turn has 2^20 steps, so one step is about 6e-6 radians; the sine never changes faster than
  // its phase, which keeps the error below 1e-5.
  EXPECT_LT(worst, 1e-5);
}

TEST(FastSineTest, WholeNumberAnglesIndexTheTables) {
  struct TFastSineIndexCase {
    int32_t mIndex;
    double mAngle;
  };
  // The index (1 << 20) + 777 is one full turn too far and must wrap to 777.
  const TFastSineIndexCase cases[] = {
      {0, 0.0}, {1 << 18, std::numbers::pi / 2}, {1 << 19, std::numbers::pi}, {-(1 << 18), -std::numbers::pi / 2},
      {12345, 12345 * 2.0 * std::numbers::pi / 1048576.0}, {(1 << 20) + 777, 777 * 2.0 * std::numbers::pi / 1048576.0},
  };
  for (const TFastSineIndexCase& c : cases) {
    SCOPED_TRACE(c.mIndex);
    EXPECT_NEAR(FastSineOfIndex(c.mIndex), std::sin(c.mAngle), 2e-7);
  }
  // Phases beyond the index range saturate instead of overflowing.
  EXPECT_TRUE(std::isfinite(FastSine(1e30)));
  EXPECT_TRUE(std::isfinite(FastSine(-1e30)));
  EXPECT_TRUE(std::isfinite(FastSine(std::nan(""))));
}

}  // namespace
