// The texts of pattern line fields both ways, base-36 pairs, effect numbers and the syntax
// classes of commands.

#include "model/pattern/CharacterPair.h"
#include "model/pattern/PatternLineCommands.h"
#include "model/pattern/SerializableMnemonic.h"
#include "tests/model/PatternLineTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Checks the field texts of a pattern line in both directions through two tables. DisplayedField
// and ParsedField pick the writer or reader by field kind, so a table row needs only the kind, a
// value and a text. The later tests go below that level: several fields read from one text,
// base-36 and hex pairs, the class of a command in each column, and the values that serialize such
// texts and notify observers. The base fixture builds the shared texts before a test and releases
// them after it, so a test that releases them itself has to build them again.
class PatternLineMnemonicsTest : public PatternLineTest {};

// The order matters: FieldName uses the enumerator as an index into its names, so a new kind needs
// a name at the same place there.
enum class EMnemonicField { kNote, kInstrument, kVolPan, kDelay, kEffectNumber, kEffectValue };

// Names the field in failure messages. The index is not checked, so the table must cover each
// enumerator.
const char* FieldName(EMnemonicField field) {
  static const char* const kNames[] = {"note",  "instrument",    "volume/panning",
                                       "delay", "effect number", "effect value"};
  return kNames[static_cast<int>(field)];
}

// Gives a std::string, so that EXPECT_EQ against the const char* of a table row compares contents
// and not addresses.
std::string MnemonicText(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// The value comes in as an int because notes and bytes share one table with character pairs; each
// case casts it back to the type its writer takes.
std::string DisplayedField(EMnemonicField field, int value) {
  switch (field) {
    case EMnemonicField::kNote:
      return MnemonicText(NoteMnemonic(static_cast<uint8_t>(value)));
    case EMnemonicField::kInstrument:
      return MnemonicText(InstrumentMnemonic(static_cast<uint8_t>(value)));
    case EMnemonicField::kVolPan:
      return MnemonicText(VolPanMnemonic(static_cast<TCharacterPair>(value)));
    case EMnemonicField::kDelay:
      return MnemonicText(DelayMnemonic(static_cast<uint8_t>(value)));
    case EMnemonicField::kEffectNumber:
      return MnemonicText(EffectNumberMnemonic(static_cast<TCharacterPair>(value)));
    case EMnemonicField::kEffectValue:
      return MnemonicText(EffectValueMnemonic(static_cast<uint8_t>(value)));
  }
  // Reached only by a value outside the enumeration. No row of the display table expects an empty
  // text, so such a row would fail instead of passing by chance.
  return std::string();
}

// The value read from the text, and how far the position moved.
std::pair<int, int> ParsedField(EMnemonicField field, const char* text) {
  const TString source(text);
  // The readers take the position by reference and move it themselves. Starting at 0 makes the
  // returned position equal to the width the reader consumed.
  int position = 0;
  int value = 0;
  switch (field) {
    case EMnemonicField::kNote:
      value = ParseNoteMnemonic(source, position);
      break;
    case EMnemonicField::kInstrument:
      value = ParseInstrumentMnemonic(source, position);
      break;
    case EMnemonicField::kVolPan:
      value = ParseVolPanMnemonic(source, position);
      break;
    case EMnemonicField::kDelay:
      value = ParseDelayMnemonic(source, position);
      break;
    case EMnemonicField::kEffectNumber:
      value = ParseEffectNumberMnemonic(source, position);
      break;
    case EMnemonicField::kEffectValue:
      value = ParseEffectValueMnemonic(source, position);
      break;
  }
  return {value, position};
}

struct TDisplayCase {
  EMnemonicField mField;
  int mValue;
  const char* mText;
};

// Text comes before value here, the reverse of TDisplayCase: input first, expected result second.
struct TParseCase {
  EMnemonicField mField;
  const char* mText;
  int mValue;
};

// Notes count twelve to the octave from C-0: 64 is 5 * 12 + 4, so E-5, and 119 is 9 * 12 + 11, so
// B-9. After them 120 is the note off, and 121 as well as 200 show as no note. Zero differs by
// field: instrument 0 is a real instrument shown as 00, with 0xFF as its empty value, while delay
// 0 is itself the empty value, and effect value 0 is written out as 00.
const std::vector<TDisplayCase> kDisplayCases = {
    {EMnemonicField::kNote, 0, "C-0"},
    {EMnemonicField::kNote, 48, "C-4"},
    {EMnemonicField::kNote, 49, "C#4"},
    {EMnemonicField::kNote, 64, "E-5"},
    {EMnemonicField::kNote, 119, "B-9"},
    {EMnemonicField::kNote, 120, "OFF"},
    {EMnemonicField::kNote, 121, "---"},
    {EMnemonicField::kNote, 200, "---"},
    {EMnemonicField::kInstrument, 0xFF, ".."},
    {EMnemonicField::kInstrument, 0x0A, "0A"},
    {EMnemonicField::kInstrument, 0x00, "00"},
    {EMnemonicField::kVolPan, Pair("FF"), ".."},
    {EMnemonicField::kVolPan, Pair("C0"), "C0"},
    {EMnemonicField::kVolPan, Pair("M2"), "M2"},
    {EMnemonicField::kDelay, 0, ".."},
    {EMnemonicField::kDelay, 0x80, "80"},
    {EMnemonicField::kEffectNumber, Pair("00"), "00"},
    {EMnemonicField::kEffectNumber, Pair("0V"), "0V"},
    {EMnemonicField::kEffectValue, 0, "00"},
    {EMnemonicField::kEffectValue, 0xFE, "FE"},
};

// A sharp counts only where the note has one: F#1 is 12 + 6 = 18, but E#3 stays at 36 + 4 = 40 and
// B#2 at 24 + 11 = 35. An unknown letter with a valid octave reads as C, so X-4 gives 48. A text
// too short for its field reads as empty: "C-" gives 121 and the instrument "7" gives 0xFF, not 7.
// Characters after the field are left alone, as in "G#5..".
const std::vector<TParseCase> kParseCases = {
    {EMnemonicField::kNote, "C-0", 0},
    {EMnemonicField::kNote, "C#4", 49},
    {EMnemonicField::kNote, "c#4", 49},
    {EMnemonicField::kNote, "B-9", 119},
    {EMnemonicField::kNote, "OFF", 120},
    {EMnemonicField::kNote, "off", 120},
    {EMnemonicField::kNote, "E#3", 40},
    {EMnemonicField::kNote, "B#2", 35},
    {EMnemonicField::kNote, "F#1", 18},
    {EMnemonicField::kNote, "X-4", 48},
    {EMnemonicField::kNote, "---", 121},
    {EMnemonicField::kNote, "C-", 121},
    {EMnemonicField::kNote, "", 121},
    {EMnemonicField::kNote, "G#5..", 68},
    {EMnemonicField::kInstrument, "..", 0xFF},
    {EMnemonicField::kInstrument, "", 0xFF},
    {EMnemonicField::kInstrument, "0a", 0x0A},
    {EMnemonicField::kInstrument, "0A", 0x0A},
    {EMnemonicField::kInstrument, "7", 0xFF},
    {EMnemonicField::kVolPan, "..", Pair("FF")},
    {EMnemonicField::kVolPan, "", Pair("FF")},
    {EMnemonicField::kVolPan, "c0", Pair("C0")},
    {EMnemonicField::kVolPan, "m3", Pair("M3")},
    {EMnemonicField::kDelay, "..", 0},
    {EMnemonicField::kDelay, "", 0},
    {EMnemonicField::kDelay, "1f", 0x1F},
    {EMnemonicField::kEffectNumber, "00", Pair("00")},
    {EMnemonicField::kEffectNumber, "", Pair("00")},
    {EMnemonicField::kEffectNumber, "0v", Pair("0V")},
    {EMnemonicField::kEffectNumber, "zt", Pair("ZT")},
    {EMnemonicField::kEffectValue, "00", 0},
    {EMnemonicField::kEffectValue, "", 0},
    {EMnemonicField::kEffectValue, "fe", 0xFE},
};

}  // namespace

TEST_F(PatternLineMnemonicsTest, FieldsAreShownByTheirMnemonics) {
  for (const TDisplayCase& display : kDisplayCases) {
    EXPECT_EQ(DisplayedField(display.mField, display.mValue), display.mText)
        << FieldName(display.mField) << " " << display.mValue;
  }
}

// The same texts come out when the shared texts are not built.
TEST_F(PatternLineMnemonicsTest, FieldsAreShownAlikeWithoutTheSharedTexts) {
  // SetUp has built the shared texts already; without them the writers have to make each text on
  // their own.
  ReleasePatternLineMnemonics();
  for (const TDisplayCase& display : kDisplayCases) {
    EXPECT_EQ(DisplayedField(display.mField, display.mValue), display.mText)
        << FieldName(display.mField) << " " << display.mValue;
  }
  // Built again because TearDown releases them once more. The checks above are EXPECT and not
  // ASSERT, so a mismatch does not skip this call.
  InitPatternLineMnemonics();
}

// The signs are matched as written: "C#4" is no C-4, ".." no instrument 0.
TEST_F(PatternLineMnemonicsTest, FieldsAreReadFromTheirMnemonics) {
  for (const TParseCase& parse : kParseCases) {
    const auto [value, position] = ParsedField(parse.mField, parse.mText);
    EXPECT_EQ(value, parse.mValue) << FieldName(parse.mField) << " '" << parse.mText << "'";
    // The position moves by the full width of the field even when the text is shorter: an empty
    // text still moves it by 3 for a note and by 2 for the other fields. A caller reading fields
    // in a row therefore stays aligned.
    EXPECT_EQ(position, parse.mField == EMnemonicField::kNote ? 3 : 2) << FieldName(parse.mField);
  }
}

TEST_F(PatternLineMnemonicsTest, ReadersTakeTheirFieldAtThePosition) {
  const TString text(u"D#3 0A40M1");
  int position = 0;
  EXPECT_EQ(ParseNoteMnemonic(text, position), 39);
  // The readers skip no separators, so the caller steps over the space. From there 0A lies at 4,
  // 40 at 6 and M1 at 8, which leaves the position at 10.
  ++position;
  EXPECT_EQ(ParseInstrumentMnemonic(text, position), 0x0A);
  EXPECT_EQ(ParseVolPanMnemonic(text, position), Pair("40"));
  EXPECT_EQ(ParseVolPanMnemonic(text, position), Pair("M1"));
  EXPECT_EQ(position, 10);
  // Reading at the end of the text gives the empty delay and still moves the position on, from 10
  // to 12.
  EXPECT_EQ(ParseDelayMnemonic(text, position), 0) << "past the end";
  EXPECT_EQ(position, 12);
}

TEST_F(PatternLineMnemonicsTest, MnemonicCharactersAndBase36Digits) {
  struct TCharacterCase {
    char16_t mCharacter;
    char mMnemonic;
    int mBase36;
  };
  // Small letters become capitals, and signs or letters outside A to Z become the character 0.
  // That character has the digit value 0, so a bad digit counts as zero and reports no error.
  for (const TCharacterCase& character :
       {TCharacterCase{u'7', '7', 7}, TCharacterCase{u'a', 'A', 10}, TCharacterCase{u'Z', 'Z', 35},
        TCharacterCase{u'z', 'Z', 35}, TCharacterCase{u'#', 0, 0}, TCharacterCase{u'-', 0, 0},
        TCharacterCase{u'.', 0, 0}, TCharacterCase{u'\u00e4', 0, 0}}) {
    EXPECT_EQ(ToMnemonicChar(character.mCharacter), character.mMnemonic)
        << static_cast<int>(character.mCharacter);
    EXPECT_EQ(Base36DigitValue(ToMnemonicChar(character.mCharacter)), character.mBase36);
  }
  // The first character is the high digit: ZZ is 35 * 36 + 35 = 1295, FF is 15 * 36 + 15 = 555,
  // and C0 is 12 * 36 = 432.
  EXPECT_EQ(DecodeBase36Mnemonic(Pair("ZZ")), 1295);
  EXPECT_EQ(DecodeBase36Mnemonic(Pair("FF")), 555);
  EXPECT_EQ(DecodeBase36Mnemonic(Pair("00")), 0);
  EXPECT_EQ(DecodeBase36Mnemonic(Pair("C0")), 432);
  EXPECT_EQ(PairText(EncodeBase36Mnemonic(555)), "FF");
  EXPECT_EQ(PairText(EncodeBase36Mnemonic(1295)), "ZZ");
  EXPECT_EQ(PairText(EncodeBase36Mnemonic(0)), "00");
  // Two digits end at 36 * 36 - 1 = 1295. A caller has to keep to that range, since 1296 is
  // neither held at ZZ nor wrapped to 00.
  EXPECT_EQ(FirstCharacter(EncodeBase36Mnemonic(1296)), 0) << "a first digit of 36 has no character";
  for (int value = 0; value < 1296; ++value) {
    // Covers the whole two-digit range; ASSERT stops at the first mismatch, which avoids up to
    // 1296 messages.
    ASSERT_EQ(DecodeBase36Mnemonic(EncodeBase36Mnemonic(value)), value);
  }
}

TEST_F(PatternLineMnemonicsTest, EffectNumbersAndHexBytes) {
  struct TDeviceNumberCase {
    int mDevice;
    int mParameter;
    const char* mPair;
  };
  // Device and parameter become one base-36 digit each, so 10 and 11 give AB. A number without a
  // digit turns into 0 by itself and leaves the other one alone: 34 and 36 give Y0.
  for (const TDeviceNumberCase& number :
       {TDeviceNumberCase{35, 4, "04"}, TDeviceNumberCase{10, 11, "AB"}, TDeviceNumberCase{1, 0, "10"},
        TDeviceNumberCase{9, 35, "9Z"}, TDeviceNumberCase{34, 36, "Y0"}, TDeviceNumberCase{0, 5, "05"},
        TDeviceNumberCase{-1, -1, "00"}}) {
    EXPECT_EQ(PairText(MakeDeviceEffectNumber(number.mDevice, number.mParameter)), number.mPair)
        << number.mDevice << "," << number.mParameter;
  }
  struct THexCase {
    char mFirst;
    char mSecond;
    int mValue;
  };
  // Letters beyond F are held at 15, so 7G reads as 0x7F, and other signs such as '.' or ':' count
  // as 0. A small 'a' also gives 15 and not 10: this function expects letters already turned into
  // capitals.
  for (const THexCase& hex : {THexCase{'7', 'G', 0x7F}, THexCase{'0', '.', 0x00}, THexCase{'F', 'F', 0xFF},
                              THexCase{'a', '1', 0xF1}, THexCase{':', '9', 0x09}, THexCase{'C', '0', 0xC0}}) {
    EXPECT_EQ(ParseHexByteMnemonic(MakeCharacterPair(hex.mFirst, hex.mSecond)), hex.mValue)
        << hex.mFirst << hex.mSecond;
  }
  // Letter case is ignored, but the text must have exactly two characters; a longer text that
  // begins with the right pair does not match.
  EXPECT_TRUE(MatchesEffectMnemonic(Pair("ZT"), TString(u"zt")));
  EXPECT_TRUE(MatchesEffectMnemonic(Pair("0V"), TString(u"0V")));
  EXPECT_FALSE(MatchesEffectMnemonic(Pair("ZT"), TString(u"ZL")));
  EXPECT_FALSE(MatchesEffectMnemonic(Pair("ZT"), TString(u"ZTX")));
  EXPECT_FALSE(MatchesEffectMnemonic(Pair("ZT"), TString(u"Z")));
}

// Every writer of a hex field uses this one encoding: ends held, never wrapped.
TEST_F(PatternLineMnemonicsTest, HexBytesAreWrittenHighDigitFirstAndHeldAtTheEnds) {
  struct THexByteCase {
    int mValue;
    const char* mPair;
  };
  // Plain narrowing to a byte would turn 256 into 00 and -1 into FF; these rows rule out both.
  for (const THexByteCase& hex : {THexByteCase{0, "00"}, THexByteCase{0x4F, "4F"}, THexByteCase{255, "FF"},
                                  THexByteCase{256, "FF"}, THexByteCase{-1, "00"}, THexByteCase{1000, "FF"}}) {
    EXPECT_EQ(PairText(HexByteCharacterPair(hex.mValue)), hex.mPair) << hex.mValue;
  }
}

TEST_F(PatternLineMnemonicsTest, CommandsFallIntoTheirSyntaxClasses) {
  struct TClassCase {
    const char* mPair;
    ECommandClass mEffect;
    ECommandClass mVolume;
    ECommandClass mPanning;
  };
  using C = ECommandClass;
  // The same pair means different things by column. In the effect column a leading 0 selects by
  // the second character, ZT is global, and the rows with other leading characters address device
  // parameters. The volume and panning columns take pairs up to 80, and the empty FF, as plain
  // values, so 80 is a value while 90 is unknown. J1 and K4 are known to the panning column only,
  // and C8 is a volume command even there.
  const std::vector<TClassCase> cases = {
      {"0C", C::kVolume, C::kVolume, C::kPanning},
      {"0T", C::kVolume, C::kVolume, C::kPanning},
      {"0P", C::kPanning, C::kVolume, C::kPanning},
      {"0G", C::kPitch, C::kVolume, C::kPanning},
      {"0S", C::kSampleAndTrigger, C::kVolume, C::kPanning},
      {"0Z", C::kRoutingStopAndPhrase, C::kVolume, C::kPanning},
      {"0K", C::kUnknown, C::kVolume, C::kPanning},
      {"ZT", C::kGlobal, C::kUnknown, C::kUnknown},
      {"ZA", C::kUnknown, C::kUnknown, C::kUnknown},
      {"1F", C::kDeviceParameter, C::kVolume, C::kPanning},
      {"FF", C::kDeviceParameter, C::kVolume, C::kPanning},
      {"80", C::kDeviceParameter, C::kVolume, C::kPanning},
      {"90", C::kDeviceParameter, C::kUnknown, C::kUnknown},
      {"M2", C::kDeviceParameter, C::kUnknown, C::kUnknown},
      {"J1", C::kDeviceParameter, C::kUnknown, C::kPanning},
      {"K4", C::kDeviceParameter, C::kUnknown, C::kPanning},
      {"C8", C::kDeviceParameter, C::kVolume, C::kVolume},
      {"G3", C::kDeviceParameter, C::kPitch, C::kPitch},
      {"Q2", C::kDeviceParameter, C::kSampleAndTrigger, C::kSampleAndTrigger},
      {"YF", C::kDeviceParameter, C::kSampleAndTrigger, C::kSampleAndTrigger},
  };
  for (const TClassCase& command : cases) {
    EXPECT_EQ(EffectCommandClass(Pair(command.mPair)), command.mEffect) << command.mPair;
    EXPECT_EQ(VolumeColumnCommandClass(Pair(command.mPair)), command.mVolume) << command.mPair;
    EXPECT_EQ(PanningColumnCommandClass(Pair(command.mPair)), command.mPanning) << command.mPair;
  }
}

// A document carries the empty text for an empty field; the empty text and the display form
// of an empty field read as the empty value.
TEST_F(PatternLineMnemonicsTest, MnemonicValuesWriteEmptyFieldsAsEmptyTexts) {
  TSerializableMnemonic<TPatternLineNote> note;
  EXPECT_EQ(Utf8(note.ToString()), "");
  note.FromString(TString(u"OFF"));
  EXPECT_EQ(note.Value(), 120);
  EXPECT_EQ(Utf8(note.ToString()), "OFF");
  note.FromString(TString(u"C-4"));
  EXPECT_EQ(Utf8(note.ToString()), "C-4");
  note.FromString(TString(u"---"));
  EXPECT_TRUE(note.IsEmpty());
  TSerializableMnemonic<TPatternLineInstr> instrument;
  instrument.FromString(TString(u"3a"));
  EXPECT_EQ(Utf8(instrument.ToString()), "3A");
  instrument.FromString(TString(u".."));
  EXPECT_EQ(instrument.Value(), 0xFF);
  // Filled again first: the value is still 0xFF from "..", and the empty text would otherwise seem
  // to work even if it did nothing.
  instrument.FromString(TString(u"3A"));
  instrument.FromString(TString());
  EXPECT_EQ(instrument.Value(), 0xFF);
}

TEST_F(PatternLineMnemonicsTest, MnemonicValuesNotifyOnlyChanges) {
  TSerializableMnemonic<TPatternLineVolPan> volume;
  const TPtr<TRecordingObserver> observer(new TRecordingObserver(kThreadRoleGui));
  // Registering reports code 0 at once, which is the first entry of the expected list.
  volume.AddNotifier(observer.Get(), &TRecordingObserver::OnNotify);
  volume.FromString(TString(u"40"));
  volume.FromString(TString(u"40"));
  volume.FromString(TString(u".."));
  volume.FromString(TString());
  // Two changes give two pairs of 2 and 3: empty to 40, and 40 to empty. The repeated 40 is
  // silent, and so is the empty text after "..", because both stand for the same value.
  EXPECT_EQ(observer->Codes(), (std::vector<int>{0, 2, 3, 2, 3}));
  // The observer's pointer is declared after the value and so is destroyed first; the registration
  // has to end before that.
  volume.RemoveNotifier(observer.Get(), &TRecordingObserver::OnNotify);
}
