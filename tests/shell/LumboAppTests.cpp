#include "app/keyboard/KeyboardBindings.h"
#include "app/windows/Window.h"
#include "audio_io/audio/PluginHostSlaveDriver.h"
#include "base/threads/ThreadCommunicator.h"
#include "shell/app/LumboApp.h"
#include "shell/prefs/LumboPrefs.h"
#include "tests/base/ThreadSystemFixture.h"
#include "tests/shell/ApiStartupTestSupport.h"
#include "tests/support/StringPrinting.h"
#include "tests/app/FakeWindowImpl.h"
#include "tests/document/XmllintSupport.h"
#include "views/browser/LumboDiskBrowserView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <typeindex>
#include <typeinfo>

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

// What an editor table registered after "Global" found in the document when it ran.
struct TKeysProbeSeen {
  int mRuns = 0;
  bool mNoteKeys = false;
  bool mGlobalComplete = false;
  bool mUnclaimedPresent = false;
};
TKeysProbeSeen gKeysProbeSeen;
class TKeysProbeScope {};
void KeysProbeAction(uint32_t, bool) {}

void RegisterKeysProbeTable(TKeyboardBindings& bindings) {
  ++gKeysProbeSeen.mRuns;
  gKeysProbeSeen.mNoteKeys = bindings.UsesNoteKeys();
  const TKeyboardCategory* global = bindings.FindCategory(TString(u"Global"));
  gKeysProbeSeen.mGlobalComplete = global && global->FindBinding(TString(u"Clipboard"), TString(u"Select Clipboard 4"));
  gKeysProbeSeen.mUnclaimedPresent = bindings.FindCategory(TString(u"Old Editor")) != nullptr;
  bindings.AddCategory(TString(u"Probe"), typeid(TKeysProbeScope));
  // Loses its key to the global Play/Stop at validation.
  bindings.AddBinding(TString(u"Probe"), TString(u"Test"), TString(u"Space"), TKeyBindingAction(&KeysProbeAction),
                      TKeyboardKey(37, 0), false);
}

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

TEST_F(LumboAppTest, TheGlobalTableRegistersItsRowsThenTheDocumentAndClipboardGroups) {
  AddSkin();
  TLumboAppUnderTest& app = NewApp();
  ASSERT_TRUE(app.Start({}));
  const TPtr<TLumboAppTestWindow> window(new TLumboAppTestWindow());
  app.TApplication::SetMainWindow(window.Get());
  const TKeyboardCategory* global = window->KeyBindings()->FindCategory(TString(u"Global"));
  ASSERT_NE(global, nullptr);
  std::vector<std::string> rows;
  for (int i = 0; i < global->mpKeyBindings->Count(); ++i) {
    const TKeyBinding& binding = *global->mpKeyBindings->At(i);
    rows.push_back(Utf8(binding.mTopic.Value()) + " | " + Utf8(binding.mBinding.Value()) + " | " +
                   Utf8(binding.mKey.ToString()) + " | " + (binding.mAllowsRepeat ? "repeat" : "once"));
  }
  const std::vector<std::string> expected = {
      "View | Toggle DiskBrowser | Alt + B | once",
      "View | Toggle Phrase Editor | Alt + P | once",
      "View | Show/Focus Phrase Editor | F1 | once",
      "View | Show/Focus Sample Keyzones | F2 | once",
      "View | Show/Focus Sample Editor | F3 | once",
      "View | Show/Focus Sample Modulation | F4 | once",
      "View | Show/Focus Sample Effects | F5 | once",
      "View | Show/Focus MIDI | F6 | once",
      "View | Show/Focus Navigator | F7 | once",
      "View | Show/Focus Disk Browser | F8 | once",
      "View | Focus Next View | Control + Tab | once",
      "View | Focus Previous View | Shift + Control + Tab | once",
      "Playback | Play/Stop | Space | once",
      "Playback | Note Off | Shift + Capital | once",
      "Playback | Note Off (2nd) | Shift + A | once",
      "Playback | Smart Note Off | Capital | repeat",
      "Playback | Smart Note Off (2nd) | A | repeat",
      "Playback | Note Off Row | Shift + Control + Capital | once",
      "Playback | Note Off Row (2nd) |  | once",
      "Playback | Smart Note Off Row | Control + Capital | repeat",
      "Playback | Smart Note Off Row (2nd) |  | repeat",
      "Octave | Increase Octave | NumpadMultiply | repeat",
      "Octave | Decrease Octave | NumpadDivide | repeat",
      "Octave | Increase Octave (2nd) | Control + RBracket | repeat",
      "Octave | Decrease Octave (2nd) | Control + LBracket | repeat",
      "Octave | Set Octave to 0 |  | once",
      "Octave | Set Octave to 1 |  | once",
      "Octave | Set Octave to 2 |  | once",
      "Octave | Set Octave to 3 |  | once",
      "Octave | Set Octave to 4 |  | once",
      "Octave | Set Octave to 5 |  | once",
      "Octave | Set Octave to 6 |  | once",
      "Octave | Set Octave to 7 |  | once",
      "Octave | Set Octave to 8 |  | once",
      "Samples | Select Previous Sample | NumpadMinus | repeat",
      "Samples | Select Previous Sample (2nd) | Alt + Up | repeat",
      "Samples | Select Next Sample | NumpadPlus | repeat",
      "Samples | Select Next Sample (2nd) | Alt + Down | repeat",
      "Samples | Select First Sample | Alt + Home | once",
      "Samples | Select Last Sample | Alt + End | once",
      "Samples | Select 1st Sample | Numpad1 | once",
      "Samples | Select 2nd Sample | Numpad2 | once",
      "Samples | Select 3rd Sample | Numpad3 | once",
      "Samples | Select 4th Sample | Numpad4 | once",
      "Samples | Select 5th Sample | Numpad5 | once",
      "Samples | Select 6th Sample | Numpad6 | once",
      "Samples | Select 7th Sample | Numpad7 | once",
      "Samples | Select 8th Sample | Numpad8 | once",
      "Samples | Select 9th Sample | Numpad9 | once",
      "Document | Undo | Control + Z | repeat",
      "Document | Redo | Control + Y | repeat",
      "Clipboard | Select Clipboard 1 | Alt + 1 | once",
      "Clipboard | Select Clipboard 2 | Alt + 2 | once",
      "Clipboard | Select Clipboard 3 | Alt + 3 | once",
      "Clipboard | Select Clipboard 4 | Alt + 4 | once",
  };
  EXPECT_EQ(rows, expected);
  EXPECT_TRUE(window->KeyBindings()->UsesNoteKeys());
  app.TApplication::ReleaseMainWindow();
}

TEST_F(LumboAppTest, TheDiskBrowserTableRegistersItsDefaultsForTheInstrumentBrowser) {
  AddSkin();
  TLumboAppUnderTest& app = NewApp();
  ASSERT_TRUE(app.Start({}));
  const TPtr<TLumboAppTestWindow> window(new TLumboAppTestWindow());
  app.TApplication::SetMainWindow(window.Get());
  const TKeyboardCategory* browser = window->KeyBindings()->FindCategory(TString(u"Disk Browser"));
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->Scope(), std::type_index(typeid(TLumboDiskBrowserView)));
  std::vector<std::string> rows;
  for (int i = 0; i < browser->mpKeyBindings->Count(); ++i) {
    const TKeyBinding& binding = *browser->mpKeyBindings->At(i);
    rows.push_back(Utf8(binding.mTopic.Value()) + " | " + Utf8(binding.mBinding.Value()) + " | " +
                   Utf8(binding.mKey.ToString()) + " | " + (binding.mAllowsRepeat ? "repeat" : "once"));
  }
  const std::vector<std::string> expected = {
      "Selection | Select Previous File | Up | repeat",
      "Selection | Select Next File | Down | repeat",
      "Selection | Collapse Folder | Left | once",
      "Selection | Expand Folder | Right | once",
      "Selection | Select First Entry | Home | once",
      "Selection | Select Last Entry | End | once",
      "Selection | Select on Previous Page | Prior | repeat",
      "Selection | Select on Next Page | Next | repeat",
      "Selection | Select All Files | Control + A | once",
      "Selection | Toggle Dir/File List | Tab | once",
      "Selection | Toggle Dir/File List (2nd) | Shift + Tab | once",
      "Loading | Load Selected Files | Return | once",
      "Loading | Load Selected Files with Options | Shift + Return | once",
      "Navigation | Select CurrentDir as Root | Control + Right | once",
      "Navigation | Switch to Parent Root Directory | Control + Left | once",
      "Edit | Rescan Contents | Control + U | once",
      "Edit | Rename Selected File or Dir | Control + R | once",
      "Edit | Create a New Directory | Control + D | once",
      "Edit | Delete the Selected File or Dir | Control + Delete | once",
      "Edit | Show Selected File or Dir in Explorer | Control + F | once",
      "Favorites | Recall Favorite 1 | Control + 1 | once",
      "Favorites | Recall Favorite 2 | Control + 2 | once",
      "Favorites | Recall Favorite 3 | Control + 3 | once",
      "Favorites | Recall Favorite 4 | Control + 4 | once",
      "Favorites | Store Favorite 1 | Shift + Control + 1 | once",
      "Favorites | Store Favorite 2 | Shift + Control + 2 | once",
      "Favorites | Store Favorite 3 | Shift + Control + 3 | once",
      "Favorites | Store Favorite 4 | Shift + Control + 4 | once",
  };
  EXPECT_EQ(rows, expected);
  app.TApplication::ReleaseMainWindow();
}

TEST_F(LumboAppTest, StoredKeysSurviveAndValidationRunsOnceAfterTheLastTable) {
  AddSkin();
  TLumboAppUnderTest& app = NewApp();
  ASSERT_TRUE(app.Start({}));
  const std::string path = Utf8(KeyBindingsFilePath());
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  WriteFile(path,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KeyboardBindings doc_version=\"0\"><Categories>"
            "<Category><Identifier>Global</Identifier><KeyBindings>"
            "<KeyBinding><Topic>View</Topic><Binding>Show/Focus MIDI</Binding><Key>Control + K</Key></KeyBinding>"
            "<KeyBinding><Topic>View</Topic><Binding>Gone Away</Binding><Key>Control + J</Key></KeyBinding>"
            "<KeyBinding><Topic>Octave</Topic><Binding>Set Octave to 4</Binding><Key>No Such Key</Key></KeyBinding>"
            "</KeyBindings></Category>"
            "<Category><Identifier>Old Editor</Identifier><KeyBindings/></Category>"
            "</Categories></KeyboardBindings>");
  gKeysProbeSeen = {};
  app.mKeyBindingTables.push_back({u"Probe", &RegisterKeysProbeTable});
  const TPtr<TLumboAppTestWindow> window(new TLumboAppTestWindow());
  app.TApplication::SetMainWindow(window.Get());
  TKeyboardBindings& bindings = *window->KeyBindings();

  EXPECT_EQ(gKeysProbeSeen.mRuns, 1);
  EXPECT_TRUE(gKeysProbeSeen.mNoteKeys);
  EXPECT_TRUE(gKeysProbeSeen.mGlobalComplete) << "the editor tables follow Global and its groups";
  EXPECT_TRUE(gKeysProbeSeen.mUnclaimedPresent) << "no validation before the last table";
  EXPECT_EQ(bindings.CategoryIdentifiers(),
            (TStringDeque{TString(u"Global"), TString(u"Disk Browser"), TString(u"Sample Keyzones"), TString(u"Probe")}));
  const TString global(u"Global");
  EXPECT_EQ(Utf8(bindings.KeyOf(global, TString(u"View"), TString(u"Show/Focus MIDI")).ToString()), "Control + K");
  EXPECT_EQ(bindings.KeyOf(global, TString(u"Octave"), TString(u"Set Octave to 4")).KeyCode(), -1);
  EXPECT_EQ(bindings.Categories().At(0)->FindBinding(TString(u"View"), TString(u"Gone Away")), nullptr);
  EXPECT_EQ(bindings.KeyOf(TString(u"Probe"), TString(u"Test"), TString(u"Space")).KeyCode(), -1)
      << "the global key wins, so validation saw every table";

  // The editor closes: the file is written, readable by an outside reader.
  app.TApplication::ReleaseMainWindow();
  ExpectXmllintAccepts(path);
  std::string key = XmllintOutput(
      {"--xpath", "string(//KeyBinding[Binding='Toggle DiskBrowser']/Key)", path});
  if (!key.empty() && key.back() == '\n') {
    key.pop_back();
  }
  EXPECT_EQ(key, "Alt + B");
}
