// The theme pane driven as a user drives it: the colour editors and the filter on the live
// skin colours, the theme files through the file dialogs and questions, the texture menu.

#include "views/prefs/ThemeConfigsView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/surface/Surface.h"
#include "base/desktop/FileDialogs.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "document/DocumentRoot.h"
#include "document/UndoChain.h"
#include "dsp/converters/ValueConverter.h"
#include "gui/core/MainFrameView.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/colour/ColorPicker.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/statics/SwitchableView.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/DeviceSlider.h"
#include "gui/widgets/values/Sliders.h"
#include "gui/widgets/values/SwitchButton.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"
#include "model/song/SongModelClasses.h"
#include "tests/document/XmllintSupport.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/StringPrinting.h"
#include "tests/views/ScriptedFileDialogsTestSupport.h"
#include "views/prefs/ThemeBrowserView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

void RecordThemePaneStatus(void* context, const TString& text, int severity) {
  static_cast<std::vector<std::pair<std::string, int>>*>(context)->emplace_back(Utf8(text), severity);
}

// Counts the skin changes that reach the window's views.
class TThemeSkinProbe : public TView {
public:
  void OnSkinChanged() override { ++mChanges; }
  int mChanges = 0;
};

}  // namespace

class ThemeConfigsViewTest : public DialogTest {
protected:
  void SetUp() override {
    DialogTest::SetUp();
    SetThemeFilePattern(TString(u"*.xkvc"));
    SetStatusHandler(&RecordThemePaneStatus, &mStatus);
    // Logs each question as "caption: text" and answers with mAnswerYes as it stands when the box
    // comes up, so a test can switch the answer between two clicks. The lambda holds this and is
    // removed in TearDown.
    SetMessageBoxHandler([this](TString& result, int, const TString& text, const TString& caption,
                                const std::vector<TString>&, const TString&) {
      mMessages.push_back(Utf8(caption) + ": " + Utf8(text));
      result = TString(mAnswerYes ? u"Yes" : u"No");
    });
    std::filesystem::create_directories(mResources + "Themes");
    mFrame = new TMainFrameView();
    mFrame->SetSize(400, 520);
    mWindow = new TViewTestWindow(nullptr, TWindow::kDialog, mFrame.Get());
    mMouse = std::make_unique<TMouseDriver>(*mFrame);
    // The probe is one pixel in size, so it stays out of the way of the clicks while it still
    // hears of skin changes as a child of the frame.
    mProbe = new TThemeSkinProbe();
    mProbe->SetSize(1, 1);
    mFrame->InsertChild(mProbe.Get(), 0);
  }
  void TearDown() override {
    mMouse.reset();
    // Runs for tests that called HoldSong and undoes its steps backwards: the window lets go of
    // the song first, then the song is released, and the model classes and player preferences set
    // up before it go last.
    if (mSong) {
      mWindow->mDocumentRoot = nullptr;
      mSong = nullptr;
      ReleaseSongModelClasses();
      TPlayerPrefs::DestroyInstance();
    }
    if (mPane) {
      mFrame->RemoveChild(mPane.Get());
      mPane = nullptr;
    }
    mWindow->SetFrame(nullptr);
    mWindow->DestroyNativeWindow();
    mWindow = nullptr;
    mFrame = nullptr;
    SetMessageBoxHandler(nullptr);
    SetStatusHandler(nullptr, nullptr);
    DialogTest::TearDown();
  }

  TThemeConfigsView& Show() {
    mPane = new TThemeConfigsView();
    mFrame->InsertChild(mPane.Get(), mFrame->ChildCount());
    return *mPane;
  }
  // Presses and releases in the middle of the view. Both events go through Send, so with a song
  // held the click is two steps of the song.
  void Click(const TView& view) {
    const TRectT<int> rect = view.AbsoluteRect();
    Send(rect.mX + rect.mWidth / 2, rect.mY + rect.mHeight / 2, kMouseLeftDown, kMouseLeftHeld);
    Send(rect.mX + rect.mWidth / 2, rect.mY + rect.mHeight / 2, kMouseLeftUp);
  }
  // A song held by the pane's window, as an editor window holds its song: from then on each
  // mouse event is one step of the song, as the window's routing makes it.
  TKorvaneSong& HoldSong() {
    TPlayerPrefs::CreateInstance()->OnCreated();
    RegisterSongModelClasses();
    mSong = new TKorvaneSong(4);
    // An empty history lets the tests read any count above 0 as a step made by the pane.
    mSong->ClearUndoHistory();
    mWindow->mDocumentRoot = mSong.Get();
    return *mSong;
  }
  bool Send(int x, int y, int code, int modifiers = 0) {
    // The scope lasts until the event is handled, so all changes it causes fall into one step.
    // Without HoldSong mSong is null and no song takes part.
    const TManeuverScope step(mSong.Get());
    return mMouse->Send(x, y, code, modifiers);
  }
  static TSkinColors& Colors() { return *TSkinColors::Instance(); }
  std::string User() const { return SettingsFolder() + "Themes/"; }
  std::string Bundled() const { return mResources + "Themes/"; }
  static void Write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteTextFile(path, text);
  }
  int RowOf(const char* text) const {
    for (int row = 0; row < mPane->Browser().ItemCount(); ++row) {
      if (Utf8(mPane->Browser().NodeOfRow(row)->DisplayText()) == text) {
        return row;
      }
    }
    return -1;
  }
  // Opens the whole tree first, because a row inside a folded folder has no index, then clicks the
  // row once.
  void SelectRow(const char* text) {
    mPane->Browser().ExpandWholeTree();
    const int row = RowOf(text);
    // In a helper ASSERT leaves the helper alone, so the calling test goes on after this failure.
    ASSERT_GE(row, 0) << text;
    mPane->Browser().ScrollToRow(row);
    // RowRect takes an index counted from the first row in view, hence the subtraction: row 7 with
    // row 5 on top is asked for as 2.
    const TRectT<int> rect = mPane->Browser().RowRect(row - mPane->Browser().FirstRow());
    mMouse->Press(rect.mX + rect.mWidth - 20, rect.mY + rect.mHeight / 2);
    mMouse->Release(rect.mX + rect.mWidth - 20, rect.mY + rect.mHeight / 2);
  }

  // A double click on the row, as the browser's activation takes it.
  void ActivateRow(const char* text) {
    // SelectRow sends the first press and release of the pair and scrolls the row into view; the
    // lines below add the double-click event and its release.
    SelectRow(text);
    const int row = RowOf(text);
    const TRectT<int> rect = mPane->Browser().RowRect(row - mPane->Browser().FirstRow());
    mMouse->Send(rect.mX + rect.mWidth - 20, rect.mY + rect.mHeight / 2, kMouseLeftDoubleClick, kMouseLeftHeld);
    mMouse->Release(rect.mX + rect.mWidth - 20, rect.mY + rect.mHeight / 2);
  }
  // Every setting a theme holds, as text: the 86 colours, bevels, contrast and texture set.
  static std::vector<std::string> ThemeSettings() {
    // The settings are flattened into lines, so that two states compare in one check and a failure
    // names the setting that differs. A colour becomes its element name followed by red, green and
    // blue, such as "20,21,22".
    std::vector<std::string> settings;
    for (int group = 0; group < TSkinColors::kGroupCount; ++group) {
      for (int index = 0; index < TSkinColors::GroupSize(group); ++index) {
        const TColor colour = Colors().ColorAt(group, index).Value();
        settings.push_back(Utf8(TString(TSkinColors::ColorName(group, index, TSkinColors::kElementName))) + " " +
                           std::to_string(colour.mRed) + "," + std::to_string(colour.mGreen) + "," +
                           std::to_string(colour.mBlue));
      }
    }
    settings.push_back("bevels " + std::to_string(Colors().mButtonBevalAmount.Value()) + " " +
                       std::to_string(Colors().mBodyBevalAmount.Value()));
    settings.push_back("contrast " + std::to_string(Colors().mContrastAdjustment.Value()));
    settings.push_back("textures " + Utf8(Colors().mTextureSet.Value()));
    return settings;
  }

  TPtr<TMainFrameView> mFrame;
  TPtr<TViewTestWindow> mWindow;
  std::unique_ptr<TMouseDriver> mMouse;
  TPtr<TThemeSkinProbe> mProbe;
  TPtr<TThemeConfigsView> mPane;
  TPtr<TKorvaneSong> mSong;
  std::vector<std::pair<std::string, int>> mStatus;
  std::vector<std::string> mMessages;
  bool mAnswerYes = true;
};

TEST_F(ThemeConfigsViewTest, TheRgbSlidersShowHexBytesAndReadTypedOnes) {
  TThemeConfigsView& pane = Show();
  pane.SetSelectedCategory(0);
  pane.SetSelectedColor(0);
  // Saturation 0 and value 1 is white, so each of the three channels stands at 255, which the
  // slider shows as 0xFF. The base is written behind the pane's back, so the pane has to be told
  // to read it again.
  Colors().BaseHsvAt(0, 0) = THsvColor{0.0f, 0.0f, 1.0f};
  mPane->RefreshLinkedValues();
  EXPECT_EQ(Utf8(pane.RgbSlider(0).ValueText()), "0xFF");
  TValueConverter<float>& converter = *pane.RgbSlider(0).Slider()->ValueConverter();
  float value = -1.0f;
  // 0x80 is 128, and the slider works in the range 0 to 1, so the text has to come back as 128 /
  // 255, about 0.502.
  ASSERT_TRUE(converter.StringToValue(value, TString(u"0x80"), {0.0f, 1.0f}));
  EXPECT_FLOAT_EQ(value, 128.0f / 255.0f);
  value = -1.0f;
  // The -1 is a marker outside the range: text that cannot be read must return false and leave the
  // value as it was.
  EXPECT_FALSE(converter.StringToValue(value, TString(u"zz"), {0.0f, 1.0f}));
  EXPECT_EQ(value, -1.0f);

  // Component 1 is green: white turns from 255,255,255 into 255,128,255, with red and blue
  // untouched.
  pane.SetRgbComponent(1, 128.0f / 255.0f);
  EXPECT_EQ(Colors().ColorAt(0, 0).Value(), TColor(255, 128, 255)) << "the live colour follows its base";
}

TEST_F(ThemeConfigsViewTest, AHueShiftOf270TurnsAHueOfAHalfToAQuarter) {
  TThemeConfigsView& pane = Show();
  pane.SetSelectedCategory(4);
  pane.SetSelectedColor(2);
  // Hues run from 0 to 1 here and the shift is in degrees: 0.5 plus 270 / 360 is 1.25, which wraps
  // round to 0.25.
  Colors().BaseHsvAt(4, 2) = THsvColor{0.5f, 1.0f, 1.0f};
  Colors().mHueShift = 270.0f;
  pane.UpdateSelectedColor();
  EXPECT_EQ(Colors().ColorAt(4, 2).Value(), ColorFromHsv(0.25f, 1.0f, 1.0f));
  // The skin colours are one instance shared by the whole process, so the shift is put back and
  // does not leak into what runs next.
  Colors().mHueShift = 0.0f;
}

TEST_F(ThemeConfigsViewTest, APureBlackColourShowsItsSwatchAsNearlyBlackInsideTheFrame) {
  TThemeConfigsView& pane = Show();
  pane.SetSelectedCategory(0);
  pane.SetSelectedColor(3);
  Colors().BaseHsvAt(0, 3) = THsvColor{0.0f, 0.0f, 0.0f};
  pane.UpdateSelectedColor();
  ASSERT_EQ(Colors().ColorAt(0, 3).Value(), TColor(0, 0, 0));
  const std::vector<TPtr<TBitmap>>& swatches = pane.ColorMenu().BitmapEntries();
  ASSERT_EQ(swatches.size(), size_t(TSkinColors::GroupSize(0)));
  TSurface* image = swatches[3]->Image();
  ASSERT_NE(image, nullptr);
  // The swatch shows 1,1,1 where the colour itself stays 0,0,0; pixel 5,5 lies inside the frame
  // and pixel 0,0 on it.
  EXPECT_EQ(image->GetPixel({5, 5}), TColor(1, 1, 1));
  EXPECT_EQ(image->GetPixel({0, 0}), TThemeConfigsView::SwatchFrame(Colors().mValueBox_Back.Value()));
  // The frame moves each channel by 50 and does not go below 1. 200,40,100 is darkened to
  // 150,1,50, as 40 - 50 would be negative. The colours here with a channel of 200 or more are
  // darkened, while 10,60,100 is lightened to 60,110,150.
  EXPECT_EQ(TThemeConfigsView::SwatchFrame(TColor(200, 40, 100)), TColor(150, 1, 50));
  EXPECT_EQ(TThemeConfigsView::SwatchFrame(TColor(10, 60, 220)), TColor(1, 10, 170));
  EXPECT_EQ(TThemeConfigsView::SwatchFrame(TColor(10, 60, 100)), TColor(60, 110, 150));
  EXPECT_EQ(TThemeConfigsView::SwatchFrame(TColor(230, 20, 0)), TColor(180, 1, 1));
  EXPECT_EQ(Utf8(pane.ColorMenu().Entries()[0]), Utf8(TString(TSkinColors::ColorName(0, 0, TSkinColors::kDisplayName))));
}

TEST_F(ThemeConfigsViewTest, ADragOnTheFilterHueChangesTheLiveColoursAndRedrawsEveryView) {
  TThemeConfigsView& pane = Show();
  Colors().mDefault_Color_01.SetValue(TColor(200, 40, 40));
  // The filter works from the stored base colours, so the colour just set has to become a base
  // before the drag; otherwise the drag would start from the old one.
  Colors().StoreBaseHsv();
  const TColor before = Colors().mDefault_Color_01.Value();
  const int changes = mProbe->mChanges;
  TSlider<float>& hue = *pane.FilterSlider(0).Slider();
  const TRectT<int> rect = hue.AbsoluteRect();
  const int y = rect.mY + rect.mHeight / 2;
  mMouse->Press(rect.mX + rect.mWidth - 10, y);
  mMouse->Move(rect.mX + rect.mWidth - 40, y, kMouseLeftHeld);
  mMouse->Move(rect.mX + rect.mWidth - 80, y, kMouseLeftHeld);
  mMouse->Release(rect.mX + rect.mWidth - 80, y);
  EXPECT_NE(Colors().mHueShift, 0.0f);
  EXPECT_NE(Colors().mDefault_Color_01.Value(), before) << "every colour recomputed from its base";
  EXPECT_GT(mProbe->mChanges, changes) << "the window's views heard of the skin change";

  // Apply makes the filtered colours the new bases and sets the shift to 0, so the colour stays as
  // it looks while the filter is neutral again.
  Click(pane.ApplyButton());
  EXPECT_EQ(Colors().mHueShift, 0.0f);
  const TColor baked = Colors().mDefault_Color_01.Value();
  EXPECT_NE(baked, before);
  // Group 4, index 0 addresses the same colour as mDefault_Color_01; turning its base back into
  // RGB must give the live colour exactly.
  const THsvColor base = Colors().BaseHsvAt(4, 0);
  EXPECT_EQ(ColorFromHsv(base.mHue, base.mSaturation, base.mValue), baked)
      << "the filtered colours became the bases";
}

TEST_F(ThemeConfigsViewTest, TheFilterAndTheSwatchChangeTheColoursWithoutAnUndoStepInTheSong) {
  TKorvaneSong& song = HoldSong();
  TThemeConfigsView& pane = Show();
  Colors().mDefault_Color_01.SetValue(TColor(200, 40, 40));
  Colors().StoreBaseHsv();
  const TColor before = Colors().mDefault_Color_01.Value();
  const TRectT<int> rect = pane.FilterSlider(0).Slider()->AbsoluteRect();
  const int y = rect.mY + rect.mHeight / 2;
  // Sent through Send and not straight to mMouse, so that each event is wrapped in a step of the
  // song, which is where an undo entry would arise.
  Send(rect.mX + rect.mWidth - 10, y, kMouseLeftDown, kMouseLeftHeld);
  Send(rect.mX + rect.mWidth - 40, y, kMouseMove, kMouseLeftHeld);
  Send(rect.mX + rect.mWidth - 80, y, kMouseMove, kMouseLeftHeld);
  Send(rect.mX + rect.mWidth - 80, y, kMouseLeftUp);
  // Without a real change the count of 0 below would prove nothing, so the test stops here if the
  // drag had no effect.
  ASSERT_NE(Colors().mHueShift, 0.0f);
  EXPECT_NE(Colors().mDefault_Color_01.Value(), before);
  EXPECT_EQ(song.UndoChain().Count(), 0) << "the hue drag";
  Click(pane.ApplyButton());
  EXPECT_EQ(Colors().mHueShift, 0.0f);
  EXPECT_EQ(song.UndoChain().Count(), 0) << "the filter applied";

  // A colour picked for the swatch, in one step of the song as the picker's window makes it.
  Click(*pane.ModeSwitch().OffButton());
  Click(pane.Picker());
  ASSERT_NE(pane.Picker().PickerWindow(), nullptr);
  {
    // The value is set without a mouse event, so the step is opened by hand. The braces end it
    // before the checks, since an undo entry might be added as late as the end of the step.
    const TManeuverScope step(&song);
    pane.Picker().ColorValue()->SetValue(TColor(10, 200, 30));
  }
  EXPECT_EQ(Colors().ColorAt(0, 0).Value(), TColor(10, 200, 30));
  EXPECT_EQ(song.UndoChain().Count(), 0) << "the swatch colour";
  EXPECT_FALSE(song.CanUndo());
  // The picker has a native window of its own, which the fixture does not know of, so the test
  // closes it.
  if (TColorPickerWindow* window = pane.Picker().PickerWindow()) {
    window->DestroyNativeWindow();
  }
}

TEST_F(ThemeConfigsViewTest, TheModeSwitchShowsHsvAndAClickOnTheSwatchOpensThePicker) {
  TThemeConfigsView& pane = Show();
  EXPECT_EQ(pane.ColorSwitcher().CurrentView(), static_cast<TView*>(&pane.RgbColumn()));
  Click(*pane.ModeSwitch().OffButton());
  EXPECT_EQ(pane.ColorSwitcher().CurrentView(), static_cast<TView*>(&pane.HsvColumn()));
  EXPECT_EQ(Utf8(pane.ModeSwitch().OffButton()->Text()), "HSV");
  EXPECT_EQ(Utf8(pane.Picker().ResolveTooltipText()), "Click to pick a new color.");
  Click(pane.Picker());
  EXPECT_NE(pane.Picker().PickerWindow(), nullptr);
  // Setting the picker's value stands for a choice in its window and reaches the selected colour,
  // which is index 0 of group 0 when the test selects nothing.
  pane.Picker().ColorValue()->SetValue(TColor(10, 200, 30));
  EXPECT_EQ(Colors().ColorAt(0, 0).Value(), TColor(10, 200, 30));
  if (TColorPickerWindow* window = pane.Picker().PickerWindow()) {
    window->DestroyNativeWindow();
  }
}

TEST_F(ThemeConfigsViewTest, TheShippedDefaultThemeIsBundledAndChoosingItAfterAnEditGivesTheDefaultColours) {
  // The resource folder as the installation lays it out (resources/ whole), and the colours an
  // instance starts with from it.
  std::filesystem::copy(std::string(LUMBO_SOURCE_DIR) + "/resources/Themes", Bundled(),
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  // First the built-in values, then the copied Default.xkvc over them, so the snapshot below is
  // what a fresh start gives and not what an earlier test left behind.
  Colors().SetDefaults();
  Colors().LoadDefaultTheme();
  EXPECT_EQ(Utf8(TSkinColors::DefaultThemePath()), Bundled() + "Default.xkvc");
  const std::vector<std::string> defaults = ThemeSettings();
  TThemeConfigsView& pane = Show();
  pane.Browser().ExpandWholeTree();
  EXPECT_EQ(RowOf("Bundled"), 1);
  EXPECT_EQ(RowOf("Default"), 2);

  // Main Back's red dragged down on the pane.
  pane.SetSelectedCategory(0);
  pane.SetSelectedColor(0);
  mPane->RefreshLinkedValues();
  TSlider<float>& red = *pane.RgbSlider(0).Slider();
  const TRectT<int> rect = red.AbsoluteRect();
  const int y = rect.mY + rect.mHeight / 2;
  mMouse->Press(rect.mX + rect.mWidth / 2, y);
  mMouse->Move(rect.mX + rect.mWidth / 2 - 60, y, kMouseLeftHeld);
  mMouse->Release(rect.mX + rect.mWidth / 2 - 60, y);
  // The edit must have changed something, or the equality after choosing the theme would hold by
  // itself.
  ASSERT_NE(ThemeSettings(), defaults);

  ActivateRow("Default");
  EXPECT_EQ(ThemeSettings(), defaults);
  ASSERT_FALSE(mStatus.empty());
  EXPECT_EQ(mStatus.back(), (std::pair<std::string, int>{"Loaded theme 'Default.xkvc'.", 0}));
  mPane->RefreshLinkedValues();
  const TPtr<TSurface> surface = Canvas(mFrame->Width(), mFrame->Height());
  mFrame->DrawTree(*surface);
  ExpectSurfaceMatchesGoldenImage(*surface, "views/ThemePaneDefaultChosen");
}

TEST_F(ThemeConfigsViewTest, ImportingDarkXmlCopiesItAsAUserThemeAndLoadsTheCopy) {
  TScriptedFileDialogs dialogs;
  const std::string source = SettingsFolder() + "Downloads/dark.xml";
  Write(source, ThemeXml(12, "<Main_Back>20,21,22</Main_Back>"));
  TThemeConfigsView& pane = Show();
  // The scripted dialogs return this path in place of a user's choice and log each dialog in
  // mShown.
  dialogs.mAnswer = source;
  Click(pane.ImportButton());
  // The empty brackets are where the suggested file name goes; the export test finds Untitled
  // there.
  EXPECT_EQ(dialogs.mShown, std::vector<std::string>{"open Import a theme [] *.xkvc; *.xml"});
  EXPECT_TRUE(std::filesystem::exists(User() + "dark.xkvc"));
  EXPECT_EQ(Utf8(pane.ThemeName().Value()), "dark");
  EXPECT_EQ(Colors().mMain_Back.Value(), TColor(20, 21, 22));
  ASSERT_FALSE(mStatus.empty());
  EXPECT_EQ(mStatus.back(), (std::pair<std::string, int>{"Imported theme '" + source + "'.", 0}));
  EXPECT_GE(RowOf("dark"), 0) << "the browser lists the copy";

  // The same name again: "No" leaves the file and the colours.
  Write(source, ThemeXml(12, "<Main_Back>90,91,92</Main_Back>"));
  mAnswerYes = false;
  mMessages.clear();
  Click(pane.ImportButton());
  ASSERT_EQ(mMessages.size(), 1u);
  EXPECT_EQ(mMessages[0], "Overwrite existing theme file?: The theme file '" + User() +
                              "dark.xkvc' already exists. Would you like to overwrite it?");
  // The source now holds 90,91,92, so an overwrite or a load in spite of the answer would show up
  // in the skin or in the copy.
  EXPECT_EQ(Colors().mMain_Back.Value(), TColor(20, 21, 22));
  EXPECT_NE(ReadTextFile(User() + "dark.xkvc").find("20,21,22"), std::string::npos);
}

TEST_F(ThemeConfigsViewTest, AFileThatIsNoThemeIsRefusedWithNothingChanged) {
  TScriptedFileDialogs dialogs;
  TThemeConfigsView& pane = Show();
  Colors().mMain_Back.SetValue(TColor(3, 4, 5));
  // One file is well-formed XML with another root element and one is no XML, so both the parsing
  // and the check of the content are exercised.
  for (const char* text : {"<?xml version=\"1.0\"?>\n<KeyBindings doc_version=\"1\"/>\n", "no XML at all"}) {
    SCOPED_TRACE(text);
    Write(SettingsFolder() + "Downloads/wrong.xml", text);
    dialogs.mAnswer = SettingsFolder() + "Downloads/wrong.xml";
    mStatus.clear();
    Click(pane.ImportButton());
    ASSERT_EQ(mStatus.size(), 1u);
    EXPECT_EQ(mStatus[0], (std::pair<std::string, int>{
                              "The given file is not a valid Korvane Lumbo color theme file. Import failed.", 2}));
    EXPECT_FALSE(std::filesystem::exists(User() + "wrong.xkvc"));
    EXPECT_EQ(Colors().mMain_Back.Value(), TColor(3, 4, 5));
  }
}

TEST_F(ThemeConfigsViewTest, SavingANameOfAUserThemeAsksToOverwriteAndSelectsIt) {
  TThemeConfigsView& pane = Show();
  EXPECT_FALSE(pane.SaveButton().IsEnabled()) << "no name yet";
  EXPECT_GT(pane.NameField().Width(), 150) << "the name field takes the row beside Save";
  EXPECT_EQ(pane.NameField().AbsoluteRect().mY, pane.SaveButton().AbsoluteRect().mY);
  pane.ThemeName().SetValue(TString(u"Mine"));
  EXPECT_TRUE(pane.SaveButton().IsEnabled());
  Click(pane.SaveButton());
  EXPECT_TRUE(mMessages.empty());
  ASSERT_TRUE(std::filesystem::exists(User() + "Mine.xkvc"));
  EXPECT_EQ(Utf8(pane.Browser().SelectedThemePath()), User() + "Mine.xkvc");

  // Clearing the selection lets the later check prove that saving selects the theme again.
  pane.Browser().ClearSelection();
  // Set without StoreBaseHsv, so finding 77,78,79 in the file shows that the live colour is
  // written.
  Colors().mMain_Back.SetValue(TColor(77, 78, 79));
  Click(pane.SaveButton());
  ASSERT_EQ(mMessages.size(), 1u);
  EXPECT_EQ(mMessages[0].rfind("Overwrite existing theme file?: ", 0), 0u);
  EXPECT_EQ(Utf8(pane.Browser().SelectedThemePath()), User() + "Mine.xkvc");
  EXPECT_NE(ReadTextFile(User() + "Mine.xkvc").find("77,78,79"), std::string::npos);

  // Taken literally, the name would lead from Themes up to the settings folder, which is the place
  // checked below.
  pane.ThemeName().SetValue(TString(u"../Elsewhere"));
  Click(pane.SaveButton());
  EXPECT_FALSE(std::filesystem::exists(SettingsFolder() + "Elsewhere.xkvc")) << "a name stays inside Themes";
}

TEST_F(ThemeConfigsViewTest, ExportWritesAFileThatXmllintAcceptsAndTheSkinReadsBackEqual) {
  TScriptedFileDialogs dialogs;
  TThemeConfigsView& pane = Show();
  Colors().mMain_Back.SetValue(TColor(11, 12, 13));
  Colors().mDefault_Color_16.SetValue(TColor(250, 0, 7));
  Colors().StoreBaseHsv();
  const std::string path = SettingsFolder() + "Exported.xkvc";
  dialogs.mAnswer = path;
  Click(pane.ExportButton());
  EXPECT_EQ(dialogs.mShown, std::vector<std::string>{"save Export the current theme [Untitled] *.xkvc"});
  ASSERT_TRUE(std::filesystem::exists(path));
  // The check with xmllint is made where the tool can be run; elsewhere the test relies on reading
  // the file back.
  if (RunXmllint({"--version"}, nullptr) == 0) {
    EXPECT_EQ(RunXmllint({"--noout", path}, nullptr), 0);
  }
  // The defaults wipe out the two colours, so finding them again can come from the file alone.
  Colors().SetDefaults();
  LoadThemeIntoSkin(TString(path.c_str(), TString::kEncodingUtf8));
  EXPECT_EQ(Colors().mMain_Back.Value(), TColor(11, 12, 13));
  EXPECT_EQ(Colors().mDefault_Color_16.Value(), TColor(250, 0, 7));
}

TEST_F(ThemeConfigsViewTest, OnlyUserThemesCanBeDeletedAndOnlyAfterYes) {
  Write(Bundled() + "Shipped.xkvc", ThemeXml(12, ""));
  Write(User() + "Old.xkvc", ThemeXml(12, ""));
  TThemeConfigsView& pane = Show();
  SelectRow("Shipped");
  EXPECT_FALSE(pane.DeleteButton().IsEnabled());
  SelectRow("Old");
  EXPECT_TRUE(pane.DeleteButton().IsEnabled());
  mAnswerYes = false;
  Click(pane.DeleteButton());
  ASSERT_EQ(mMessages.size(), 1u);
  EXPECT_EQ(mMessages[0], "Confirm File Delete: Are you sure that you want to send '" + User() +
                              "Old.xkvc' to the Recycle Bin?");
  EXPECT_TRUE(std::filesystem::exists(User() + "Old.xkvc"));
  mAnswerYes = true;
  SelectRow("Old");
  Click(pane.DeleteButton());
  EXPECT_FALSE(std::filesystem::exists(User() + "Old.xkvc"));
  // The browser has dropped the row as well, without a call to Rebuild from the test.
  EXPECT_EQ(RowOf("Old"), -1);
}

TEST_F(ThemeConfigsViewTest, TheTextureMenuListsNoneFirstWithoutVersionControlFoldersAndRefusesIncompleteSets) {
  WriteGreyTextureSet("Rough");
  WriteGreyTextureSet("Broken", {"BodyTexture.bmp"});
  std::filesystem::create_directories(mResources + "Skin/Textures/.git");
  std::filesystem::create_directories(mResources + "Skin/Textures/.svn");
  TThemeConfigsView& pane = Show();
  std::vector<std::string> names;
  for (const TString& name : pane.TextureSets()) {
    names.push_back(Utf8(name));
  }
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[0], "None");
  for (const char* hidden : {".git", ".svn"}) {
    EXPECT_EQ(std::count(names.begin(), names.end(), hidden), 0) << hidden;
  }
  // Turns a set's name into its menu index; a missing name would give the length of the list.
  const auto index = [&](const char* name) {
    return int(std::find(names.begin(), names.end(), name) - names.begin());
  };
  pane.TextureMenu().Choose(index("Rough"), 0);
  EXPECT_EQ(Utf8(Colors().mTextureSet.Value()), "Rough");
  mStatus.clear();
  pane.TextureMenu().Choose(index("Broken"), 0);
  EXPECT_EQ(Utf8(Colors().mTextureSet.Value()), "Rough") << "the set stays";
  ASSERT_EQ(mStatus.size(), 1u);
  EXPECT_EQ(mStatus[0], (std::pair<std::string, int>{"The chosen texture set is incomplete: some bitmaps are "
                                                     "missing. Switching back to the previous set.",
                                                     2}));
  // The menu goes back as well, so it does not show Broken while the skin uses Rough.
  EXPECT_EQ(pane.TextureChoice(), index("Rough"));
}
