/*
 * Checks four parameter converters by showing values as text and reading text back. Each test
 * builds one converter, checks its step sizes, and hands it with a value range to
 * ExpectFrequencyTexts, which runs a table for each direction. The tables cover positions inside
 * the range, its ends, and input beyond them, where the converters differ: some clamp, while the
 * note converter does not. Several converters are also run over 0 .. 127, to show that the result
 * depends on the relative position within the range passed in.
 */
#include "dsp/converters/FrequencyValueConverter.h"
#include "dsp/converters/MixerEQMidBandFreqValueConverter.h"
#include "dsp/converters/NoteFrequencyValueConverter.h"
#include "dsp/converters/ResonanceValueConverter.h"

#include "base/core/Ptr.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

namespace {

// One value and the exact text expected for it, including decimals and unit.
struct TFrequencyTextCase {
  float mValue;
  const char* mText;
};

// One text to read. When mRead is false, mValue and mTolerance are ignored.
struct TFrequencyReadCase {
  const char* mText;
  bool mRead;
  float mValue;
  float mTolerance;
};

// Shows and reads every case of both tables through one converter and one value range.
void ExpectFrequencyTexts(const TValueConverter<float>& converter, const TRange<float>& range,
                          std::initializer_list<TFrequencyTextCase> shown,
                          std::initializer_list<TFrequencyReadCase> read) {
  for (const TFrequencyTextCase& c : shown) {
    SCOPED_TRACE(testing::Message() << "show " << c.mValue);
    EXPECT_EQ(converter.ValueToString(c.mValue, range), TString(c.mText));
  }
  for (const TFrequencyReadCase& c : read) {
    SCOPED_TRACE(testing::Message() << "read " << c.mText);
    // The marker lies outside every result expected in the tables, so a failed read that still
    // wrote a value would be noticed.
    float value = -9.0f;
    EXPECT_EQ(converter.StringToValue(value, TString(c.mText), range), c.mRead);
    if (c.mRead) {
      EXPECT_NEAR(value, c.mValue, c.mTolerance);
    } else {
      EXPECT_EQ(value, -9.0f);
    }
  }
}

}  // namespace

TEST(FrequencyValueConverterTest, ShowsKilohertzAlongTheControlCurve) {
  TPtr<TFrequencyValueConverter> converter(new TFrequencyValueConverter(20.0f, 20000.0f));
  EXPECT_EQ(converter->DisplayRange(), TRange<float>(20.0f * 0.001f, 20000.0f * 0.001f));
  EXPECT_EQ(converter->Unit(), TString("kHz"));
  // The small step is a hundredth of the rounded span and the large step a tenth: 20 / 100 = 0.2
  // and 20 / 10 = 2.
  EXPECT_FLOAT_EQ(converter->mSmallStep, 0.2f);  // span 19.98 rounds to 20
  EXPECT_FLOAT_EQ(converter->mLargeStep, 2.0f);
  // The text keeps two decimals, so reading back is not exact: 0.5 is shown as 1.84 kHz, and 1.84
  // reads as 0.50039. Values and texts below the minimum end at the minimum in both directions.
  ExpectFrequencyTexts(*converter, TRange<float>(0.0f, 1.0f),
                       {{0.0f, "0.02 kHz"},
                        {0.25f, "0.46 kHz"},
                        {0.5f, "1.84 kHz"},
                        {1.0f, "20.00 kHz"},
                        {-0.5f, "0.02 kHz"}},  // below the range: the display minimum
                       {{"0.02 kHz", true, 0.0f, 0.0f},
                        {"0.001", true, 0.0f, 0.0f},  // below the display minimum: the range minimum
                        {"-5", true, 0.0f, 0.0f},
                        {"20", true, 1.0f, 1e-6f},
                        {"2.0 kHz", true, 0.51692913f, 1e-6f},
                        {"1,84", true, 0.50039090f, 1e-6f},
                        {"kHz", false, 0.0f, 0.0f}});
  // The curve runs over the parameter's own range.
  ExpectFrequencyTexts(*converter, TRange<float>(0.0f, 127.0f), {{127.0f, "20.00 kHz"}, {63.5f, "1.84 kHz"}},
                       {{"20", true, 127.0f, 1e-4f}});
}

TEST(NoteFrequencyValueConverterTest, ShowsTheNoteOfThePosition) {
  TPtr<TNoteFrequencyValueConverter> converter(new TNoteFrequencyValueConverter());
  EXPECT_EQ(converter->DisplayRange(), TRange<float>(0.0f, 119.0f));
  // The span of 119 is used unrounded here: 119 / 100 and 119 / 10.
  EXPECT_FLOAT_EQ(converter->mSmallStep, 1.19f);
  EXPECT_FLOAT_EQ(converter->mLargeStep, 11.9f);
  // The position is multiplied by 119 and rounded to a note: 1.0 gives 119 = 9 * 12 + 11, shown as
  // B-9, and 1.02 gives 121.38, so 121, which has no name. Reading divides the note by 119, so C-5
  // returns 60 / 119, about 0.5042, and not the 0.5 that displayed it. A bare number such as "59"
  // is refused; note names are read in either case.
  ExpectFrequencyTexts(*converter, TRange<float>(0.0f, 1.0f),
                       {{0.0f, "C-0"},
                        {0.5f, "C-5"},  // 59.5 rounds away from zero to 60
                        {1.0f, "B-9"},
                        {-0.004f, "C-0"},
                        {-0.01f, "---"},  // −1.19 rounds to −1
                        {1.01f, "OFF"},   // note 120, the off note
                        {1.02f, "???"}},
                       {{"C-5", true, 60.0f / 119.0f, 1e-7f},
                        {"b-9", true, 1.0f, 1e-7f},
                        {"OFF", true, 120.0f / 119.0f, 1e-6f},  // beyond the range, not clamped
                        {"59", false, 0.0f, 0.0f}});
  ExpectFrequencyTexts(*converter, TRange<float>(0.0f, 127.0f), {{63.5f, "C-5"}},
                       {{"C-0", true, 0.0f, 0.0f}});
}

TEST(ResonanceValueConverterTest, ShowsAPercentage) {
  TPtr<TResonanceValueConverter> converter(new TResonanceValueConverter());
  EXPECT_FLOAT_EQ(converter->mSmallStep, 1.0f);
  EXPECT_FLOAT_EQ(converter->mLargeStep, 10.0f);
  // The parameter's share of its range is shown times 100, and reading divides by 100 again. A
  // unit without a number is refused.
  ExpectFrequencyTexts(*converter, TRange<float>(0.0f, 1.0f), {{0.25f, "25.000 %"}, {1.0f, "100.000 %"}},
                       {{"25 %", true, 0.25f, 1e-7f}, {"%", false, 0.0f, 0.0f}});
}

TEST(MixerEQMidBandFreqValueConverterTest, ShowsTheBandCentreOnASquareLaw) {
  TPtr<TMixerEQMidBandFreqValueConverter> converter(new TMixerEQMidBandFreqValueConverter());
  // These steps are not a hundredth and a tenth of the 3000 Hz between the two ends shown, unlike
  // those of the other converters tested here.
  EXPECT_FLOAT_EQ(converter->mSmallStep, 10.0f);
  EXPECT_FLOAT_EQ(converter->mLargeStep, 100.0f);
  // The numbers follow 400 + 3000 * x^2: at 0.5 that is 400 + 750 = 1150 Hz. Reading takes the
  // root, sqrt(750 / 3000) = 0.5, so text below 400 has to end at 0, as the root would be of a
  // negative number.
  ExpectFrequencyTexts(*converter, TRange<float>(0.0f, 1.0f),
                       {{0.0f, "400 Hz"}, {0.5f, "1150 Hz"}, {1.0f, "3400 Hz"}},
                       {{"3400", true, 1.0f, 0.0f},
                        {"400 Hz", true, 0.0f, 0.0f},
                        {"1150", true, 0.5f, 1e-7f},
                        {"100", true, 0.0f, 0.0f},  // below the display range
                        {"Hz", false, 0.0f, 0.0f}});
}
