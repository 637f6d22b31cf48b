/*
 * Pins down the arithmetic of the basic converter and of the variant that shows one value as a
 * word. A display range fixed at construction yields the default steps, and the value range passed
 * with a call is mapped linearly onto it, for showing, reading and stepping alike. Most cases are
 * tables run through a loop, with the row named in the trace so that a failure can be found.
 * Degenerate input gets as much attention as the normal path: empty ranges, a scale of zero
 * length, NaN, infinity and text that holds no number. Float and int are both covered, since int
 * results lose their fraction.
 */
#include "dsp/converters/ValueConverter.h"
#include "dsp/converters/SentinelValueConverter.h"

#include "base/core/Ptr.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The defaults leave out unit and prefix and show three decimals, so a test names just the parts
// it is about.
TPtr<TValueConverter<float>> MakeFloatConverter(TRange<float> displayRange, const char* unit = "",
                                                const char* prefix = "", const char* displayFormat = "%.3f") {
  return TPtr<TValueConverter<float>>(new TValueConverter<float>(displayRange, TString(unit), TString(prefix),
                                                                 TString(displayFormat), TString("%g")));
}

struct TConverterStepSpanCase {
  float mMinimum;
  float mMaximum;
  float mSmallStep;
  float mLargeStep;
};

}  // namespace

// The small step is a hundredth of the span and the large step a tenth. The span is the maximum if
// the range lies on both sides of 0, otherwise the length, and above 0.5 it is rounded to a whole
// number first. So 0..2.4 counts as 2 and steps by 0.02, while 40..18000 gives 17960 / 100 =
// 179.6.
TEST(ValueConverterTest, FloatStepsComeFromTheDisplaySpan) {
  const TConverterStepSpanCase cases[] = {
      {-100.0f, 100.0f, 1.0f, 10.0f},  // a range around 0 spans its maximum, not 200
      {0.0f, 1.0f, 0.01f, 0.1f},          {0.0f, 0.3f, 0.003f, 0.03f},  // no rounding below 0.5
      {0.0f, 0.5f, 0.005f, 0.05f},                                      // nor at it
      {0.0f, 2.6f, 0.03f, 0.3f},                                        // 2.6 rounds to 3
      {0.0f, 2.4f, 0.02f, 0.2f},          {-6.0f, -1.0f, 0.05f, 0.5f},  // entirely below 0: the length
      {-2.0f, 0.0f, 0.02f, 0.2f},                                       // touching 0 is not around it
      {40.0f, 18000.0f, 179.6f, 1796.0f},
  };
  for (const TConverterStepSpanCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mMinimum << ".." << c.mMaximum);
    const auto converter = MakeFloatConverter(TRange<float>(c.mMinimum, c.mMaximum));
    EXPECT_FLOAT_EQ(converter->mSmallStep, c.mSmallStep);
    EXPECT_FLOAT_EQ(converter->mLargeStep, c.mLargeStep);
    EXPECT_FALSE(converter->mSingularUnitForOne);
    EXPECT_EQ(converter->mLogarithmicSteps, 0);
  }
  // A hundredth of 1000 would be 10, so the small step of 1 shows that int converters start with
  // fixed steps.
  TValueConverter<int> integer(TRange<int>(0, 1000), TString(), TString(), TString("%d"), TString("%d"));
  EXPECT_EQ(integer.mSmallStep, 1);
  EXPECT_EQ(integer.mLargeStep, 10);
}

TEST(ValueConverterTest, StepsScaleWithTheValueRangeOrGrowAlongTheLogarithmicCurve) {
  struct TStepCase {
    TRange<float> mDisplay;
    TRange<float> mRange;
    bool mLogarithmic;
    float mValue;
    float mSmall;
    float mLarge;
  };
  // A row lists display range, value range, logarithmic flag, value, and the expected small and
  // large step. On the logarithmic curve the step is multiplied by (100^x − 1) / 99, where x is
  // the place of the value in its range. At x = 0 that would be 0 and a control could not move,
  // hence the floor of a thousandth.
  const TStepCase cases[] = {
      {{0.0f, 100.0f}, {0.0f, 100.0f}, false, 30.0f, 1.0f, 10.0f},  // equal spans: the step itself
      {{0.0f, 100.0f}, {0.0f, 1.0f}, false, 0.3f, 0.01f, 0.1f},     // S × R / D
      {{0.0f, 100.0f}, {20.0f, 220.0f}, false, 50.0f, 2.0f, 20.0f},
      {{5.0f, 5.0f}, {0.0f, 1.0f}, false, 0.5f, 0.0f, 0.0f},  // empty display range
      {{5.0f, 5.0f}, {0.0f, 1.0f}, true, 0.5f, 0.0f, 0.0f},
      // Logarithmic steps are not rescaled: a thousandth at the bottom, the step at the top.
      {{0.0f, 100.0f}, {0.0f, 1.0f}, true, 0.0f, 0.001f, 0.01f},
      {{0.0f, 100.0f}, {0.0f, 1.0f}, true, 1.0f, 1.0f, 10.0f},
      {{0.0f, 100.0f}, {0.0f, 1.0f}, true, 0.5f, 1.0f / 11.0f, 10.0f / 11.0f},  // (10 − 1) / 99
      {{0.0f, 100.0f}, {0.0f, 1.0f}, true, -3.0f, 0.001f, 0.01f},               // below the range
  };
  for (const TStepCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "display " << c.mDisplay.Min() << ".." << c.mDisplay.Max() << " value "
                                    << c.mValue << (c.mLogarithmic ? " logarithmic" : ""));
    const auto converter = MakeFloatConverter(c.mDisplay);
    // This replaces the steps derived from the display span, so the rows differ in ranges and
    // curve alone. The empty display range must still give 0 with a step of 1 set.
    converter->SetSteps(1.0f, 10.0f);
    converter->mLogarithmicSteps = c.mLogarithmic ? 1 : 0;
    EXPECT_FLOAT_EQ(converter->StepUp(c.mValue, c.mRange), c.mSmall);
    // Steps down are positive sizes too; it is for the caller to subtract them.
    EXPECT_FLOAT_EQ(converter->StepDown(c.mValue, c.mRange), c.mSmall);
    EXPECT_FLOAT_EQ(converter->LargeStepUp(c.mValue, c.mRange), c.mLarge);
    EXPECT_FLOAT_EQ(converter->LargeStepDown(c.mValue, c.mRange), c.mLarge);
  }
  // Int steps are cut toward zero: a step of 1 over a ten times smaller range is 0.
  TValueConverter<int> integer(TRange<int>(0, 100), TString(), TString(), TString("%d"), TString("%d"));
  // 1 × 1000 / 100 = 10: a step grows with the value range it is applied to.
  EXPECT_EQ(integer.StepUp(0, TRange<int>(0, 1000)), 10);
  EXPECT_EQ(integer.LargeStepUp(0, TRange<int>(0, 1000)), 100);
  EXPECT_EQ(integer.StepUp(0, TRange<int>(0, 10)), 0);
}

TEST(ValueConverterTest, DisplayMappingIsLinearAndIdentityForEqualRanges) {
  const auto converter = MakeFloatConverter(TRange<float>(-50.0f, 50.0f));
  // −50 + 0.25 × 100 = −25, and the next line takes the same way back.
  EXPECT_FLOAT_EQ(converter->ToDisplayValue(0.25f, TRange<float>(0.0f, 1.0f)), -25.0f);
  EXPECT_FLOAT_EQ(converter->FromDisplayValue(-25.0f, TRange<float>(0.0f, 1.0f)), 0.25f);
  EXPECT_FLOAT_EQ(converter->ToDisplayValue(3.0f, TRange<float>(2.0f, 4.0f)), 0.0f);
  EXPECT_FLOAT_EQ(converter->FromDisplayValue(50.0f, TRange<float>(2.0f, 4.0f)), 4.0f);
  // Equal ranges pass the value through untouched, even far outside them.
  EXPECT_EQ(converter->ToDisplayValue(1234.5f, TRange<float>(-50.0f, 50.0f)), 1234.5f);
  // The comparison is exact on purpose. Shifting −0.1 by 50 and back would lose its low bits in a
  // float, so it holds only if the arithmetic is skipped.
  EXPECT_EQ(converter->FromDisplayValue(-0.1f, TRange<float>(-50.0f, 50.0f)), -0.1f);
  // A value range of zero span shows the display minimum.
  EXPECT_EQ(converter->ToDisplayValue(7.0f, TRange<float>(7.0f, 7.0f)), -50.0f);
  // An empty display range reads every number back as the range's minimum.
  const auto empty = MakeFloatConverter(TRange<float>(3.0f, 3.0f));
  // Mapping back would divide by a display length of 0, which has to be caught before the
  // division.
  EXPECT_EQ(empty->FromDisplayValue(3.0f, TRange<float>(1.0f, 2.0f)), 1.0f);

  TValueConverter<int> integer(TRange<int>(0, 10), TString(), TString(), TString("%d"), TString("%d"));
  EXPECT_EQ(integer.ToDisplayValue(55, TRange<int>(0, 100)), 5);  // 5.5 cut toward zero
  // −5.5 becomes −5, where rounding down would give −6. The value also lies below its range and is
  // mapped without clamping.
  EXPECT_EQ(integer.ToDisplayValue(-55, TRange<int>(0, 100)), -5);
  EXPECT_EQ(integer.FromDisplayValue(3, TRange<int>(0, 100)), 30);
}

TEST(ValueConverterTest, ValueToStringPutsPrefixNumberAndUnitTogether) {
  struct TTextCase {
    const char* mUnit;
    const char* mPrefix;
    const char* mFormat;
    bool mSingular;
    TRange<float> mDisplay;
    TRange<float> mRange;
    float mValue;
    const char* mText;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The prefix is set directly before the number, so "Gain " brings its own blank, whereas the
  // converter adds the blank before a unit. The singular form drops the last letter of the unit
  // when the shown number is 1; a value of 10 in 0..100 is shown as 1 of 0..10 and so gets
  // "second". NaN and infinity take fixed words in place of the format but keep the unit.
  const TTextCase cases[] = {
      {"kHz", "", "%.2f", false, {0.0f, 20.0f}, {0.0f, 20.0f}, 0.5f, "0.50 kHz"},
      {"%", "", "%.3f", false, {0.0f, 100.0f}, {0.0f, 1.0f}, 0.25f, "25.000 %"},
      {"", "", "%.3f", false, {0.0f, 100.0f}, {0.0f, 1.0f}, 0.25f, "25.000"},  // no blank without a unit
      {"", "Gain ", "%.1f", false, {0.0f, 10.0f}, {0.0f, 10.0f}, 2.0f, "Gain 2.0"},
      {"seconds", "", "%g", true, {0.0f, 10.0f}, {0.0f, 10.0f}, 1.0f, "1 second"},
      {"seconds", "", "%g", true, {0.0f, 10.0f}, {0.0f, 10.0f}, 1.5f, "1.5 seconds"},
      {"seconds", "", "%g", false, {0.0f, 10.0f}, {0.0f, 10.0f}, 1.0f, "1 seconds"},
      // The singular rule looks at the shown number, not at the value.
      {"seconds", "", "%g", true, {0.0f, 10.0f}, {0.0f, 100.0f}, 10.0f, "1 second"},
      {"dB", "", "%.3f", false, {0.0f, 10.0f}, {0.0f, 10.0f}, nan, "NaN dB"},
      {"dB",
       "",
       "%.3f",
       false,
       {0.0f, 10.0f},
       {0.0f, 10.0f},
       -std::numeric_limits<float>::infinity(),
       "-INF dB"},
  };
  for (const TTextCase& c : cases) {
    SCOPED_TRACE(c.mText);
    const auto converter = MakeFloatConverter(c.mDisplay, c.mUnit, c.mPrefix, c.mFormat);
    converter->mSingularUnitForOne = c.mSingular;
    EXPECT_EQ(converter->ValueToString(c.mValue, c.mRange), TString(c.mText));
  }
  TValueConverter<int> integer(TRange<int>(0, 100), TString("ms"), TString(), TString("%d"), TString("%d"));
  // 5 in 0..10 is half of the range and shows as 50 of 0..100.
  EXPECT_EQ(integer.ValueToString(5, TRange<int>(0, 10)), TString("50 ms"));
}

TEST(ValueConverterTest, StringToValueCutsThePrefixAndIgnoresTheUnit) {
  const auto converter = MakeFloatConverter(TRange<float>(0.0f, 100.0f), "%", "Gain");
  const TRange<float> range(0.0f, 1.0f);
  struct TReadCase {
    const char* mText;
    bool mRead;
    float mValue;
  };
  // Numbers are read on the display scale and then mapped, so "25,5" is 25.5 / 100 = 0.255. After
  // the prefix is cut, "Gain" leaves nothing to read and is refused, just like a unit on its own.
  const TReadCase cases[] = {
      {"gAIN 3", true, 0.03f},                            // the prefix in other letter case, a blank and 3
      {"50 %", true, 0.5f},                               // no prefix, trailing unit
      {"  12.5%", true, 0.125f}, {"25,5", true, 0.255f},  // either decimal separator
      {"Gain", false, 0.0f},     {"%", false, 0.0f},     {"", false, 0.0f}, {"abc", false, 0.0f},
  };
  for (const TReadCase& c : cases) {
    SCOPED_TRACE(c.mText);
    // Starting from −7, which no row expects, tells a refused text from one read as 0.
    float value = -7.0f;
    EXPECT_EQ(converter->StringToValue(value, TString(c.mText), range), c.mRead);
    EXPECT_FLOAT_EQ(value, c.mRead ? c.mValue : -7.0f);
  }
  TValueConverter<int> integer(TRange<int>(0, 100), TString(), TString(), TString("%d"), TString("%d"));
  int value = -1;
  EXPECT_TRUE(integer.StringToValue(value, TString("55"), TRange<int>(0, 10)));
  // 55 of 0..100 is 5.5 in 0..10, cut to 5. The refused "x" below must leave that 5 alone.
  EXPECT_EQ(value, 5);
  EXPECT_FALSE(integer.StringToValue(value, TString("x"), TRange<int>(0, 10)));
  EXPECT_EQ(value, 5);
}

TEST(ValueConverterTest, PositionsClampToTheScaleAndTheRange) {
  const auto converter = MakeFloatConverter(TRange<float>(0.0f, 100.0f));
  const TRange<float> range(-1.0f, 1.0f);
  struct TPositionCase {
    float mPosition;
    int mCount;
    float mValue;
  };
  // The value is minimum + position / count × length, so 100 of 200 gives −1 + 0.5 × 2 = 0. NaN
  // needs care because it passes ordinary comparisons as false; it has to end at the minimum.
  const TPositionCase toValue[] = {
      {0.0f, 200, -1.0f},   {100.0f, 200, 0.0f},
      {200.0f, 200, 1.0f},  {250.0f, 200, 1.0f},  // beyond the scale: the maximum
      {-30.0f, 200, -1.0f}, {std::numeric_limits<float>::quiet_NaN(), 200, -1.0f},
      {50.0f, 0, -1.0f},  // no scale at all: the minimum
  };
  for (const TPositionCase& c : toValue) {
    SCOPED_TRACE(testing::Message() << c.mPosition << " of " << c.mCount);
    EXPECT_FLOAT_EQ(converter->PositionToValue(c.mPosition, c.mCount, range), c.mValue);
  }
  // The same struct read the other way round: the value goes in and the position is expected. NaN
  // lands at position 0, as a value below the range does.
  const TPositionCase toPosition[] = {
      {0.0f, 200, -1.0f},  {100.0f, 200, 0.0f},
      {150.0f, 200, 0.5f}, {200.0f, 200, 3.0f},  // above the range: the end of the scale
      {0.0f, 200, -5.0f},  {0.0f, 200, std::numeric_limits<float>::quiet_NaN()},
  };
  for (const TPositionCase& c : toPosition) {
    SCOPED_TRACE(c.mValue);
    const float position = converter->ValueToPosition(c.mValue, range, c.mCount);
    EXPECT_FLOAT_EQ(position, c.mPosition);
  }
  // A range without length offers nothing to divide by, so its value sits at the start of the
  // scale.
  EXPECT_EQ(converter->ValueToPosition(0.5f, TRange<float>(2.0f, 2.0f), 200), 0.0f);
  // Deltas are not clamped.
  EXPECT_FLOAT_EQ(converter->PositionDeltaToValue(50, 200, range), 0.5f);
  // −600 / 200 × 2 = −6, three times the length of the range. Keeping the sum inside the range is
  // left to the caller.
  EXPECT_FLOAT_EQ(converter->PositionDeltaToValue(-600, 200, range), -6.0f);
  EXPECT_EQ(converter->PositionDeltaToValue(0, 200, range), 0.0f);
  // A count of 0 gives no movement instead of a division by zero.
  EXPECT_EQ(converter->PositionDeltaToValue(5, 0, range), 0.0f);

  TValueConverter<int> integer(TRange<int>(0, 10), TString(), TString(), TString("%d"), TString("%d"));
  EXPECT_EQ(integer.PositionToValue(99.0f, 100, TRange<int>(0, 10)), 9);  // 9.9 cut toward zero
  EXPECT_EQ(integer.PositionDeltaToValue(1, 3, TRange<int>(0, 10)), 3);   // 10 × (1 / 3), not 10 × 0
}

// One value shown as a word: the compressor's ratio ("LIMIT" at 16) and a marker beyond the
// range ("None" at -1).
TEST(SpecialValueValueConverterTest, TheWordShowsForItsValueAndAnyTextHoldingItReadsBack) {
  const TRange<float> ratios(1.0f, 16.0f);
  // The word belongs to the top of the range here, while 1..16 is both display and value range, so
  // other numbers pass unmapped.
  const TSpecialValueValueConverter<float> ratio(ratios, TString(":1"), TString(), 16.0f, TString("LIMIT"),
                                                 TString("%.3f"), TString("%g"));
  EXPECT_EQ(ratio.ValueToString(16.0f, ratios), TString("LIMIT"));
  // A value just below 16 still shows as a number, so being close is not enough for the word. NaN,
  // in the next check, does get the word.
  EXPECT_EQ(ratio.ValueToString(15.999f, ratios), TString("15.999 :1"));
  EXPECT_EQ(ratio.ValueToString(std::numeric_limits<float>::quiet_NaN(), ratios), TString("LIMIT"));
  // The word is looked for anywhere in the text and in any letter case, which is why "NO LIMIT"
  // counts. Other texts are read as numbers, with ":1" ignored as the unit.
  const struct {
    const char* mText;
    float mValue;
  } typed[] = {{"limit", 16.0f}, {"Limit", 16.0f}, {"NO LIMIT", 16.0f}, {"4", 4.0f}, {"2.5:1", 2.5f}};
  for (const auto& c : typed) {
    SCOPED_TRACE(c.mText);
    float value = 0.0f;
    EXPECT_TRUE(ratio.StringToValue(value, TString(c.mText), ratios));
    EXPECT_EQ(value, c.mValue);
  }
  float untouched = 3.0f;
  // Part of the word is not enough, and since "limi" holds no number either, the read fails and
  // writes nothing.
  EXPECT_FALSE(ratio.StringToValue(untouched, TString("limi"), ratios));
  EXPECT_EQ(untouched, 3.0f);

  const TRange<float> counts(1.0f, 256.0f);
  // The marker −1 lies outside 1..256 and must come back from the text as it is; clamping it to
  // the range would turn it into 1.
  const TSpecialValueValueConverter<float> marker(counts, TString(), TString(), -1.0f, TString("None"),
                                                  TString("%.0f"), TString("%g"));
  EXPECT_EQ(marker.ValueToString(-1.0f, counts), TString("None"));
  float value = 0.0f;
  EXPECT_TRUE(marker.StringToValue(value, TString("none"), counts));
  EXPECT_EQ(value, -1.0f);
}
