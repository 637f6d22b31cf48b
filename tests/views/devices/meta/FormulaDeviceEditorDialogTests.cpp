// The formula editor dialog over the fake window system: the help page's reference lines, the
// window's smallest and default size and its placement through the preferences, the pages and
// the fields with their language settings and text sizes, the warning indicator, and the
// device view's "Ext.Editor" with one dialog per instance that never outlives its view.

#include "tests/views/devices/meta/MetaDeviceViewTestSupport.h"

#include "base/desktop/MessageBoxes.h"
#include "devices/native/KorvaneTrackDspsPrefs.h"
#include "gui/text/MultilineScriptTextField.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/statics/SwitchableView.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "model/devices/meta/FormulaMetaDevice.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "views/devices/meta/FormulaDeviceEditorDialog.h"
#include "views/devices/meta/FormulaMetaDeviceView.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Opens the formula editor dialog on a fake window system and checks what reaches the device, the
// preferences and the device view. The fixture sets up a preferences instance, that window system
// and a message box handler that records instead of showing. Tests open a dialog through Open or
// the view's own button and find it again through the static OpenInstance, since a dialog
// registers itself there and leaves on closing. Clicks go through the dialog's frame, so layout
// and mouse routing take part. The help text test needs no fixture and works on the split lines
// alone.
std::vector<std::string> HelpLines() {
  std::vector<std::string> lines;
  std::istringstream text(DeviceViewUtf8(FormulaEditorHelpText()));
  for (std::string line; std::getline(text, line);) {
    lines.push_back(line);
  }
  return lines;
}

class FormulaDeviceEditorDialogTest : public MetaDeviceViewTest {
protected:
  void SetUp() override {
    MetaDeviceViewTest::SetUp();
    WriteGreyBmp("Skin/Icons/Warning.bmp", 12, 12, [](int x, int y) { return x == y ? 255 : 0; });
    TKorvaneTrackDspsPrefs::CreateInstance()->OnCreated();
    InstallNativeWindowSystem(&mSystem);
    // The handler answers "OK" at once, so a click that raises a box returns to the test. It
    // captures the fixture, which is why the tear-down takes it out again before the fixture goes.
    SetMessageBoxHandler([this](TString& result, int, const TString& text, const TString& caption,
                                const std::vector<TString>&, const TString&) {
      // The test's resources have no language server: the warning of that comes once a process,
      // in whichever test first opens a field with language support.
      if (Text(caption) != "Lua Language Server failed to load") {
        mMessages.push_back(Text(caption) + ": " + Text(text));
      }
      result = TString(u"OK");
    });
  }
  // The order matters. A closing dialog writes its placement into the preferences and hands the
  // editor back to its view, so it goes while both still exist. The views go before the devices
  // they show, and the preferences instance is destroyed near the end.
  void TearDown() override {
    if (TFormulaDeviceEditorDialog* dialog = TFormulaDeviceEditorDialog::OpenInstance()) {
      dialog->RequestClose();
    }
    mViews.clear();
    CloseMeta();
    SetMessageBoxHandler(nullptr);
    InstallNativeWindowSystem(nullptr);
    PumpRole(kThreadRoleGui);
    TKorvaneTrackDspsPrefs::DestroyInstance();
    MetaDeviceViewTest::TearDown();
  }

  // The new dialog is not kept by the caller: it is fetched back through OpenInstance, which also
  // proves that it registered itself. The callback counts how often the close action runs.
  TFormulaDeviceEditorDialog& Open(TFormulaMetaDevice& device) {
    new TFormulaDeviceEditorDialog(&device, [this] { ++mCloseActions; });
    TFormulaDeviceEditorDialog* dialog = TFormulaDeviceEditorDialog::OpenInstance();
    EXPECT_NE(dialog, nullptr);
    return *dialog;
  }
  // The cast holds because the fixture installs the fake window system before a test opens a
  // dialog.
  static TFakeWindowImpl& Native(const TWindow& window) {
    return static_cast<TFakeWindowImpl&>(*window.NativeWindow());
  }
  // A view of its own for each device, kept side by side in the frame.
  TFormulaMetaDeviceView& ViewOf(TFormulaMetaDevice& device, int x) {
    // The extra reference in mViews keeps the view alive when the frame drops it, so a test
    // decides itself when the view dies.
    const TPtr<TFormulaMetaDeviceView> view = new TFormulaMetaDeviceView(&device);
    mViews.push_back(view);
    mFrame->SetSize(1600, 300);
    return Put(view.Get(), x, 0);
  }
  // The frame takes the window's size, as the view window does when the window is sized.
  static void FitDialogFrame(TDialog& dialog) {
    const TPointT<int> size = dialog.NativeWindow()->GetSize();
    dialog.Frame()->SetSize(size.mX, size.mY);
  }
  // A press and release at the view's centre, handed to the dialog's frame.
  static void ClickInDialog(TDialog& dialog, const TView& view) {
    // The frame is sized first, because the position and size read below depend on the layout. A
    // view at (40, 10) of 20 by 12 is then pressed at (50, 16).
    FitDialogFrame(dialog);
    const TPointT<int> origin = view.AbsolutePosition();
    const int x = origin.mX + view.Width() / 2;
    const int y = origin.mY + view.Height() / 2;
    TMouseDriver mouse(*dialog.Frame());
    mouse.Press(x, y);
    mouse.Release(x, y);
  }
  static TKorvaneTrackDspsPrefs& Prefs() { return *TKorvaneTrackDspsPrefs::Instance(); }

  TFakeDialogWindowSystem mSystem;
  std::vector<TPtr<TFormulaMetaDeviceView>> mViews;
  // Each recorded box is one string of the form "caption: text".
  std::vector<std::string> mMessages;
  int mCloseActions = 0;
};

TEST(FormulaEditorHelpTextTest, SixtySevenLinesInFourSectionsWithTheirEntriesLinedUp) {
  const std::string text = DeviceViewUtf8(FormulaEditorHelpText());
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  const std::vector<std::string> lines = HelpLines();
  // The closing newline gives no 68th line, as getline returns nothing after the last line break.
  ASSERT_EQ(lines.size(), 67u);
  EXPECT_EQ(lines.front(), "--[[ Input/Output variables ---------------- ]]--");
  EXPECT_EQ(lines.back(), "  tanh(x)  : Hyperbolic tangent");
  for (const char* quoted :
       {"  A        : First input parameter [0..1]", "  OUTPUT   : Output parameter from previous run",
        "  INFDB    : negative DB value treated as silence", "  LINEF    : Line number with tick fractions",
        "  lin2db(x): Convert 0..1 number to a decibel value", "  db2lin(x): Convert decibel value to a 0..1 value",
        "  random([a [, b [, c]]]) : Random value", "--[[ Math constants ----------------- ]]--",
        "--[[ Musical variables -------------- ]]--", "--[[ Functions ---------------------- ]]--"}) {
    // A count of exactly one catches a duplicated entry as well as a missing one.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(quoted)), 1) << quoted;
  }
  // Every entry: two blanks, the name, the colon at column 11 unless the name is longer.
  int entries = 0;
  for (const std::string& line : lines) {
    // Blank lines and section headings carry no entry and are left out of the count.
    if (line.empty() || line.rfind("--[[", 0) == 0) {
      continue;
    }
    ++entries;
    ASSERT_EQ(line.rfind("  ", 0), 0u) << line;
    // The first colon followed by a blank ends the name. Columns count from 0: in "  A        :
    // First" there are two blanks, the name and eight blanks, which puts the colon at 11.
    const std::size_t colon = line.find(": ");
    ASSERT_NE(colon, std::string::npos) << line;
    const std::string name = line.substr(2, line.find(' ', 2) == std::string::npos ? 0 : colon - 2);
    if (line.rfind("  randomseed(x)", 0) == 0) {
      // Two blanks and the 13 characters of the name make 15, with no blank before the colon.
      EXPECT_EQ(colon, 15u) << "the colon follows randomseed(x) directly";
    } else if (line.find("COUNTER") != std::string::npos) {
      EXPECT_EQ(colon, 16u) << line;
    } else if (colon > 11) {
      // A name too long for the column gets exactly one blank before its colon. The random entry
      // has 23 characters from column 2, so its blank is at 25 and its colon at 26.
      EXPECT_EQ(line[colon - 1], ' ') << line;
      EXPECT_NE(line[colon - 2], ' ') << line;
    } else {
      EXPECT_EQ(colon, 11u) << line;
    }
  }
  // The sum is 56 entries; the other 11 of the 67 lines are blank or open with "--[[".
  EXPECT_EQ(entries, 4 + 4 + 18 + 30);
}

TEST_F(FormulaDeviceEditorDialogTest, TheWindowIsResizableDownToA400By400ContentAndOpensCentredLargerThanThat) {
  TFormulaMetaDevice& device = InsertMeta<TFormulaMetaDevice>(Chain(), 1);
  TFormulaDeviceEditorDialog& dialog = Open(device);
  EXPECT_EQ(Text(dialog.Title().Value()), "Formula Editor");
  // The limit applies to the content, so the frame converts it to a window size before the
  // comparison.
  const TPointT<int> minimum = dialog.Frame()->ContentToWindowSize({400, 400});
  EXPECT_EQ(Native(dialog).MinimumSize(), minimum);
  EXPECT_TRUE(Native(dialog).IsResizable());
  EXPECT_EQ(Native(dialog).mCentredOnScreen, 1) << "no stored position";
  // The default is derived from the minimum: if the frame added nothing to 400 by 400, the window
  // would open at 500 by 450.
  EXPECT_EQ(Native(dialog).StoredSize(), TPointT<int>(minimum.mX + 100, minimum.mY + 50));
  EXPECT_EQ(dialog.Device(), &device);
  EXPECT_EQ(dialog.mActivePage.Value(), 0);
}

TEST_F(FormulaDeviceEditorDialogTest, ThePlacementRoundTripsThroughThePreferencesAndAnOffScreenOneIsDropped) {
  TFormulaMetaDevice& device = InsertMeta<TFormulaMetaDevice>(Chain(), 1);
  TFormulaDeviceEditorDialog* dialog = &Open(device);
  // The window is moved and sized directly, as a user would do it; the values reach the
  // preferences when the dialog closes.
  Native(*dialog).SetPosition({120, 80});
  Native(*dialog).SetSize({700, 640});
  dialog->RequestClose();
  EXPECT_EQ(mCloseActions, 1) << "the close action runs once";
  EXPECT_EQ(TFormulaDeviceEditorDialog::OpenInstance(), nullptr);
  EXPECT_EQ(Prefs().mFormulaEditorDialogPosition.Value(), TPointT<int>(120, 80));
  EXPECT_EQ(Prefs().mFormulaEditorDialogSize.Value(), TPointT<int>(700, 640));

  // Saved with the preferences as well-formed XML, and read back.
  std::vector<uint8_t> bytes;
  Prefs().SaveToXmlMemory(bytes, 0);
  const std::string path = ::testing::TempDir() + "FormulaEditorPrefs.xml";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // The exit status is 0 only if xmllint can be run and accepts the file. The quotes keep a path
  // with blanks in one argument.
  EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
  std::remove(path.c_str());
  // A new instance starts without the stored placement, so what the next dialog shows can only
  // come from the loaded bytes.
  TKorvaneTrackDspsPrefs::DestroyInstance();
  TKorvaneTrackDspsPrefs::CreateInstance()->OnCreated();
  Prefs().LoadFromXmlMemory(bytes.data(), bytes.size());

  // The earlier pointer is void once its dialog has closed, so it is set anew with each opening.
  dialog = &Open(device);
  EXPECT_EQ(Native(*dialog).StoredPosition(), TPointT<int>(120, 80));
  EXPECT_EQ(Native(*dialog).StoredSize(), TPointT<int>(700, 640));
  dialog->RequestClose();

  Prefs().mFormulaEditorDialogPosition.SetValue({9000, 9000});
  dialog = &Open(device);
  EXPECT_EQ(Native(*dialog).mCentredOnScreen, 1) << "off every screen";
  // An unusable position is also replaced in the preferences, by (-1, -1), not merely ignored for
  // this opening.
  EXPECT_EQ(Prefs().mFormulaEditorDialogPosition.Value(), TPointT<int>(-1, -1));
}

TEST_F(FormulaDeviceEditorDialogTest, ThePageSwitchShowsTheHelpAndBackTheFieldsEditTheDeviceAtOnce) {
  TFormulaMetaDevice& device = InsertMeta<TFormulaMetaDevice>(Chain(), 1);
  TFormulaDeviceEditorDialog& dialog = Open(device);
  FitDialogFrame(dialog);
  // Both pages exist from the start; switching only changes which one is visible.
  TView* edit = dialog.Page(TFormulaEditorPage::kEdit);
  TView* help = dialog.Page(TFormulaEditorPage::kHelp);
  EXPECT_TRUE(edit->IsVisible());
  EXPECT_FALSE(help->IsVisible());
  ASSERT_NE(dialog.HelpView(), nullptr);
  EXPECT_EQ(dialog.HelpView()->ParagraphCount(), 67);
  EXPECT_TRUE(dialog.HelpView()->mReadOnly);
  EXPECT_FALSE(dialog.HelpView()->ShowsLineNumbers());

  // A click on the switch's second button, as the user gives it.
  TSwitchButtonField<int>& pages = *dialog.PageSwitch();
  // This has to stop the test on failure, since the buttons are reached by index below.
  ASSERT_EQ(pages.ButtonCount(), 2);
  EXPECT_EQ(Text(pages.ButtonAt(1)->Text()), "Help");
  ClickInDialog(dialog, *pages.ButtonAt(1));
  EXPECT_EQ(dialog.mActivePage.Value(), 1);
  EXPECT_TRUE(help->IsVisible());
  EXPECT_FALSE(edit->IsVisible());
  ClickInDialog(dialog, *pages.ButtonAt(0));
  EXPECT_TRUE(edit->IsVisible());

  // The fields are the device's text: a line typed into the functions field is the device's.
  const int before = device.mFunctionsParagraphs.Count();
  EXPECT_EQ(dialog.FunctionsField()->ParagraphCount(), before);
  // The line is added to the device's list without telling the dialog, so the field's count shows
  // that it follows that list directly.
  device.mFunctionsParagraphs.Append(TString(u"local gain = 2"));
  EXPECT_EQ(dialog.FunctionsField()->ParagraphCount(), before + 1);
  EXPECT_EQ(dialog.FormulaField()->ParagraphCount(), device.mFormulaParagraphs.Count());

  // The functions field follows the stored text size; the formula field keeps the default one.
  EXPECT_EQ(dialog.FunctionsField()->TextSize(), 11);
  Prefs().mFormulaEditorFontSize = 14;
  EXPECT_EQ(dialog.FunctionsField()->TextSize(), 14);
  EXPECT_FALSE(dialog.FormulaField()->HasTextSize());
  // The row height holds 2 pixels more than the text line, and the field 6 more than that line. A
  // row height of 16 gives a line of 14 and a field height of 20.
  const int formulaLine = dialog.FormulaField()->RowHeight() - 2;
  EXPECT_EQ(dialog.FormulaField()->Height(), formulaLine + 6);
}

TEST_F(FormulaDeviceEditorDialogTest, TheFunctionsFieldAsksForFormulaLanguageSupportWithoutTheUnsafeBuiltins) {
  TFormulaMetaDevice& device = InsertMeta<TFormulaMetaDevice>(Chain(), 1);
  TFormulaDeviceEditorDialog& dialog = Open(device);
  ASSERT_TRUE(dialog.FunctionsField()->Settings().has_value());
  const TLspService::TSettings& settings = *dialog.FunctionsField()->Settings();
  std::vector<std::string> disabled;
  for (const TString& name : settings.DisabledBuiltins) {
    disabled.push_back(Text(name));
  }
  // The comparison covers the order too, so a builtin added to the list has to be added here at
  // the same place.
  EXPECT_EQ(disabled, (std::vector<std::string>{"debug", "os", "io", "package", "jit", "ffi", "bit", "math"}));
  ASSERT_EQ(settings.LibraryPaths.size(), 1u);
  const std::string library = Text(settings.LibraryPaths[0]);
  EXPECT_EQ(library.find('\\'), std::string::npos);
  // The part before this folder depends on the resource path of the run, so only the tail is
  // looked for.
  EXPECT_NE(library.rfind("/Scripts/Types/formula/library"), std::string::npos);
  ASSERT_EQ(settings.WorkspaceFolders.size(), 1u);
  EXPECT_EQ(Text(settings.WorkspaceFolders[0].first), "Formula");
  EXPECT_FALSE(settings.PluginPath.has_value());
  EXPECT_TRUE(settings.IgnoredFolders.empty());
  // The formula itself gets no language support.
  EXPECT_FALSE(dialog.FormulaField()->Settings().has_value());
}

TEST_F(FormulaDeviceEditorDialogTest, AWarningShowsTheIndicatorMarksBothFieldsAndItsClickShowsTheMessage) {
  TFormulaMetaDevice& device = InsertMeta<TFormulaMetaDevice>(Chain(), 1);
  TFormulaDeviceEditorDialog& dialog = Open(device);
  ASSERT_NE(dialog.ErrorIndicator(), nullptr);
  EXPECT_FALSE(dialog.ErrorIndicator()->IsVisible());
  const int functions = device.mFunctionsParagraphs.Count();
  const std::string message = "[string \"formula\"]:" + std::to_string(functions + 2) + ": unexpected symbol";
  // The text is set before the type, so whatever reacts to the type finds the message already in
  // place.
  device.mInfoText = TString(message.c_str(), TString::kEncodingUtf8);
  device.mInfoTextType.SetEnumValue(TFormulaMetaDevice::kWarning);
  EXPECT_TRUE(dialog.ErrorIndicator()->IsVisible());
  EXPECT_EQ(dialog.FormulaField()->MarkedLines(), (std::set<int>{0}));
  ClickInDialog(dialog, *dialog.ErrorIndicator());
  ASSERT_EQ(mMessages.size(), 1u) << ::testing::PrintToString(mMessages);
  EXPECT_EQ(mMessages[0], "Formula Error: " + message);
  // The text stays as it was; the change of type alone hides the indicator and clears the marks.
  device.mInfoTextType.SetEnumValue(TFormulaMetaDevice::kInfo);
  EXPECT_FALSE(dialog.ErrorIndicator()->IsVisible());
  EXPECT_TRUE(dialog.FormulaField()->MarkedLines().empty());
}

TEST_F(FormulaDeviceEditorDialogTest, ExtEditorMovesTheEditingIntoOneDialogPerInstanceThatNeverOutlivesItsView) {
  TFormulaMetaDevice& first = InsertMeta<TFormulaMetaDevice>(Chain(), 1);
  TFormulaMetaDevice& second = InsertMeta<TFormulaMetaDevice>(Chain(), 2);
  TFormulaMetaDeviceView& one = ViewOf(first, 0);
  TFormulaMetaDeviceView& two = ViewOf(second, 0);
  // The second view can be placed only now, as its position depends on the width of the first.
  two.SetPosition(one.Width() + 10, 0);
  ASSERT_NE(one.ExternalEditorButton(), nullptr);
  EXPECT_EQ(Text(one.ExternalEditorButton()->Text()), "Ext.Editor");
  const int inline_width = one.ContentWidth();

  UserClick(*one.ExternalEditorButton());
  TFormulaDeviceEditorDialog* dialog = TFormulaDeviceEditorDialog::OpenInstance();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Device(), &first);
  EXPECT_TRUE(one.IsEditedExternally());
  EXPECT_FALSE(one.EditorColumn()->IsVisible());
  EXPECT_FALSE(one.ShowEditorButton()->IsVisible());
  EXPECT_FALSE(one.HideEditorButton()->IsVisible());
  EXPECT_LT(one.ContentWidth(), inline_width);
  // Neither a second click nor the arrows change anything meanwhile.
  UserClick(*one.ExternalEditorButton());
  EXPECT_EQ(TFormulaDeviceEditorDialog::OpenInstance(), dialog);
  // The handler is called directly because the arrow is hidden and could not be clicked.
  one.OnHideEditorClick();
  EXPECT_TRUE(first.mEditorVisible.Value());

  // Another device's button closes the first dialog, whose view takes its editor back.
  UserClick(*two.ExternalEditorButton());
  // The first dialog is gone at this point, so the pointer has to be fetched again before it is
  // used.
  dialog = TFormulaDeviceEditorDialog::OpenInstance();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Device(), &second);
  EXPECT_FALSE(one.IsEditedExternally());
  EXPECT_TRUE(one.EditorColumn()->IsVisible());
  EXPECT_EQ(one.ContentWidth(), inline_width);
  EXPECT_TRUE(two.IsEditedExternally());

  // Closing the dialog brings back what the device's choice selects.
  second.mEditorVisible = false;
  dialog->RequestClose();
  EXPECT_FALSE(two.IsEditedExternally());
  EXPECT_TRUE(two.ShowEditorButton()->IsVisible());
  EXPECT_FALSE(two.EditorColumn()->IsVisible());

  // A view that dies closes its device's dialog first.
  UserClick(*one.ExternalEditorButton());
  ASSERT_NE(TFormulaDeviceEditorDialog::OpenInstance(), nullptr);
  // The frame, mViews and mPlaced each hold the view, and it dies only after all three let go. It
  // was created first and so is the first entry in both lists; the reference "one" must not be
  // used afterwards.
  one.Parent()->RemoveChild(&one);
  mViews.erase(mViews.begin());
  mPlaced.erase(mPlaced.begin());
  EXPECT_EQ(TFormulaDeviceEditorDialog::OpenInstance(), nullptr);
}

}  // namespace
