/*
 * Checks integer and float ranges, their text form and the level pair's threshold. The text tests
 * cover both directions, reading and writing, and what a refused text leaves behind.
 */
#include "base/values/Range.h"
#include "tests/support/StringPrinting.h"

#include "base/text/String.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>

namespace {


}  // namespace

// The ends are not sorted, so 5 to 2 has length 2 - 5 = -3. For all ints the difference is
// 4294967295, which in 32 bits reads as -1.
TEST(RangeTest, EndsAreKeptAsGiven) {
  const TIntRange reversed(5, 2);
  EXPECT_EQ(reversed.Min(), 5);
  EXPECT_EQ(reversed.Max(), 2);
  EXPECT_EQ(reversed.Length(), -3);

  const TFloatRange unit(-0.5f, 1.0f);
  EXPECT_EQ(unit.Min(), -0.5f);
  EXPECT_EQ(unit.Length(), 1.5f);

  // The length of the range of all ints wraps rather than overflowing.
  EXPECT_EQ(TIntRange(INT_MIN, INT_MAX).Length(), -1);
}

TEST(RangeTest, LevelPairThreshold) {
  TLevelPair pair;
  MakeLevelPair(pair, 32767.0, 0.85f);
  EXPECT_EQ(pair.mLevel, 32767.0);
  // The single-precision fraction, not 0.85 itself.
  EXPECT_DOUBLE_EQ(pair.mThreshold, 27851.950781226158);
  // 0.85f is really about 0.8500000238, which lifts the product from 27851.95 to about
  // 27851.95078.
  EXPECT_NE(pair.mThreshold, 32767.0 * 0.85);
}

TEST(RangeTest, IntRangeTexts) {
  struct TCase {
    const char16_t* mText;
    bool mParses;
    TIntRange mRange;
  };
  // Spaces before a number are accepted and reversed ends stay reversed, but there must be exactly
  // two numbers.
  const TCase cases[] = {
      {u"0:127", true, {0, 127}}, {u"-5:5", true, {-5, 5}}, {u"10:2", true, {10, 2}},
      {u" 1: 2", true, {1, 2}},   {u"1", false, {}},        {u"1:2:3", false, {}},
      {u"a:2", false, {}},        {u"1:", false, {}},       {u"", false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf8(c.mText));
    // Preset to 7:8, so a refused text that changed either end would show.
    TIntRange range(7, 8);
    EXPECT_EQ(range.FromString(c.mText), c.mParses);
    EXPECT_EQ(range, c.mParses ? c.mRange : TIntRange(7, 8));
  }
  EXPECT_EQ(TIntRange(-5, 127).ToString(), TString(u"-5:127"));
}

TEST(RangeTest, FloatRangeTexts) {
  struct TCase {
    const char16_t* mText;
    bool mParses;
    TFloatRange mRange;
  };
  const TCase cases[] = {
      {u"-1.5:2.25", true, {-1.5f, 2.25f}},
      {u"0.100000001:20000", true, {0.1f, 20000.0f}},
      {u"0,5:1", true, {0.5f, 1.0f}},  // either decimal separator
      {u"1e3:-INF", true, {1000.0f, -std::numeric_limits<float>::infinity()}},
      {u"1.5", false, {}},
      {u"1:2:3", false, {}},
      {u"x:1", false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf8(c.mText));
    TFloatRange range(7.0f, 8.0f);
    EXPECT_EQ(range.FromString(c.mText), c.mParses);
    EXPECT_EQ(range, c.mParses ? c.mRange : TFloatRange(7.0f, 8.0f));
  }
  EXPECT_EQ(TFloatRange(-1.5f, 2.25f).ToString(), TString(u"-1.5:2.25"));
  EXPECT_EQ(TFloatRange(0.1f, 20000.0f).ToString(), TString(u"0.100000001:20000"));
  // "%.9g" keeps every float exactly.
  for (float value : {0.1f, 1.0f / 3.0f, -123.456f, 1e-30f, 3.4e38f}) {
    // The comparison is exact: nine significant digits are enough to tell any two floats apart.
    // Using the value and its negative tries both signs at each end.
    TFloatRange back;
    ASSERT_TRUE(back.FromString(TFloatRange(value, -value).ToString()));
    EXPECT_EQ(back, TFloatRange(value, -value));
  }
}
