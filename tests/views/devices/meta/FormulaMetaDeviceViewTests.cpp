// The formula device's view: a new device's status and inline editor, the arrows that narrow
// and widen the frame, the warning icon with its error box and the markers, an input renamed
// in its name field, the registry's view.

#include "tests/views/devices/meta/MetaDeviceViewTestSupport.h"

#include "app/keyboard/KeyboardKey.h"
#include "base/desktop/MessageBoxes.h"
#include "gui/core/MainFrameView.h"
#include "gui/text/MultilineScriptTextField.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/meta/FormulaMetaDevice.h"
#include "views/devices/meta/FormulaMetaDeviceView.h"

#include <set>
#include <string>
#include <vector>

namespace {

// Key code that the rename test sends to confirm the typed name; it goes out without a character.
constexpr int kFormulaViewKeyReturn = 104;

// Adds two things to the shared fixture: a warning icon in the skin and a message box handler that
// records instead of asking. Each test inserts its own device into the track chain and shows it
// with ShowFormula().
class FormulaMetaDeviceViewTest : public MetaDeviceViewTest {
protected:
  // The base class is set up first, and the icon is written before a test builds its view.
  void SetUp() override {
    MetaDeviceViewTest::SetUp();
    // Both diagonals of a 12 by 12 image are 255 and the rest is 0: in row 3 the lit pixels are x
    // = 3 and x = 8, as 3 + 8 = 11.
    WriteGreyBmp("Skin/Icons/Warning.bmp", 12, 12, [](int x, int y) { return x == y || x + y == 11 ? 255 : 0; });
    // Answers each box at once with "OK", so a click that opens one returns to the test. The
    // lambda holds a pointer to this fixture, which is why TearDown() has to take it out again.
    SetMessageBoxHandler([this](TString& result, int, const TString& text, const TString& caption,
                                const std::vector<TString>&, const TString&) {
      mMessages.push_back(Text(caption) + ": " + Text(text));
      result = TString(u"OK");
    });
  }
  void TearDown() override {
    // The handler goes before the base teardown, so no later box can call into a fixture that is
    // being taken apart.
    SetMessageBoxHandler(nullptr);
    MetaDeviceViewTest::TearDown();
  }
  TFormulaMetaDeviceView& ShowFormula(TFormulaMetaDevice& device) { return ShowView<TFormulaMetaDeviceView>(device); }
  // Puts a result into the device by hand, so no formula has to be compiled. The type is written
  // last: whatever reacts to it finds both texts already in place. The tests pass 1 for a failure
  // and 0 for a success.
  static void Report(TFormulaMetaDevice& device, const char* message, int type) {
    device.mInfoText = TString(message, TString::kEncodingUtf8);
    device.mShortInfoText = TFormulaDeviceShowErrorCommand::ShortText(device.mInfoText.Value());
    device.mInfoTextType.SetEnumValue(TFormulaMetaDevice::TInfoTextType(type));
  }
  // Typed text uses code 0 with a character, as in Key(0, 0, u'C'); commands use a code and
  // modifiers and leave the character at 0.
  void Key(int code, int modifiers = 0, char16_t character = 0) {
    const TKeyboardKey key(code, modifiers, character);
    mFrame->OnKeyDown(key, 0, 0);
    mFrame->OnKeyDown(key, 1, 0);
  }

  // One "caption: text" entry for each box, in the order they were shown.
  std::vector<std::string> mMessages;
};

TEST_F(FormulaMetaDeviceViewTest, ANewDeviceShowsItsStatusAndTheInlineEditorAndTheArrowsNarrowAndWidenTheFrame) {
  TFormulaMetaDevice& device = InsertMeta<TFormulaMetaDevice>(Chain(), 1);
  TFormulaMetaDeviceView& view = ShowFormula(device);
  EXPECT_EQ(Text(view.StatusText()->CurrentText()), "Formula not (yet) compiled");
  EXPECT_TRUE(view.EditorColumn()->IsVisible());
  EXPECT_TRUE(view.HideEditorButton()->IsVisible());
  EXPECT_FALSE(view.ShowEditorButton()->IsVisible());
  ASSERT_NE(view.ErrorIndicator(), nullptr);
  EXPECT_FALSE(view.ErrorIndicator()->IsVisible());
  // The widths are read while the editor is open and reused after it is hidden, so the sums below
  // hold whatever sizes the columns take.
  const int inputs = view.InputsColumn()->Width();
  const int meter = view.MeterRack()->Width();
  const int editor = view.EditorColumn()->Width();
  EXPECT_EQ(editor, TFormulaMetaDeviceView::kEditorWidth);
  EXPECT_EQ(view.ContentWidth(), inputs + meter + editor + 4);
  EXPECT_EQ(view.FunctionsField()->Height() + view.FormulaField()->Height(), 98);
  EXPECT_EQ(view.FunctionsField()->ParagraphCount(), device.mFunctionsParagraphs.Count()) << "the device's text";

  UserClick(*view.HideEditorButton());
  EXPECT_FALSE(device.mEditorVisible.Value());
  // Open, the margins add up to 4 and closed to 8, so hiding the editor narrows the content by the
  // editor's width less 4.
  EXPECT_EQ(view.ContentWidth(), inputs + meter + 8);
  EXPECT_FALSE(view.EditorColumn()->IsVisible());
  EXPECT_TRUE(view.ShowEditorButton()->IsVisible());
  EXPECT_FALSE(view.HideEditorButton()->IsVisible());
  // Both positions are absolute, so their difference is the meter's place within the content,
  // wherever the frame puts the device.
  EXPECT_EQ(view.MeterRack()->AbsolutePosition().mX - view.ContentView()->AbsolutePosition().mX,
            inputs + 4) << "the meter follows the inputs";

  UserClick(*view.ShowEditorButton());
  EXPECT_TRUE(device.mEditorVisible.Value());
  EXPECT_EQ(view.ContentWidth(), inputs + meter + editor + 4);
  EXPECT_TRUE(view.EditorColumn()->IsVisible());
}

TEST_F(FormulaMetaDeviceViewTest, AFailureShowsTheIconWhoseClickShowsTheWholeMessageAndASuccessHidesIt) {
  TFormulaMetaDevice& device = InsertMeta<TFormulaMetaDevice>(Chain(), 1);
  TFormulaMetaDeviceView& view = ShowFormula(device);
  const int functions = device.mFunctionsParagraphs.Count();
  const std::string message = "luajit: (command line):" + std::to_string(functions + 2) +
                              ": unexpected symbol near ')'\nstack traceback:";
  Report(device, message.c_str(), 1);
  ASSERT_NE(view.ErrorIndicator(), nullptr);
  EXPECT_TRUE(view.ErrorIndicator()->IsVisible());
  EXPECT_EQ(view.FormulaField()->MarkedLines(), (std::set<int>{0}));
  EXPECT_TRUE(view.FunctionsField()->MarkedLines().empty());
  EXPECT_EQ(Text(view.StatusText()->CurrentText()), Text(device.mShortInfoText.Value()));
  // At the inputs column's top right.
  const TRectT<int> icon = view.ErrorIndicator()->AbsoluteRect();
  const TRectT<int> inputs = view.InputsColumn()->AbsoluteRect();
  EXPECT_EQ(icon.mX + icon.mWidth + 5, inputs.mX + inputs.mWidth);

  UserClick(*view.ErrorIndicator());
  ASSERT_EQ(mMessages.size(), 1u);
  // The box gets the whole message with its second line, while the status text above shows the
  // short form.
  EXPECT_EQ(mMessages[0], "Formula Error: " + message);

  Report(device, "Formula compiled successfully", 0);
  EXPECT_FALSE(view.ErrorIndicator()->IsVisible());
  EXPECT_TRUE(view.FormulaField()->MarkedLines().empty());
}

TEST_F(FormulaMetaDeviceViewTest, RenamingInputARenamesItsParameterAsOneUndoStep) {
  TFormulaMetaDevice& device = InsertMeta<TFormulaMetaDevice>(Chain(), 1);
  TFormulaMetaDeviceView& view = ShowFormula(device);
  UserClick(*view.InputNameField(0));
  // Selects the old name, so that the typed letters replace it; the name is expected to be exactly
  // "Cutoff" afterwards.
  Key(KeyCodeForCharacter(u'a'), TKeyboardKey::kControlModifier);
  for (char16_t c : std::u16string(u"Cutoff")) {
    Key(0, 0, c);
  }
  LetTimePass();
  // Only the Return lies inside the gesture. One Undo() below must take back both the device's
  // input name and the parameter's display name.
  BeginGesture();
  Key(kFormulaViewKeyReturn);
  EndGesture();
  EXPECT_EQ(Text(device.mInputNameA.Value()), "Cutoff");
  EXPECT_EQ(Text(device.InputA().DisplayName().Value()), "Cutoff");
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(Text(device.mInputNameA.Value()), "A");
  EXPECT_EQ(Text(device.InputA().DisplayName().Value()), "A");
}

TEST_F(FormulaMetaDeviceViewTest, TheRegistryBuildsTheFormulaView) {
  ExpectKindMakesView<TFormulaMetaDeviceView, TFormulaMetaDevice>(u"TFormulaMetaDevice");
}

}  // namespace
