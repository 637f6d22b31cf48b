/*
 * Drives the preferences singleton through its life: created, filled from XML in memory, written
 * back to XML in memory and destroyed. The fixture wraps a string of member elements in the
 * document root before handing it to the loader, and turns saved bytes into a string that can be
 * searched. Expectations then look at typed values on one side and at the raw text on the other. A
 * test that needs a second instance destroys the first one before making it, since both would be
 * the same singleton.
 */
#include "gui/core/BaseViewsPrefs.h"

#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class BaseViewsPrefsTest : public AppFrameworkTest {
protected:
  void TearDown() override {
    // The instance goes before the base class takes the app framework down, and a test that has
    // remade the singleton leaves its last one to be destroyed here.
    TBaseViewsPrefs::DestroyInstance();
    AppFrameworkTest::TearDown();
  }

  // Creation takes two steps, as OnCreated is called by hand after CreateInstance. The reference
  // is good only until DestroyInstance, so a caller must not use an earlier one after remaking the
  // singleton.
  TBaseViewsPrefs& MakePrefs() {
    TBaseViewsPrefs* prefs = TBaseViewsPrefs::CreateInstance();
    prefs->OnCreated();
    return *prefs;
  }

  static std::string Saved(TBaseViewsPrefs& prefs) {
    std::vector<uint8_t> bytes;
    prefs.SaveToXmlMemory(bytes, 0);
    return std::string(bytes.begin(), bytes.end());
  }

  // Takes only the member elements; the declaration and the root come from here, so a test can
  // leave out whatever it wants to see untouched.
  static void Load(TBaseViewsPrefs& prefs, const std::string& members) {
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BaseViewsPrefs doc_version=\"0\">" + members +
                            "</BaseViewsPrefs>\n";
    prefs.LoadFromXmlMemory(xml.data(), xml.size());
  }

  // Copies the colours out of the observable list, so that one vector comparison checks count,
  // order and values together.
  static std::vector<TColor> UserColors(const TBaseViewsPrefs& prefs) {
    std::vector<TColor> colours;
    for (int i = 0; i < prefs.mColorPickerUserColors.Count(); ++i) {
      colours.push_back(prefs.mColorPickerUserColors.At(i)->Value());
    }
    return colours;
  }
};

TEST_F(BaseViewsPrefsTest, AFreshInstanceHoldsTheDefaults) {
  TBaseViewsPrefs& prefs = MakePrefs();
  EXPECT_EQ(TBaseViewsPrefs::Instance(), &prefs);
  EXPECT_EQ(prefs.mRightMouseButtonRepeatRate.Value(), 60);
  EXPECT_EQ(prefs.mLeftMouseButtonRepeatRate.Value(), 20);
  EXPECT_EQ(prefs.mKeyboardRepeatRate.Value(), 40);
  EXPECT_EQ(prefs.mScriptingEditorFontSize.Value(), 11);
  EXPECT_EQ(prefs.mScriptingDialogSplitterSize.Value(), 240);
  EXPECT_EQ(prefs.mEnvelopeEditorViewSnapXQuantum.Value(), 16);
  EXPECT_EQ(prefs.mEnvelopeEditorViewSnapYQuantum.Value(), 24);
  // The pair -1,-1 stands for no stored position; an off-screen position is set back to the same
  // pair when it is loaded.
  EXPECT_EQ(prefs.mScriptingDialogPosition.Value(), (TPointT<int>{-1, -1}));
  EXPECT_EQ(prefs.mPresetChooserDialogSize.Value(), (TPointT<int>{-1, -1}));
  EXPECT_TRUE(prefs.mMidiLearnModePreferSecondaryMappings.Value());
  EXPECT_TRUE(prefs.mScriptingEditorHoverTips.Value());
  EXPECT_EQ(prefs.mMappingFrameMode.EnumValue(), TBaseViewsPrefs::kMappingModeNone);
  EXPECT_EQ(prefs.mScriptingEditorCompletionMode.ToString(), TString(u"While Typing"));
  EXPECT_EQ(prefs.mMappingFrameMode.GetValueNames(),
            (std::vector<TString>{TString(u"None"), TString(u"Midi Mapping"), TString(u"Macro Mapping")}));

  // Four shades of seven hues, then four greys.
  const std::vector<TColor> colours = UserColors(prefs);
  // Seven hues of four shades and four greys make 7 * 4 + 4 = 32. The assertion has to stop the
  // test on a shorter list, because the indexes below reach 31.
  ASSERT_EQ(colours.size(), 32u);
  EXPECT_EQ(colours, TBaseViewsPrefs::DefaultUserColors());
  EXPECT_EQ(colours[0], ColorFromHsv(0.0f, 1.0f, 1.0f));
  EXPECT_EQ(colours[0], TColor(255, 0, 0));
  // The index is hue * 4 + shade: 5 is hue 1 with shade 1, 10 is hue 2 with shade 2, 27 is hue 6
  // with shade 3, and 28 is the first grey.
  EXPECT_EQ(colours[5], ColorFromHsv(1.0f / 12.0f, 1.0f, 0.6f));
  EXPECT_EQ(colours[10], ColorFromHsv(1.0f / 6.0f, 0.35f, 0.6f));
  EXPECT_EQ(colours[27], ColorFromHsv(0.8889f, 0.5f, 1.0f));
  EXPECT_EQ(colours[28], TColor(0, 0, 0));
  EXPECT_EQ(colours[29], ColorFromHsv(0.0f, 0.0f, 0.33f));
  EXPECT_EQ(colours[31], TColor(255, 255, 255));
}

TEST_F(BaseViewsPrefsTest, SavingWritesTheGroupsInOrderAndNeverTheMappingMode) {
  TBaseViewsPrefs& prefs = MakePrefs();
  // Set away from its default, so that its absence from the text can't come from the value being
  // unchanged.
  prefs.mMappingFrameMode.SetEnumValue(TBaseViewsPrefs::kMappingModeMacro);
  prefs.mScriptTerminalHistory.Append(TString(u"print(1)"));
  const std::string xml = Saved(prefs);
  EXPECT_EQ(xml.find("MappingFrameMode"), std::string::npos) << xml;
  // Each group's comment directly ahead of its first member, the groups in order.
  const std::vector<std::pair<std::string, std::string>> groups = {
      {"MIDI Mapping", "MidiLearnModeAllowMultiAssignment"},
      {"Envelope Editing", "CreateEnvelopePointsWithSingleClicks"},
      {"Preset Chooser", "PresetChooserDialogAutoClose"},
      {"GUI", "ShowTooltips"},
      {"Keyboard Focus", "LockFocusToMiddleFrame"},
      {"Keyboard/Mouse", "WarpCursorOnDrag"},
      {"Find And Replace", "FindAndReplaceCaseSensitive"},
      {"Scripting Dialog", "ScriptingDialogMaximized"},
      {"Scripting Editor", "ScriptingEditorCompletionMode"},
      {"Tool Browser", "ScriptingToolBrowserMaximized"},
      {"Color Picker", "ColorPickerUserColors"},
  };
  size_t previous = 0;
  for (const auto& [comment, first] : groups) {
    // Searched from the start of the text, so that a group in the wrong place is still found and
    // then fails the order check rather than the presence check.
    const size_t at = xml.find("<!--" + comment + "-->");
    ASSERT_NE(at, std::string::npos) << comment;
    EXPECT_GT(at, previous) << comment;
    // The closing bracket is part of the search, so a longer name with the same beginning doesn't
    // match.
    const size_t member = xml.find("<" + first + ">", at);
    ASSERT_NE(member, std::string::npos) << first;
    // Starting one past the comment's own bracket, the next bracket must open the member: any
    // other element or comment between the two would be found first.
    EXPECT_EQ(xml.find('<', at + 1), member) << first;
    // The next group's comment must come after this group's first member, not just after its
    // comment.
    previous = member;
  }
  // Only the presence of these members is checked, not their place in the text.
  for (const char* last : {"KeyboardRepeatRate", "ScriptTerminalHistory", "ScriptingToolBrowserSize",
                           "ColorPickerApplyAll", "EnvelopeEditorIsDetached"}) {
    EXPECT_NE(xml.find(std::string("<") + last + ">"), std::string::npos) << last;
  }
  // The mode was not touched in this test, so a member at its default is written too, and an enum
  // is written by its name.
  EXPECT_NE(xml.find("<ScriptingEditorCompletionMode>While Typing</ScriptingEditorCompletionMode>"),
            std::string::npos);
}

TEST_F(BaseViewsPrefsTest, LoadingIgnoresTheMappingModeAndKeepsDefaultsForBadValues) {
  TBaseViewsPrefs& prefs = MakePrefs();
  // The mapping mode gets a name from its own list of values, so it is the member that is ignored
  // and not a bad value. The font size gets a word where a number belongs.
  Load(prefs,
       "<MappingFrameMode>Macro Mapping</MappingFrameMode><MidiLearnModeAllowMultiAssignment>true"
       "</MidiLearnModeAllowMultiAssignment><ScriptingEditorFontSize>big</ScriptingEditorFontSize>"
       "<KeyboardRepeatRate>25</KeyboardRepeatRate><ScriptingEditorCompletionMode>manual"
       "</ScriptingEditorCompletionMode><ScriptingDialogSize>640,480</ScriptingDialogSize>");
  EXPECT_EQ(prefs.mMappingFrameMode.Value(), 0);
  EXPECT_TRUE(prefs.mMidiLearnModeAllowMultiAssignment.Value());
  EXPECT_EQ(prefs.mScriptingEditorFontSize.Value(), 11);
  EXPECT_EQ(prefs.mKeyboardRepeatRate.Value(), 25);
  EXPECT_EQ(prefs.mScriptingEditorCompletionMode.EnumValue(), TBaseViewsPrefs::kCompletionManual);
  EXPECT_EQ(prefs.mScriptingDialogSize.Value(), (TPointT<int>{640, 480}));
  // Without stored colours the defaults stay; stored ones replace them.
  EXPECT_EQ(UserColors(prefs), TBaseViewsPrefs::DefaultUserColors());
  // The two stored colours take the place of the 32 defaults; loading that appended would give 34.
  Load(prefs, "<ColorPickerUserColors><ColorPickerUserColor>1,2,3</ColorPickerUserColor><ColorPickerUserColor>"
              "4,5,6</ColorPickerUserColor></ColorPickerUserColors>");
  EXPECT_EQ(UserColors(prefs), (std::vector<TColor>{TColor(1, 2, 3), TColor(4, 5, 6)}));
  // A saved and reloaded document gives the same values back.
  prefs.mScriptTerminalHistory.Append(TString(u"x = 1"));
  // Differs from the default of 24, so a reload that read nothing would show.
  prefs.mEnvelopeEditorViewSnapYQuantum.SetValue(12);
  const std::string xml = Saved(prefs);
  // The text is a copy of its own and outlives the instance. From here on `prefs` refers to a
  // destroyed object, and the values can come back only through the XML.
  TBaseViewsPrefs::DestroyInstance();
  TBaseViewsPrefs& again = MakePrefs();
  again.LoadFromXmlMemory(xml.data(), xml.size());
  EXPECT_EQ(UserColors(again), (std::vector<TColor>{TColor(1, 2, 3), TColor(4, 5, 6)}));
  ASSERT_EQ(again.mScriptTerminalHistory.Count(), 1);
  EXPECT_EQ(again.mScriptTerminalHistory.At(0)->Value(), TString(u"x = 1"));
  EXPECT_EQ(again.mEnvelopeEditorViewSnapYQuantum.Value(), 12);
}

TEST_F(BaseViewsPrefsTest, OffScreenDialogPositionsAreForgottenOnlyForTheScriptingWindows) {
  const std::string stored =
      "<ScriptingDialogPosition>5000,5000</ScriptingDialogPosition>"
      "<ScriptingToolBrowserPosition>1920,100</ScriptingToolBrowserPosition>"
      "<EnvelopeEditorDialogPosition>5000,5000</EnvelopeEditorDialogPosition>";
  {
    // While the screen is unknown nothing is judged.
    TBaseViewsPrefs& prefs = MakePrefs();
    // No fake screen is installed yet, so even 5000,5000 is taken as stored.
    Load(prefs, stored);
    EXPECT_EQ(prefs.mScriptingDialogPosition.Value(), (TPointT<int>{5000, 5000}));
    EXPECT_EQ(prefs.mScriptingToolBrowserPosition.Value(), (TPointT<int>{1920, 100}));
    TBaseViewsPrefs::DestroyInstance();
  }
  // One screen of 1920 by 1080; the 40 taken from its height leaves rows 0 to 1039 as the work
  // area, which the last checks probe at 1039 and 1040.
  InstallFakeScreen(std::make_unique<TFakeScreen>(std::vector<TRectT<int>>{{0, 0, 1920, 1080}}, 40, 96));
  TBaseViewsPrefs& prefs = MakePrefs();
  Load(prefs, stored);
  EXPECT_EQ(prefs.mScriptingDialogPosition.Value(), (TPointT<int>{-1, -1}));
  // Column 1920 is one past the last one, 1919. The row of 100 would be fine, but the position is
  // forgotten as a whole.
  EXPECT_EQ(prefs.mScriptingToolBrowserPosition.Value(), (TPointT<int>{-1, -1}));
  // The same coordinates as the scripting dialog's, yet kept: the check belongs to certain members
  // and not to positions in general.
  EXPECT_EQ(prefs.mEnvelopeEditorDialogPosition.Value(), (TPointT<int>{5000, 5000}));
  // Inside the work area, up to its last pixel, positions stay; the panel is outside.
  Load(prefs, "<ScriptingDialogPosition>1919,1039</ScriptingDialogPosition>"
              "<ScriptingToolBrowserPosition>10,1040</ScriptingToolBrowserPosition>");
  EXPECT_EQ(prefs.mScriptingDialogPosition.Value(), (TPointT<int>{1919, 1039}));
  EXPECT_EQ(prefs.mScriptingToolBrowserPosition.Value(), (TPointT<int>{-1, -1}));
}

}  // namespace
