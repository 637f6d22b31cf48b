/*
 * Pins the lookup functions of two filter type lists, one taking an unsigned type and one a signed
 * legacy type, to literal tables of names, converters and ramp coefficients. Each row goes through
 * the factory functions, and the converter that comes back is recognised by the text it shows for
 * one fixed value, backed by a dynamic_cast in the first test. Further tests run the legacy cutoff
 * laws in both directions, check two mappings from old codes to legacy types, and check that the
 * cutoff law does not allocate on a realtime thread. The tests share nothing but constants, so
 * their order does not matter.
 */
#include "dsp/converters/CutoffToHz.h"
#include "dsp/converters/FilterBank3TypeTables.h"
#include "dsp/converters/FrequencyValueConverter.h"
#include "dsp/converters/LegacyFilterTypes.h"
#include "dsp/converters/NoteFrequencyValueConverter.h"
#include "dsp/converters/ResonanceValueConverter.h"

#include "tests/support/AllocationTrap.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace {

const TRange<float> kCatalogueUnitRange(0.0f, 1.0f);
const TRange<float> kCatalogueCutoffRange(0.0f, 127.0f);

// How each kind of converter shows a value of 64 over 0 .. 127; tells the kinds apart.
constexpr const char* kLegacyCutoffAt64 = "5.635 kHz";
// A third of the plain cutoff law: 5634.5 Hz / 3 is about 1878 Hz.
constexpr const char* kLegacyTwoPoleAt64 = "1.878 kHz";
// Two thirds of the plain cutoff law: 5634.5 Hz * 2 / 3 is about 3756 Hz.
constexpr const char* kLegacyCompDistAt64 = "3.756 kHz";
// This one fits a straight line from 320 Hz at 0 to 16532 Hz at 127, about 127.66 Hz per unit: 320
// + 64 * 127.66 is about 8490 Hz.
constexpr const char* kLegacyBellAt64 = "8.490 kHz";
// 64 / 127 = 0.50394, so the value is shown as its share of the range.
constexpr const char* kLegacyPercentAt64 = "50.394 %";

}  // namespace

TEST(FilterBank3TypeTablesTest, EveryTypeHasItsNamesConvertersAndRamps) {
  // The converters are told apart by how they show the middle of a 0 .. 1 parameter.
  constexpr const char* kKilohertz = "1.67 kHz";  // 40 Hz .. 18 kHz along the control curve
  // Position 0.5 on the note scale 0 .. 119 is 59.5, which rounds to note 60; 60 / 12 = 5 with no
  // remainder gives C in octave 5.
  constexpr const char* kNote = "C-5";
  constexpr const char* kPercent = "50.000 %";
  // A span symmetric about zero has 0 in its middle, which tells it apart from the 50 % of a 0 ..
  // 100 span.
  constexpr const char* kTone = "0.000 %";  // −100 .. 100
  // The rows cover types 0 .. 21 and two values past the end. Those two must give the same results
  // as type 0, so an unknown type still yields usable converters and names.
  const struct {
    uint32_t mType;
    const char* mCutoffText;
    const char* mCutoffName;
    const char* mResonanceName;
    float mCutoffRamp;
  } cases[] = {
      {0, kPercent, "Cutoff", "Resonance", 1.0f / 64.0f},
      {1, kKilohertz, "Cutoff", "Resonance", 1.0f / 128.0f},
      {2, kKilohertz, "Cutoff", "Resonance", 1.0f / 128.0f},
      {3, kKilohertz, "Cutoff", "Resonance", 1.0f / 128.0f},
      {4, kKilohertz, "Cutoff", "Resonance", 1.0f / 128.0f},
      {5, kKilohertz, "Cutoff", "Resonance", 1.0f / 128.0f},
      {6, kKilohertz, "Cutoff", "Resonance", 1.0f / 128.0f},
      {7, kKilohertz, "Cutoff", "Resonance", 1.0f / 128.0f},
      {8, kKilohertz, "Frequency", "Resonance", 1.0f / 128.0f},
      {9, kKilohertz, "Frequency", "Resonance", 1.0f / 128.0f},
      {10, kKilohertz, "Frequency", "Resonance", 1.0f / 128.0f},
      {11, kKilohertz, "Frequency", "Bandwidth", 1.0f / 128.0f},
      {12, kKilohertz, "Frequency", "Bandwidth", 1.0f / 128.0f},
      {13, kPercent, "Vowel", "Resonance", 1.0f / 128.0f},
      {14, kNote, "Note", "Feedback", 1.0f / 1024.0f},
      {15, kKilohertz, "Frequency", "BitDepth", 1.0f / 128.0f},
      {16, kTone, "Tone", "Amount", 1.0f / 128.0f},
      {17, kTone, "Tone", "Amount", 1.0f / 128.0f},
      {18, kNote, "Note", "Dry/Wet", 1.0f / 16.0f},
      {19, kNote, "Note", "Dry/Wet", 1.0f / 16.0f},
      {20, kNote, "Note", "Dry/Wet", 1.0f / 16.0f},
      {21, kNote, "Note", "Dry/Wet", 1.0f / 16.0f},
      {22, kPercent, "Cutoff", "Resonance", 1.0f / 64.0f},  // beyond the types: as "None"
      {0xFFFFFFFFu, kPercent, "Cutoff", "Resonance", 1.0f / 64.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mType);
    // A new converter is requested for each row and held by a TPtr, so nothing carries over from
    // one type to the next.
    const TPtr<TValueConverter<float>> cutoff = CreateFilterCutoffConverter(c.mType);
    ASSERT_TRUE(cutoff);
    EXPECT_EQ(cutoff->ValueToString(0.5f, kCatalogueUnitRange), TString(c.mCutoffText));
    // This compares pointers, not characters. It works because the rows store the very constants
    // declared above; a new row must use kKilohertz or kNote too, since a separate literal with
    // the same text need not have the same address.
    EXPECT_EQ(dynamic_cast<TFrequencyValueConverter*>(cutoff.Get()) != nullptr, c.mCutoffText == kKilohertz);
    EXPECT_EQ(dynamic_cast<TNoteFrequencyValueConverter*>(cutoff.Get()) != nullptr, c.mCutoffText == kNote);
    const TPtr<TValueConverter<float>> resonance = CreateFilterResonanceConverter(c.mType);
    // The class is the same for every type, including the two past the end; only the displayed
    // name of the second parameter varies.
    EXPECT_NE(dynamic_cast<TResonanceValueConverter*>(resonance.Get()), nullptr);
    EXPECT_EQ(GetFilterCutoffName(c.mType), TString(c.mCutoffName));
    EXPECT_EQ(GetFilterResonanceName(c.mType), TString(c.mResonanceName));
    // The coefficients are powers of two and therefore exact in a float, so an exact comparison is
    // sound here.
    EXPECT_EQ(GetFilterCutoffRampCoefficient(c.mType), c.mCutoffRamp);
  }
  EXPECT_EQ(GetFilterParameterRampCoefficient(), 0.015625f);
  // The decimator's frequency is the 40 .. 18000 Hz converter.
  EXPECT_EQ(CreateFilterCutoffConverter(15)->DisplayRange(),
            TRange<float>(40.0f * 0.001f, 18000.0f * 0.001f));

  const TStringDeque names = FilterBank3TypeNames();
  // 22 names match types 0 .. 21 of the table above. The size is asserted first because the
  // indexing below would otherwise read past the end of a shorter list.
  ASSERT_EQ(names.size(), 22u);
  EXPECT_EQ(names[0], TString("None"));
  EXPECT_EQ(names[4], TString("LP Diode"));
  EXPECT_EQ(names[11], TString("BandPass"));
  EXPECT_EQ(names[16], TString("Dist Shape"));
  EXPECT_EQ(names[21], TString("AM Pulse"));
}

TEST(LegacyFilterTypesTest, TheTwentyOneTypesHaveTheirExactNames) {
  const TStringDeque names = LegacyFilterTypeNames();
  const char* const expected[] = {
      "None",      "LP 2x2 Pole", "LP 2 Pole",   "LP Biquad", "LP Moog",    "LP Single", "HP 2x2 Pole",
      "HP 2 Pole", "HP Moog",     "Band Reject", "Band Pass", "EQ -15 dB",  "EQ -6 dB",  "EQ +6 dB",
      "EQ +15 dB", "EQ Peaking",  "Dist. Low",   "Dist. Mid", "Dist. High", "Dist.",     "RingMod",
  };
  // A fatal check, since the loop indexes names up to 20.
  ASSERT_EQ(names.size(), 21u);
  for (int type = 0; type < 21; ++type) {
    SCOPED_TRACE(type);
    EXPECT_EQ(names[type], TString(expected[type]));
    // The single lookup and the whole list must agree on every type, so a new type has to be
    // entered in both results.
    EXPECT_EQ(LegacyFilterTypeName(type), TString(expected[type]));
  }
  // Values just outside both ends, then the extremes of int. The minimum is written as a
  // subtraction because 2147483648 does not fit an int: its negation would have a wider type, and
  // the braced list needs one common type.
  for (const int type : {-1, 21, -2147483647 - 1, 2147483647}) {
    SCOPED_TRACE(type);
    // A try block rather than EXPECT_THROW, because the message is checked as well as the
    // exception type.
    try {
      LegacyFilterTypeName(type);
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "Invalid enum value");
    }
  }
}

TEST(LegacyFilterTypesTest, EachTypeNamesAndConvertsItsTwoParameters) {
  // Types -5, -1 and 21 lie outside the list. Unlike LegacyFilterTypeName, which throws for such
  // values, these four functions fall back to the results of type 0.
  const struct {
    int mType;
    const char* mFirstAt64;
    const char* mFirstName;
    const char* mSecondName;
  } cases[] = {
      {-5, kLegacyPercentAt64, "Cutoff", "Resonance"},
      {-1, kLegacyPercentAt64, "Cutoff", "Resonance"},
      {0, kLegacyPercentAt64, "Cutoff", "Resonance"},
      {1, kLegacyTwoPoleAt64, "Cutoff", "Resonance"},
      {2, kLegacyTwoPoleAt64, "Cutoff", "Resonance"},
      {3, kLegacyCutoffAt64, "Cutoff", "Resonance"},
      {4, kLegacyCutoffAt64, "Cutoff", "Resonance"},
      {5, kLegacyPercentAt64, "Cutoff", "(void)"},
      {6, kLegacyTwoPoleAt64, "Cutoff", "Resonance"},
      {7, kLegacyTwoPoleAt64, "Cutoff", "Resonance"},
      {8, kLegacyCutoffAt64, "Cutoff", "Resonance"},
      {9, kLegacyCutoffAt64, "Frequency", "Bandwidth"},
      {10, kLegacyCutoffAt64, "Frequency", "Bandwidth"},
      {11, kLegacyBellAt64, "Frequency", "Q"},
      {12, kLegacyBellAt64, "Frequency", "Q"},
      {13, kLegacyBellAt64, "Frequency", "Q"},
      {14, kLegacyBellAt64, "Frequency", "Q"},
      {15, kLegacyCutoffAt64, "Frequency", "Q"},  // between the bell types, yet the cutoff law
      {16, kLegacyCompDistAt64, "Cutoff", "Distortion"},
      {17, kLegacyCompDistAt64, "Cutoff", "Distortion"},
      {18, kLegacyCompDistAt64, "Cutoff", "Distortion"},
      {19, kLegacyCompDistAt64, "Cutoff", "Distortion"},
      {20, kLegacyPercentAt64, "Frequency", "Finetune"},
      {21, kLegacyPercentAt64, "Cutoff", "Resonance"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mType);
    const TPtr<TValueConverter<float>> first = CreateValueConverter(c.mType);
    const TPtr<TValueConverter<float>> second = CreateSecondValueConverter(c.mType);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(first->ValueToString(64.0f, kCatalogueCutoffRange), TString(c.mFirstAt64));
    // The second converter is a percentage for each row, even for type 5, whose second parameter
    // is named "(void)". Callers therefore get a valid converter there too.
    EXPECT_EQ(second->ValueToString(64.0f, kCatalogueCutoffRange), TString(kLegacyPercentAt64));
    EXPECT_EQ(FirstParameterName(c.mType), TString(c.mFirstName));
    EXPECT_EQ(SecondParameterName(c.mType), TString(c.mSecondName));
  }
  // The percent converter is the base with the default formats and the steps of its span.
  const TPtr<TValueConverter<float>> percent = CreateValueConverter(0);
  EXPECT_EQ(percent->DisplayRange(), TRange<float>(0.0f, 100.0f));
  EXPECT_EQ(percent->Unit(), TString("%"));
  EXPECT_EQ(percent->DisplayFormat(), TString("%.3f"));
  EXPECT_EQ(percent->ParseFormat(), TString("%g"));
  // The span is 100, so the small step is a hundredth of it and the large step a tenth.
  EXPECT_FLOAT_EQ(percent->mSmallStep, 1.0f);
  EXPECT_FLOAT_EQ(percent->mLargeStep, 10.0f);
}

TEST(LegacyFilterTypesTest, OldFilterCodesMapToLegacyTypes) {
  // The index is the old code and the entry the legacy type. Each of the types 1 .. 19 appears
  // exactly once; the remaining codes 1, 7 to 10, 16, 21 and 26 give 20, and none gives 0, so
  // "None" cannot result from these codes.
  const int expected[27] = {1,  20, 10, 9,  4,  2,  3,  20, 20, 20, 20, 5,  11, 12,
                            13, 14, 20, 16, 17, 18, 19, 20, 6,  7,  8,  15, 20};
  for (uint32_t code = 0; code < 27; ++code) {
    EXPECT_EQ(OldFilterCodeToLegacyType(code), expected[code]) << code;
  }
  EXPECT_EQ(OldFilterCodeToLegacyType(0xFFFFFFFFu), 20);  // −1 read as unsigned
  EXPECT_EQ(OldFilterCodeToLegacyType(1000u), 20);
}

TEST(CutoffConvertersTest, TheFourLawsShowKilohertz) {
  // One type stands for each law. The type 3 numbers fit 20 Hz + 18000 Hz * (c / 127)^1.7: at 64
  // the power is about 0.3119, which gives 5634.5 Hz. Type 1 shows a third of that, type 16 two
  // thirds, and type 11 follows a straight line.
  const struct {
    int mType;
    const char* mAt0;
    const char* mAt64;
    const char* mAt127;
  } cases[] = {
      {3, "0.020 kHz", "5.635 kHz", "18.020 kHz"},
      {1, "0.007 kHz", "1.878 kHz", "6.007 kHz"},
      {16, "0.013 kHz", "3.756 kHz", "12.013 kHz"},
      {11, "0.320 kHz", "8.490 kHz", "16.532 kHz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mType);
    const TPtr<TValueConverter<float>> converter = CreateValueConverter(c.mType);
    EXPECT_EQ(converter->ValueToString(0.0f, kCatalogueCutoffRange), TString(c.mAt0));
    EXPECT_EQ(converter->ValueToString(64.0f, kCatalogueCutoffRange), TString(c.mAt64));
    EXPECT_EQ(converter->ValueToString(127.0f, kCatalogueCutoffRange), TString(c.mAt127));
    // The value is the cutoff itself: the range passed plays no part.
    EXPECT_EQ(converter->ValueToString(64.0f, kCatalogueUnitRange), TString(c.mAt64));
    // Outside the range the law still applies.
    const TString beyond = converter->ValueToString(127.5f, kCatalogueCutoffRange);
    // Half a unit above the top must change the text; a converter that clamped to 127 would repeat
    // the text for 127.
    EXPECT_NE(beyond, TString(c.mAt127));
    EXPECT_TRUE(beyond.EndsWith(TString(" kHz")));
    // The spelling is fixed as "NaN", whereas printf formats commonly print it in lower case.
    EXPECT_EQ(converter->ValueToString(std::numeric_limits<float>::quiet_NaN(), kCatalogueCutoffRange),
              TString("NaN kHz"));
    // StepUp returns the size of the step and not the stepped value: at 30 it gives 1, not 31.
    EXPECT_EQ(converter->StepUp(30.0f, kCatalogueCutoffRange), 1.0f);
    EXPECT_EQ(converter->LargeStepUp(30.0f, kCatalogueCutoffRange), 16.0f);
  }
}

TEST(CutoffConvertersTest, ReadBackThroughTheInverseLawsUnclamped) {
  // The rows show that the unit is optional and that a comma works as the decimal separator. A
  // tolerance of 0 demands the exact value. For type 3, text at or below 0.02 kHz gives exactly 0,
  // because the inverse power has no real result below the 20 Hz offset; the straight line of type
  // 11 continues below zero, where -320 / 127.66 is about -2.507.
  const struct {
    int mType;
    const char* mText;
    bool mRead;
    float mValue;
    float mTolerance;
  } cases[] = {
      {3, "18.02", true, 127.0f, 2e-4f},    {3, "18,02 kHz", true, 127.0f, 2e-4f},
      {3, "1", true, 22.92f, 0.01f},        {3, "1 kHz", true, 22.92f, 0.01f},
      {3, "20", true, 135.04f, 0.01f},  // not clamped to 127
      {3, "0.02", true, 0.0f, 0.0f},        {3, "0.01", true, 0.0f, 0.0f},
      {3, "-4", true, 0.0f, 0.0f},          {3, "kHz", false, 0.0f, 0.0f},
      {3, "", false, 0.0f, 0.0f},           {1, "6.007", true, 127.0f, 0.01f},
      {16, "12.013", true, 127.0f, 0.01f},  {16, "3.756", true, 64.0f, 0.01f},
      {11, "0.32", true, 0.0f, 1e-5f},      {11, "0", true, -2.507f, 1e-3f},  // no lower bound
      {11, "8.49 kHz", true, 64.0f, 1e-3f}, {11, "kHz", false, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mType << " " << c.mText);
    const TPtr<TValueConverter<float>> converter = CreateValueConverter(c.mType);
    // A marker that no row expects, used to see whether a failed read writes to the output.
    float value = 99.0f;
    EXPECT_EQ(converter->StringToValue(value, TString(c.mText), kCatalogueCutoffRange), c.mRead);
    if (c.mRead) {
      EXPECT_NEAR(value, c.mValue, c.mTolerance);
    } else {
      // Text without a number must leave the caller's value as it was.
      EXPECT_EQ(value, 99.0f);
    }
  }
}

TEST(CutoffConvertersTest, CutoffToHzFollowsTheLawUnclamped) {
  // The power term vanishes at 0 and leaves the 20 Hz offset alone, so the comparison can be
  // exact.
  EXPECT_EQ(CutoffToHz(0.0f), 20.0f);
  EXPECT_NEAR(CutoffToHz(127.0f), 18020.0f, 1e-3f);
  EXPECT_NEAR(CutoffToHz(64.0f), 5634.5f, 0.1f);
  EXPECT_GT(CutoffToHz(130.0f), CutoffToHz(127.0f));
  // A negative base with a fractional exponent has no real result, so callers that may go below 0
  // must expect NaN.
  EXPECT_TRUE(std::isnan(CutoffToHz(-1.0f)));
  // Gates and followers call it on the audio thread.
  const int64_t before = AllocationTrap::RealtimeAllocationCount();
  float sum = 0.0f;
  {
    // Only the calls under test run inside this scope; the comparison of the counts waits until it
    // has ended, which keeps the test framework's own work out of it.
    AllocationTrap::TScopedRealtimeThread realtime;
    for (int cutoff = 0; cutoff <= 127; ++cutoff) {
      sum += CutoffToHz(static_cast<float>(cutoff));
    }
  }
  EXPECT_EQ(AllocationTrap::RealtimeAllocationCount(), before);
  // All 128 results are at least 20 Hz, so the sum is at least 2560, above this bound of 2540.
  // Using the sum also gives the loop a visible result.
  EXPECT_GT(sum, 127 * 20.0f);
}

TEST(LegacyFilterTypesTest, OldEnvelopeFilterTypesMapToCurrentOnesAndTheGapsToRingMod) {
  // For the values listed, this function agrees with OldFilterCodeToLegacyType, but it takes a
  // signed int. Unassigned codes and -1 give 20, the index of "RingMod" in the list of names.
  const std::pair<int, int> cases[] = {{0, 1},   {2, 10},  {3, 9},   {4, 4},   {5, 2},   {6, 3},   {11, 5},
                                       {12, 11}, {13, 12}, {14, 13}, {15, 14}, {17, 16}, {18, 17}, {19, 18},
                                       {20, 19}, {22, 6},  {23, 7},  {24, 8},  {25, 15}, {1, 20},  {7, 20},
                                       {16, 20}, {21, 20}, {26, 20}, {-1, 20}};
  for (const auto& [old, current] : cases) {
    EXPECT_EQ(ConvertLegacyFilterType(old), current) << old;
  }
}
