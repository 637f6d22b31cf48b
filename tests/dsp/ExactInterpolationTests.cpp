#include "dsp/resampler/ExactInterpolation.h"

#include "tests/dsp/ResamplerTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

// The table's sum at frame p and phase row: taps clamped to the guard frames.
double SincTableSum(const TResampler& resampler, const float* x, int numFrames, int p, int row) {
  const float* weights = resampler.SincRow(row);
  double sum = 0.0;
  for (int k = 0; k < kSincTaps; ++k) {
    int64_t index = static_cast<int64_t>(p) - kSincCentreTap + k;
    index = index < -1 ? -1 : (index > numFrames + 1 ? numFrames + 1 : index);
    sum += static_cast<double>(x[index]) * weights[k];
  }
  return sum;
}

TEST(ExactInterpolationTest, CubicAndLinearWeighTheExactFraction) {
  struct TShortInterpolationCase {
    double mPosition;
    float mCubic;
    float mLinear;
  };
  // Samples -1, 0, 1, 2 of the four-point reads: 2, 8, 16, 4.
  const TShortInterpolationCase cases[] = {
      {10.0, 8.0f, 8.0f},
      {10.5, -0.0625f * 2 + 0.5625f * 8 + 0.5625f * 16 - 0.0625f * 4, 12.0f},
      {10.25, static_cast<float>((-0.5 * 0.015625 + 0.0625 - 0.125) * 2 + (1.5 * 0.015625 - 2.5 * 0.0625 + 1) * 8 +
                                 (-1.5 * 0.015625 + 2 * 0.0625 + 0.125) * 16 + (0.5 * 0.015625 - 0.5 * 0.0625) * 4),
       10.0f},
      {-3.75, static_cast<float>((-0.5 * 0.015625 + 0.0625 - 0.125) * 2 + (1.5 * 0.015625 - 2.5 * 0.0625 + 1) * 8 +
                                 (-1.5 * 0.015625 + 2 * 0.0625 + 0.125) * 16 + (0.5 * 0.015625 - 0.5 * 0.0625) * 4),
       10.0f},
      {7.0, 8.0f, 8.0f},
  };
  for (const TShortInterpolationCase& c : cases) {
    SCOPED_TRACE(c.mPosition);
    EXPECT_FLOAT_EQ(CubicInterpolateExact(2.0f, 8.0f, 16.0f, 4.0f, c.mPosition), c.mCubic);
    EXPECT_FLOAT_EQ(LinearInterpolateExact(8.0f, 16.0f, c.mPosition), c.mLinear);
  }
  // At a whole position the sample itself comes back bit for bit, whatever its neighbours.
  EXPECT_EQ(CubicInterpolateExact(1e20f, 0.1f, -3e10f, 7.0f, 4.0), 0.1f);
  EXPECT_EQ(LinearInterpolateExact(0.1f, 1e30f, 4.0), 0.1f);
}

TEST(ExactInterpolationTest, SincMatchesTheTableAtItsPhasesIncludingTheClampedEdges) {
  const TPtr<TResampler> resamplerHolder = MakeTestResampler();
  const TResampler& resampler = *resamplerHolder;
  TTestSampleBuffer buffer(200, 1);
  buffer.FillWithNoise(11, 30000.0f);
  float* x = buffer.Data(0);
  // A slice's window: its guard frames are the master's neighbours, not zeros.
  x[-1] = 25000.0f;
  x[200] = -20000.0f;
  x[201] = 15000.0f;
  const double peak = 30000.0;
  for (const int p : {0, 1, 5, 30, 31, 32, 100, 167, 168, 190, 199}) {
    for (const int row : {0, 1, 1000, 2048, 4095}) {
      SCOPED_TRACE(testing::Message() << "frame " << p << ", row " << row);
      const double position = p + row / 4096.0;
      EXPECT_NEAR(SincInterpolateExact(x, 200, p, position), SincTableSum(resampler, x, 200, p, row), 1e-5 * peak);
    }
  }
}

TEST(ExactInterpolationTest, SincTapsBelowTheStartReadFrameMinusOne) {
  // Only frame -1 is not zero: the result is the weight of every tap that reads it.
  TTestSampleBuffer buffer(10, 1);
  float* x = buffer.Data(0);
  x[-1] = 1.0f;
  const TPtr<TResampler> resamplerHolder = MakeTestResampler();
  const TResampler& resampler = *resamplerHolder;
  for (const int p : {0, 3, 9}) {
    SCOPED_TRACE(p);
    double weights = 0.0;
    for (int k = 0; k <= kSincCentreTap - 1 - p; ++k) {
      weights += resampler.SincRow(1024)[k];
    }
    EXPECT_NEAR(SincInterpolateExact(x, 10, p, p + 0.25), weights, 1e-5);
  }
  // A one-frame sample at its frame reads the frame itself with weight 1.
  TTestSampleBuffer one(1, 1);
  one.Data(0)[0] = 1234.5f;
  EXPECT_EQ(SincInterpolateExact(one.Data(0), 1, 0, 0.0), 1234.5f);
}

TEST(ExactInterpolationTest, ReadingAllocatesNothing) {
  TTestSampleBuffer buffer(100, 1);
  buffer.FillWithNoise(3, 1.0f);
  const AllocationTrap::TScopedRealtimeThread realtime;
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  float sum = SincInterpolateExact(buffer.Data(0), 100, 50, 50.3);
  sum += CubicInterpolateExact(1.0f, 2.0f, 3.0f, 4.0f, 0.3);
  sum += LinearInterpolateExact(1.0f, 2.0f, 0.3);
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
  EXPECT_TRUE(std::isfinite(sum));
}

}  // namespace
