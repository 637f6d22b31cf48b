/*
 * Pins down the numbers the value smoothers produce: one-pole ramps, linear glides, and the pan
 * pairs built from two of either. Most checks are rows of a table, where a small function drives a
 * ramp and returns what it saw as floats, and ExpectRampCases compares them exactly. All ramps
 * share one global ramp-rate factor, so code that changes it must put it back before other ramps
 * are expected to run at normal speed. The remaining tests cover step counts, glides that cannot
 * be planned, and repeated pan positions.
 */
#include "dsp/audio/LinearPanRampable.h"
#include "dsp/audio/LinearRampable.h"
#include "dsp/audio/PanRampable.h"
#include "dsp/audio/RampRateFactor.h"
#include "dsp/audio/Rampable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace {

// Puts the ramp-rate factor back after each test.
class RampableTest : public ::testing::Test {
protected:
  // The factor is global and would otherwise leak into the next test, also when a check has failed
  // halfway.
  void TearDown() override { SetRampRateFactor(1.0f); }
};

// Steps until a one-pole ramp from 0 to 1 has closed half the distance.
int StepsToHalfway(float factor) {
  // The factor stays set on return; the next call overwrites it and TearDown restores it at the
  // end.
  SetRampRateFactor(factor);
  TRampable<float> ramp;
  ramp.SetTarget(1.0f);
  int steps = 0;
  // Each step closes a fixed share of what is left, so the value approaches 1 and must pass one
  // half; the loop ends as long as the factor is above zero.
  while (ramp.mCurrent < 0.5f) {
    ramp.Advance();
    ++steps;
  }
  return steps;
}

// Records the value after each step, so the start value is not in the list. Asking for more steps
// than the glide has shows whether it stands still on its target.
std::vector<float> LinearRampValuesAfterSteps(TLinearRampable<float>& ramp, int steps) {
  std::vector<float> values;
  for (int i = 0; i < steps; ++i) {
    ramp.Advance();
    values.push_back(ramp.mCurrent);
  }
  return values;
}

// A named run of rampable steps and the values it must give.
struct TRampCase {
  const char* mName;
  // Runs when the table is checked, not when it is built, so a factor set inside a row cannot
  // affect the rows before it.
  std::function<std::vector<float>()> mRun;
  std::vector<float> mExpected;
};

void ExpectRampCases(const std::vector<TRampCase>& cases) {
  for (const TRampCase& c : cases) {
    SCOPED_TRACE(c.mName);
    // Exact equality, with flags and step counts turned into floats so that one vector can carry
    // all results of a row.
    EXPECT_EQ(c.mRun(), c.mExpected);
  }
}

TEST_F(RampableTest, SmoothedValuesMoveByTheirLaws) {
  ExpectRampCases({
      {"one-pole 0 to 1 at 1/256, one step",
       [] {
         TRampable<float> ramp;
         ramp.SetTarget(1.0f);
         // Read before the step, while the value still stands at 0 and the target at 1.
         const bool ramping = ramp.IsRamping();
         ramp.Advance();
         return std::vector<float>{ramp.mCurrent, ramping ? 1.0f : 0.0f};
       },
       {0.00390625f, 1.0f}},
      {"one-pole at the ramp-rate factor 0.5, one step",
       [] {
         // The factor scales the share closed per step: 0.5 / 256 = 0.001953125.
         SetRampRateFactor(0.5f);
         TRampable<float> ramp;
         ramp.SetTarget(1.0f);
         ramp.Advance();
         // Put back inside the row, because TearDown runs only after the whole table and the next
         // rows expect a factor of 1.
         SetRampRateFactor(1.0f);
         return std::vector<float>{ramp.mCurrent};
       },
       {0.001953125f}},
      {"one-pole target within one step snaps",
       [] {
         TRampable<float> ramp;
         ramp.SetImmediately(1.0f);
         // The neighbouring float is about 1.2e-7 away, and 1/256 of that is too small to change a
         // float near 1. A ramp would never arrive, so setting the target has to snap to it.
         const float next = std::nextafter(1.0f, 2.0f);
         ramp.SetTarget(next);
         return std::vector<float>{ramp.mCurrent - next, ramp.IsRamping() ? 1.0f : 0.0f};
       },
       {0.0f, 0.0f}},
      {"one-pole target equal to the current value stays",
       [] {
         TRampable<float> ramp;
         ramp.SetImmediately(0.25f);
         ramp.SetTarget(0.25f);
         ramp.Advance();
         return std::vector<float>{ramp.mCurrent, ramp.mTarget};
       },
       {0.25f, 0.25f}},
      {"one-pole snaps and sets at once",
       [] {
         TRampable<float> ramp;
         ramp.SetTarget(3.0f);
         ramp.Advance();
         ramp.SnapToTarget();
         const float snapped = ramp.mCurrent;
         // Moves the target along with the value; with the old target 3 left in place the next
         // step would start to ramp again.
         ramp.SetImmediately(-2.0f);
         return std::vector<float>{snapped, ramp.mCurrent, ramp.mTarget};
       },
       {3.0f, -2.0f, -2.0f}},
      {"linear 0 to 1 in 4 steps",
       [] {
         TLinearRampable<float> ramp;
         ramp.SetTarget(1.0f, 4);
         // One step more than planned: the fifth value must still be 1, not 1.25.
         return LinearRampValuesAfterSteps(ramp, 5);
       },
       {0.25f, 0.5f, 0.75f, 1.0f, 1.0f}},
      {"linear at step size 0.01 to 0.005 jumps",
       [] {
         TLinearRampable<float> ramp(0.0f, 0.01f);
         // A count of -1 asks for the stored step size instead of a fixed number of steps. The
         // distance 0.005 is half of one step, so the value jumps and no steps remain.
         ramp.SetTarget(0.005f, -1);
         return std::vector<float>{ramp.mCurrent, static_cast<float>(ramp.mRemainingSteps)};
       },
       {0.005f, 0.0f}},
      {"linear at step size 0.25 to 1 takes 4 steps",
       [] {
         TLinearRampable<float> ramp(0.0f, 0.25f);
         // Distance 1 over step size 0.25 gives 4 steps.
         ramp.SetTarget(1.0f, -1);
         std::vector<float> values = {static_cast<float>(ramp.mRemainingSteps)};
         for (float v : LinearRampValuesAfterSteps(ramp, 5)) {
           values.push_back(v);
         }
         return values;
       },
       {4.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f}},
      {"linear downwards at the ramp-rate factor 0.5 takes twice the steps",
       [] {
         SetRampRateFactor(0.5f);
         TLinearRampable<float> ramp(1.0f, 0.25f);
         // The effective step is 0.25 * 0.5 = 0.125, so the distance 1 takes 8 steps, and the
         // increment is negative because the target lies below.
         ramp.SetTarget(0.0f, -1);
         // Restored before the results are read: count and increment were fixed when the target
         // was set.
         SetRampRateFactor(1.0f);
         return std::vector<float>{static_cast<float>(ramp.mRemainingSteps), ramp.mIncrement};
       },
       {8.0f, -0.125f}},
      {"linear step count sets the step size",
       [] {
         TLinearRampable<float> ramp(2.0f, 0.0f);
         // An explicit count replaces the stored step size by distance / count, here 1 / 8. The
         // step size is kept without a sign, and the increment carries the direction.
         ramp.SetTarget(1.0f, 8);
         return std::vector<float>{ramp.mStepSize, ramp.mIncrement};
       },
       {0.125f, -0.125f}},
      {"linear new step size re-plans the running glide",
       [] {
         TLinearRampable<float> ramp(0.0f, 0.0f);
         ramp.SetTarget(1.0f, 100);
         ramp.Advance();
         // After one of 100 steps the value is about 0.01, so 0.99 is left; 0.99 / 0.25 = 3.96 is
         // cut down to 3 steps.
         ramp.SetStepSize(0.25f);
         return std::vector<float>{static_cast<float>(ramp.mRemainingSteps), ramp.mIncrement};
       },
       {3.0f, 0.25f}},
      {"linear snap ends the glide on the target",
       [] {
         TLinearRampable<float> ramp;
         ramp.SetTarget(1.0f, 10);
         ramp.Advance();
         // Besides moving the value, the snap must clear the 9 steps still planned, or the glide
         // would go on from the target.
         ramp.SnapToTarget();
         return std::vector<float>{ramp.mCurrent, static_cast<float>(ramp.mRemainingSteps)};
       },
       {1.0f, 0.0f}},
  });
}

TEST_F(RampableTest, HalfTheRampRateFactorTakesTwiceTheSteps) {
  const int atUnity = StepsToHalfway(1.0f);
  const int atHalf = StepsToHalfway(0.5f);
  // (1 - 1/256)^n <= 1/2 from n = ceil(ln 0.5 / ln(255/256)) on.
  EXPECT_EQ(atUnity, static_cast<int>(std::ceil(std::log(0.5) / std::log(255.0 / 256.0))));
  // At half the factor the share is 1/512 and the quotient about 354.5, giving 355 steps against 2
  // * 178 = 356. Rounding up each count separately is why a difference of 1 is allowed.
  EXPECT_NEAR(atHalf, 2 * atUnity, 1);
}

// A linear glide that cannot move takes its target over at once; one too long to count
// takes the most steps an int holds. Neither divides by zero nor casts an infinity.
TEST_F(RampableTest, LinearGlidesThatCannotBePlannedTakeTheTargetOrTheLongestCount) {
  // mRemainingSteps and mCurrent are what must hold right after the target is set, before any step
  // is taken.
  struct TUnplannableCase {
    const char* mName;
    float mStart;
    float mStepSize;
    float mTarget;
    int32_t mRemainingSteps;
    float mCurrent;
  };
  const float infinity = std::numeric_limits<float>::infinity();
  // The row with too many steps needs 2 / 1e-12 = 2e12, beyond the largest int32_t, so the count
  // is capped and the value stays at its start. In the last row 2e30 / 1e-20 = 2e50 exceeds the
  // float range and becomes infinite, so it is treated like a step size of 0 and the target is
  // taken at once.
  const TUnplannableCase cases[] = {
      {"step size 0", 0.0f, 0.0f, 1.0f, 0, 1.0f},
      {"step size 0 downwards", 1.0f, 0.0f, -1.0f, 0, -1.0f},
      {"infinite target", 0.0f, 0.01f, infinity, 0, infinity},
      {"not a number as target", 0.0f, 0.01f, std::nanf(""), 0, std::nanf("")},
      {"more steps than an int holds", 0.0f, 1e-12f, 2.0f, std::numeric_limits<int32_t>::max(), 0.0f},
      {"a quotient beyond every float", -1e30f, 1e-20f, 1e30f, 0, 1e30f},
  };
  for (const TUnplannableCase& c : cases) {
    SCOPED_TRACE(c.mName);
    TLinearRampable<float> ramp(c.mStart, c.mStepSize);
    ramp.SetTarget(c.mTarget, -1);
    EXPECT_EQ(ramp.mRemainingSteps, c.mRemainingSteps);
    // Not a number compares unequal even to itself, so this row needs its own check.
    if (std::isnan(c.mCurrent)) {
      EXPECT_TRUE(std::isnan(ramp.mCurrent));
    } else {
      EXPECT_EQ(ramp.mCurrent, c.mCurrent);
    }
  }

  // A new step size of 0 during a glide ends it on the target.
  TLinearRampable<float> gliding(0.0f, 0.01f);
  gliding.SetTarget(1.0f, -1);
  gliding.Advance();
  // The glide still has steps left here, so the new size has to both move the value and clear the
  // count.
  gliding.SetStepSize(0.0f);
  EXPECT_EQ(gliding.mRemainingSteps, 0);
  EXPECT_EQ(gliding.mCurrent, 1.0f);
}

TEST_F(RampableTest, PanningGivesConstantPowerGainsNormalisedToTheCentre) {
  struct TPanningCase {
    float mPosition;
    float mLeft;
    float mRight;
  };
  // The gains follow sqrt(1 - p) / sqrt(0.5) on the left and sqrt(p) / sqrt(0.5) on the right,
  // with p held to 0 to 1, so 2 pans as 1 and -3 as 0. At 0.25 they are about 1.2247 and 0.7071.
  const TPanningCase cases[] = {
      {0.5f, 1.0f, 1.0f},
      {0.0f, 1.4142135f, 0.0f},
      {1.0f, 0.0f, 1.4142135f},
      {2.0f, 0.0f, 1.4142135f},
      {-3.0f, 1.4142135f, 0.0f},
      {0.25f, std::pow(0.75f, 0.5f) / 0.70710677f, std::pow(0.25f, 0.5f) / 0.70710677f},
      // Not a number is taken as the centre: it must never reach the gains.
      {std::nanf(""), 1.0f, 1.0f},
  };
  for (const TPanningCase& c : cases) {
    SCOPED_TRACE(c.mPosition);
    TPanRampable<float> pan;
    // Moves the pair off the centre first. A fresh pair already stands at 0.5 with gains of 1, so
    // the centre rows would pass even if nothing were set.
    pan.SetPanning(0.9f);
    pan.SetPanningImmediately(c.mPosition);
    EXPECT_EQ(pan.mLeftGain.mCurrent, c.mLeft);
    EXPECT_EQ(pan.mRightGain.mCurrent, c.mRight);
    // Constant power means that the squares add up to the centre's 1 + 1 = 2 at every position,
    // for example 1.5 + 0.5 at 0.25.
    EXPECT_NEAR(pan.mLeftGain.mCurrent * pan.mLeftGain.mCurrent + pan.mRightGain.mCurrent * pan.mRightGain.mCurrent,
                2.0f, 1e-6f);

    TLinearPanRampable<float> linear;
    linear.SetPanning(0.9f, 1);
    // Planned over 4 steps and then snapped, so the targets are compared without the rounding of
    // the single steps.
    linear.SetPanning(c.mPosition, 4);
    linear.SnapToTarget();
    EXPECT_EQ(linear.mLeftGain.mCurrent, c.mLeft);
    EXPECT_EQ(linear.mRightGain.mCurrent, c.mRight);
    EXPECT_EQ(linear.mLeftGain.mRemainingSteps, 0);
  }
}

TEST_F(RampableTest, PanningGainsApproachTheirTargetsAndARepeatChangesNothing) {
  TPanRampable<float> pan;
  EXPECT_EQ(pan.mPanning, 0.5f);
  EXPECT_EQ(pan.mLeftGain.mCurrent, 1.0f);
  // Only the targets move; the gains stay at 1 until they are advanced.
  pan.SetPanning(0.0f);
  EXPECT_EQ(pan.mLeftGain.mTarget, 1.4142135f);
  EXPECT_EQ(pan.mLeftGain.mCurrent, 1.0f);
  pan.mLeftGain.Advance();
  pan.mRightGain.Advance();
  EXPECT_GT(pan.mLeftGain.mCurrent, 1.0f);
  EXPECT_LT(pan.mRightGain.mCurrent, 1.0f);

  // A target set by other code survives a repeat of the same position.
  pan.mLeftGain.SetTarget(0.3f);
  pan.SetPanning(0.0f);
  // -1 is clamped to 0 and therefore counts as the same position; the comparison has to use the
  // clamped value.
  pan.SetPanning(-1.0f);
  EXPECT_EQ(pan.mLeftGain.mTarget, 0.3f);
  pan.SnapToTarget();
  EXPECT_EQ(pan.mLeftGain.mCurrent, 0.3f);
  EXPECT_EQ(pan.mRightGain.mCurrent, 0.0f);

  TLinearPanRampable<float> linear;
  linear.SetPanning(1.0f, 4);
  EXPECT_EQ(linear.mLeftGain.mRemainingSteps, 4);
  // The distance from the centre gain 1 is spread evenly over the count, about 0.1036 per step.
  EXPECT_EQ(linear.mRightGain.mIncrement, (1.4142135f - 1.0f) / 4.0f);
  linear.mLeftGain.SetTarget(0.7f, 2);
  // The repeat asks for 4 steps, but the glide of 2 steps set on the left gain must not be planned
  // anew.
  linear.SetPanning(1.0f, 4);
  EXPECT_EQ(linear.mLeftGain.mTarget, 0.7f);
  EXPECT_EQ(linear.mLeftGain.mRemainingSteps, 2);
}

// The edge cases the devices and voices rely on, one row each: what a fresh value holds, the
// snap of a one-pole target within one step, the panning repeat and clamps, the exact last
// step of a counted glide, the jump of a short glide at a stored speed, the halved rate factor
// at 88.2 kHz, and the pair setters the mixer devices and voices use.
TEST_F(RampableTest, EdgeCasesOfTheRampablesHoldAsOneTable) {
  ExpectRampCases({
      {"fresh one-pole stands at 0 with coefficient 1/256",
       [] {
         const TRampable<float> ramp;
         return std::vector<float>{ramp.mCurrent, ramp.mTarget, ramp.mCoefficient};
       },
       {0.0f, 0.0f, 0.00390625f}},
      {"fresh pan pair stands at 1 and 1, centred, at 1/256",
       [] {
         const TPanRampable<float> pan;
         return std::vector<float>{pan.mLeftGain.mCurrent, pan.mRightGain.mCurrent, pan.mPanning,
                                   pan.mLeftGain.mCoefficient, pan.mRightGain.mTarget};
       },
       {1.0f, 1.0f, 0.5f, 0.00390625f, 1.0f}},
      {"one-pole target one float below snaps and reports settled",
       [] {
         TRampable<float> ramp;
         ramp.SetImmediately(0.5f);
         // The neighbour towards 0, so the snap is tested downwards as well.
         ramp.SetTarget(std::nextafter(0.5f, 0.0f));
         return std::vector<float>{ramp.mCurrent == ramp.mTarget ? 1.0f : 0.0f, ramp.IsRamping() ? 1.0f : 0.0f};
       },
       {1.0f, 0.0f}},
      {"centre again while ramping changes nothing",
       [] {
         TPanRampable<float> pan;
         pan.mLeftGain.SetTarget(0.25f);
         pan.mLeftGain.Advance();
         const float before = pan.mLeftGain.mCurrent;
         // A fresh pair stands at 0.5, so this is a repeat and must leave the target at 0.25; a
         // recalculation would set it back to 1.
         pan.SetPanning(0.5f);
         return std::vector<float>{pan.mLeftGain.mTarget, pan.mLeftGain.mCurrent - before};
       },
       {0.25f, 0.0f}},
      {"1.7 pans as 1",
       [] {
         TPanRampable<float> pan;
         pan.SetPanningImmediately(1.7f);
         return std::vector<float>{pan.mPanning, pan.mLeftGain.mCurrent, pan.mRightGain.mCurrent};
       },
       {1.0f, 0.0f, 1.4142135f}},
      {"-0.2 pans as 0",
       [] {
         TPanRampable<float> pan;
         pan.SetPanningImmediately(-0.2f);
         return std::vector<float>{pan.mPanning, pan.mLeftGain.mCurrent, pan.mRightGain.mCurrent};
       },
       {0.0f, 1.4142135f, 0.0f}},
      {"linear 0 to 1 in 4 steps lands exactly and stands",
       [] {
         TLinearRampable<float> ramp;
         ramp.SetTarget(1.0f, 4);
         // Two steps more than planned, to show that the value stays on 1 and the count does not
         // go below 0.
         std::vector<float> values = LinearRampValuesAfterSteps(ramp, 6);
         values.push_back(static_cast<float>(ramp.mRemainingSteps));
         return values;
       },
       {0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f, 0.0f}},
      {"linear at a stored step size beyond the distance jumps",
       [] {
         TLinearRampable<float> ramp(0.2f, 0.5f);
         // A count of 0 uses the stored step size, as -1 does. The distance 0.1 is less than one
         // step of 0.5, so the value jumps.
         ramp.SetTarget(0.3f, 0);
         return std::vector<float>{ramp.mCurrent, static_cast<float>(ramp.mRemainingSteps)};
       },
       {0.3f, 0.0f}},
      {"88.2 kHz: one-pole steps are halved",
       [] {
         SetRampRateFactor(44100.0f / 88200.0f);
         TRampable<float> ramp;
         ramp.SetTarget(1.0f);
         ramp.Advance();
         SetRampRateFactor(1.0f);
         return std::vector<float>{ramp.mCurrent};
       },
       {0.001953125f}},
      {"88.2 kHz: a linear glide at its step size takes twice the steps",
       [] {
         SetRampRateFactor(44100.0f / 88200.0f);
         TLinearRampable<float> ramp(0.0f, 0.125f);
         // The effective step is 0.125 * 0.5 = 0.0625, and 1 / 0.0625 = 16.
         ramp.SetTarget(1.0f, -1);
         SetRampRateFactor(1.0f);
         return std::vector<float>{static_cast<float>(ramp.mRemainingSteps)};
       },
       {16.0f}},
      {"pan coefficient reaches both gains",
       [] {
         TPanRampable<float> pan;
         // Set on the pair and read back from both gains. One step then closes 1/64 of each
         // distance: the left goes from 1 towards 0, to 0.984375, and the right goes from 1
         // towards 1.4142135.
         pan.SetCoefficient(1.0f / 64.0f);
         pan.SetPanning(1.0f);
         pan.mLeftGain.Advance();
         pan.mRightGain.Advance();
         return std::vector<float>{pan.mLeftGain.mCoefficient, pan.mRightGain.mCoefficient, pan.mLeftGain.mCurrent,
                                   pan.mRightGain.mCurrent};
       },
       {0.015625f, 0.015625f, 1.0f - 1.0f / 64.0f, (1.4142135f - 1.0f) / 64.0f + 1.0f}},
      {"linear pair set immediately stands at the targets without steps",
       [] {
         TLinearPanRampable<float> pan;
         // With steps this small a glide to 0.25 would take over 200 steps on each side, so a pair
         // that glided instead of jumping would show in the values and in the count.
         pan.mLeftGain.mStepSize = 0.001f;
         pan.mRightGain.mStepSize = 0.001f;
         pan.SetPanningImmediately(0.25f);
         return std::vector<float>{pan.mLeftGain.mCurrent, pan.mRightGain.mCurrent,
                                   static_cast<float>(pan.mLeftGain.mRemainingSteps + pan.mRightGain.mRemainingSteps)};
       },
       {std::pow(0.75f, 0.5f) / 0.70710677f, std::pow(0.25f, 0.5f) / 0.70710677f, 0.0f}},
  });
}

}  // namespace
