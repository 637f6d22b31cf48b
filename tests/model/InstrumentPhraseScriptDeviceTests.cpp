/*
 * Exercises the script device of an instrument phrase: its paragraphs, its committed text, the
 * parameters built from descriptors, and loading and saving. Edits go to the paragraphs and raise
 * a pending count. CommitScript then takes them over as committed text and notifies listeners if
 * that text differs from before. The fixture attaches a recorder to the device's content
 * observable, so the tests can tell an edit from a commit and count the notifications. Limits on
 * parameter sets are checked through a static method that needs no device.
 */
#include "tests/model/PhraseTestSupport.h"

#include "base/files/File.h"
#include "document/DocumentRoot.h"
#include "model/devices/MidiMapping.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/InstrumentParameterMapping.h"
#include "model/phrase/InstrumentPhraseScriptDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Records the texts of the commits it hears of.
class TCommitRecorder : public TObserver {
public:
  TCommitRecorder() : TObserver(kThreadRoleGui) {}
  // The cast holds because the recorder is attached to the script's content observable alone; with
  // another sender it would be undefined behaviour. Codes other than kDidChange are dropped, so
  // the number of texts equals the number of announced changes.
  void OnCommitted(TObservable* sender, int code) {
    if (code == TObservable::kDidChange) {
      mTexts.push_back(SongUtf8(static_cast<TPhraseScriptContentChangedObservable*>(sender)->Text()));
    }
  }
  std::vector<std::string> mTexts;
};

class PhraseScriptDeviceTest : public PhraseTest {
protected:
  // The phrase under test is the second of two, which is why later tests expect the number 02 in
  // names made from its place.
  void SetUp() override {
    PhraseTest::SetUp();
    mpPhrase = AddPhrases({u"", u"Script"})[1];
    mpRecorder = new TCommitRecorder();
    // The tests read mTexts right after a call, with no event loop in between, so they depend on
    // direct delivery.
    Script().ContentChangedObservable().AddNotifier(mpRecorder.Get(), &TCommitRecorder::OnCommitted,
                                                   TObservable::kDeliverDirect);
  }
  // The notifier goes first: Script() reaches the device through mpPhrase, and the removal needs
  // the recorder's pointer, so both must still be set. The base tear-down comes last, mirroring
  // SetUp.
  void TearDown() override {
    Script().ContentChangedObservable().RemoveNotifier(mpRecorder.Get(), &TCommitRecorder::OnCommitted);
    mpRecorder = nullptr;
    mpPhrase = nullptr;
    PhraseTest::TearDown();
  }
  // Dereferences mpPhrase, so it may be called between SetUp and TearDown but not outside them.
  TInstrumentPhraseScriptDevice& Script() const { return mpPhrase->ScriptDevice(); }
  // Fixes all fields but the identifier and the range, since the limit test varies just the
  // identifiers and the number of entries.
  static TMotivixParameter Entry(const char* identifier, double minimum, double maximum) {
    return TMotivixParameter{identifier, "", 2, minimum, maximum, 0.0, 0, nullptr};
  }

  TInstrumentPhrase* mpPhrase = nullptr;
  TPtr<TCommitRecorder> mpRecorder;
  // A folder of the test's own.
  std::string mTempFolder = MakeTempFolder();

  // mkdtemp replaces the X characters in place, so the pattern has to be a writable array and not
  // a pointer to a literal. If no folder can be made, the files go straight into /tmp/. Either
  // result ends in a slash, so callers append a file name directly.
  static std::string MakeTempFolder() {
    char pattern[] = "/tmp/lumbo-phrase-script-XXXXXX";
    const char* folder = mkdtemp(pattern);
    return folder ? std::string(folder) + "/" : std::string("/tmp/");
  }
};

std::vector<std::string> Utf8Lines(const std::vector<TString>& lines) {
  std::vector<std::string> texts;
  for (const TString& line : lines) {
    texts.push_back(SongUtf8(line));
  }
  return texts;
}

}  // namespace

TEST_F(PhraseScriptDeviceTest, InitializeScriptWritesTheTemplateOnce) {
  EXPECT_EQ(SongUtf8(Script().DocumentTypeName()), "InstrumentPhraseScriptDevice");
  EXPECT_EQ(SongUtf8(Script().DeviceName()), "~Phrase");
  // Switched off first, so that the check below proves that InitializeScript switched it on.
  Script().mEditorVisible = false;
  Script().InitializeScript();
  EXPECT_EQ(Utf8Lines(Script().Paragraphs()),
            (std::vector<std::string>{"return pattern {", "  unit = \"1/4\",", "  pulse = { 1, 0 },",
                                      "  event = { \"c4\" }", "}"}));
  EXPECT_EQ(Utf8Lines(Script().CommittedLines()), Utf8Lines(Script().Paragraphs()));
  // The fixture named the phrase "Script"; writing the template replaces that with the name for
  // its place.
  EXPECT_EQ(SongUtf8(mpPhrase->mName.Value()), "Phrase 02");
  EXPECT_TRUE(Script().mEditorVisible.Value());
  ASSERT_EQ(mpRecorder->mTexts.size(), 1u);
  // The committed text joins the paragraphs with line feeds and also ends in one, so five
  // paragraphs give five line feeds.
  EXPECT_EQ(mpRecorder->mTexts[0],
            "return pattern {\n  unit = \"1/4\",\n  pulse = { 1, 0 },\n  event = { \"c4\" }\n}\n");

  // The script has text now. A second call must leave the name, the hidden editor and the number
  // of commits as they are, so a repeated template write would show in any of the three.
  mpPhrase->mName = TString(u"Mine");
  Script().mEditorVisible = false;
  Script().InitializeScript();
  EXPECT_EQ(SongUtf8(mpPhrase->mName.Value()), "Mine");
  EXPECT_FALSE(Script().mEditorVisible.Value());
  EXPECT_EQ(mpRecorder->mTexts.size(), 1u);
}

TEST_F(PhraseScriptDeviceTest, OnlyCommitsThatChangeTheTextReachTheListeners) {
  Script().SetParagraphs({TString(u"a"), TString(u"b")});
  // Setting two paragraphs counts as two pending edits.
  EXPECT_EQ(Script().PendingEditCount().Value(), 2);
  Script().CommitScript();
  EXPECT_EQ(Script().PendingEditCount().Value(), 0);
  EXPECT_EQ(mpRecorder->mTexts, (std::vector<std::string>{"a\nb\n"}));

  // The paragraph goes from "a" to "c" and back: two edits are pending, yet the text equals the
  // committed "a\nb\n". The commit resets the count to 0 without a notification, so the recorder
  // still holds one text.
  Script().mParagraphs.At(0)->SetValue(TString(u"c"));
  Script().mParagraphs.At(0)->SetValue(TString(u"a"));
  EXPECT_EQ(Script().PendingEditCount().Value(), 2);
  Script().CommitScript();
  EXPECT_EQ(Script().PendingEditCount().Value(), 0);
  EXPECT_EQ(mpRecorder->mTexts.size(), 1u);

  // Removing a paragraph changes the text as well, so this commit does reach the listener.
  Script().mParagraphs.RemoveAt(1);
  Script().CommitScript();
  EXPECT_EQ(mpRecorder->mTexts, (std::vector<std::string>{"a\nb\n", "a\n"}));
  EXPECT_EQ(SongUtf8(Script().CommittedScriptText()), "a\n");
}

TEST_F(PhraseScriptDeviceTest, ParametersFollowTheirDescriptors) {
  struct TDescriptorCase {
    int mType;
    double mMinimum;
    double mMaximum;
    TFilterDeviceParameter::TParameterType mExpectedType;
    TFilterDeviceParameter::TParameterPolarity mExpectedPolarity;
  };
  // A negative minimum alone does not make a parameter bipolar: -1 to 1 does, -0.5 to 1 stays
  // unipolar. Types 1 and 3 both give quantized parameters, and type 7 ends up ramped just like
  // type 2.
  const TDescriptorCase cases[] = {
      {0, 0.0, 1.0, TFilterDeviceParameter::kSwitch, TFilterDeviceParameter::kUnipolar},
      {1, -1.0, 1.0, TFilterDeviceParameter::kQuantized, TFilterDeviceParameter::kBipolar},
      {3, 0.0, 8.0, TFilterDeviceParameter::kQuantized, TFilterDeviceParameter::kUnipolar},
      {2, -1.0, 1.0, TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kBipolar},
      {7, -0.5, 1.0, TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar},
  };
  for (const TDescriptorCase& descriptorCase : cases) {
    SCOPED_TRACE(descriptorCase.mType);
    const TPtr<TInstrumentPhraseScriptParameter> parameter(new TInstrumentPhraseScriptParameter(
        TPhraseScriptParameterInfo("p", "", descriptorCase.mType, descriptorCase.mMinimum, descriptorCase.mMaximum, 0.0)));
    EXPECT_EQ(parameter->ParameterType(), descriptorCase.mExpectedType);
    EXPECT_EQ(parameter->Polarity(), descriptorCase.mExpectedPolarity);
    EXPECT_EQ(parameter->Flags(), 12);
    EXPECT_EQ(parameter->mVisualization.EnumValue(), TFilterDeviceParameter::kDeviceOnly);
    // The descriptor's name is empty, so the identifier is displayed in its place.
    EXPECT_EQ(SongUtf8(parameter->DisplayName().Value()), "p");
  }
  // A named, quantized parameter with step names shows them.
  const TPtr<TInstrumentPhraseScriptParameter> mode(new TInstrumentPhraseScriptParameter(
      TPhraseScriptParameterInfo("mode", "Mode", 1, 0.0, 2.0, 1.0, {"Up", "Down", "Random"})));
  EXPECT_EQ(SongUtf8(mode->DisplayName().Value()), "Mode");
  // The value picks the step name by its distance from the minimum: in the range 0 to 2, the value
  // 2 gives the third name.
  EXPECT_EQ(SongUtf8(mode->ValueConverter()->ValueToString(2.0f, mode->ValueRange())), "Random");
  // A read parameter comes back as it was written.
  std::vector<uint8_t> bytes;
  mode->SaveToXmlMemory(bytes, 0);
  // Built without a descriptor, so the type, range, default and step names checked below can come
  // from the XML alone.
  const TPtr<TInstrumentPhraseScriptParameter> read(new TInstrumentPhraseScriptParameter());
  read->LoadFromXmlMemory(bytes.data(), bytes.size());
  EXPECT_EQ(SongUtf8(read->Identifier()), "mode");
  EXPECT_EQ(read->ParameterType(), TFilterDeviceParameter::kQuantized);
  EXPECT_EQ(read->ValueRange().Max(), 2.0f);
  EXPECT_EQ(read->DefaultValue(), 1.0f);
  EXPECT_EQ(SongUtf8(read->ValueConverter()->ValueToString(1.0f, read->ValueRange())), "Down");
}

TEST_F(PhraseScriptDeviceTest, RecompilingKeepsValuesAndMidiMappingsButDropsMacroMappings) {
  Script().UpdateScriptParameters({TPhraseScriptParameterInfo("cutoff", "Cutoff", 2, 0.0, 1.0, 0.0),
                                   TPhraseScriptParameterInfo("gate", "", 0, 0.0, 1.0, 0.0)});
  ASSERT_EQ(Script().InputParameters().Count(), 2);
  TInstrumentPhraseScriptParameter& cutoff = *Script().InputParameters().At(0);
  // Inside the present range of 0 to 1 but above the maximum of 0.5 that the second descriptor
  // sets further down.
  cutoff.mValue = 0.8f;
  cutoff.AddMidiMapping(TMidiMapping::kControllers, 3, 74);
  ASSERT_NE(cutoff.GetMidiMapping(), nullptr);
  // A macro drives the cutoff.
  const TPtr<TInstrumentParameterMapping> macro(new TInstrumentParameterMapping());
  macro->SetTarget(&cutoff);
  mpInstrument->GlobalProperties().GetMacro(0)->Mappings().AppendNode(macro.Get());
  ASSERT_EQ(macro->GetTargetParameter(), &cutoff);
  // The name joins the phrase's display name, "02 - Script", with the parameter's; the short form
  // puts "Phr. " in front.
  EXPECT_EQ(SongUtf8(macro->GetDisplayName()), "02 - Script: Cutoff");
  EXPECT_EQ(SongUtf8(macro->GetShortDisplayName()), "Phr. 02 - Script: Cutoff");
  // Values are listed under identifiers, not display names: "cutoff" rather than "Cutoff".
  EXPECT_EQ(Script().InputParameterValues(),
            (std::vector<std::pair<std::string, float>>{{"cutoff", 0.8f}, {"gate", 0.0f}}));
  // Cleared here so that the last check on this flag shows that recompiling does not mark the
  // preset as modified.
  Script().ClearPresetModified();
  // Held, so that the allocator cannot hand its address to the new parameter.
  const TPtr<TInstrumentPhraseScriptParameter> old(&cutoff);

  // The same identifier returns with a narrower range, while "gate" is left out and must vanish
  // from the list.
  Script().UpdateScriptParameters({TPhraseScriptParameterInfo("cutoff", "Cutoff", 2, 0.0, 0.5, 0.0)});
  ASSERT_EQ(Script().InputParameters().Count(), 1);
  TInstrumentPhraseScriptParameter& recompiled = *Script().InputParameters().At(0);
  EXPECT_NE(&recompiled, old.Get());
  // The old value 0.8 is carried over and then limited to the new maximum of 0.5.
  EXPECT_EQ(recompiled.mValue.Value(), 0.5f);
  ASSERT_NE(recompiled.GetMidiMapping(), nullptr);
  // The mapping made on the old parameter now sits on the new one, still with number 74.
  EXPECT_EQ(recompiled.GetMidiMapping()->mCCNumberOrNote.Value(), 74);
  EXPECT_EQ(mpInstrument->GlobalProperties().GetMacro(0)->Mappings().Count(), 0);
  EXPECT_FALSE(Script().IsPresetModified());
  // The device knows its new parameter.
  EXPECT_EQ(Script().ParameterAt(Script().ParameterCount() - 1), &recompiled);
}

TEST_F(PhraseScriptDeviceTest, ParameterSetsBeyondTheLimitsAreRefusedWithTheirMessage) {
  char buffer[TInstrumentPhraseScriptDevice::kErrorBufferSize];
  // Sixteen entries are the most that pass; the seventeenth, added below, is refused.
  std::vector<TMotivixParameter> entries(16, Entry("p", 0.0, 1.0));
  EXPECT_TRUE(TInstrumentPhraseScriptDevice::CheckParameterSetLimits({entries.size(), entries.data()}, buffer));
  entries.push_back(Entry("q", 0.0, 1.0));
  EXPECT_FALSE(TInstrumentPhraseScriptDevice::CheckParameterSetLimits({entries.size(), entries.data()}, buffer));
  EXPECT_STREQ(buffer,
               "runtime error: Too many input parameters.\nDue to audio run-time limitations, a maximum of '16' input "
               "parameters is supported.");

  const std::string longIdentifier(65, 'x');
  const std::string fitting(64, 'y');
  // The identifier of 64 characters just fits and stands first, so the message has to name the
  // second entry, which is one character longer.
  std::vector<TMotivixParameter> named{Entry(fitting.c_str(), 0.0, 1.0), Entry(longIdentifier.c_str(), 0.0, 1.0)};
  EXPECT_FALSE(TInstrumentPhraseScriptDevice::CheckParameterSetLimits({named.size(), named.data()}, buffer));
  EXPECT_EQ(std::string(buffer), "runtime error: Parameter id '" + longIdentifier +
                                     "' is too long.\nDue to audio run-time limitations, input parameter ids must "
                                     "not exceed '64' characters.");
  // An identifier longer than the buffer is cut to fit.
  const std::string huge(5000, 'z');
  named[1] = Entry(huge.c_str(), 0.0, 1.0);
  EXPECT_FALSE(TInstrumentPhraseScriptDevice::CheckParameterSetLimits({named.size(), named.data()}, buffer));
  // The text stops at 1023 characters and the terminating zero follows it, though the identifier
  // alone has 5000.
  EXPECT_EQ(std::strlen(buffer), 1023u);
}

TEST_F(PhraseScriptDeviceTest, ScriptFilesLoadAsLinesAndSaveAsUtf8) {
  // The folder name matters: a script loaded from "Quickstart" shows the editor, while the one
  // loaded from outside it further down hides the editor.
  const std::string folder = mTempFolder + "Quickstart/";
  std::string command = "mkdir -p '" + folder + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string quick = folder + "Arp.lua";
  {
    std::ofstream file(quick, std::ios::binary);
    // The file starts with a byte order mark, uses CR LF line ends and has no line end after the
    // last line. The loaded lines must contain neither the mark nor a carriage return, while the
    // two-byte character in the comment has to survive. Binary mode keeps the bytes as given.
    file << "\xEF\xBB\xBF" << "return pattern {\r\n  event = { \"c4\" } -- \xC3\xA9\r\n}";
  }
  Script().mEditorVisible = false;
  EXPECT_TRUE(Script().LoadPreset(TString(quick.c_str(), TString::kEncodingUtf8)));
  EXPECT_EQ(Utf8Lines(Script().CommittedLines()),
            (std::vector<std::string>{"return pattern {", "  event = { \"c4\" } -- \xC3\xA9", "}"}));
  // The phrase takes the file name without its extension.
  EXPECT_EQ(SongUtf8(mpPhrase->mName.Value()), "Arp");
  EXPECT_TRUE(Script().mEditorVisible.Value());

  const std::string plain = mTempFolder + "Plain.lua";
  {
    std::ofstream file(plain, std::ios::binary);
    file << "-- caf\xC3\xA9\n";
  }
  // This file has no byte order mark and ends in a line feed, which must not produce an extra
  // empty paragraph.
  EXPECT_TRUE(Script().LoadPreset(TString(plain.c_str(), TString::kEncodingUtf8)));
  EXPECT_FALSE(Script().mEditorVisible.Value());
  EXPECT_EQ(SongUtf8(mpPhrase->mName.Value()), "Plain");
  EXPECT_EQ(Utf8Lines(Script().Paragraphs()), (std::vector<std::string>{"-- caf\xC3\xA9"}));

  // An unreadable file changes nothing.
  const size_t commits = mpRecorder->mTexts.size();
  EXPECT_FALSE(Script().LoadPreset(TString((mTempFolder + "missing.lua").c_str(), TString::kEncodingUtf8)));
  EXPECT_EQ(mpRecorder->mTexts.size(), commits);
  EXPECT_EQ(SongUtf8(mpPhrase->mName.Value()), "Plain");

  // Set without an explicit commit, yet the saved file has to contain these lines.
  Script().SetParagraphs({TString(u"a \u00e9"), TString(u"b")});
  const std::string saved = mTempFolder + "Saved.lua";
  EXPECT_TRUE(Script().SavePreset(TString(saved.c_str(), TString::kEncodingUtf8)));
  std::ifstream in(saved, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file gets no byte order mark and no line feed after its last line, unlike the committed
  // text, which ends in one.
  EXPECT_EQ(bytes, "a \xC3\xA9\nb");
  // iconv exits with an error on malformed UTF-8, so a result of 0 confirms the encoding
  // independently of the byte comparison.
  command = "iconv -f UTF-8 -t UTF-16 '" + saved + "' > /dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0);
  // Outside the user's script folder the phrase keeps its name.
  EXPECT_EQ(SongUtf8(mpPhrase->mName.Value()), "Plain");
}

TEST_F(PhraseScriptDeviceTest, ALoadedDeviceHoldsItsTextAsCommitted) {
  Script().SetParagraphs({TString(u"x = 1")});
  Script().CommitScript();
  Script().UpdateScriptParameters({TPhraseScriptParameterInfo("speed", "", 2, 0.0, 4.0, 1.0)});
  std::vector<uint8_t> bytes;
  mpPhrase->SaveToXmlMemory(bytes, 0);
  // A fresh phrase, so its text and parameters can come from the loaded bytes alone.
  const TPtr<TInstrumentPhrase> read(new TInstrumentPhrase());
  read->LoadFromXmlMemory(bytes.data(), bytes.size());
  EXPECT_EQ(SongUtf8(read->ScriptDevice().CommittedScriptText()), "x = 1\n");
  // Loading fills the paragraphs, but that must not count as editing.
  EXPECT_EQ(read->ScriptDevice().PendingEditCount().Value(), 0);
  ASSERT_EQ(read->ScriptDevice().InputParameters().Count(), 1);
  EXPECT_EQ(read->ScriptDevice().InputParameters().At(0)->ValueRange().Max(), 4.0f);
  // The device's own parameter list has to end with the very object in the input list, not with a
  // copy or a leftover.
  EXPECT_EQ(read->ScriptDevice().ParameterAt(read->ScriptDevice().ParameterCount() - 1),
            read->ScriptDevice().InputParameters().At(0));
}
