/*
 * Checks the mapping between levels in dB and positions from 0 to 1 on a meter, in both
 * directions, and the choice of the mixer's scale. Tables of cases pin the ends of the scales,
 * degenerate scales and values that are no finite number. The last test goes from a preference
 * value to a table index to the current scale, which lives in the global storage in scope.
 * Storages are therefore created first, entered one at a time, and destroyed after the scopes have
 * closed.
 */
#include "dsp/audio/MeterScales.h"

#include "base/globals/GlobalStorage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The fields are the bottom in dB, the top in dB and the type. Type 1 spaces levels by the square
// root of their distance from 0 dB, type 0 by linear amplitude.
constexpr TMeterScale kDecibel48 = {-48.0f, 3.0f, 1};
constexpr TMeterScale kLinear200 = {-200.0f, 3.0f, 0};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

TEST(MeterScalesTest, LevelsMapToThePositionsOfTheirScale) {
  struct TPositionCase {
    const char* mName;
    TMeterScale mScale;
    float mLevel;
    float mPosition;
  };
  // On the square-root scale -12 dB gives (6.928 - 3.464) / (6.928 + 1.732) = 0.4. On the linear
  // one 0 dB gives 1 / 10^(3/20), about 0.708. A type other than 0 and 1 gives 0 even at the top,
  // and a scale without room gives a plain 0 or 1 where a division by zero could arise.
  const TPositionCase cases[] = {
      {"0 dB sits at sqrt 48 / (sqrt 48 + sqrt 3)", kDecibel48, 0.0f, 0.8f},
      {"the top", kDecibel48, 3.0f, 1.0f},
      {"the bottom", kDecibel48, -48.0f, 0.0f},
      {"above the top", kDecibel48, 10.0f, 1.0f},
      {"below the bottom", kDecibel48, -100.0f, 0.0f},
      {"-12 dB halfway down to 0 dB in square roots", kDecibel48, -12.0f, 0.4f},
      {"linear silence", kLinear200, -200.0f, 0.0f},
      {"linear below silence", kLinear200, -300.0f, 0.0f},
      {"linear top", kLinear200, 3.0f, 1.0f},
      {"linear 0 dB", kLinear200, 0.0f, static_cast<float>(1.0 / std::exp(3.0 * kLn10Over20))},
      {"another type", {-48.0f, 3.0f, 7}, 0.0f, 0.0f},
      {"another type at the top", {-48.0f, 3.0f, 7}, 3.0f, 0.0f},
      {"a scale without room anywhere", {0.0f, 0.0f, 1}, 0.0f, 0.0f},
      {"a scale without room anywhere, below", {0.0f, 0.0f, 1}, -6.0f, 0.0f},
      {"a scale without room below 0 dB", {0.0f, 3.0f, 1}, -6.0f, 0.0f},
      {"a scale without room below 0 dB, at the top", {5.0f, 3.0f, 1}, 3.0f, 1.0f},
      {"no number", kDecibel48, kNaN, 0.0f},
      {"no number, linear", kLinear200, kNaN, 0.0f},
      {"infinity", kDecibel48, kInfinity, 1.0f},
      {"minus infinity", kDecibel48, -kInfinity, 0.0f},
      {"linear infinity", kLinear200, kInfinity, 1.0f},
      {"linear minus infinity", kLinear200, -kInfinity, 0.0f},
  };
  for (const TPositionCase& c : cases) {
    SCOPED_TRACE(c.mName);
    // A result that is no number fails here too, because its difference from the expected value
    // never compares as within the tolerance.
    EXPECT_NEAR(LevelToMeterPosition(c.mLevel, c.mScale), c.mPosition, 1e-6f);
  }
}

TEST(MeterScalesTest, PositionsMapBackToTheLevelsTheyShow) {
  struct TInverseCase {
    TMeterScale mScale;
    float mFrom;
    float mTo;
  };
  const TInverseCase cases[] = {{kDecibel48, -47.0f, 3.0f}, {kLinear200, -199.0f, 3.0f}, {{-24.0f, 3.0f, 1}, -23.0f, 3.0f}};
  for (const TInverseCase& c : cases) {
    // Steps of 0.25 are exact in binary, so the loop lands on the top itself and includes it. Near
    // the linear bottom the positions are far below 1e-6, too small for the tolerance of the test
    // above to tell from 0, but the way back must still recover the level.
    for (float level = c.mFrom; level <= c.mTo; level += 0.25f) {
      SCOPED_TRACE(testing::Message() << "type " << c.mScale.mType << " from " << c.mScale.mMin << " at " << level);
      EXPECT_NEAR(MeterPositionToLevel(LevelToMeterPosition(level, c.mScale), c.mScale), level, 1e-3f);
    }
  }
  struct TLevelCase {
    const char* mName;
    TMeterScale mScale;
    float mPosition;
    float mLevel;
  };
  // Positions outside 0 to 1 are held to the ends of the scale, and a NaN reads as the bottom. An
  // unknown type gives 0 dB.
  const TLevelCase levels[] = {
      {"linear bottom", kLinear200, 0.0f, -200.0f},
      {"linear below the bottom", kLinear200, -1.0f, -200.0f},
      {"linear above the top", kLinear200, 2.0f, 3.0f},
      {"square-root bottom", kDecibel48, 0.0f, -48.0f},
      {"square-root below the bottom", kDecibel48, -0.5f, -48.0f},
      {"square-root above the top", kDecibel48, 1.5f, 3.0f},
      {"0 dB", kDecibel48, 0.8f, 0.0f},
      {"no number", kDecibel48, kNaN, -48.0f},
      {"no number, linear", kLinear200, kNaN, -200.0f},
      {"linear infinity", kLinear200, kInfinity, 3.0f},
      {"another type", {-48.0f, 3.0f, 7}, 0.5f, 0.0f},
      {"a scale without room anywhere", {0.0f, 0.0f, 1}, 0.5f, 0.0f},
      {"a flat linear scale", {-6.0f, -6.0f, 0}, kInfinity, -6.0f},
  };
  for (const TLevelCase& c : levels) {
    SCOPED_TRACE(c.mName);
    const float level = MeterPositionToLevel(c.mPosition, c.mScale);
    EXPECT_TRUE(std::isfinite(level));
    EXPECT_NEAR(level, c.mLevel, 1e-4f);
  }
}

TEST(MeterScalesTest, ScalesDifferWhenAnyFieldDiffers) {
  // The extra parentheses keep the commas inside the braces from splitting the macro's argument.
  EXPECT_FALSE((kDecibel48 != TMeterScale{-48.0f, 3.0f, 1}));
  EXPECT_TRUE((kDecibel48 != TMeterScale{-47.0f, 3.0f, 1}));
  EXPECT_TRUE((kDecibel48 != TMeterScale{-48.0f, 4.0f, 1}));
  EXPECT_TRUE((kDecibel48 != TMeterScale{-48.0f, 3.0f, 0}));
}

// The preference of each plug-in instance picks its own entry; the default preference, and any
// value the table has no entry for, the third.
TEST(MeterScalesTest, EachInstanceReadsTheScaleOfItsOwnPreference) {
  struct TPreferenceCase {
    int32_t mValue;
    int32_t mIndex;
  };
  // The values -1 and 5 lie just outside the range 0 to 4 on either side, and 1000 far outside it.
  const TPreferenceCase preferences[] = {{0, 2}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 2}, {-1, 2}, {1000, 2}};
  for (const TPreferenceCase& c : preferences) {
    EXPECT_EQ(MixerMeterScaleIndexOfPreference(c.mValue), c.mIndex) << c.mValue;
  }

  const int32_t first = CreateGlobalStorage();
  const int32_t second = CreateGlobalStorage();
  const int32_t unset = CreateGlobalStorage();
  {
    const TGlobalStorageScope scope(unset);
    // Without an instance the read must fall back to the default scale, the one preference 0
    // selects.
    TMixerMeterScaleChoice::DestroyInstance();
    EXPECT_EQ(CurrentMixerMeterScale(), kMixerMeterScales[2]);
    // The form without a scale uses the current one, so both calls must agree exactly.
    EXPECT_EQ(MeterPositionToLevel(0.5f), MeterPositionToLevel(0.5f, kDecibel48));
  }
  {
    const TGlobalStorageScope scope(first);
    SetMixerMeterScalePreference(1);
  }
  {
    // Both storages are written before either is read back: a choice shared between them would
    // show preference 4 in the first as well.
    const TGlobalStorageScope scope(second);
    SetMixerMeterScalePreference(4);
  }
  {
    const TGlobalStorageScope scope(first);
    EXPECT_EQ(CurrentMixerMeterScale(), (TMeterScale{-24.0f, 3.0f, 1}));
    EXPECT_EQ(MeterPositionToLevel(0.0f), -24.0f);
  }
  {
    const TGlobalStorageScope scope(second);
    EXPECT_EQ(CurrentMixerMeterScale(), kLinear200);
    EXPECT_EQ(MeterPositionToLevel(0.0f), -200.0f);
    SetMixerMeterScalePreference(0);
    EXPECT_EQ(CurrentMixerMeterScale(), kDecibel48);
  }
  for (const int32_t index : {first, second, unset}) {
    DestroyGlobalStorage(index);
  }
}

}  // namespace
