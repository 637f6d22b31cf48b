#include "gui/core/GuiInputState.h"
#include "shell/app/LumboApp.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "tests/shell/PrefsTestSupport.h"
#include "views/prefs/KeyboardConfigsView.h"
#include "views/prefs/PreferencesDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class LumboPreferencesDialogTest : public LumboPrefsFixture {
protected:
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
    if (TPreferencesDialog* dialog = TPreferencesDialog::Instance(); dialog && dialog->HasNativeWindow()) {
      dialog->DestroyNativeWindow();
    }
    mApp = nullptr;
    ForgetGuiInputState();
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
  const int windows = mWindows.mCreated;

  mApp->ShowPreferences();
  EXPECT_EQ(TPreferencesDialog::Instance(), dialog) << "the open dialog is raised, no second one is made";
  EXPECT_EQ(mWindows.mCreated, windows);

  std::filesystem::remove(ConfigPath());
  mPrefs->mSampleNavigatorWidth.SetValue(321);
  dialog->DestroyNativeWindow();
  ASSERT_TRUE(std::filesystem::exists(ConfigPath()));
  EXPECT_EQ(XPath("string(/LumboPrefs/SampleNavigatorWidth)"), "321");
  if (RunXmllint({"--version"}, nullptr) == 0) {
    EXPECT_EQ(RunXmllint({"--noout", ConfigPath()}, nullptr), 0);
  }

  mApp->ShowPreferences();
  EXPECT_GT(mWindows.mCreated, windows) << "after closing a request builds a new dialog";
  ASSERT_NE(TPreferencesDialog::Instance(), nullptr);
  EXPECT_TRUE(TPreferencesDialog::Instance()->HasNativeWindow());
}
