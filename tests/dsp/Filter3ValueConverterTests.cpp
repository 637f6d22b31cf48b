// The display converters of "Filter 3" and the Q maps behind them: texts of values, typed texts
// (limited to 0 .. 14 before the inverse map), the type mappings and the converters without
// behaviour of their own.

#include "dsp/converters/Filter3ValueConverters.h"

#include "base/core/Ptr.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct TQTextCase {
  const char* mName;
  TPtr<TValueConverter<float>> mConverter;
  float mValue;
  const char* mText;
};

// The number given to each converter selects its Q law. Type 0 shows the value plus 1, type 3
// falls from 14 to 0, and type 7 shows at least 1. The notch law is 14 * (v / 14)^4 with a floor
// of 0.001, so 7 gives 14 / 16 = 0.875.
TEST(Filter3ValueConverterTest, QConvertersShowTheDesignQ) {
  // The range describes the stored value, not the text: the low-pass at 14 shows 15.000.
  const TRange<float> range(0.0f, 14.0f);
  const TPtr<TValueConverter<float>> rbjLow(new TFilter3BiquadRbjQValueConverter(0));
  const TPtr<TValueConverter<float>> rbjBand(new TFilter3BiquadRbjQValueConverter(3));
  const TPtr<TValueConverter<float>> rbjNotch(new TFilter3BiquadRbjQValueConverter(4));
  const TPtr<TValueConverter<float>> rbjShelf(new TFilter3BiquadRbjQValueConverter(7));
  const TPtr<TValueConverter<float>> bw4Stop(new TFilter3BiquadButterworthQValueConverter<4>(3));
  const TPtr<TValueConverter<float>> bw8Low(new TFilter3BiquadButterworthQValueConverter<8>(0));
  const TPtr<TValueConverter<float>> bw8Band(new TFilter3BiquadButterworthQValueConverter<8>(2));
  const TQTextCase cases[] = {
      {"rbj low-pass", rbjLow, 0.0f, "1.000"},       {"rbj low-pass", rbjLow, 14.0f, "15.000"},
      {"rbj band-pass", rbjBand, 0.0f, "14.000"},    {"rbj band-pass", rbjBand, 14.0f, "0.000"},
      {"rbj notch", rbjNotch, 0.0f, "0.001"},        {"rbj notch", rbjNotch, 14.0f, "14.000"},
      {"rbj notch", rbjNotch, 7.0f, "0.875"},        {"rbj shelf", rbjShelf, 0.5f, "1.000"},
      {"rbj shelf", rbjShelf, 3.0f, "3.000"},        {"butterworth band-stop", bw4Stop, 7.0f, "0.875"},
      {"butterworth band-stop", bw4Stop, 0.0f, "0.001"}, {"butterworth low-pass", bw8Low, 5.5f, "5.500"},
      {"butterworth band-pass", bw8Band, 0.0f, "14.000"},
  };
  for (const TQTextCase& c : cases) {
    SCOPED_TRACE(c.mName);
    EXPECT_EQ(c.mConverter->ValueToString(c.mValue, range), TString(c.mText)) << c.mValue;
  }
}

TEST(Filter3ValueConverterTest, TypedQIsLimitedAndMappedBack) {
  const TRange<float> range(0.0f, 14.0f);
  struct TReadCase {
    int32_t mRbjType;
    const char* mText;
    float mStored;
  };
  // For type 0, "15" is first cut to 14 and then mapped to 14 - 1 = 13, while "-4" becomes 0 and
  // then -1. The limit applies to the typed Q, so the stored result can lie below the range. Type
  // 7 stores 0.5 as typed, although it would be shown as 1.000.
  const TReadCase cases[] = {
      {0, "15", 13.0f}, {0, "3", 2.0f}, {0, "-4", -1.0f}, {3, "14", 0.0f},   {3, "0", 14.0f},
      {7, "0.5", 0.5f}, {4, "14", 14.0f}, {4, "20", 14.0f}, {2, "-1", 14.0f},
  };
  for (const TReadCase& c : cases) {
    SCOPED_TRACE(c.mText);
    const TFilter3BiquadRbjQValueConverter converter(c.mRbjType);
    // The start value lies outside every expected result, so a converter that returns true without
    // storing anything is noticed.
    float stored = -99.0f;
    ASSERT_TRUE(converter.StringToValue(stored, TString(c.mText), range)) << c.mRbjType;
    EXPECT_NEAR(stored, c.mStored, 1e-5f) << c.mRbjType;
  }
  // The Butterworth type 3 uses the notch law, whose inverse takes a fourth root: 14 * (0.875 /
  // 14)^(1/4) = 14 * 0.5 = 7.
  const TFilter3BiquadButterworthQValueConverter<8> stop(3);
  float stored = 0.0f;
  ASSERT_TRUE(stop.StringToValue(stored, TString("0.875"), range));
  EXPECT_NEAR(stored, 7.0f, 1e-5f);
  // Text that is not a number must be refused and leave the caller's value as it was.
  stored = 5.0f;
  EXPECT_FALSE(stop.StringToValue(stored, TString("wide"), range));
  EXPECT_EQ(stored, 5.0f);
}

TEST(Filter3ValueConverterTest, QMapsAndTypeMappings) {
  // The falling curve and the notch's fourth power invert each other inside 0 .. 14.
  for (const double v : {0.0, 0.5, 3.0, 7.0, 14.0}) {
    EXPECT_NEAR(RbjQToParameter(2, RbjQFromParameter(2, v)), v, 1e-9) << v;
    // The floor of 0.001 makes small parameters irreversible: 0 and 0.5 both come back as 14 *
    // (0.001 / 14)^(1/4), about 1.287. The other values of the loop lie above the floor and return
    // unchanged.
    EXPECT_NEAR(ButterworthQToParameter(3, ButterworthQFromParameter(3, v)), v < 0.7 ? RbjQToParameter(4, 0.001) : v,
                1e-9)
        << v;
    // The two families number the same law differently: Butterworth type 2 must agree exactly with
    // RBJ type 3.
    EXPECT_EQ(ButterworthQFromParameter(2, v), RbjQFromParameter(3, v));
    EXPECT_EQ(ButterworthQFromParameter(0, v), v);
    EXPECT_EQ(RbjQFromParameter(6, v), v);
  }
  EXPECT_EQ(RbjQFromParameter(8, 0.2), 1.0);
  // A parameter below 0 gives the same Q as 0, here the top of the falling curve.
  EXPECT_EQ(RbjQFromParameter(3, -2.0), 14.0);
  // The index is the filter's type and the entry is the number expected for that family, so type 3
  // becomes 4 for RBJ but 3 for Butterworth, both of which select the notch law.
  const int32_t rbj[] = {0, 8, 3, 4, 7, 1};
  const int32_t butterworth[] = {0, 4, 2, 3, 5, 1};
  for (int32_t type = 0; type < 6; ++type) {
    EXPECT_EQ(Filter3TypeToRbjType(type), rbj[type]);
    EXPECT_EQ(Filter3TypeToButterworthType(type), butterworth[type]);
  }
  // Types just outside either end of the table, and far beyond it, fall back to 0, the same result
  // as type 0.
  for (const int32_t odd : {-1, 6, 100}) {
    EXPECT_EQ(Filter3TypeToRbjType(odd), 0);
    EXPECT_EQ(Filter3TypeToButterworthType(odd), 0);
  }
}

TEST(Filter3ValueConverterTest, CutoffVoidGainAndResonanceTexts) {
  const TFilter3CutoffValueConverter cutoff;
  const TRange<float> unit(0.0f, 1.0f);
  EXPECT_EQ(cutoff.ValueToString(1.0f, unit), TString("22.05 kHz"));
  // The scale is not linear: the middle of the range is 2 kHz, not half of 22.05 kHz.
  EXPECT_EQ(cutoff.ValueToString(0.5f, unit), TString("2.00 kHz"));
  EXPECT_EQ(cutoff.ValueToString(0.0f, unit), TString("0.00 kHz"));
  float typed = 0.0f;
  // The unit may be left out of typed text.
  ASSERT_TRUE(cutoff.StringToValue(typed, TString("2.00"), unit));
  EXPECT_NEAR(typed, 0.5f, 1e-3f);
  EXPECT_EQ(cutoff.Unit(), TString("kHz"));

  const TFilter3VoidValueConverter none;
  const TRange<float> q(0.0f, 14.0f);
  EXPECT_EQ(none.ValueToString(3.0f, q), TString("None"));
  EXPECT_EQ(none.ValueToString(-60.0f, TRange<float>(-60.0f, 0.0f)), TString("None"));
  float value = 2.0f;
  EXPECT_FALSE(none.StringToValue(value, TString("1"), q));
  // Even the text that the converter shows itself is refused, so the value can't be changed by
  // typing.
  EXPECT_FALSE(none.StringToValue(value, TString("None"), q));
  EXPECT_EQ(value, 2.0f);

  const TPtr<TValueConverter<float>> resonance(NewFilter3ResonanceValueConverter());
  // The percentage is relative to the top of the range: 7 / 14 is 50 %.
  EXPECT_EQ(resonance->ValueToString(7.0f, q), TString("50.000 %"));
  EXPECT_EQ(resonance->ValueToString(14.0f, q), TString("100.000 %"));
  EXPECT_EQ(resonance->Unit(), TString("%"));
  const TPtr<TValueConverter<float>> gain(NewFilter3GainValueConverter());
  // The gain is stored in decibels already, so the text shows the value itself with two decimals.
  EXPECT_EQ(gain->ValueToString(-6.0f, TRange<float>(-60.0f, 0.0f)), TString("-6.00 dB"));
  EXPECT_EQ(gain->Unit(), TString("dB"));
}

}  // namespace
