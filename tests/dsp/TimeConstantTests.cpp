/*
 * Checks how times in milliseconds become per-sample decay coefficients and how an envelope
 * follower applies them. The time-constant tests set the public fields and then call Recompute or
 * SetTime. The follower tests set attack and release, feed Step one sample at a time and compare
 * the public state with values worked out from the coefficients.
 */
#include "dsp/audio/EnvelopeFollower.h"
#include "dsp/audio/TimeConstant.h"

#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(TimeConstantTest, TheModeChoosesTheFortyDecibelTimeOrTheOneOverETime) {
  struct TTimeConstantCase {
    int32_t mMode;
    double mCoefficient;
  };
  // 5 ms at 44100 Hz is 220.5 samples. Mode 1 gives 0.01^(1/220.5) = 0.97933, a fall of 40 dB over
  // that time; modes 0 and 2 give e^(-1/220.5) = 0.99548.
  const TTimeConstantCase cases[] = {{1, 0.97933}, {0, 0.99548}, {2, 0.99548}};
  for (const TTimeConstantCase& c : cases) {
    TTimeConstant constant;
    constant.mSampleRate = 44100.0;
    constant.mTimeMs = 5.0;
    constant.mMode = c.mMode;
    constant.Recompute();
    EXPECT_NEAR(constant.mCoefficient, c.mCoefficient, 5e-6) << c.mMode;
  }
  TTimeConstant fall;
  fall.mMode = 1;
  // No sample rate is set here, so this also pins 44100 Hz as the default and shows that SetTime
  // recomputes by itself.
  fall.SetTime(5.0);
  EXPECT_DOUBLE_EQ(fall.mCoefficient, std::pow(0.01, 1000.0 / (5.0 * 44100.0)));
}

TEST(TimeConstantTest, TheSameTimeOrNaNRecomputesNothing) {
  TTimeConstant constant;
  constant.mMode = 1;
  constant.SetTime(5.0);
  const double at44100 = constant.mCoefficient;
  // Writing the rate field alone leaves the coefficient as it was. The repeated 5.0 counts as no
  // change, so the new rate takes effect only when the time becomes 10.0.
  constant.mSampleRate = 96000.0;
  constant.SetTime(5.0);
  EXPECT_EQ(constant.mCoefficient, at44100);
  // NaN compares unequal to everything, so a plain "has it changed" test would let it through and
  // spoil the stored time.
  constant.SetTime(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(constant.mTimeMs, 5.0);
  EXPECT_EQ(constant.mCoefficient, at44100);
  constant.SetTime(10.0);
  EXPECT_DOUBLE_EQ(constant.mCoefficient, std::pow(0.01, 1000.0 / (10.0 * 96000.0)));
}

TEST(EnvelopeFollowerTest, TheDefaultsAreOneTenAndTenMilliseconds) {
  TEnvelopeFollower follower;
  // The copy keeps the constructed state for comparison while the setters work on the original.
  const TEnvelopeFollower defaults = follower;
  follower.SetAttack(44100.0, 1.0);
  follower.SetRelease(44100.0, 10.0);
  EXPECT_DOUBLE_EQ(defaults.mAttackCoefficient, follower.mAttackCoefficient);
  EXPECT_DOUBLE_EQ(defaults.mSmoothingCoefficient, follower.mSmoothingCoefficient);
  EXPECT_DOUBLE_EQ(defaults.mReleaseCoefficient, follower.mReleaseCoefficient);
  EXPECT_EQ(defaults.mEnvelope, 0.0);
  EXPECT_EQ(defaults.mSmoothed, 0.0);
  follower.Reset(20.0);
  EXPECT_EQ(follower.mEnvelope, 20.0);
  EXPECT_EQ(follower.mSmoothed, 20.0);
}

TEST(EnvelopeFollowerTest, AttackReleaseAndSmoothingFollowTheirCoefficients) {
  TEnvelopeFollower follower;
  follower.SetAttack(48000.0, 2.0);
  follower.SetRelease(48000.0, 50.0);
  const double a = follower.mAttackCoefficient, r = follower.mReleaseCoefficient,
               s = follower.mSmoothingCoefficient;
  AllocationTrap::TScopedRealtimeThread realtime;
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  // Rising: the attack; falling: the release; the smoothed value trails the envelope.
  EXPECT_DOUBLE_EQ(follower.Step(1.0), (0.0 - (-a + 1.0)) * s + (-a + 1.0));
  // From zero, one attack step towards 1.0 gives 0 * a + (1 - a). Step returned the smoothed
  // value, which moved from 0 to (1 - a)(1 - s).
  EXPECT_DOUBLE_EQ(follower.mEnvelope, 1.0 - a);
  const double risen = follower.mEnvelope;
  follower.Step(0.0);
  EXPECT_DOUBLE_EQ(follower.mEnvelope, risen * r);
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
}

TEST(EnvelopeFollowerTest, AnEnvelopeAtTheFloorHoldsUnderALowerInput) {
  TEnvelopeFollower follower;
  // Reset puts both values on the floor, so without the hold the first Step would already lower
  // the envelope.
  follower.Reset(1.0e-5);
  for (int i = 0; i < 1000; ++i) {
    follower.Step(0.0);
  }
  EXPECT_EQ(follower.mEnvelope, 1.0e-5);
  EXPECT_NEAR(follower.mSmoothed, 1.0e-5, 1e-20);
  // Just above the floor it still falls, and stops once it reaches it.
  follower.Reset(2.0e-5);
  follower.Step(0.0);
  EXPECT_LT(follower.mEnvelope, 2.0e-5);
  for (int i = 0; i < 100000; ++i) {
    follower.Step(0.0);
  }
  EXPECT_LE(follower.mEnvelope, 1.0e-5);
  // 10 ms at 44100 Hz is 441 samples, so one release step multiplies by exp(-1/441). The last step
  // starts above the floor and can undershoot it by at most that factor; 0.999 leaves room for
  // rounding.
  EXPECT_GT(follower.mEnvelope, 1.0e-5 * std::exp(-1.0 / 441.0) * 0.999);
}

}  // namespace
