/*
 * Checks the small text conversions used when old documents are upgraded, with one table of inputs
 * and expected texts. Every conversion has the same signature, a result to fill and an input to
 * read, so a single loop can call them all through a function pointer. The number texts come from
 * the constant strings, which the fixture sets up before the test and releases after it.
 */
#include "base/text/ConstantStrings.h"
#include "formats/documents/UpgradeValueConversions.h"
#include "tests/formats/documents/DocumentFilesTestSupport.h"

namespace {

using TUpgradeConversion = void (*)(TString&, const TString&);

// One row of the table. mName appears only in a failure message, to tell which row broke.
struct TConversionCase {
  const char* mName;
  TUpgradeConversion mConversion;
  // The input is UTF-16 and the expected output UTF-8, so the loop converts the result before
  // comparing.
  const char16_t* mInput;
  const char* mOutput;
};

class UpgradeValueConversionsTest : public ::testing::Test {
protected:
  // The start-up's number texts: 0, 0.5 and 1 are written "0.0", "0.5" and "1.0".
  void SetUp() override { InitConstantStrings(); }
  void TearDown() override { ReleaseConstantStrings(); }
};

// Text that cannot be parsed has two outcomes, depending on the conversion: some fall back to a
// fixed value, as "x" becomes "Absolute 7 bit" and "C-4" becomes "0", while others hand the input
// back, as with "five" or "high".
TEST_F(UpgradeValueConversionsTest, EachConversionGivesTheNewTextAndNeverFails) {
  // The numeric rows fit simple curves. Chorus 250 of 1000 is a quarter, whose square root is 0.5.
  // The times 3840 of 30720, 512 of 4096 and 2048 of 16384 are each an eighth, whose cube root is
  // 0.5. A base note becomes 48 minus the note, so 60 gives -12. Negative times end at 0.0 and an
  // LFO frequency of 20 at 1.0, but a comb frequency of 22042 goes past 1.
  const TConversionCase cases[] = {
      {"invert false", &InvertBoolText, u"false", "true"},
      {"invert yes", &InvertBoolText, u"yes", "false"},
      {"invert TRUE", &InvertBoolText, u"TRUE", "false"},
      {"invert unparsable", &InvertBoolText, u"maybe", "false"},
      {"bool true", &BoolTextToParameterValue, u"true", "1.0"},
      {"bool 0", &BoolTextToParameterValue, u"0", "0.0"},
      {"bool NO", &BoolTextToParameterValue, u"NO", "0.0"},
      {"bool 1.0 is no boolean", &BoolTextToParameterValue, u"1.0", "1.0"},
      {"byte bag true", &ByteBagFlagToChunkType, u"true", "ParameterBag"},
      {"byte bag false", &ByteBagFlagToChunkType, u"false", "VstChunk"},
      {"byte bag unparsable", &ByteBagFlagToChunkType, u"?", "ParameterBag"},
      {"vst chunk", &VstChunkToChunk, u"VstChunk", "Chunk"},
      {"vst chunk case counts", &VstChunkToChunk, u"vstchunk", "vstchunk"},
      {"parameter bag stays", &VstChunkToChunk, u"ParameterBag", "ParameterBag"},
      {"chorus 1000", &ChorusDelayToNormalized, u"1000", "1.0"},
      {"chorus 250", &ChorusDelayToNormalized, u"250", "0.5"},
      {"chorus -5", &ChorusDelayToNormalized, u"-5", "0.0"},
      {"chorus unparsable", &ChorusDelayToNormalized, u"slow", "0.0"},
      {"midi 1", &MidiModeToControllerMode, u"1", "Absolute 7 bit"},
      {"midi 2", &MidiModeToControllerMode, u"2", "Relative signed bit"},
      {"midi 3", &MidiModeToControllerMode, u"3", "Relative bin offset"},
      {"midi 4", &MidiModeToControllerMode, u"4", "Relative signed bit 2"},
      {"midi 5", &MidiModeToControllerMode, u"5", "Relative two's comp"},
      {"midi 9", &MidiModeToControllerMode, u"9", "Absolute 7 bit"},
      {"midi unparsable", &MidiModeToControllerMode, u"x", "Absolute 7 bit"},
      {"comb 11037", &CombFrequencyToNormalized, u"11037", "1.0"},
      {"comb 32", &CombFrequencyToNormalized, u"32", "0.0"},
      {"comb 20", &CombFrequencyToNormalized, u"20", "0.0"},
      {"comb 22042 beyond", &CombFrequencyToNormalized, u"22042", "1.14942658"},
      {"comb unparsable", &CombFrequencyToNormalized, u"high", "high"},
      {"old filters true", &UseOldFiltersToFilterBankVersion, u"true", "1"},
      {"old filters false", &UseOldFiltersToFilterBankVersion, u"false", "2"},
      {"old filters unparsable", &UseOldFiltersToFilterBankVersion, u"2", "2"},
      {"lfo 14.0625", &LfoFrequencyToNormalized, u"14.0625", "1.0"},
      {"lfo 20 clamped", &LfoFrequencyToNormalized, u"20", "1.0"},
      {"lfo 0", &LfoFrequencyToNormalized, u"0", "0.0"},
      {"lfo unparsable", &LfoFrequencyToNormalized, u"fast", "fast"},
      {"base note 60", &BaseNoteToTranspose, u"60", "-12"},
      {"base note 36", &BaseNoteToTranspose, u"36", "12"},
      {"base note unparsable", &BaseNoteToTranspose, u"C-4", "0"},
      {"mappings true", &MappingsEnabledToPlaybackMode, u"true", "Keymap"},
      {"mappings false", &MappingsEnabledToPlaybackMode, u"false", "Off"},
      {"mappings unparsable", &MappingsEnabledToPlaybackMode, u"-", "Keymap"},
      {"decrement", &DecrementIntText, u"5", "4"},
      {"decrement unparsable", &DecrementIntText, u"five", "five"},
      {"increment", &IncrementIntText, u"-1", "0"},
      {"increment unparsable", &IncrementIntText, u"", ""},
      {"ahdsr 30720", &AhdsrTimeToNormalized, u"30720", "1.0"},
      {"ahdsr 3840", &AhdsrTimeToNormalized, u"3840", "0.5"},
      {"ahdsr 0", &AhdsrTimeToNormalized, u"0", "0.0"},
      {"ahdsr negative", &AhdsrTimeToNormalized, u"-100", "0.0"},
      {"ahdsr unparsable", &AhdsrTimeToNormalized, u"long", "long"},
      {"lfo delay 4096", &LfoDelayToNormalized, u"4096", "1.0"},
      {"lfo delay 512", &LfoDelayToNormalized, u"512", "0.5"},
      {"lfo delay negative", &LfoDelayToNormalized, u"-1", "0.0"},
      {"fader 16384", &FaderTimeToNormalized, u"16384", "1.0"},
      {"fader 2048", &FaderTimeToNormalized, u"2048", "0.5"},
      {"fader negative", &FaderTimeToNormalized, u"-2048", "0.0"},
  };
  for (const TConversionCase& test : cases) {
    // The filler text exposes a conversion that returns without writing its result, since no row
    // expects "untouched".
    TString result(u"untouched");
    test.mConversion(result, TString(test.mInput));
    // The texts must match exactly, so "1" would not pass for "1.0". A mismatch does not stop the
    // loop, and one run reports every failing row.
    EXPECT_EQ(result.ToStdString(TString::kEncodingUtf8), test.mOutput) << test.mName;
  }
}

}  // namespace
