#include "dsp/converters/EnumValueConverter.h"
#include "dsp/converters/LegacyFilterTypes.h"
#include "dsp/converters/NoteNames.h"
#include "dsp/converters/NoteValueConverter.h"
#include "dsp/converters/SentinelValueConverter.h"

#include "base/core/Ptr.h"
#include "base/text/NumberFormatting.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <cmath>

#include <limits>

namespace {

constexpr int kNoteTestOffValue = 120;

struct TNoteTextCase {
  const char* mText;
  bool mRead;
  int mNote;
};

}  // namespace

TEST(NoteNamesTest, NoteNumbersShowAsNamesWithOctave) {
  const struct {
    int mNote;
    const char* mText;
  } cases[] = {
      {120, "OFF"},        {-1, "---"},  {-5, "???"}, {130, "???"}, {0, "C-0"},
      {61, "C#5"},         {119, "B-9"}, {48, "C-4"}, {70, "A#5"},  {-2147483647 - 1, "???"},
      {2147483647, "???"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mNote);
    EXPECT_EQ(NoteNumberToText(c.mNote, TRange<int>(0, 119), kNoteTestOffValue), TString(c.mText));
    EXPECT_EQ(NoteNumberToText(static_cast<float>(c.mNote), TRange<float>(0.0f, 119.0f), 120.0f),
              TString(c.mText));
  }
  // The off value wins over the range, and a range beyond 119 names higher octaves.
  EXPECT_EQ(NoteNumberToText(60, TRange<int>(0, 119), 60), TString("OFF"));
  EXPECT_EQ(NoteNumberToText(121, TRange<int>(0, 127), -100), TString("C#10"));
  EXPECT_EQ(NoteNumberToText(std::numeric_limits<float>::quiet_NaN(), TRange<float>(0.0f, 119.0f), 120.0f),
            TString("???"));
}

TEST(NoteNamesTest, NoteTextsReadBackWithoutARangeCheck) {
  const TNoteTextCase cases[] = {
      {"c#4", true, 49},        {"C#4", true, 49},
      {"C4", true, 48},         {"C-4", true, 48},
      {"G#-1", true, -4},       {" OFF ", true, 120},
      {"\toff\t", true, 120},   {"b-9", true, 119},
      {"A#10", true, 130},      {"  e 2", true, 28},
      {"F#3 xyz", true, 42},    {"Db4", false, 0},  // only sharps: "D" then "b4" is no octave
      {"H4", false, 0},         {"", false, 0},
      {"OFFX", false, 0},       {"C", false, 0},
      {"C-", false, 0},         {"4", false, 0},
      {"C999999999", false, 0},  // beyond the int range
  };
  for (const TNoteTextCase& c : cases) {
    SCOPED_TRACE(c.mText);
    int note = -77;
    EXPECT_EQ(NoteTextToNumber(note, TString(c.mText), kNoteTestOffValue), c.mRead);
    EXPECT_EQ(note, c.mRead ? c.mNote : -77);
    float floatNote = -77.0f;
    EXPECT_EQ(NoteTextToNumber(floatNote, TString(c.mText), 120.0f), c.mRead);
    EXPECT_EQ(floatNote, c.mRead ? static_cast<float>(c.mNote) : -77.0f);
  }
}

TEST(NoteValueConverterTest, IntAndFloatNotesShowTheirNamesAndOff) {
  TNoteValueConverter<int> notes(TRange<int>(0, 119), kNoteTestOffValue);
  EXPECT_EQ(notes.mSmallStep, 1);
  EXPECT_EQ(notes.mLargeStep, 12);
  EXPECT_EQ(notes.DisplayFormat(), TString("%d"));
  // The value is the note itself whatever range the caller passes.
  EXPECT_EQ(notes.ValueToString(61, TRange<int>(0, 1)), TString("C#5"));
  EXPECT_EQ(notes.ValueToString(120, TRange<int>(0, 127)), TString("OFF"));
  EXPECT_EQ(notes.ValueToString(125, TRange<int>(0, 127)), TString("???"));
  int note = 0;
  EXPECT_TRUE(notes.StringToValue(note, TString("d-2"), TRange<int>(0, 1)));
  EXPECT_EQ(note, 26);
  EXPECT_TRUE(notes.StringToValue(note, TString("Off"), TRange<int>(0, 1)));
  EXPECT_EQ(note, 120);
  EXPECT_FALSE(notes.StringToValue(note, TString("60"), TRange<int>(0, 1)));
  EXPECT_EQ(note, 120);

  TNoteValueConverter<float> floatNotes(TRange<float>(0.0f, 119.0f), -1.0f);
  EXPECT_FLOAT_EQ(floatNotes.mSmallStep, 1.0f);
  EXPECT_FLOAT_EQ(floatNotes.mLargeStep, 12.0f);
  EXPECT_EQ(floatNotes.DisplayFormat(), TString("%.3f"));
  EXPECT_EQ(floatNotes.ValueToString(48.9f, TRange<float>(0.0f, 119.0f)),
            TString("C-4"));  // cut, not rounded
  EXPECT_EQ(floatNotes.ValueToString(-0.5f, TRange<float>(0.0f, 119.0f)), TString("C-0"));  // cut toward zero
  EXPECT_EQ(floatNotes.ValueToString(-1.7f, TRange<float>(0.0f, 119.0f)), TString("OFF"));  // whole note −1
  float value = 0.0f;
  EXPECT_TRUE(floatNotes.StringToValue(value, TString("a-4"), TRange<float>(0.0f, 1.0f)));
  EXPECT_EQ(value, 57.0f);
}

TEST(EnumValueConverterTest, NamesByWholeValueAndReadBackByNameOrInsideTheText) {
  const TStringDeque names = {TString("Low"), TString("High")};
  TPtr<TEnumValueConverter<float>> converter(new TEnumValueConverter<float>(names));
  EXPECT_EQ(converter->DisplayRange(), TRange<float>(0.0f, 1.0f));
  EXPECT_FLOAT_EQ(converter->mSmallStep, 1.0f);
  EXPECT_FLOAT_EQ(converter->mLargeStep, 1.0f);
  const TRange<float> range(0.0f, 1.0f);
  const struct {
    float mValue;
    const char* mText;
  } shown[] = {
      {0.0f, "Low"},
      {0.4f, "Low"},
      {0.6f, "High"},
      {1.0f, "High"},
      {1.6f, "None"},
      {-1.6f, "None"},
      {-0.9f, "Low"},  // −0.9 + 0.5 cuts toward zero to 0
      {std::numeric_limits<float>::quiet_NaN(), "None"},
      {1e30f, "None"},
  };
  for (const auto& c : shown) {
    SCOPED_TRACE(c.mValue);
    EXPECT_EQ(converter->ValueToString(c.mValue, range), TString(c.mText));
  }
  // The index counts from the range's minimum.
  EXPECT_EQ(converter->ValueToString(11.0f, TRange<float>(10.0f, 11.0f)), TString("High"));

  const TNoteTextCase read[] = {
      {"high", true, 1},       {" LOW\t", true, 0}, {"Very High", true, 1},  // found inside, with case
      {"very high", false, 0}, {"Lo", false, 0},    {"", false, 0},
  };
  for (const TNoteTextCase& c : read) {
    SCOPED_TRACE(c.mText);
    float value = -3.0f;
    EXPECT_EQ(converter->StringToValue(value, TString(c.mText), range), c.mRead);
    EXPECT_EQ(value, c.mRead ? static_cast<float>(c.mNote) : -3.0f);
  }
  float value = 0.0f;
  EXPECT_TRUE(converter->StringToValue(value, TString("High"), TRange<float>(10.0f, 11.0f)));
  EXPECT_EQ(value, 11.0f);
  // The names were copied: the converter does not follow the caller's list.
  EXPECT_EQ(converter->Names().size(), 2u);
}

TEST(EnumValueConverterTest, TheTwentyFilterNamesReadBackByNameFirstThenByTheFirstNameInside) {
  TStringDeque names = LegacyFilterTypeNames();
  names.pop_front();
  ASSERT_EQ(names.size(), 20u);
  TPtr<TEnumValueConverter<float>> converter(new TEnumValueConverter<float>(names));
  const TRange<float> range(0.0f, 19.0f);
  const TNoteTextCase read[] = {
      {"LP 2 Pole", true, 1},
      {"\tlp 2 pole  ", true, 1},
      // "LP 2x2 Pole" does not occur in the text; "LP Moog" comes before "HP Moog" in the list.
      {"HP Moog, or rather LP Moog", true, 3},
      {"lp moog and hp moog", false, 0},
  };
  for (const TNoteTextCase& c : read) {
    SCOPED_TRACE(c.mText);
    float value = -3.0f;
    EXPECT_EQ(converter->StringToValue(value, TString(c.mText), range), c.mRead);
    EXPECT_EQ(value, c.mRead ? static_cast<float>(c.mNote) : -3.0f);
  }
  EXPECT_EQ(converter->ValueToString(3.0f, range), TString("LP Moog"));
  EXPECT_EQ(converter->ValueToString(19.0f, range), TString("RingMod"));
  EXPECT_EQ(converter->ValueToString(19.5f, range), TString("None"));
}

TEST(SpecialValueValueConverterTest, TheSpecialValueHasItsOwnText) {
  TSpecialValueValueConverter<int> converter(TRange<int>(0, 100), TString("ms"), TString("Delay "), -1,
                                             TString("Auto"), DefaultIntFormat(), DefaultIntFormat());
  EXPECT_EQ(converter.mSmallStep, 1);
  EXPECT_EQ(converter.mLargeStep, 10);
  const TRange<int> range(-1, 100);
  EXPECT_EQ(converter.ValueToString(-1, range), TString("Auto"));
  EXPECT_EQ(converter.ValueToString(20, TRange<int>(0, 100)), TString("Delay 20 ms"));
  const TNoteTextCase cases[] = {
      {"auto", true, -1},
      {"AUTO (default)", true, -1},
      {"delay 30", true, 30},
      {"fast", false, 0},
  };
  for (const TNoteTextCase& c : cases) {
    SCOPED_TRACE(c.mText);
    int value = 55;
    EXPECT_EQ(converter.StringToValue(value, TString(c.mText), TRange<int>(0, 100)), c.mRead);
    EXPECT_EQ(value, c.mRead ? c.mNote : 55);
  }
  // An empty special text never matches: the text is read as a number.
  TSpecialValueValueConverter<int> plain(TRange<int>(0, 100), TString(), TString(), 0, TString(),
                                         DefaultIntFormat(), DefaultIntFormat());
  int value = 9;
  EXPECT_TRUE(plain.StringToValue(value, TString("42"), TRange<int>(0, 100)));
  EXPECT_EQ(value, 42);
  EXPECT_FALSE(plain.StringToValue(value, TString("auto"), TRange<int>(0, 100)));
  EXPECT_EQ(plain.ValueToString(0, TRange<int>(0, 100)), TString());
}

TEST(SpecialValueValueConverterTest, FloatConvertersShowTheirWordAndReadItBack) {
  const TSpecialValueValueConverter<float> ratio(TRange<float>(1.0f, 16.0f), TString(":1"), TString(), 16.0f,
                                                 TString("LIMIT"), TString("%.3f"), TString("%g"));
  const TRange<float> range(1.0f, 16.0f);
  EXPECT_EQ(ratio.ValueToString(16.0f, range), TString("LIMIT"));
  EXPECT_EQ(ratio.ValueToString(std::nanf(""), range), TString("LIMIT"));
  EXPECT_EQ(ratio.ValueToString(15.999f, range), TString("15.999 :1"));
  struct TRatioTextCase {
    const char* mText;
    bool mRead;
    float mValue;
  };
  const TRatioTextCase cases[] = {{"limit", true, 16.0f}, {"Limit", true, 16.0f}, {"NO LIMIT", true, 16.0f},
                                  {"4", true, 4.0f},      {"soft", false, 0.0f}};
  for (const TRatioTextCase& c : cases) {
    SCOPED_TRACE(c.mText);
    float value = 2.5f;
    EXPECT_EQ(ratio.StringToValue(value, TString(c.mText), range), c.mRead);
    EXPECT_EQ(value, c.mRead ? c.mValue : 2.5f);
  }
  // A special value outside the range is still shown and read as the word.
  const TSpecialValueValueConverter<float> track(TRange<float>(1.0f, 256.0f), TString(), TString(), -1.0f,
                                                 TString("None"), TString("%.0f"), TString("%f"));
  const TRange<float> trackRange(0.0f, 255.0f);
  EXPECT_EQ(track.ValueToString(-1.0f, trackRange), TString("None"));
  EXPECT_EQ(track.ValueToString(2.0f, trackRange), TString("3"));
  float value = 0.0f;
  EXPECT_TRUE(track.StringToValue(value, TString("none"), trackRange));
  EXPECT_EQ(value, -1.0f);
}

// The float converter of note parameters (a comb filter's "Note": 0 .. 119, off at 120), both
// ways, as its users type and read it.
TEST(NoteValueConverterTest, FloatNoteParametersShowAndReadTheirTable) {
  const TRange<float> range(0.0f, 119.0f);
  const TNoteValueConverter<float> notes(range, 120.0f);
  const struct {
    float mValue;
    const char* mText;
  } shown[] = {
      {48.7f, "C-4"}, {-0.5f, "C-0"}, {0.0f, "C-0"},  {119.0f, "B-9"}, {120.0f, "OFF"},
      {121.0f, "???"}, {-1.0f, "---"}, {-2.0f, "???"}, {120.6f, "OFF"}, {-1.5f, "---"},
  };
  for (const auto& c : shown) {
    SCOPED_TRACE(c.mValue);
    EXPECT_EQ(notes.ValueToString(c.mValue, range), TString(c.mText));
  }
  // A wider range names the eleventh octave with two digits.
  const TNoteValueConverter<float> wide(TRange<float>(0.0f, 131.0f), 132.0f);
  EXPECT_EQ(wide.ValueToString(120.0f, TRange<float>(0.0f, 131.0f)), TString("C-10"));

  const TNoteTextCase read[] = {
      {"c-4", true, 48},  {"C-4", true, 48},   {" C-4 ", true, 48}, {"\tC-4\t", true, 48}, {"C4", true, 48},
      {"C-4x", true, 48}, {"C#4", true, 49},   {"c#4", true, 49},   {"A-5", true, 69},     {"OfF", true, 120},
      {"---", false, 0},  {"Db4", false, 0},   {"E#4", false, 0},   {"H-4", false, 0},     {"C-", false, 0},
      {"", false, 0},     {"C--1", true, -12}, {"C-12", true, 144},
  };
  for (const TNoteTextCase& c : read) {
    SCOPED_TRACE(c.mText);
    float value = -3.0f;
    EXPECT_EQ(notes.StringToValue(value, TString(c.mText), range), c.mRead);
    EXPECT_EQ(value, c.mRead ? static_cast<float>(c.mNote) : -3.0f);
  }
}
