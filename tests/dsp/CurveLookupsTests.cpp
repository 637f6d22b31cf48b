/*
 * Checks small numeric helpers of the audio code: table lookups for two curves, the scalings that
 * bend a macro's reach, a DC blocker and a tempo correction. The lookups, scalings and tempo
 * function are called as plain functions and compared with closed formulas. The mapping tests send
 * a macro value to a destination and feed the result into the inverse. The DC blocker is the one
 * stateful part: its last outputs carry over between calls until Reset.
 */
#include "dsp/CurveLookups.h"
#include "dsp/DcBlocker.h"
#include "dsp/SyncTempo.h"
#include "dsp/converters/ScalingCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

TEST(CurveLookupsTest, LookupsInterpolateTheTablesAndStayInsideThem) {
  // The expected columns come from (100^x - 1) / 99 and 0.5 * log10(99x + 1), which undo each
  // other. Both give 0 at 0 and 1 at 1, which is why the ends need little or no tolerance.
  struct TCurveLookupCase {
    double mX;
    double mExponential;
    double mLogarithmic;
    double mTolerance;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const TCurveLookupCase cases[] = {
      {0.0, 0.0, 0.0, 0.0},
      {0.5, 9.0 / 99.0, 0.5 * std::log10(99.0 * 0.5 + 1.0), 1e-5},
      {1.0, 1.0, 1.0, 1e-12},
      {0.25, (std::pow(10.0, 0.5) - 1.0) / 99.0, 0.5 * std::log10(99.0 * 0.25 + 1.0), 1e-5},
      // Outside the range: the nearest end; NaN: 0.
      {-3.0, 0.0, 0.0, 0.0},
      {7.5, 1.0, 1.0, 1e-12},
      {nan, 0.0, 0.0, 0.0},
  };
  for (const TCurveLookupCase& c : cases) {
    SCOPED_TRACE(c.mX);
    EXPECT_NEAR(LookupExponentialCurve(c.mX), c.mExponential, c.mTolerance);
    EXPECT_NEAR(LookupLogarithmicCurve(c.mX), c.mLogarithmic, c.mTolerance);
  }
  // Between two entries the line between them.
  const double x = 1000.5 / 4409.0;
  // The table spans 4409 steps, so this x falls halfway between entries 1000 and 1001 and the
  // result is their plain mean.
  EXPECT_NEAR(LookupExponentialCurve(x), 0.5 * (ExponentialCurveTable[1000] + ExponentialCurveTable[1001]), 1e-15);
}

TEST(ScalingCurvesTest, TheFiveScalingsBendAndInvert) {
  struct TScalingCase {
    int mScaling;
    float mAtHalf;
    float mTolerance;
  };
  // Scalings 0 and 1 bend upwards, 2 is a straight line, and 3 and 4 bend downwards. The unknown
  // number 9 behaves like the straight line.
  const TScalingCase cases[] = {{0, 0.82f, 0.01f}, {1, 0.68f, 0.01f}, {2, 0.5f, 0.0f}, {3, 0.2f, 0.001f},
                                {4, 0.067f, 0.001f}, {9, 0.5f, 0.0f}};
  for (const TScalingCase& c : cases) {
    SCOPED_TRACE(c.mScaling);
    EXPECT_NEAR(ApplyScalingCurve(0.5f, c.mScaling), c.mAtHalf, c.mTolerance);
    EXPECT_NEAR(ApplyScalingCurve(0.0f, c.mScaling), 0.0f, 1e-7f);
    EXPECT_NEAR(ApplyScalingCurve(1.0f, c.mScaling), 1.0f, 1e-6f);
    for (float x = 0.0f; x <= 1.0f; x += 0.01f) {
      // The round trip runs over the whole unit range, because an inverse that fits at the ends
      // and the middle could still be wrong between them.
      ASSERT_NEAR(InvertScalingCurve(ApplyScalingCurve(x, c.mScaling), c.mScaling), x, 2e-5f) << x;
    }
  }
  // Scaling 3 is (16^x - 1) / 15, which gives 3 / 15 = 0.2 at one half. The comparison has no
  // tolerance, so the result must match the double-precision formula rounded to float at the end.
  EXPECT_EQ(ApplyScalingCurve(0.3f, 3), static_cast<float>((std::exp(0.3f * std::log(16.0)) - 1.0) / 15.0));
}

TEST(ScalingCurvesTest, AMappingsReachRunsBothWaysAndReadsBack) {
  const TRange<float> macro(0.0f, 100.0f);
  const TRange<float> destination(0.0f, 1000.0f);
  struct TMappingReachCase {
    float mMin;
    float mMax;
    int mScaling;
    float mMacro;
    float mDestination;
  };
  // The macro is normalised, bent, then laid between min and max. For the second case 50 becomes
  // 0.5, scaling 4 makes it about 0.0667, and 0.2 + 0.0667 * 0.4 = 0.22667 lands on 226.67. With
  // min above max the same steps run downwards: macro 0 gives 600.
  const TMappingReachCase cases[] = {
      {0.2f, 0.6f, 2, 50.0f, 400.0f},  {0.2f, 0.6f, 4, 50.0f, 226.67f}, {0.6f, 0.2f, 2, 50.0f, 400.0f},
      {0.6f, 0.2f, 2, 0.0f, 600.0f},   {1.0f, 0.0f, 2, 75.0f, 250.0f},  {0.0f, 1.0f, 0, 100.0f, 1000.0f},
      {0.0f, 1.0f, 3, 0.0f, 0.0f},
  };
  for (const TMappingReachCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.mMin) + ".." + std::to_string(c.mMax) + " @" + std::to_string(c.mMacro));
    const float sent = MappedDestinationValue(c.mMacro, macro, c.mMin, c.mMax, c.mScaling, destination);
    EXPECT_NEAR(sent, c.mDestination, 0.05f);
    // The inverse is given the value actually sent, not the rounded one from the table, so its own
    // error is what gets measured.
    EXPECT_NEAR(MacroValueForDestination(sent, destination, c.mMin, c.mMax, c.mScaling, macro), c.mMacro, 0.01f);
  }
  // Beyond the reach the macro stops at its ends; equal ends give the minimum's macro value.
  EXPECT_FLOAT_EQ(MacroValueForDestination(900.0f, destination, 0.2f, 0.6f, 2, macro), 100.0f);
  EXPECT_FLOAT_EQ(MacroValueForDestination(100.0f, destination, 0.2f, 0.6f, 2, macro), 0.0f);
  // With equal ends there is no span to divide by. The answer is the shared end 0.5 on the macro
  // range, thus 50, although 900 lies above the reach.
  EXPECT_FLOAT_EQ(MacroValueForDestination(900.0f, destination, 0.5f, 0.5f, 2, macro), 50.0f);
}

TEST(DcBlockerTest, AConstantDecaysByTheCoefficientPerSample) {
  TDcBlocker blocker(44100.0);
  // The default coefficient equals 1 - 2π * 5 / 44100, the same 5 Hz cutoff that mode 1 selects
  // below.
  EXPECT_DOUBLE_EQ(blocker.mCoefficient, 1.0 - 10.0 * std::numbers::pi / 44100.0);
  std::vector<float> left(2000, 1000.0f);
  std::vector<float> right(2000, -500.0f);
  blocker.ProcessStereo(left.data(), right.data(), 2000);
  EXPECT_EQ(left[0], 1000.0f);
  for (std::size_t i = 1; i < left.size(); ++i) {
    ASSERT_NEAR(left[i] / left[i - 1], blocker.mCoefficient, 1e-5) << i;
    // The right input is -0.5 times the left, and the outputs must keep that ratio, which fails if
    // the channels share or mix state.
    ASSERT_NEAR(right[i], -0.5f * left[i], 1e-3f) << i;
  }
  struct TCutoffModeCase {
    int mMode;
    double mHertz;
  };
  // Mode numbers outside 0 to 2 fall back to the 1 Hz of mode 0.
  const TCutoffModeCase modes[] = {{0, 1.0}, {1, 5.0}, {2, 20.0}, {7, 1.0}, {-1, 1.0}};
  for (const TCutoffModeCase& c : modes) {
    SCOPED_TRACE(c.mMode);
    const double lastOutput = blocker.mLastOutputLeft;
    blocker.SetCutoff(48000.0, c.mMode);
    EXPECT_DOUBLE_EQ(blocker.mCoefficient, 1.0 - 2.0 * std::numbers::pi * c.mHertz / 48000.0);
    // A new cutoff must keep the last output, or the signal would jump at the change.
    EXPECT_EQ(blocker.mLastOutputLeft, lastOutput);
  }
  std::vector<float> mono(10, 1.0f);
  blocker.Reset();
  blocker.Process(mono.data(), 10);
  // The first sample passes at full height again only if Reset has cleared the earlier input and
  // output. The mono call leaves the right channel's state at 0.
  EXPECT_EQ(mono[0], 1.0f);
  EXPECT_EQ(blocker.mLastOutputRight, 0.0);
}

TEST(SyncTempoTest, TheTempoMakesUpTheDriftOverTheSpan) {
  // At 120 BPM and 48 kHz one beat is 24000 samples: a target 0.01 beats ahead is 240 samples.
  struct TSyncTempoCase {
    double mPosition;
    double mTarget;
    int mSpan;
    float mTempo;
    float mExpected;
  };
  // A target ahead stretches the distance: 120 * 5040 / 4800 = 126 BPM. A target behind uses the
  // inverse ratio: 120 * 4800 / 5040 is about 114.29 BPM. Dividing in that direction keeps the
  // tempo above zero however far behind the target lies.
  const TSyncTempoCase cases[] = {
      {4.0, 4.0, 4800, 120.0f, 120.0f},
      {4.0, 4.01, 4800, 120.0f, static_cast<float>(120.0 * (4800.0 + 240.0) / 4800.0)},
      {4.0, 3.99, 4800, 120.0f, static_cast<float>(120.0 * 4800.0 / (4800.0 + 240.0))},
      // Nothing to make up over: the tempo unchanged.
      {4.0, 4.01, 0, 120.0f, 120.0f},
      {4.0, 4.01, -5, 120.0f, 120.0f},
      {4.0, 4.01, 4800, 0.0f, 0.0f},
  };
  for (const TSyncTempoCase& c : cases) {
    SCOPED_TRACE(c.mTarget);
    const float tempo = ComputeSyncTempo(c.mTempo, 48000, c.mSpan, c.mPosition, c.mTarget);
    EXPECT_FLOAT_EQ(tempo, c.mExpected);
  }
  EXPECT_GT(ComputeSyncTempo(120.0f, 48000, 4800, 4.0, 4.01), 120.0f);
  EXPECT_LT(ComputeSyncTempo(120.0f, 48000, 4800, 4.0, 3.99), 120.0f);
}

}  // namespace
