/*
 * Covers two converters that show a value on a scale of their own: a linear gain as decibels, and
 * a pan position as a distance to the left or right of 0.5. For the gain, the steps are worked out
 * in decibels but handed back as differences of gain, so the tests add or subtract them and
 * convert the sum to decibels again. Reading is not clamped in either converter, and a refused
 * text leaves the value as it was.
 */
#include "dsp/converters/PanValueConverter.h"
#include "dsp/converters/VolumeValueConverter.h"

#include "base/core/Ptr.h"
#include "base/values/Decibels.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const TRange<float> kVolumeTestRange(0.0f, 1.0f);

// Shared by the volume and pan reading tests; mValue counts only in rows where mRead is true.
struct TVolumeReadCase {
  const char* mText;
  bool mRead;
  float mValue;
};

}  // namespace

TEST(VolumeValueConverterTest, TheDisplayRangeIsTheDecibelsOfTheGains) {
  TVolumeValueConverter unity(0.0f, 1.0f);
  // A gain of 0 has no finite decibel value, so −200 stands in as the lower end.
  EXPECT_EQ(unity.DisplayRange(), TRange<float>(-200.0f, 0.0f));
  EXPECT_EQ(unity.mDecimals, -1);
  TVolumeValueConverter boost(0.0f, 1.4125f);
  EXPECT_EQ(boost.DisplayRange().Min(), -200.0f);
  EXPECT_NEAR(boost.DisplayRange().Max(), 3.0f, 1e-3f);
  EXPECT_EQ(unity.ValueToString(1.0f, kVolumeTestRange), TString("0.000 dB"));
}

TEST(VolumeValueConverterTest, ShowsDecibelsWithDecimalsByMagnitude) {
  TPtr<TVolumeValueConverter> converter(new TVolumeValueConverter(0.0f, 1.0f));
  // With mDecimals at −1 the number of decimals follows the magnitude: three below 10, two from 10
  // on, one at 120. A gain of 1e-13 is −260 dB, under the −200 floor, and shows as -INF, which no
  // setting of mDecimals changes.
  const struct {
    float mValue;
    int mDecimals;
    const char* mText;
  } cases[] = {
      {0.5f, -1, "-6.021 dB"},      {0.1f, -1, "-20.00 dB"},
      {1e-6f, -1, "-120.0 dB"},     {0.0f, -1, "-INF dB"},
      {1e-13f, -1, "-INF dB"},      {std::numeric_limits<float>::quiet_NaN(), -1, "-INF dB"},
      {3.1622777f, -1, "10.00 dB"},  // |d| = 10 takes two decimals
      {0.5f, 1, "-6.0 dB"},         {0.1f, 0, "-20 dB"},
      {0.0f, 1, "-INF dB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mText);
    converter->mDecimals = c.mDecimals;
    EXPECT_EQ(converter->ValueToString(c.mValue, kVolumeTestRange), TString(c.mText));
  }
}

TEST(VolumeValueConverterTest, StepsAreDecibelStepsThatGrowAsTheLevelFalls) {
  // A limit belongs to the coarser side: −2.999 still steps by 0.1, but −3 already by 0.2.
  const struct {
    float mDecibels;
    float mStep;
  } sizes[] = {
      {0.0f, 0.1f},   {-2.999f, 0.1f}, {-3.0f, 0.2f},  {-8.9f, 0.2f},  {-9.0f, 0.3f},   {-16.0f, 0.5f},
      {-31.9f, 0.5f}, {-32.0f, 1.0f},  {-47.0f, 1.0f}, {-48.0f, 2.0f}, {-150.0f, 2.0f},
  };
  for (const auto& c : sizes) {
    SCOPED_TRACE(c.mDecibels);
    EXPECT_EQ(TVolumeValueConverter::DecibelStepSize(c.mDecibels), c.mStep);
  }

  TVolumeValueConverter converter(0.0f, 1.0f);
  // At −20 dB a step up is the gain of −19.5 dB minus 0.1, about 0.0059, and a step down about
  // 0.0056. The two differ in gain though both are 0.5 dB.
  const struct {
    float mDecibels;
    float mUp;
  } steps[] = {{-95.0f, 2.0f}, {-50.0f, 2.0f}, {-47.0f, 1.0f}, {-20.0f, 0.5f}, {-2.0f, 0.1f}};
  for (const auto& c : steps) {
    SCOPED_TRACE(c.mDecibels);
    const float value = DbToLinear(c.mDecibels);
    EXPECT_NEAR(LinearToDb(value + converter.StepUp(value, kVolumeTestRange)), c.mDecibels + c.mUp, 2e-3f);
    EXPECT_NEAR(LinearToDb(value - converter.StepDown(value, kVolumeTestRange)), c.mDecibels - c.mUp, 2e-3f);
    // A large step is five small ones, sized once at the starting level even if it crosses into a
    // zone with another step.
    EXPECT_NEAR(LinearToDb(value + converter.LargeStepUp(value, kVolumeTestRange)), c.mDecibels + 5 * c.mUp,
                2e-3f);
    EXPECT_NEAR(LinearToDb(value - converter.LargeStepDown(value, kVolumeTestRange)), c.mDecibels - 5 * c.mUp,
                2e-3f);
    EXPECT_GT(converter.StepDown(value, kVolumeTestRange), 0.0f);
  }
  // Below −96 dB, silence included, every step is the gain of −96 dB.
  for (const float value : {DbToLinear(-96.1f), 0.0f}) {
    SCOPED_TRACE(value);
    // A decibel step multiplies the gain and would keep silence at 0 for good, so a fixed amount
    // is needed to climb out of it.
    EXPECT_EQ(converter.StepUp(value, kVolumeTestRange), DbToLinear(-96.0f));
    EXPECT_EQ(converter.StepDown(value, kVolumeTestRange), DbToLinear(-96.0f));
    EXPECT_EQ(converter.LargeStepUp(value, kVolumeTestRange), DbToLinear(-96.0f));
  }
  EXPECT_NEAR(LinearToDb(converter.StepUp(0.0f, kVolumeTestRange)), -96.0f, 1e-4f);
}

TEST(VolumeValueConverterTest, ReadsDecibelsAndInfinityUnclamped) {
  TPtr<TVolumeValueConverter> converter(new TVolumeValueConverter(0.0f, 1.0f));
  // The sign before "inf" makes no difference, and either decimal separator is accepted. "6" gives
  // 10^(6 / 20), about 1.995, although the range ends at 1.
  const TVolumeReadCase cases[] = {
      {"-inf", true, 0.0f},       {"INF dB", true, 0.0f}, {"-Inf", true, 0.0f},
      {"6", true, 1.9952623f},  // beyond the range that ends at 0 dB
      {"-6,0206 dB", true, 0.5f}, {"-20", true, 0.1f},    {"0", true, 1.0f},
      {"-250", true, 0.0f},       {"dB", false, 0.0f},    {"", false, 0.0f},
  };
  for (const TVolumeReadCase& c : cases) {
    SCOPED_TRACE(c.mText);
    float value = 0.77f;
    EXPECT_EQ(converter->StringToValue(value, TString(c.mText), kVolumeTestRange), c.mRead);
    EXPECT_NEAR(value, c.mRead ? c.mValue : 0.77f, 1e-5f);
  }
  // INF reads as the value 0 whatever the range.
  float value = 5.0f;
  EXPECT_TRUE(converter->StringToValue(value, TString("inf"), TRange<float>(2.0f, 4.0f)));
  // 0 lies outside 2..4, so neither mapping nor clamping may touch it.
  EXPECT_EQ(value, 0.0f);
}

TEST(PanValueConverterTest, ShowsAndReadsLeftCentreAndRight) {
  TPtr<TPanValueConverter> converter(new TPanValueConverter());
  EXPECT_FLOAT_EQ(converter->mSmallStep, 1.0f);
  EXPECT_FLOAT_EQ(converter->mLargeStep, 10.0f);
  const TRange<float> anyRange(-3.0f, 3.0f);  // the range plays no part
  // The number is the distance from 0.5 times 100, and the letter tells the side. 0.504 is only
  // 0.4 away and shows 0, yet keeps its R; "Center" is left to 0.5 itself and to NaN.
  const struct {
    float mValue;
    const char* mText;
  } shown[] = {
      {0.0f, "50 L"},
      {1.0f, "50 R"},
      {0.25f, "25 L"},
      {0.504f, "0 R"},
      {0.496f, "0 L"},
      {0.5f, "Center"},
      {std::numeric_limits<float>::quiet_NaN(), "Center"},
      {0.7f, "20 R"},
  };
  for (const auto& c : shown) {
    SCOPED_TRACE(c.mText);
    EXPECT_EQ(converter->ValueToString(c.mValue, anyRange), TString(c.mText));
  }
  // The number is divided by 100 and added to 0.5 for R or subtracted for L, so "20 L" is 0.3 and
  // "-10 R" crosses over to 0.4. A number without a letter is refused unless it is 0. The side
  // letter may be in lower case, but the word "Center" must match exactly.
  const TVolumeReadCase read[] = {
      {"Center", true, 0.5f}, {"0", true, 0.5f},       {" 0\t", true, 0.5f}, {"20 R", true, 0.7f},
      {"20 L", true, 0.3f},   {"50r", true, 1.0f},     {"80 R", true, 1.3f},  // not clamped
      {"-10 R", true, 0.4f},  {"center", false, 0.0f},  // holds an r but starts with no number
      {"R", false, 0.0f},     {"20", false, 0.0f},     {"xyz", false, 0.0f},
  };
  for (const TVolumeReadCase& c : read) {
    SCOPED_TRACE(c.mText);
    // No accepted row yields −1, so it shows whether a refused text wrote to the value.
    float value = -1.0f;
    EXPECT_EQ(converter->StringToValue(value, TString(c.mText), anyRange), c.mRead);
    EXPECT_FLOAT_EQ(value, c.mRead ? c.mValue : -1.0f);
  }
}
