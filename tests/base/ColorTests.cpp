/*
 * Checks the colour conversions and adjustments, mostly with tables whose rows pair an input with
 * its expected result. Hue, saturation and value are fractions in 0..1, hue being a part of a full
 * turn, while TColor holds integer channels that are meant for 0..255 but can lie outside. HSV and
 * float results are compared within a small tolerance, brightness results within one channel step,
 * and the round trip, the texts and the fixed-point arithmetic exactly.
 */
#include "base/values/Color.h"
#include "tests/support/StringPrinting.h"

#include "base/text/String.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <string>

// Found by argument-dependent lookup, so it lives beside TColor in the global namespace.
static std::ostream& operator<<(std::ostream& stream, const TColor& colour) {
  return stream << "(" << colour.mRed << ", " << colour.mGreen << ", " << colour.mBlue << ")";
}

namespace {


void ExpectNear(const TFloatRgb& actual, const TFloatRgb& expected) {
  EXPECT_NEAR(actual.mRed, expected.mRed, 1e-6f);
  EXPECT_NEAR(actual.mGreen, expected.mGreen, 1e-6f);
  EXPECT_NEAR(actual.mBlue, expected.mBlue, 1e-6f);
}

// Brightness goes through floats and back to integers, where a rounding error can tip a channel to
// the neighbouring step: for an expected 128, 127 and 129 pass too.
void ExpectWithinOne(const TColor& actual, const TColor& expected) {
  EXPECT_LE(std::abs(actual.mRed - expected.mRed), 1) << actual << " vs " << expected;
  EXPECT_LE(std::abs(actual.mGreen - expected.mGreen), 1) << actual << " vs " << expected;
  EXPECT_LE(std::abs(actual.mBlue - expected.mBlue), 1) << actual << " vs " << expected;
}

}  // namespace

TEST(ColorTest, RgbToHsvTable) {
  struct TCase {
    TColor mColour;
    THsvColor mHsv;
  };
  // The hue is counted from the sector of the strongest channel, over six. For (200, 100, 50) red
  // leads, so it is (100 - 50) / 150 / 6 = 1/18, and the saturation is 150 / 200 = 0.75. For (255,
  // 0, 255) the same step gives -1/6, which becomes 5/6. Greys have no spread to divide by and get
  // hue and saturation 0.
  const TCase cases[] = {
      {{255, 0, 0}, {0.0f, 1.0f, 1.0f}},
      {{0, 255, 0}, {1.0f / 3.0f, 1.0f, 1.0f}},
      {{0, 0, 255}, {2.0f / 3.0f, 1.0f, 1.0f}},
      {{255, 0, 255}, {5.0f / 6.0f, 1.0f, 1.0f}},  // a negative sector wraps into 0..1
      {{255, 128, 0}, {128.0f / 255.0f / 6.0f, 1.0f, 1.0f}},
      {{0, 0, 0}, {0.0f, 0.0f, 0.0f}},
      {{128, 128, 128}, {0.0f, 0.0f, 128.0f / 255.0f}},
      {{200, 100, 50}, {1.0f / 18.0f, 0.75f, 200.0f / 255.0f}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mColour);
    const THsvColor hsv = RgbToHsv(c.mColour);
    EXPECT_NEAR(hsv.mHue, c.mHsv.mHue, 1e-6f);
    EXPECT_NEAR(hsv.mSaturation, c.mHsv.mSaturation, 1e-6f);
    EXPECT_NEAR(hsv.mValue, c.mHsv.mValue, 1e-6f);
  }
  // The float form takes channels between the bytes (a slider's 0.5).
  const THsvColor half = RgbToHsvCore({1.0f, 0.5f, 0.0f});
  EXPECT_NEAR(half.mHue, 0.5f / 6.0f, 1e-6f);
  EXPECT_FLOAT_EQ(half.mSaturation, 1.0f);
  const THsvColor dim = RgbToHsvCore({0.25f, 0.125f, 0.125f});
  EXPECT_NEAR(dim.mHue, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(dim.mSaturation, 0.5f);
  EXPECT_FLOAT_EQ(dim.mValue, 0.25f);
}

TEST(ColorTest, HsvToRgbTable) {
  struct TCase {
    THsvColor mHsv;
    TFloatRgb mRgb;
  };
  // Six times the hue gives the sector and, as its fraction, how far one channel has moved. Hue
  // 3/12 gives 1.5: sector 1, with green full and red halfway down at 0.5. The weakest channel is
  // value * (1 - saturation), so the last row has 0.8 * 0.5 = 0.4.
  const TCase cases[] = {
      {{0.5f, 1.0f, 1.0f}, {0.0f, 1.0f, 1.0f}},
      {{0.3f, 0.0f, 0.4f}, {0.4f, 0.4f, 0.4f}},  // no saturation: grey whatever the hue
      {{0.9f, 5e-9f, 0.7f}, {0.7f, 0.7f, 0.7f}},
      {{1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f}},   // hue 1 is red again
      {{0.5f, 2.0f, 1.5f}, {0.0f, 1.0f, 1.0f}},   // saturation and value clamped
      {{-0.5f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f}},  // hue clamped
      {{0.5f, 1.0f, -1.0f}, {0.0f, 0.0f, 0.0f}},
      // The middle of each sector, where the fraction is one half.
      {{1.0f / 12.0f, 1.0f, 1.0f}, {1.0f, 0.5f, 0.0f}},
      {{3.0f / 12.0f, 1.0f, 1.0f}, {0.5f, 1.0f, 0.0f}},
      {{5.0f / 12.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 0.5f}},
      {{7.0f / 12.0f, 1.0f, 1.0f}, {0.0f, 0.5f, 1.0f}},
      {{9.0f / 12.0f, 1.0f, 1.0f}, {0.5f, 0.0f, 1.0f}},
      {{11.0f / 12.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.5f}},
      {{0.0f, 0.5f, 0.8f}, {0.8f, 0.4f, 0.4f}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mHsv.mHue << " " << c.mHsv.mSaturation << " " << c.mHsv.mValue);
    ExpectNear(HsvToRgb(c.mHsv), c.mRgb);
  }
  // A NaN is taken as 0 rather than turned into a sector number.
  ExpectNear(HsvToRgb({std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f}), {1.0f, 0.0f, 0.0f});
}

TEST(ColorTest, ColorFromFloatRgbRoundsHalvesAwayFromZero) {
  // Channels are scaled by 255: 0.5 gives 127.5, which cutting off would turn into 127 instead of
  // 128. The -0.5 in the last check gives -127.5 and must go to -128, which adding a half and
  // rounding down would miss.
  EXPECT_EQ(ColorFromFloatRgb({0.5f, 1.0f, 0.0f}), TColor(128, 255, 0));
  EXPECT_EQ(ColorFromFloatRgb({0.001f, 0.002f, 0.999f}), TColor(0, 1, 255));
  // No clamping: out-of-range channels stay out of range.
  EXPECT_EQ(ColorFromFloatRgb({1.2f, -0.5f, 2.0f}), TColor(306, -128, 510));
}

TEST(ColorTest, HsvAndRgbRoundTripForEveryChannelStep) {
  int failures = 0;
  for (int red = 0; red <= 255; red += 15) {
    for (int green = 0; green <= 255; green += 15) {
      for (int blue = 0; blue <= 255; blue += 15) {
        const TColor colour(red, green, blue);
        const THsvColor hsv = RgbToHsv(colour);
        const TColor back = ColorFromHsv(hsv.mHue, hsv.mSaturation, hsv.mValue);
        // The count rises only for a colour that differs, and goes on past ten, when the messages
        // stop.
        if (!(back == colour) && ++failures <= 10) {
          ADD_FAILURE() << colour << " came back as " << back;
        }
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST(ColorTest, AdjustHsvWrapsTheHueAndClampsTheSteps) {
  struct TCase {
    THsvColor mStart;
    float mDegrees;
    float mSaturationStep;
    float mValueStep;
    THsvColor mExpected;
  };
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  // Degrees become turns and whole turns are dropped: 72 is 0.2, so 0.9 becomes 1.1 and then 0.1,
  // and -72 takes 0.1 to -0.1 and then 0.9. Saturation and value stop at the ends instead: 0.8 +
  // 0.5 gives 1.
  const TCase cases[] = {
      {{0.9f, 0.5f, 0.5f}, 72.0f, 0.0f, 0.0f, {0.1f, 0.5f, 0.5f}},
      {{0.1f, 0.5f, 0.5f}, -72.0f, 0.0f, 0.0f, {0.9f, 0.5f, 0.5f}},
      {{0.5f, 0.5f, 0.5f}, 360.0f, 0.0f, 0.0f, {0.5f, 0.5f, 0.5f}},
      {{0.5f, 0.5f, 0.5f}, -3600.0f, 0.0f, 0.0f, {0.5f, 0.5f, 0.5f}},
      {{0.75f, 0.5f, 0.5f}, 90.0f, 0.0f, 0.0f, {0.0f, 0.5f, 0.5f}},  // exactly one turn: 0, not 1
      {{0.8f, 0.8f, 0.2f}, 0.0f, 0.5f, -0.5f, {0.8f, 1.0f, 0.0f}},
      {{0.8f, 0.1f, 0.9f}, 0.0f, -0.25f, 0.25f, {0.8f, 0.0f, 1.0f}},
      // Turns too large for a float to hold a fraction, and infinite ones, end at hue 0.
      {{0.25f, 0.5f, 0.5f}, 1e30f, 0.0f, 0.0f, {0.0f, 0.5f, 0.5f}},
      {{0.25f, 0.5f, 0.5f}, kInfinity, 0.0f, 0.0f, {0.0f, 0.5f, 0.5f}},
      {{0.25f, 0.5f, 0.5f}, -kInfinity, 0.0f, 0.0f, {0.0f, 0.5f, 0.5f}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mStart.mHue << " by " << c.mDegrees << " degrees");
    THsvColor hsv = c.mStart;
    AdjustHsv(hsv, c.mDegrees, c.mSaturationStep, c.mValueStep);
    EXPECT_NEAR(hsv.mHue, c.mExpected.mHue, 1e-6f);
    // The tolerance alone would accept a hue just below 0; the range has to hold exactly, with 1
    // left out.
    EXPECT_GE(hsv.mHue, 0.0f);
    EXPECT_LT(hsv.mHue, 1.0f);
    EXPECT_FLOAT_EQ(hsv.mSaturation, c.mExpected.mSaturation);
    EXPECT_FLOAT_EQ(hsv.mValue, c.mExpected.mValue);
  }
}

TEST(ColorTest, AdjustColorBrightnessScalesTheValue) {
  struct TCase {
    TColor mColour;
    float mFactor;
    float mExponent;
    TColor mExpected;
  };
  // Factor 2 with exponent 2 doubles 100 to 200. With factor 4 the value would reach 800 / 255 and
  // stops at 1, and the other channels follow in proportion: 255 * 100 / 200 = 127.5, rounded to
  // 128.
  const TCase cases[] = {
      // (a · v^(1/b))^b / a is a^(b−1) · v.
      {{100, 50, 25}, 2.0f, 2.0f, {200, 100, 50}},
      {{200, 100, 50}, 0.5f, 2.0f, {100, 50, 25}},
      {{200, 100, 50}, 4.0f, 2.0f, {255, 128, 64}},  // the value clamps at 1, the hue stays
      {{200, 100, 50}, 1.0f, 3.0f, {200, 100, 50}},
      {{200, 100, 50}, 1e30f, 2.0f, {255, 128, 64}},  // 2^x beyond the float range saturates
      {{0, 0, 0}, 2.0f, 2.0f, {0, 0, 0}},             // black is left alone
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mColour << " by " << c.mFactor << ", " << c.mExponent);
    TColor colour = c.mColour;
    AdjustColorBrightness(colour, c.mFactor, c.mExponent);
    ExpectWithinOne(colour, c.mExpected);
  }
}

TEST(ColorTest, AdjustColorBrightnessWithExponentOneKeepsTheColour) {
  for (float factor : {0.25f, 0.5f, 1.0f, 2.0f, 8.0f}) {
    for (int channel = 5; channel <= 255; channel += 25) {
      const TColor start(channel, 255 - channel, channel / 2);
      SCOPED_TRACE(testing::Message() << start << " factor " << factor);
      TColor colour = start;
      AdjustColorBrightness(colour, factor, 1.0f);
      ExpectWithinOne(colour, start);
    }
  }
}

TEST(ColorTest, ColorTexts) {
  struct TCase {
    const char16_t* mText;
    bool mParses;
    TColor mColour;
  };
  const TCase cases[] = {
      {u"255,128,0", true, {255, 128, 0}},
      {u"300,-5,10", true, {255, 0, 10}},  // each channel clamped
      {u" 1, 2, 3", true, {1, 2, 3}},
      {u"1,2", false, {}},
      {u"1,2,3,4", false, {}},
      {u"a,b,c", false, {}},
      {u"1,,3", false, {}},
      {u"1.5,2,3", false, {}},  // parts that are not integers
      {u"1,2x,3", false, {}},
      {u"-,2,3", false, {}},
      {u"", false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf8(c.mText));
    // No row expects (9, 9, 9), so a refused text that wrote to the colour would show, also when
    // an earlier part was fine, as in "1,2x,3".
    TColor colour(9, 9, 9);
    EXPECT_EQ(ColorFromString(colour, c.mText), c.mParses);
    EXPECT_EQ(colour, c.mParses ? c.mColour : TColor(9, 9, 9));
  }
  EXPECT_EQ(ColorToString(TColor(255, 128, 0)), TString(u"255,128,0"));
  TColor back;
  ASSERT_TRUE(ColorFromString(back, ColorToString(TColor(12, 0, 255))));
  EXPECT_EQ(back, TColor(12, 0, 255));
}

TEST(ColorTest, FixedPointArithmeticClampsEveryChannel) {
  struct TCase {
    const char* mName;
    TColor mResult;
    TColor mExpected;
  };
  // Blend changes its object, so the lambda works on a copy and returns it for use in the table.
  // The amount is the share of the object's own colour, not of the other.
  const auto blended = [](TColor colour, const TColor& other, float amount) {
    colour.Blend(other, amount);
    return colour;
  };
  TColor scaledInPlace(200, 100, 50);
  scaledInPlace *= 2.0f;
  // Results are cut off, not rounded: half of 255 is 127, and 200 times 1 ends just below 200 and
  // gives 199. Blend amounts of 0 and 1 still come out exact. Dividing by 0 gives full channels
  // instead of failing.
  const TCase cases[] = {
      {"blend halfway", blended({255, 0, 0}, {0, 0, 255}, 0.5f), {127, 0, 127}},
      {"blend beyond this colour", blended({255, 0, 0}, {0, 0, 255}, 1.5f), {255, 0, 0}},
      {"blend amount 1 keeps", blended({10, 20, 30}, {200, 200, 200}, 1.0f), {10, 20, 30}},
      {"blend amount 0 gives the other", blended({10, 20, 30}, {200, 100, 0}, 0.0f), {200, 100, 0}},
      {"times 1 loses a step", TColor(200, 100, 50) * 1.0f, {199, 99, 49}},
      {"times 2 clamps", TColor(200, 100, 50) * 2.0f, {255, 199, 99}},
      {"times in place", scaledInPlace, {255, 199, 99}},
      {"times a negative factor", TColor(200, 100, 50) * -1.0f, {0, 0, 0}},
      {"divided by 0 is white", TColor(200, 100, 50) / 0.0f, {255, 255, 255}},
      {"divided by 2", TColor(200, 100, 50) / 2.0f, {99, 49, 24}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mName);
    EXPECT_EQ(c.mResult, c.mExpected);
  }
}
