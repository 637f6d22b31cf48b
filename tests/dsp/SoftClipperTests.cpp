#include "dsp/SoftClipper.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kSoftClipperCeiling = 32767.0f;

// The curve of the master's clipper: the line below the knee, above it the limiter formula,
// odd, below the ceiling, with slope 1 where it leaves the line.
TEST(SoftClipperTest, FollowsTheLineToTheKneeAndApproachesTheCeiling) {
  const TSoftClipper clipper(kSoftClipperCeiling, 0.85f);
  const float knee = clipper.Knee();
  EXPECT_FLOAT_EQ(knee, 27851.95f);
  struct TSoftClipCase {
    float mInput;
    float mExpected;
  };
  const float span = kSoftClipperCeiling - knee;
  const TSoftClipCase cases[] = {
      {0.0f, 0.0f},
      {1000.0f, 1000.0f},
      {-27000.0f, -27000.0f},
      {knee, knee},
      {30000.0f, kSoftClipperCeiling - span * span / (kSoftClipperCeiling - 2.0f * knee + 30000.0f)},
      {-65534.0f, -(kSoftClipperCeiling - span * span / (kSoftClipperCeiling - 2.0f * knee + 65534.0f))},
  };
  for (const TSoftClipCase& c : cases) {
    SCOPED_TRACE(c.mInput);
    EXPECT_EQ(clipper.Process(c.mInput), c.mExpected);
  }
  EXPECT_LT(clipper.Process(1e9f), kSoftClipperCeiling);
  EXPECT_GT(clipper.Process(1e9f), 32766.0f);
  // Slope 1 just above the knee.
  const float above = clipper.Process(knee + 1.0f) - clipper.Process(knee);
  EXPECT_NEAR(above, 1.0f, 1e-3f);
  float block[3] = {40000.0f, -40000.0f, 5.0f};
  clipper.ProcessBlock(block, 3);
  EXPECT_EQ(block[0], clipper.Process(40000.0f));
  EXPECT_EQ(block[1], -block[0]);
  EXPECT_EQ(block[2], 5.0f);
}

}  // namespace
