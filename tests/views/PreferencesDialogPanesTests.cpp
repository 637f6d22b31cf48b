// The preferences dialog as the program opens it, one golden image per pane: the sidebar with
// the shipped icons and each of the four panes, drawn with the skin's fonts.

#include "app/application/Application.h"
#include "app/application/GlobalActions.h"
#include "app/keyboard/KeyboardBindings.h"
#include "document/DocumentList.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/widgets/bitmaps/SidebarChooser.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/DeviceSlider.h"
#include "gui/widgets/values/Sliders.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/devices/Envelope.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/StringPrinting.h"
#include "views/files/FileConfigsView.h"
#include "views/prefs/GuiConfigsView.h"
#include "views/prefs/KeyboardConfigsView.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"
#include "views/prefs/PanelContainers.h"
#include "views/prefs/PatternEditorPrefs.h"
#include "views/prefs/PreferencesDialog.h"
#include "views/prefs/ThemeConfigsView.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// The program's main window with the application's global actions bound, as the keys pane
// lists them.
class TPrefsPanesApplication : public TApplication {
public:
  void SetMain(TWindow* window) { mMainWindow = window; }
  void RegisterKeyBindings() override {
    // Without a main window or its bindings nothing is registered, which is why SetUp calls
    // SetMain before RebuildKeybindings.
    if (TKeyboardBindings* bindings = MainWindow() ? MainWindow()->KeyBindings() : nullptr) {
      bindings->AddCategory(TString(u"Global"), typeid(TPrefsPanesApplication));
      RegisterGlobalActions(*bindings, kGlobalActionsDocument | kGlobalActionsClipboard);
      // Runs last, when the global actions are all in the table and can be compared with each
      // other.
      bindings->ResolveConflicts();
    }
  }
};

// Sets up the preference singletons, the document classes and an application with a main window
// before a test builds its dialog. TearDown takes them down in roughly the opposite order,
// starting with the dialog, so that nothing the dialog uses goes before it.
class PreferencesDialogPanesTest : public DialogTest {
protected:
  void SetUp() override {
    DialogTest::SetUp();
    TBaseViewsPrefs::CreateInstance();
    // The preference documents the Files and GUI panes edit.
    RegisterDocumentClass<TEnvelope>(TString(u"TEnvelope"));
    RegisterDocumentClass<TDocumentList<TEnvelope>>(TString(u"TDocumentList<TEnvelope>"));
    TPatternEditorPrefs::CreateInstance();
    // OnCreated is called by hand for this singleton, unlike for the other two created here.
    TKorvaneSongViewsPrefs::CreateInstance()->OnCreated();
    // Called here and again in TearDown, so that a check remembered in one test does not carry
    // over into another.
    TKeyboardBindings::ForgetStylesheetCheck();
    mApplication = new TPrefsPanesApplication();
    mMainWindow = new TWindowWithFakeNative(nullptr, TWindow::kMainWindow);
    mApplication->SetMain(mMainWindow.Get());
    mApplication->RebuildKeybindings();
  }
  void TearDown() override {
    // mDialog is null when a test stopped before creating it. The native window is destroyed while
    // the reference still keeps the dialog alive.
    if (mDialog && mDialog->HasNativeWindow()) {
      mDialog->DestroyNativeWindow();
    }
    mDialog = nullptr;
    // The application lets go of its pointer first, so it does not refer to the window released on
    // the next line.
    mApplication->SetMain(nullptr);
    mMainWindow = nullptr;
    mApplication = nullptr;
    TKeyboardBindings::ForgetStylesheetCheck();
    TKorvaneSongViewsPrefs::DestroyInstance();
    TPatternEditorPrefs::DestroyInstance();
    TBaseViewsPrefs::DestroyInstance();
    DialogTest::TearDown();
  }

  TPtr<TPrefsPanesApplication> mApplication;
  TPtr<TWindowWithFakeNative> mMainWindow;
  TPtr<TPreferencesDialog> mDialog;
};

TEST_F(PreferencesDialogPanesTest, EachPaneDrawsBesideTheSidebarOfShippedIcons) {
  // The program's panes, in its order (TLumboApp::ShowPreferences).
  const TPreferencesDialog::TPanes panes{new TKeyboardConfigsView(), new TLumboFileConfigsView(),
                                         new TLumboGuiConfigsView(nullptr), new TThemeConfigsView()};
  // Fixes the starting pane, so the run does not depend on a stored choice.
  TBaseViewsPrefs::Instance()->mLastShownPreferencePane.SetValue(0);
  mDialog = new TPreferencesDialog(panes, nullptr, TString());
  FitFrame(*mDialog);
  // The cast holds because panes[0] was created above as a TKeyboardConfigsView.
  auto* keys = static_cast<TKeyboardConfigsView*>(panes[0].Get());
  EXPECT_GT(keys->List().ItemCount(), 0) << "the keys pane lists the main window's bindings";
  // These complete the golden image names and are not the captions: the third pane's image name
  // ends in "Gui" while its caption reads "GUI". Their order must match that of the panes.
  const char* const names[] = {"Keys", "Files", "Gui", "Theme"};
  // The loop uses one index for the names, the icon views and the panes, so a differing count has
  // to stop the test here, before it reads past an end.
  ASSERT_EQ(mDialog->Sidebar().IconViews().size(), std::size(names));
  TMouseDriver mouse(*mDialog->Frame());
  for (int index = 0; index < static_cast<int>(std::size(names)); ++index) {
    SCOPED_TRACE(names[index]);
    // The click goes to the centre of the item: one at x 10 with width 40 is pressed at x 30.
    const TRectT<int> item = mDialog->Sidebar().IconViews()[size_t(index)]->AbsoluteRect();
    mouse.Press(item.mX + item.mWidth / 2, item.mY + item.mHeight / 2);
    mouse.Release(item.mX + item.mWidth / 2, item.mY + item.mHeight / 2);
    // Stops the test if the click did not switch, since the comparison below would then hold the
    // wrong pane against this name's image.
    ASSERT_EQ(mDialog->CurrentPane(), panes[size_t(index)].Get());
    // Read after the switch, so the canvas has the size the frame has with this pane.
    const TPointT<int> size = mDialog->Frame()->Size();
    const TPtr<TSurface> surface = Canvas(size.mX, size.mY);
    mDialog->Frame()->DrawTree(*surface);
    ExpectSurfaceMatchesGoldenImage(*surface, std::string("views/PreferencesDialog") + names[index],
                                    "the preferences dialog on its pane, the shipped icons (DejaVu)");
  }
}

// Every label of the panes ends, in the skin's fonts, a gap before the control beside it (or is
// shortened with the toolkit's abbreviation mark, as "H-Spac."), and every sidebar caption lies
// inside its item: "Skip header bytes", "Knob shade" and "Body shade" ran into their boxes, and
// "Theme" was cut by the edges of its item.
TEST_F(PreferencesDialogPanesTest, NoLabelRunsIntoItsControlAndNoSidebarCaptionIsCut) {
  const TPreferencesDialog::TPanes panes{new TKeyboardConfigsView(), new TLumboFileConfigsView(),
                                         new TLumboGuiConfigsView(nullptr), new TThemeConfigsView()};
  mDialog = new TPreferencesDialog(panes, nullptr, TString());
  FitFrame(*mDialog);
  // Texts that fail are collected instead of asserted one by one, so a single run names all of
  // them.
  std::vector<std::string> crowded;
  // Exactly the gap is enough. With a label at x 10 and a text 50 wide, a control at 60 plus
  // kLabelColumnGap passes, and one a pixel further left is reported.
  const auto check = [&crowded](const TString& text, int fontRole, int left, const TView& control) {
    if (left + StaticTextWidth(text, fontRole) + kLabelColumnGap > control.AbsolutePosition().mX) {
      crowded.push_back(Utf8(text));
    }
  };
  // A std::function held by reference, because the lambda has to call itself to walk down the view
  // tree.
  const std::function<void(const TView&)> visit = [&](const TView& view) {
    // The check assumes a label to the left of its control, so pairs whose label is not the first
    // view are skipped. Label() and First() also compare equal when both are null, hence the test
    // of label below.
    if (const auto* pair = dynamic_cast<const TViewPair*>(&view); pair && pair->Label() == pair->First()) {
      const TTextView* label = pair->Label();
      if (label && !label->IsAbbreviated() && pair->Second()->IsVisible()) {
        check(label->Text(), label->FontRole(), label->AbsolutePosition().mX, *pair->Second());
      }
    }
    if (const auto* slider = dynamic_cast<const TDeviceSlider<float>*>(&view)) {
      // The label's neighbour is the slider when it is visible and the value box otherwise, so a
      // hidden slider's position is not measured.
      const TView& control = slider->Slider()->IsVisible() ? static_cast<const TView&>(*slider->Slider())
                                                           : *slider->ValueBox();
      check(slider->Label()->Text(), slider->Label()->mFontRole, slider->Label()->AbsolutePosition().mX, control);
    }
    // Children are visited even below a view that was just checked, since pairs and sliders may be
    // nested.
    for (int i = 0; i < view.ChildCount(); ++i) {
      visit(*view.ChildAt(i));
    }
  };
  TMouseDriver mouse(*mDialog->Frame());
  for (const TSidebarChooserIconView* item : mDialog->Sidebar().IconViews()) {
    const TRectT<int> rect = item->AbsoluteRect();
    mouse.Press(rect.mX + rect.mWidth / 2, rect.mY + rect.mHeight / 2);
    mouse.Release(rect.mX + rect.mWidth / 2, rect.mY + rect.mHeight / 2);
    // The click above must come first: CurrentPane() is the pane it has just selected.
    visit(*mDialog->CurrentPane());
    // The 6 covers 3 pixels on each side: a caption 50 wide needs an item at least 56 wide.
    if (StaticTextWidth(item->Caption(), item->mFontId) + 6 > rect.mWidth) {
      crowded.push_back(Utf8(item->Caption()));
    }
  }
  // Compared with an empty list instead of tested for emptiness, so a failure prints the crowded
  // texts.
  EXPECT_EQ(crowded, std::vector<std::string>{});
}

}  // namespace
