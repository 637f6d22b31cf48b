/*
 * Tests how three sets of editor preferences (instrument, sample and pattern) survive the trip
 * through XML files. The fixture creates the three singletons afresh for each test and destroys
 * them afterwards, so values changed in one test do not reach the next. One test changes members,
 * saves each document and questions the files through xmllint. The others load small hand-written
 * XML texts into the live instances and check what the members hold then. Singletons and the
 * installed screen are global state, so the order in SetUp and TearDown matters.
 */
#include "app/platform/Screen.h"
#include "model/devices/Envelope.h"
#include "tests/document/XmllintSupport.h"
#include "tests/views/FileHandlerTestSupport.h"
#include "views/prefs/InstrumentEditorPrefs.h"
#include "views/prefs/MidiMonitorPrefs.h"
#include "views/prefs/PatternEditorPrefs.h"
#include "views/prefs/SampleEditorPrefs.h"

#include <string>
#include <vector>

namespace {

// One full-HD monitor at the origin, all of it work area.
class TFullHdTestScreen : public TScreen {
public:
  TRectT<int> DesktopWorkArea() const override { return {0, 0, 1920, 1080}; }
  // Gives the same monitor for every point, even one off the desktop, with the same area as
  // DesktopWorkArea, so the bounds agree whichever of the two is asked.
  TMonitor NearestMonitor(const TPointT<int>&) const override {
    return {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}};
  }
  int LogicalDpi() const override { return 96; }
};

class EditorPrefsTest : public FileHandlerTest {
protected:
  void SetUp() override {
    FileHandlerTest::SetUp();
    // The envelope presets are a list of such lists; the class is registered before any
    // preferences exist or load.
    RegisterDocumentClass<TDocumentList<TEnvelope>>(TString(u"TDocumentList<TEnvelope>"));
    TPatternEditorPrefs::CreateInstance()->OnCreated();
    TSampleEditorPrefs::CreateInstance()->OnCreated();
    TInstrumentEditorPrefs::CreateInstance()->OnCreated();
  }
  void TearDown() override {
    // The work area test installs a screen that is a local of its own body, so the pointer is
    // dropped before the preferences are destroyed. Running it here also covers a test that ends
    // early on a failed assertion.
    InstallScreen(nullptr);
    TInstrumentEditorPrefs::DestroyInstance();
    TSampleEditorPrefs::DestroyInstance();
    TPatternEditorPrefs::DestroyInstance();
    FileHandlerTest::TearDown();
  }
  // These accessors look the instance up on each call, so they still work after a test destroys
  // and recreates one. A reference kept across that would dangle.
  static TInstrumentEditorPrefs& Instrument() { return *TInstrumentEditorPrefs::Instance(); }
  static TSampleEditorPrefs& Sample() { return *TSampleEditorPrefs::Instance(); }
  static TPatternEditorPrefs& Pattern() { return *TPatternEditorPrefs::Instance(); }

  std::string Saved(TDocumentNode& node, const std::string& name) {
    const std::string path = PathOf(name);
    node.SaveToXmlFile(TString(path.c_str()), 0);
    return path;
  }
  // The comments directly under the root, in order.
  static std::vector<std::string> Comments(const std::string& path) {
    std::vector<std::string> comments;
    const std::string answer = XmllintOutput({"--xpath", "/*/comment()", path});
    // Cuts each text out between its markers. For "<!--Envelopes-->" at 0 the end marker is at 13,
    // so 13 - 0 - 4 = 9 characters are taken from position 4. An answer without a marker gives an
    // empty vector.
    for (std::size_t at = answer.find("<!--"); at != std::string::npos; at = answer.find("<!--", at + 4)) {
      comments.push_back(answer.substr(at + 4, answer.find("-->", at) - at - 4));
    }
    return comments;
  }
  // Lengths of the presets' envelopes, list by list: "10,11;12;".
  static std::string PresetLengths() {
    std::string text;
    const TDocumentList<TDocumentList<TEnvelope>>& lists = Instrument().InstrumentEnvelopePresets();
    for (int i = 0; i < lists.Count(); ++i) {
      for (int j = 0; j < lists.At(i)->Count(); ++j) {
        text += (j ? "," : "") + std::to_string(lists.At(i)->At(j)->mLength.Value());
      }
      // Written after every list, so an empty list still shows as a lone ";".
      text += ";";
    }
    return text;
  }
  static std::string PresetsXml(const std::vector<std::vector<int>>& lists) {
    std::string xml = "<InstrumentEditorPrefs><InstrumentEnvelopePresets>";
    for (const std::vector<int>& lengths : lists) {
      // The list and the envelopes inside it carry the same tag; only the nesting tells them
      // apart. {{31, 32}} becomes one outer element holding two inner ones.
      xml += "<InstrumentEnvelopePreset>";
      for (const int length : lengths) {
        xml += "<InstrumentEnvelopePreset><Length>" + std::to_string(length) +
               "</Length></InstrumentEnvelopePreset>";
      }
      xml += "</InstrumentEnvelopePreset>";
    }
    return xml + "</InstrumentEnvelopePresets></InstrumentEditorPrefs>";
  }
};

TEST_F(EditorPrefsTest, SavedDocumentsAreValidWithTheirGroupTitlesInOrder) {
  // Values off their defaults, so that every member has something to write.
  Instrument().mInstrumentBoxSlotSize.SetEnumValue(kInstrumentBoxSlotLarge);
  Instrument().mModulationEnvelopeSnapYDivisions = 7;
  Instrument().MidiOutFilters().mActiveSensingFilterEnabled = true;
  Pattern().mPatternFont.SetEnumValue(kPatternFontHuge);
  Pattern().mPatternMatrixIsVisible = true;
  Sample().mSnapMode.SetEnumValue(kSampleSnap32nd);
  // This value and the next are changed but must stay out of the file, which the zero counts and
  // the reload below confirm.
  Sample().mInsertSilenceSamples = 1000;
  Sample().mDrawToolEnabled = true;

  const std::string instrument = Saved(Instrument(), "Instrument.xml");
  const std::string pattern = Saved(Pattern(), "Pattern.xml");
  const std::string sample = Saved(Sample(), "Sample.xml");
  for (const std::string& path : {instrument, pattern, sample}) {
    ExpectXmllintAccepts(path);
  }
  // Whole vectors are compared, so a missing, additional or reordered title fails.
  EXPECT_EQ(Comments(instrument),
            (std::vector<std::string>{"Instrument Box", "Instrument & Sample Properties", "Macro Mapping",
                                      "Phrase Script Editor", "Midi Routing", "Envelopes", "MIDI Monitor"}));
  EXPECT_EQ(Comments(pattern), (std::vector<std::string>{"Pattern Sequencer / Matrix", "Pattern Editor"}));
  EXPECT_EQ(Comments(sample), std::vector<std::string>{});
  // Takes the first element after the title, which shows that the title stands directly ahead of
  // its own group.
  EXPECT_EQ(XmllintValue(instrument, "name(/*/comment()[.='Envelopes']/following-sibling::*[1])"),
            "InstrumentEnvelopePresets");
  EXPECT_EQ(XmllintValue(instrument, "name(/*/comment()[.='MIDI Monitor']/following-sibling::*[1])"),
            "MidiInFilters");
  EXPECT_EQ(XmllintValue(instrument, "string(/*/InstrumentBoxSlotSize)"), "Large");
  EXPECT_EQ(XmllintValue(instrument, "string(/*/MidiOutFilters/ActiveSensingFilterEnabled)"), "true");
  // No presets were loaded in this test, so two lists of six are already there by default.
  EXPECT_EQ(XmllintValue(instrument, "count(/*/InstrumentEnvelopePresets/*)"), "2");
  EXPECT_EQ(XmllintValue(instrument, "count(/*/InstrumentEnvelopePresets/*[1]/*)"), "6");
  EXPECT_EQ(XmllintValue(pattern, "string(/*/PatternFont)"), "Huge");
  EXPECT_EQ(XmllintValue(sample, "string(/*/SnapMode)"), "32nd");
  // Counts the elements, because string() gives an empty text for an absent element and for an
  // empty one alike.
  EXPECT_EQ(XmllintValue(sample, "count(/*/InsertSilenceSamples)"), "0");
  EXPECT_EQ(XmllintValue(sample, "count(/*/DrawToolEnabled)"), "0");

  // A new instance's documents read the file back: the saved members return, the unsaved ones
  // are at their defaults.
  TSampleEditorPrefs::DestroyInstance();
  // The old instance still held 32nd, 1000 and true, so loading into it could not show what came
  // from the file.
  TSampleEditorPrefs::CreateInstance()->OnCreated();
  Sample().LoadFromXmlFile(TString(sample.c_str()));
  EXPECT_EQ(Sample().mSnapMode.EnumValue(), kSampleSnap32nd);
  EXPECT_EQ(Sample().mInsertSilenceSamples.Value(), 44100);
  EXPECT_FALSE(Sample().mDrawToolEnabled.Value());
}

TEST_F(EditorPrefsTest, EnvelopePresetsAreAlwaysTwoListsOfSix) {
  struct TCase {
    const char* mName;
    std::vector<std::vector<int>> mLists;
    std::string mExpected;
  };
  // Taken from a default envelope, so the expected texts follow the default length if it changes.
  const std::string six = std::to_string(TEnvelope().mLength.Value());
  // Four more default envelopes, with a leading comma to continue a list of two up to six.
  const std::string pad = "," + six + "," + six + "," + six + "," + six;
  // With L as the default length, the last case expects "31,32,L,L,L,L;L,L,L,L,L,L;". In the case
  // before it, the third list and each seventh and eighth envelope are dropped. An empty expected
  // text means that only the counts are checked.
  const TCase cases[] = {
      {"empty list", {}, ""},
      {"3 lists of 8",
       {{1, 2, 3, 4, 5, 6, 7, 8}, {11, 12, 13, 14, 15, 16, 17, 18}, {21, 22, 23, 24, 25, 26, 27, 28}},
       "1,2,3,4,5,6;11,12,13,14,15,16;"},
      {"1 list of 2", {{31, 32}}, "31,32" + pad + ";" + six + "," + six + pad + ";"},
  };
  for (const TCase& test : cases) {
    // All cases load into the same instance, so the default padding in the last one also shows
    // that lengths from the case before do not linger.
    LoadText(Instrument(), PresetsXml(test.mLists));
    const TDocumentList<TDocumentList<TEnvelope>>& lists = Instrument().InstrumentEnvelopePresets();
    ASSERT_EQ(lists.Count(), 2) << test.mName;
    EXPECT_EQ(lists.At(0)->Count(), 6) << test.mName;
    EXPECT_EQ(lists.At(1)->Count(), 6) << test.mName;
    if (!test.mExpected.empty()) {
      EXPECT_EQ(PresetLengths(), test.mExpected) << test.mName;
    }
  }
}

TEST_F(EditorPrefsTest, BrokenAndPartialFilesLoadNormalisedWithoutThrowing) {
  // Starts from another font, so that reading "huge" is a visible change; the match ignores case.
  Pattern().mPatternFont.SetEnumValue(kPatternFontBig);
  EXPECT_NO_THROW(
      LoadText(Pattern(), "<PatternEditorPrefs><PatternFont>huge</PatternFont></PatternEditorPrefs>"));
  EXPECT_EQ(Pattern().mPatternFont.EnumValue(), kPatternFontHuge);
  EXPECT_NO_THROW(LoadText(Pattern(),
                           "<PatternEditorPrefs><PatternFont>Tiny</PatternFont>"
                           "<PatternEditStep>two</PatternEditStep></PatternEditorPrefs>"));
  // "Tiny" names no font, so the value from the previous load stays, not the one set at the start.
  EXPECT_EQ(Pattern().mPatternFont.EnumValue(), kPatternFontHuge);
  EXPECT_EQ(Pattern().mPatternEditStep.Value(), 1);

  // An envelope list of strange elements, a second preset list member, missing members.
  EXPECT_NO_THROW(LoadText(Instrument(),
                           "<InstrumentEditorPrefs><InstrumentEnvelopePresets><Foo><Bar/></Foo>"
                           "</InstrumentEnvelopePresets><InstrumentEnvelopePresets/>"
                           "<MacroMappingDialogPosition>12</MacroMappingDialogPosition>"
                           "</InstrumentEditorPrefs>"));
  EXPECT_EQ(Instrument().InstrumentEnvelopePresets().Count(), 2);
  EXPECT_EQ(Instrument().InstrumentEnvelopePresets().At(0)->Count(), 6);
  EXPECT_EQ(Instrument().InstrumentEnvelopePresets().At(1)->Count(), 6);
  // "12" has no second coordinate and loads as (-1, -1), the same value a position outside the
  // work area gets.
  EXPECT_EQ(Instrument().mMacroMappingDialogPosition.Value(), TPointT<int>(-1, -1));
  // The text has no filter elements; the note filter is on and the active sensing filter off.
  EXPECT_TRUE(Instrument().MidiInFilters().mNoteFilterEnabled.Value());
  EXPECT_FALSE(Instrument().MidiInFilters().mActiveSensingFilterEnabled.Value());
}

TEST_F(EditorPrefsTest, ARecordDialogPositionOutsideTheWorkAreaIsForgotten) {
  TFullHdTestScreen screen;
  InstallScreen(&screen);
  struct TCase {
    TPointT<int> mStored;
    TPointT<int> mLoaded;
  };
  // The far edges are exclusive: 1919 and 1079 are the last coordinates kept, while 1920 or 1080
  // on either axis turns the whole position into (-1, -1).
  const TCase cases[] = {
      {{0, 0}, {0, 0}},      {{1919, 1079}, {1919, 1079}}, {{1920, 5}, {-1, -1}},
      {{5, 1080}, {-1, -1}}, {{-1, -1}, {-1, -1}},
  };
  for (const TCase& test : cases) {
    // A value that no case expects, so a load that left the member untouched would fail.
    Sample().mRecordDialogPosition = TPointT<int>(3, 3);
    LoadText(Sample(), "<SampleEditorPrefs><RecordDialogPosition>" + std::to_string(test.mStored.mX) + "," +
                           std::to_string(test.mStored.mY) + "</RecordDialogPosition></SampleEditorPrefs>");
    EXPECT_EQ(Sample().mRecordDialogPosition.Value(), test.mLoaded)
        << test.mStored.mX << "," << test.mStored.mY;
  }
}

}  // namespace
