/*
 * Checks fast approximations of exp2, log2 and tanh, the clip functions, the cutoff limiter and a
 * drive stage. The exp2 and log2 approximations are held to exact bit patterns, which reveal
 * changes in constants or evaluation order, and also to error bounds against the standard library.
 * For the drive stage, SetDrive derives the gains and the active state that Run then depends on.
 */
#include "dsp/filters/va/VADriveStage.h"
#include "dsp/filters/va/VAFilterMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

// Stores the expected result as raw bits, so that differences too small for a tolerance still
// show.
struct TBitRecipeCase {
  float mInput;
  uint32_t mBits;
};

// The recipes evaluated step by step (single-precision constants, double arithmetic), apart
// from this code.
const TBitRecipeCase kFastPow2Cases[] = {
    {-130.0f, 0x008000A7u}, {-126.0f, 0x008000A7u}, {-10.5f, 0x3A350530u}, {-1.9999974f, 0x3E800000u},
    {-1.0f, 0x3F0000A7u},   {-0.5f, 0x3F350530u},   {-0.0001f, 0x3F7FFC1Bu}, {0.0f, 0x3F7FFFF0u},
    {0.3f, 0x3F9D9530u},    {1.0f, 0x3FFFFFF0u},    {1.5f, 0x40350530u},   {7.25f, 0x4318368Eu},
    {20.0f, 0x497FFFF0u},   {127.0f, 0x7EFFFFF0u},
};
// Round inputs do not give round results: log2 of 1 comes out near -2.3e-6 and log2 of 2 just
// under 1.
const TBitRecipeCase kFastLog2Cases[] = {
    {1e-30f, 0xC2C750D8u}, {0.001f, 0xC11F741Fu}, {0.5f, 0xBF800013u}, {1.0f, 0xB619F046u},
    {1.5f, 0x3F15BF66u},   {2.0f, 0x3F7FFFDAu},   {3.0f, 0x3FCADFB3u}, {10.0f, 0x4054996Du},
    {1000.0f, 0x411F7393u}, {1e20f, 0x4284E08Au},
};

TEST(VAFilterMathTest, TheFastApproximationsFollowTheirBitRecipes) {
  // Inputs of -130 and -126 share the bits 0x008000A7, just above the smallest normal float, so
  // lower inputs are held there instead of running into denormals.
  for (const TBitRecipeCase& c : kFastPow2Cases) {
    SCOPED_TRACE(c.mInput);
    EXPECT_EQ(std::bit_cast<uint32_t>(FastPow2(c.mInput)), c.mBits);
  }
  for (const TBitRecipeCase& c : kFastLog2Cases) {
    SCOPED_TRACE(c.mInput);
    EXPECT_EQ(std::bit_cast<uint32_t>(FastLog2(c.mInput)), c.mBits);
  }
}

TEST(VAFilterMathTest, TheFastApproximationsStayCloseToExp2AndLog2) {
  for (float p = -60.0f; p <= 60.0f; p += 0.01f) {
    const double exact = std::exp2(static_cast<double>(p));
    // The bound is relative because the results span 2^-60 to 2^60; the logarithm below gets an
    // absolute one.
    ASSERT_NEAR(FastPow2(p), exact, exact * 1e-4) << p;
  }
  for (float x = 1e-6f; x < 1e6f; x *= 1.01f) {
    ASSERT_NEAR(FastLog2(x), std::log2(static_cast<double>(x)), 2e-4) << x;
  }
  // Beyond the recipe's range.
  EXPECT_TRUE(std::isnan(FastPow2(std::nanf(""))));
  // 2^1000 does not fit in a float, so the result is held at a large finite value instead of
  // infinity.
  EXPECT_GT(FastPow2(1000.0f), 1e38f);
  EXPECT_TRUE(std::isfinite(FastPow2(1000.0f)));
}

TEST(VAFilterMathTest, ClipsAndTheCutoffLimit) {
  EXPECT_DOUBLE_EQ(SoftClip(1.0), 0.5);
  EXPECT_DOUBLE_EQ(SoftClip(-1.0), -0.5);
  // -0.0 == 0.0 is true, so only signbit can show that the sign is kept.
  EXPECT_EQ(std::signbit(SoftClip(-0.0)), true);
  EXPECT_NEAR(SoftClip(1e6), 1.0, 1e-6);
  EXPECT_NEAR(TanhApprox(1e-4) / 1e-4, 1.0, 1e-6);
  EXPECT_NEAR(TanhApprox(50.0), 1.0, 1e-3);
  EXPECT_NEAR(TanhApprox(-50.0), -1.0, 1e-3);
  EXPECT_NEAR(Clip4(100.0), 4.0, 1e-2);
  EXPECT_NEAR(Clip2(-100.0), -2.0, 1e-2);
  // Clip4 is the tanh approximation scaled to a limit of 4: an input of 1.0 goes in as 0.25 and
  // comes out multiplied by 4.
  EXPECT_DOUBLE_EQ(Clip4(1.0), 4.0 * TanhApprox(0.25));

  struct TCutoffLimitCase {
    double mCutoff;
    double mSampleRate;
    double mLimited;
  };
  // The upper limit is half the sample rate over 1.225: 22050 / 1.225 = 18000 at 44100 Hz, and
  // about 39183.7 at 96000 Hz. The lower limit is 20, which is also where NaN ends up.
  const TCutoffLimitCase cases[] = {
      {0.0, 44100.0, 20.0},       {-5.0, 44100.0, 20.0},     {19.999, 44100.0, 20.0}, {1000.0, 44100.0, 1000.0},
      {30000.0, 44100.0, 18000.0}, {18000.0, 44100.0, 18000.0}, {std::nan(""), 44100.0, 20.0},
      {50000.0, 96000.0, 96000.0 * 0.5 / 1.225},
  };
  for (const TCutoffLimitCase& c : cases) {
    SCOPED_TRACE(c.mCutoff);
    EXPECT_DOUBLE_EQ(LimitVACutoff(c.mCutoff, c.mSampleRate), c.mLimited);
  }
}

TEST(VADriveStageTest, DriveZeroSkipsTheStageAndAUnitInputLeavesAtAboutFourToTheMinusDrive) {
  TVADriveStage stage;
  EXPECT_FALSE(stage.IsActive());
  EXPECT_EQ(stage.Run(0.7), 0.7);
  for (const double drive : {0.1, 0.25, 0.5, 0.75, 1.0}) {
    SCOPED_TRACE(drive);
    stage.SetDrive(drive);
    EXPECT_TRUE(stage.IsActive());
    // At drive 0.5 the pre-gain is 6.25 and a unit input leaves at 4^-0.5 = 0.5; at drive 1 the
    // figures are 25 and 0.25.
    EXPECT_DOUBLE_EQ(stage.mPreGain, 25.0 * drive * drive);
    EXPECT_NEAR(stage.Run(1.0), std::pow(4.0, -drive), std::pow(4.0, -drive) * 1e-4);
    EXPECT_NEAR(stage.Run(-1.0), -std::pow(4.0, -drive), std::pow(4.0, -drive) * 1e-4);
  }
  // The stage still holds the gains of drive 1.0 here, so both have to be put back to 1 and not
  // merely bypassed.
  for (const double drive : {0.0, -0.5}) {
    stage.SetDrive(drive);
    EXPECT_FALSE(stage.IsActive());
    EXPECT_EQ(stage.mPreGain, 1.0);
    EXPECT_EQ(stage.mPostGain, 1.0);
    EXPECT_EQ(stage.Run(0.3), 0.3);
  }
  // A repeated drive changes nothing, a NaN is never equal and leaves the stage off.
  stage.SetDrive(0.5);
  const double post = stage.mPostGain;
  // The 123.0 is a marker: it survives only if SetDrive leaves the gains alone when the drive is
  // unchanged.
  stage.mPostGain = 123.0;
  stage.SetDrive(0.5);
  EXPECT_EQ(stage.mPostGain, 123.0);
  stage.mPostGain = post;
  stage.SetDrive(std::nan(""));
  EXPECT_FALSE(stage.IsActive());
}

}  // namespace
