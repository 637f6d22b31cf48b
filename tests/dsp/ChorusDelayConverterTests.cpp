/*
 * Checks a converter between a stored parameter value and the time text shown for it. Showing
 * squares the value, scales it by the display range given at construction and prints two decimals.
 * Reading parses a number and takes the square root of its share of that range. The last test
 * chains both directions, so a change to one side has to be matched in the other.
 */
#include "dsp/converters/ChorusDelayConverter.h"

#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ChorusDelayConverterTest, ShowsTheSquareOfTheValueOverTheDisplayRange) {
  const TChorusDelayConverter converter(TRange<float>(0.0f, 1000.0f));
  const TRange<float> range(0.0f, 1.0f);
  struct TShowCase {
    float mValue;
    const char16_t* mText;
  };
  const TShowCase cases[] = {
      {0.5f, u"250.00 ms"}, {0.0f, u"0.00 ms"}, {1.0f, u"1000.00 ms"}, {0.1f, u"10.00 ms"},
  };
  for (const TShowCase& c : cases) {
    EXPECT_EQ(converter.ValueToString(c.mValue, range), TString(c.mText)) << c.mValue;
  }
  // The parameter range plays no part: the value itself is squared.
  EXPECT_EQ(converter.ValueToString(0.5f, TRange<float>(0.0f, 10.0f)), TString(u"250.00 ms"));
  // Another display range: 50 ms at most.
  const TChorusDelayConverter shorter(TRange<float>(0.0f, 100.0f));
  EXPECT_EQ(shorter.ValueToString(0.5f, range), TString(u"25.00 ms"));
}

TEST(ChorusDelayConverterTest, ReadsTypedTimesBackThroughTheSquareRoot) {
  const TChorusDelayConverter converter(TRange<float>(0.0f, 1000.0f));
  const TRange<float> range(0.0f, 1.0f);
  struct TReadCase {
    const char16_t* mText;
    float mValue;
  };
  const TReadCase cases[] = {
      {u"250", 0.5f}, {u"250 ms", 0.5f}, {u"1000", 1.0f}, {u"0", 0.0f}, {u"-20", 0.0f}, {u"4000", 2.0f},
  };
  for (const TReadCase& c : cases) {
    SCOPED_TRACE(Utf8(TString(c.mText)));
    // A start value that no case expects, so a result of 0 proves that the call wrote it. Text
    // "4000" gives sqrt(4000 / 1000) = 2, so values above the parameter maximum are not clamped.
    float value = -7.0f;
    EXPECT_TRUE(converter.StringToValue(value, TString(c.mText), range));
    EXPECT_FLOAT_EQ(value, c.mValue);
  }
  // At or below the display minimum the result is the parameter range's minimum.
  float value = 0.0f;
  EXPECT_TRUE(converter.StringToValue(value, TString(u"-1"), TRange<float>(0.25f, 1.0f)));
  EXPECT_EQ(value, 0.25f);
  // A text without a number is refused and leaves the value alone.
  value = 0.3f;
  EXPECT_FALSE(converter.StringToValue(value, TString(u"slow"), range));
  EXPECT_FALSE(converter.StringToValue(value, TString(), range));
  EXPECT_EQ(value, 0.3f);
}

TEST(ChorusDelayConverterTest, ShownTextReadsBackToTheSameValue) {
  const TChorusDelayConverter converter(TRange<float>(0.0f, 1000.0f));
  const TRange<float> range(0.0f, 1.0f);
  for (const float value : {0.05f, 0.3f, 0.5f, 0.77f, 1.0f}) {
    float read = -1.0f;
    ASSERT_TRUE(converter.StringToValue(read, converter.ValueToString(value, range), range));
    // Printing rounds to 0.01 ms, so up to 0.005 ms is lost. Near 0.05 the square root turns that
    // into about 5e-5, which the tolerance has to cover.
    EXPECT_NEAR(read, value, 1e-4f) << value;
  }
  EXPECT_EQ(converter.Unit(), TString(u"ms"));
  EXPECT_TRUE(converter.Prefix().IsEmpty());
}

}  // namespace
