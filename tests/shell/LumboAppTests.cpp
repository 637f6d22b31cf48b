#include "app/windows/Window.h"
#include "audio_io/audio/PluginHostSlaveDriver.h"
#include "base/threads/ThreadCommunicator.h"
#include "shell/app/LumboApp.h"
#include "shell/prefs/LumboPrefs.h"
#include "tests/base/ThreadSystemFixture.h"
#include "tests/shell/ApiStartupTestSupport.h"
#include "tests/support/StringPrinting.h"
#include "tests/app/FakeWindowImpl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

int gLumboAppUpdateChecks = 0;
void LumboAppCountUpdateCheck(int mode) { gLumboAppUpdateChecks += mode == 0 ? 1 : 100; }

// A main window whose visibility the test decides.
class TLumboAppTestWindow : public TWindowWithFakeNative {
public:
  TLumboAppTestWindow() : TWindowWithFakeNative(nullptr, kMainWindow), mVisible(Native().ShownFlag()) {}
  // The native window's shown state.
  bool& mVisible;
};

// The plug-in application with a main window the test can give it.
class TLumboAppUnderTest : public TLumboPluginApp {
public:
  void SetMainWindow(TWindow* window) { mMainWindow = window; }
};

}  // namespace

class LumboAppTest : public ApiStartupFixture {
protected:
  void SetUp() override {
    ApiStartupFixture::SetUp();
    std::filesystem::create_directories(mSandbox + "Resources");
    mResources.emplace("LUMBO_RESOURCE_DIR", mSandbox + "Resources");
    gLumboAppUpdateChecks = 0;
    SetAutomaticUpdateCheckForTesting(&LumboAppCountUpdateCheck);
    ForgetAutomaticUpdateCheckForTesting();
    Start();
  }
  void TearDown() override {
    for (TPtr<TLumboAppUnderTest>& app : mApps) {
      if (app->IsRunning()) {
        app->ShutDown();
      }
      app = nullptr;
    }
    SetAutomaticUpdateCheckForTesting(nullptr);
    ForgetAutomaticUpdateCheckForTesting();
    ApiStartupFixture::TearDown();
    mResources.reset();
  }

  void AddSkin() { std::filesystem::create_directories(mSandbox + "Resources/Skin"); }
  TLumboAppUnderTest& NewApp() {
    mApps.emplace_back(new TLumboAppUnderTest());
    return *mApps.back();
  }

  std::vector<TPtr<TLumboAppUnderTest>> mApps;

private:
  std::optional<TScopedVariable> mResources;
};

TEST_F(LumboAppTest, WithoutTheSkinFolderStartFailsNamingTheResourceFolder) {
  const TLogRecorder log;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(NewApp().Start({TString(u"/usr/lib/vst/Renamed Lumbo.so")}));
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("Missing resource files: Failed to locate the resource directory for Korvane Lumbo."),
            std::string::npos)
      << errors;
  std::vector<std::string> lines;
  for (const auto& [category, text] : log.Recorded()) {
    if (category == u"Error Message") {
      lines.push_back(Utf8(TString(text.c_str())));
    }
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1],
            "When renaming or moving the plugin file manually, make sure you've moved/renamed the accompanying "
            "'Renamed Lumbo.res' folder as well.");
}

TEST_F(LumboAppTest, WithTheSkinItStartsWelcomingTheUser) {
  AddSkin();
  const TLogRecorder log;
  TLumboAppUnderTest& app = NewApp();
  ASSERT_TRUE(app.Start({TString(u"/usr/lib/vst/Lumbo.so")}));
  std::vector<std::string> texts;
  for (const auto& [text, severity] : mStatus) {
    texts.push_back(text);
  }
  const auto loading = std::find(texts.begin(), texts.end(), "Loading the preferences...");
  const auto tools = std::find(texts.begin(), texts.end(), "Loading scripting tools...");
  const auto welcome = std::find(texts.begin(), texts.end(), "Successfully initialized. Welcome to Korvane Lumbo.");
  ASSERT_NE(welcome, texts.end());
  EXPECT_LT(loading, tools);
  EXPECT_LT(tools, welcome);
  bool registered = false;
  for (const auto& [category, text] : log.Recorded()) {
    registered = registered || text == u"Registering native DSP effects...";
  }
  EXPECT_TRUE(registered);
  EXPECT_EQ(app.CrashMessageMode(), 1);
  EXPECT_FALSE(app.ShowsPreReleaseNotice());
  EXPECT_EQ(Utf8(app.ProductFullName()), "Korvane Lumbo");
  EXPECT_EQ(Utf8(app.DocumentFileFilter()), "*.xml");
  EXPECT_NE(dynamic_cast<TLumboPrefs*>(TApplicationPreferences::Instance()), nullptr);
  EXPECT_EQ(PreferencesUserCount(), 1);
}

TEST_F(LumboAppTest, TheIdleStepRunsTheAudioRolesCommandsOnlyWhileTheHostDrivesNoAudio) {
  AddSkin();
  TLumboAppUnderTest& app = NewApp();
  ASSERT_TRUE(app.Start({}));
  TPluginHostSlaveDriver& host = *TAudioIO::Instance()->HostDriver();
  ASSERT_FALSE(host.IsRunning());
  bool ran = false;
  Communicator().PostFunction(kThreadRoleAudio, [&ran] { ran = CurrentThreadRole() == kThreadRoleAudio; });
  app.OnIdle();
  EXPECT_TRUE(ran);

  // Running: the host's audio thread runs them.
  TAudioIO::Instance()->StartDevices();
  ASSERT_TRUE(host.IsRunning());
  ran = false;
  Communicator().PostFunction(kThreadRoleAudio, [&ran] { ran = true; });
  app.OnIdle();
  EXPECT_FALSE(ran);
  PumpRole(kThreadRoleAudio);
  EXPECT_TRUE(ran);
  TAudioIO::Instance()->StopDevices();
}

TEST_F(LumboAppTest, TheFirstVisibleMainWindowStartsTheUpdateCheckOncePerProcess) {
  // Two instances' applications (the idle step needs no start; each instance would have
  // preferences of its own).
  TLumboAppUnderTest& first = NewApp();
  TLumboAppUnderTest& second = NewApp();
  first.OnIdle();
  EXPECT_EQ(gLumboAppUpdateChecks, 0);
  const TPtr<TLumboAppTestWindow> window(new TLumboAppTestWindow());
  second.SetMainWindow(window.Get());
  second.OnIdle();
  EXPECT_EQ(gLumboAppUpdateChecks, 0);
  window->mVisible = true;
  second.OnIdle();
  second.OnIdle();
  first.SetMainWindow(window.Get());
  first.OnIdle();
  EXPECT_EQ(gLumboAppUpdateChecks, 1);
  first.SetMainWindow(nullptr);
  second.SetMainWindow(nullptr);
}
