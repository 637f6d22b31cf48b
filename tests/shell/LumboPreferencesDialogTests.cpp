/*
 * Drives the preferences dialog through the app object, on a fake window system, from opening to
 * the file that closing leaves behind. The fixture starts the preferences, the GUI role and the
 * app, and takes them down again in an order that lets an open dialog close first. One test
 * follows the dialog's life: open, open again, close, open anew. The other clicks switches on two
 * panes and follows their values into Config.xml and back through a load. Both pick the first pane
 * by setting mLastShownPreferencePane before the dialog opens.
 */
#include "formats/documents/WavImportPrefs.h"
#include "gui/core/GuiInputState.h"
#include "gui/widgets/bitmaps/SidebarChooser.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButtonViewPair.h"
#include "shell/app/LumboApp.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "tests/shell/PrefsTestSupport.h"
#include "views/prefs/GuiConfigsView.h"
#include "views/prefs/KeyboardConfigsView.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"
#include "views/prefs/PreferencesDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class LumboPreferencesDialogTest : public LumboPrefsFixture {
protected:
  // The base fixture comes first, then the GUI role and the fake screen and windows, so that the
  // preferences and the app start with these in place.
  void SetUp() override {
    LumboPrefsFixture::SetUp();
    mGuiRole.emplace(kThreadRoleGui);
    InstallFakeScreen(MakeFullHdScreen());
    InstallNativeWindowSystem(&mWindows);
    mPrefs = &StartPreferences();
    // The panes' icons and the keyboard pane's lists and buttons are the skin's pictures.
    std::filesystem::copy(
        std::string(LUMBO_SOURCE_DIR) + "/resources/Skin", ResourcesFolder() + "Skin",
        std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
    mApp = new TLumboPluginApp();
  }
  void TearDown() override {
    // Closing saves the preferences, so it has to happen while the window system, the GUI role and
    // the preferences still exist. A test that has closed its dialog itself has no native window
    // left and skips this.
    if (TPreferencesDialog* dialog = TPreferencesDialog::Instance(); dialog && dialog->HasNativeWindow()) {
      dialog->DestroyNativeWindow();
    }
    mApp = nullptr;
    ForgetGuiInputState();
    // Work posted while the dialog and the app went away runs here, before the window system and
    // the GUI role are withdrawn.
    PumpUntilIdle();
    InstallNativeWindowSystem(nullptr);
    mGuiRole.reset();
    LumboPrefsFixture::TearDown();
  }

  std::optional<TScopedThreadRole> mGuiRole;
  TFakeDialogWindowSystem mWindows;
  TLumboPrefs* mPrefs = nullptr;
  TPtr<TLumboPluginApp> mApp;
};

TEST_F(LumboPreferencesDialogTest, TheShowOperationBuildsTheFourPanesOnceAndClosingWritesConfigXml) {
  // The index counts from 0 in the order of the panes checked below, so 3 opens the dialog on the
  // Theme pane.
  TBaseViewsPrefs::Instance()->mLastShownPreferencePane.SetValue(3);
  mApp->ShowPreferences();
  TPreferencesDialog* dialog = TPreferencesDialog::Instance();
  ASSERT_NE(dialog, nullptr);
  std::vector<std::string> panes;
  for (const TPtr<TPreferencePaneView>& pane : dialog->Panes()) {
    panes.push_back(Utf8(pane->SidebarLabel()) + " " + Utf8(pane->Title()));
  }
  EXPECT_EQ(panes, (std::vector<std::string>{"Keys Keyboard Preferences", "Files Im/Export Preferences",
                                             "GUI GUI Preferences", "Theme Theme Preferences"}));
  EXPECT_NE(dynamic_cast<TKeyboardConfigsView*>(dialog->Panes()[0].Get()), nullptr);
  EXPECT_EQ(Utf8(dialog->CurrentPane()->SidebarLabel()), "Theme");
  EXPECT_EQ(Utf8(dialog->SavePath()), ConfigPath());
  // The count is kept to compare against: a repeated request must leave it unchanged, a request
  // after closing must raise it.
  const int windows = mWindows.mCreated;

  mApp->ShowPreferences();
  EXPECT_EQ(TPreferencesDialog::Instance(), dialog) << "the open dialog is raised, no second one is made";
  EXPECT_EQ(mWindows.mCreated, windows);

  // With the old file gone, the file found after closing can only have been written by the close,
  // and 321 shows that it holds the current values.
  std::filesystem::remove(ConfigPath());
  mPrefs->mSampleNavigatorWidth.SetValue(321);
  dialog->DestroyNativeWindow();
  ASSERT_TRUE(std::filesystem::exists(ConfigPath()));
  EXPECT_EQ(XPath("string(/LumboPrefs/SampleNavigatorWidth)"), "321");
  // The well-formedness check runs only where xmllint can be started.
  if (RunXmllint({"--version"}, nullptr) == 0) {
    EXPECT_EQ(RunXmllint({"--noout", ConfigPath()}, nullptr), 0);
  }

  // This dialog is still open when the test ends, and TearDown closes it.
  mApp->ShowPreferences();
  EXPECT_GT(mWindows.mCreated, windows) << "after closing a request builds a new dialog";
  ASSERT_NE(TPreferencesDialog::Instance(), nullptr);
  EXPECT_TRUE(TPreferencesDialog::Instance()->HasNativeWindow());
}

TEST_F(LumboPreferencesDialogTest, ChangesMadeOnTheFilesAndGuiPanesAreWrittenOnCloseAndReadBackOnLoad) {
  TBaseViewsPrefs::Instance()->mLastShownPreferencePane.SetValue(2);
  mPrefs->mAlwaysStartInCompactMode.SetValue(true);
  TWavImportPrefs& wav = TKorvaneSongViewsPrefs::Instance()->WavImportPrefs();
  wav.mImportLoops.SetValue(true);
  mApp->ShowPreferences();
  TPreferencesDialog* dialog = TPreferencesDialog::Instance();
  ASSERT_NE(dialog, nullptr);
  const TPointT<int> size = dialog->NativeWindow()->GetSize();
  // The clicks aim at positions inside the frame, so it takes the window's size before the first
  // of them.
  dialog->Frame()->SetSize(size.mX, size.mY);
  TMouseDriver mouse(*dialog->Frame());
  // Presses and releases at the middle of the view. The rectangle is read at each call, so a view
  // that has moved since the last click is still hit. With x 10 and width 25 the click lands at
  // 22.
  const auto click = [&](const TView& view) {
    const TRectT<int> rect = view.AbsoluteRect();
    mouse.Press(rect.mX + rect.mWidth / 2, rect.mY + rect.mHeight / 2);
    mouse.Release(rect.mX + rect.mWidth / 2, rect.mY + rect.mHeight / 2);
  };
  // The labelled switch of the text, among the shown views of the current pane.
  const std::function<const TView*(const TView&, const char*)> find = [&](const TView& view,
                                                                       const char* label) -> const TView* {
    // A hidden pair with the right label does not match, but the search still goes on through its
    // children. The first match in depth-first order wins.
    if (const auto* pair = dynamic_cast<const TSwitchButtonViewPair<bool>*>(&view);
        pair && pair->IsVisibleInTree() && Utf8(pair->Label()->Text()) == label) {
      return pair;
    }
    for (int i = 0; i < view.ChildCount(); ++i) {
      if (const TView* found = find(*view.ChildAt(i), label)) {
        return found;
      }
    }
    return nullptr;
  };
  ASSERT_NE(dynamic_cast<TLumboGuiConfigsView*>(dialog->CurrentPane()), nullptr);
  const TView* compact = find(*dialog->CurrentPane(), "Always start in compact mode");
  ASSERT_NE(compact, nullptr) << "the product's preference reaches its pane";
  click(*compact);
  EXPECT_FALSE(mPrefs->mAlwaysStartInCompactMode.Value());
  const TView* files = dialog->Sidebar().IconViews()[1];
  // The second sidebar icon switches to the Files pane, so the next search has to ask for the
  // current pane again.
  click(*files);
  const TView* loops = find(*dialog->CurrentPane(), "Import loop settings from files");
  ASSERT_NE(loops, nullptr);
  click(*loops);
  EXPECT_FALSE(wav.mImportLoops.Value());
  dialog->DestroyNativeWindow();
  EXPECT_EQ(XPath("string(/LumboPrefs/AlwaysStartInCompactMode)"), "false");

  // As the next start of the instance reads them.
  mPrefs->mAlwaysStartInCompactMode.SetValue(true);
  // Both switches are true in memory again, the opposite of what the clicks left, so the checks
  // below pass only with values that Load() took from the file.
  wav.mImportLoops.SetValue(true);
  mPrefs->Load();
  EXPECT_FALSE(mPrefs->mAlwaysStartInCompactMode.Value());
  EXPECT_FALSE(TKorvaneSongViewsPrefs::Instance()->WavImportPrefs().mImportLoops.Value());
}
