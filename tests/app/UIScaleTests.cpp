/*
 * Pins down how a UI scale factor is chosen, named and applied. A DPI value leads to a factor, the
 * factor to a ratio over 8, and ScaleByRatio and UnscaleByRatio use such a ratio to turn pixels
 * into logical units and back. The automatic factor takes the DPI from the fake screen through a
 * cache, so a test that changes the screen must call ForgetCachedSystemDpi before the change shows
 * there.
 */
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/ScaleRatios.h"

#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using UIScaleTest = AppFrameworkTest;

// Gives the ratio as it is stored, not reduced: 200 % reads "16/8" and not "2/1", so the tests
// also fix the denominator.
std::string RatioText(const TRatio& ratio) {
  return std::to_string(ratio.mNumerator) + "/" + std::to_string(ratio.mDenominator);
}

// A factor of n/8 begins at 96 · n / 8 = 12 · n DPI. 107 stays at 100 % because 9/8 needs 108, and
// 335 stays at 300 % because 28/8 needs 336. Values under 96 get 100 %, and values past the last
// step get 350 %.
TEST_F(UIScaleTest, TheSystemDpiChoosesTheLargestFactorItReaches) {
  struct TDpiCase {
    int mDpi;
    TGraphPort::TScaleFactor mFactor;
  };
  const std::vector<TDpiCase> cases = {
      {0, TGraphPort::kScale100},    {96, TGraphPort::kScale100},   {107, TGraphPort::kScale100},
      {108, TGraphPort::kScale112},  {119, TGraphPort::kScale112},  {120, TGraphPort::kScale125},
      {132, TGraphPort::kScale137},  {144, TGraphPort::kScale150},  {156, TGraphPort::kScale162},
      {168, TGraphPort::kScale175},  {180, TGraphPort::kScale187},  {191, TGraphPort::kScale187},
      {192, TGraphPort::kScale200},  {216, TGraphPort::kScale225},  {240, TGraphPort::kScale250},
      {288, TGraphPort::kScale300},  {335, TGraphPort::kScale300},  {336, TGraphPort::kScale350},
      {10000, TGraphPort::kScale350},
  };
  for (const TDpiCase& testCase : cases) {
    EXPECT_EQ(TGraphPort::ScaleFactorForDpi(testCase.mDpi), testCase.mFactor) << testCase.mDpi << " DPI";
  }
}

TEST_F(UIScaleTest, EachFactorStandsForItsRatioOverEight) {
  const std::vector<std::string> expected = {"8/8",   "9/8",   "10/8",  "11/8",  "12/8",  "13/8",
                                             "14/8",  "15/8",  "16/8",  "18/8",  "20/8",  "24/8",
                                             "28/8"};
  for (int factor = TGraphPort::kScale100; factor < TGraphPort::kScaleFactorCount; ++factor) {
    // kScaleAuto is 0 and kScale100 is 1, hence the offset of one into the list.
    EXPECT_EQ(RatioText(TGraphPort::ScaleRatioForFactor(factor)), expected[factor - 1]) << "factor " << factor;
  }
  // Numbers outside the enum, just below and just past its range, fall back to 100 %.
  EXPECT_EQ(RatioText(TGraphPort::ScaleRatioForFactor(-1)), "8/8");
  EXPECT_EQ(RatioText(TGraphPort::ScaleRatioForFactor(TGraphPort::kScaleFactorCount)), "8/8");
}

// The automatic factor follows the screen's DPI, measured once and kept until forgotten.
TEST_F(UIScaleTest, TheAutomaticFactorUsesTheCachedSystemDpi) {
  EXPECT_EQ(TGraphPort::SystemDpi(), 96);
  EXPECT_EQ(RatioText(TGraphPort::ScaleRatioForFactor(TGraphPort::kScaleAuto)), "8/8");

  InstallFakeScreen(MakeFullHdScreen(107));
  // Without this call the automatic factor would keep using the DPI measured for the screen
  // before.
  TUiScale::ForgetCachedSystemDpi();
  EXPECT_EQ(RatioText(TGraphPort::ScaleRatioForFactor(TGraphPort::kScaleAuto)), "8/8");

  mScreen->SetDpi(108);
  EXPECT_EQ(RatioText(TGraphPort::ScaleRatioForFactor(TGraphPort::kScaleAuto)), "8/8") << "still the cached 107";
  TUiScale::ForgetCachedSystemDpi();
  EXPECT_EQ(RatioText(TGraphPort::ScaleRatioForFactor(TGraphPort::kScaleAuto)), "9/8");
  EXPECT_EQ(RatioText(TGraphPort::ScaleRatioForFactor(TGraphPort::kScale200)), "16/8") << "a fixed factor ignores the DPI";

  mScreen->SetDpi(72);
  // The cache still holds 108 here and nothing has cleared it, yet the answer is 96: SystemDpi
  // asks the screen itself, and only the automatic factor works from the cached value.
  EXPECT_EQ(TGraphPort::SystemDpi(), 96) << "never below the default";
  mScreen->SetDpi(0);
  EXPECT_EQ(TGraphPort::SystemDpi(), 96) << "a screen that cannot tell";
}

TEST_F(UIScaleTest, FactorNamesAreTheStoredTexts) {
  const std::vector<std::u16string> names = {u"Auto",   u"100.0%", u"112.5%", u"125.0%", u"137.5%",
                                             u"150.0%", u"162.5%", u"175.0%", u"187.5%", u"200.0%",
                                             u"225.0%", u"250.0%", u"300.0%", u"350.0%"};
  // Stops the test when the enum and the list differ in length, as the loop indexes the list by
  // factor.
  ASSERT_EQ(static_cast<int>(names.size()), TGraphPort::kScaleFactorCount);
  for (int factor = 0; factor < TGraphPort::kScaleFactorCount; ++factor) {
    TObservableEnum<TGraphPort::TScaleFactor> written(static_cast<TGraphPort::TScaleFactor>(factor));
    EXPECT_EQ(written.ToString(), TString(names[factor].c_str()));
    // Starts from a value other than the expected one, so a FromString that did nothing would be
    // noticed.
    TObservableEnum<TGraphPort::TScaleFactor> read(factor == 0 ? TGraphPort::kScale350 : TGraphPort::kScaleAuto);
    read.FromString(written.ToString());
    EXPECT_EQ(read.Value(), factor) << "factor " << factor;
  }
}

// A text must match a whole name: leaving out the decimals or the percent sign, or adding letters
// to "Auto", changes nothing. Letter case does not matter.
TEST_F(UIScaleTest, AnUnknownFactorNameLeavesTheValue) {
  for (const char16_t* text : {u"137%", u"137.5", u"", u"Automatic", u"400.0%"}) {
    TObservableEnum<TGraphPort::TScaleFactor> factor(TGraphPort::kScale150);
    factor.FromString(TString(text));
    EXPECT_EQ(factor.EnumValue(), TGraphPort::kScale150) << TString(text).ToStdString(TString::kEncodingUtf8);
  }
  TObservableEnum<TGraphPort::TScaleFactor> anyCase(TGraphPort::kScale150);
  anyCase.FromString(TString(u"auto"));
  EXPECT_EQ(anyCase.EnumValue(), TGraphPort::kScaleAuto);
}

// Scaling computes value · denominator / numerator and unscaling value · numerator / denominator,
// both cut toward zero, so -7 by 12/8 scales to -4. They are not exact inverses: 5 units become 7
// pixels, and 7 pixels only 4 units. A zero divisor gives INT_MAX for both coordinates.
TEST_F(UIScaleTest, RatiosConvertBetweenLogicalUnitsAndPixelsTruncating) {
  struct TRatioCase {
    TPointT<int> mPoint;
    TRatio mRatio;
    TPointT<int> mScaled;    // ScaleByRatio: pixels to logical units
    TPointT<int> mUnscaled;  // UnscaleByRatio: logical units to pixels
  };
  const std::vector<TRatioCase> cases = {
      {{10, 5}, {12, 8}, {6, 3}, {15, 7}},
      {{15, 7}, {12, 8}, {10, 4}, {22, 10}},
      {{-15, -7}, {12, 8}, {-10, -4}, {-22, -10}},
      {{1824, 936}, {8, 8}, {1824, 936}, {1824, 936}},
      {{1824, 936}, {16, 8}, {912, 468}, {3648, 1872}},
      {{3, 4}, {0, 8}, {INT_MAX, INT_MAX}, {0, 0}},
      {{3, 4}, {8, 0}, {0, 0}, {INT_MAX, INT_MAX}},
      // 32-bit products wrap: 2^30 · 4 is 0.
      {{1 << 30, 1}, {4, 1}, {1 << 28, 0}, {0, 4}},
      // The most negative coordinate divided by -1 wraps to itself instead of trapping.
      {{INT_MIN, 1}, {-1, 1}, {INT_MIN, -1}, {INT_MIN, -1}},
  };
  for (const TRatioCase& testCase : cases) {
    SCOPED_TRACE(std::to_string(testCase.mPoint.mX) + "," + std::to_string(testCase.mPoint.mY) + " by " +
                 RatioText(testCase.mRatio));
    const TPointT<int> scaled = ScaleByRatio(testCase.mPoint, testCase.mRatio);
    const TPointT<int> unscaled = UnscaleByRatio(testCase.mPoint, testCase.mRatio);
    EXPECT_EQ(scaled.mX, testCase.mScaled.mX);
    EXPECT_EQ(scaled.mY, testCase.mScaled.mY);
    EXPECT_EQ(unscaled.mX, testCase.mUnscaled.mX);
    EXPECT_EQ(unscaled.mY, testCase.mUnscaled.mY);
  }
}

}  // namespace
