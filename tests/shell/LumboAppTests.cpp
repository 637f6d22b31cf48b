/*
 * Exercises the plug-in application end to end inside a sandbox folder: start with and without its
 * resources, the idle step, crash backups, shut-down, and the keyboard tables built for a main
 * window. The fixture owns the applications a test makes and installs a counting hook for the
 * update check, so state that belongs to the whole process is set before each test and put back
 * afterwards. The keyboard tests share one path: start the application, hand it a window through
 * TApplication::SetMainWindow, which fills that window's bindings, compare the rows as text, then
 * release the window. Releasing it before the local window goes out of scope matters, because the
 * application itself lives on until TearDown.
 */
#include "app/application/CrashBackups.h"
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
#include "model/devices/FilterDeviceFactory.h"
#include "base/text/TypeNames.h"
#include "model/devices/FilterDevice.h"
#include "views/devices/FilterDeviceViewFactory.h"
#include "views/browser/LumboDiskBrowserView.h"
#include "views/phrase/InstrumentPhraseEditorView.h"
#include "views/phrase/InstrumentPhraseMapView.h"
#include "views/phrase/PhraseEditorKeyBindings.h"
#include "views/phrase/PhraseScriptEditorView.h"
#include "views/sample_editor/SampleWaveView.h"
#include "formats/documents/SongFiles.h"
#include "model/song/KorvaneSong.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <thread>
#include <typeindex>
#include <typeinfo>

namespace {

// Global because the hook is a plain function with no object to write to. SetUp zeroes it, so a
// count never carries over from one test to the next.
int gLumboAppUpdateChecks = 0;
// Mode 0 adds 1 and any other mode adds 100, so one number checks both how often and how the hook
// was called: a total of 1 means one call with mode 0, 2 means a repeated check, and 100 means one
// call with another mode.
void LumboAppCountUpdateCheck(int mode) { gLumboAppUpdateChecks += mode == 0 ? 1 : 100; }

// A main window whose visibility the test decides.
class TLumboAppTestWindow : public TWindowWithFakeNative {
public:
  // mVisible is bound to the flag inside the fake native window. The base class is constructed
  // before the members, so Native() can be used in this initializer, and a later write to mVisible
  // changes the native state itself.
  TLumboAppTestWindow() : TWindowWithFakeNative(nullptr, kMainWindow), mVisible(Native().ShownFlag()) {}
  // The native window's shown state.
  bool& mVisible;
};

// The plug-in application with a main window the test can give it.
class TLumboAppUnderTest : public TLumboPluginApp {
public:
  // Stores the pointer and does nothing else, so no key tables are built. Its name hides
  // TApplication::SetMainWindow, which is why tests that need the bindings write the qualified
  // call app.TApplication::SetMainWindow instead.
  void SetMainWindow(TWindow* window) { mMainWindow = window; }
};

// What an editor table registered after "Global" found in the document when it ran.
struct TKeysProbeSeen {
  // Counts calls, so the test can tell a table that ran once from one that ran again or was
  // skipped, which would leave the other fields at false.
  int mRuns = 0;
  bool mNoteKeys = false;
  // True when the last row of the clipboard group was already registered, which stands for the
  // Global table and both of its groups being finished.
  bool mGlobalComplete = false;
  // True when a category that came from the stored file, and that no table registers, was still
  // there. Validation removes such a category, so true means validation had not yet run.
  bool mUnclaimedPresent = false;
};
// The table function takes nothing but the bindings, so it reports through this global. The test
// assigns an empty value before it registers the table, since results of an earlier run would
// otherwise remain.
TKeysProbeSeen gKeysProbeSeen;
// An empty type whose typeid serves as the scope of the probe category. Being distinct from every
// view type, it keeps the probe out of the scopes of the real editors.
class TKeysProbeScope {};
// Gives the probe binding an action to carry. The test looks at the binding's key and never
// triggers the action.
void KeysProbeAction(uint32_t, bool) {}

// Takes its readings before it adds anything, so what it records comes from the stored file and
// the tables that ran earlier, not from its own category.
void RegisterKeysProbeTable(TKeyboardBindings& bindings) {
  ++gKeysProbeSeen.mRuns;
  gKeysProbeSeen.mNoteKeys = bindings.UsesNoteKeys();
  const TKeyboardCategory* global = bindings.FindCategory(TString(u"Global"));
  // The null check comes first because Global might not exist yet if tables ran in another order;
  // the flag is then false instead of the lookup going through a null pointer.
  gKeysProbeSeen.mGlobalComplete = global && global->FindBinding(TString(u"Clipboard"), TString(u"Select Clipboard 4"));
  gKeysProbeSeen.mUnclaimedPresent = bindings.FindCategory(TString(u"Old Editor")) != nullptr;
  // The category is added before its binding, because AddBinding refers to it by the same
  // identifier, "Probe".
  bindings.AddCategory(TString(u"Probe"), typeid(TKeysProbeScope));
  // Loses its key to the global Play/Stop at validation.
  bindings.AddBinding(TString(u"Probe"), TString(u"Test"), TString(u"Space"), TKeyBindingAction(&KeysProbeAction),
                      TKeyboardKey(37, 0), false);
}

// The category's rows from `first` on, at most `count`: "topic | binding | key | repeat/once".
std::vector<std::string> RowsOf(const TKeyboardCategory& category, int first = 0,
                                int count = std::numeric_limits<int>::max()) {
  // Turns bindings into plain strings so that a failed comparison prints readable rows, and one
  // vector comparison covers order, key and repeat flag together.
  std::vector<std::string> rows;
  // Compares the remaining rows with count instead of computing first + count up front, which
  // would overflow when first is above 0 and count keeps its default, the largest int. With 57
  // rows, first 55 and count 2, 2 > 2 is false and end is 57; with count 1, 2 > 1 holds and end is
  // 56.
  const int end = category.mpKeyBindings->Count() - first > count ? first + count : category.mpKeyBindings->Count();
  for (int i = first; i < end; ++i) {
    const TKeyBinding& binding = *category.mpKeyBindings->At(i);
    // A binding without a key yields an empty key text, so its row shows two spaces between the
    // bars, as in "Octave | Set Octave to 0 |  | once". Expected lists must keep both spaces.
    rows.push_back(Utf8(binding.mTopic.Value()) + " | " + Utf8(binding.mBinding.Value()) + " | " +
                   Utf8(binding.mKey.ToString()) + " | " + (binding.mAllowsRepeat ? "repeat" : "once"));
  }
  return rows;
}

}  // namespace

// Owns the applications and the process-wide settings they depend on. Tests add what they need on
// top: AddSkin for a start that should succeed, NewApp for each application.
class LumboAppTest : public ApiStartupFixture {
protected:
  // The base set-up comes first, since mSandbox is used right after it. The resource variable, the
  // hook and the cleared once-only state are all in place before Start() runs.
  void SetUp() override {
    ApiStartupFixture::SetUp();
    // Makes the resource folder without a Skin folder in it, which is the state the failing start
    // needs. Tests that expect a successful start call AddSkin first.
    std::filesystem::create_directories(mSandbox + "Resources");
    mResources.emplace("LUMBO_RESOURCE_DIR", mSandbox + "Resources");
    gLumboAppUpdateChecks = 0;
    SetAutomaticUpdateCheckForTesting(&LumboAppCountUpdateCheck);
    // The update check runs once per process and every test shares that process. Without
    // forgetting it here, a check made by an earlier test would keep the count at 0 in this one.
    ForgetAutomaticUpdateCheckForTesting();
    Start();
  }
  // Undoes SetUp roughly in reverse: applications first, while the hook and the resource variable
  // still hold, then the hook, then the base fixture, and the variable last.
  void TearDown() override {
    for (TPtr<TLumboAppUnderTest>& app : mApps) {
      // Not every application is running at this point: one test expects its start to fail, one
      // never starts its two, and one shuts its own down. ShutDown is called just for those still
      // running.
      if (app->IsRunning()) {
        app->ShutDown();
      }
      // Gives up the fixture's reference now. Left in the vector, the application would be kept
      // until the fixture object is destroyed, which is after the base TearDown has run.
      app = nullptr;
    }
    // Null takes the counting hook out again, so code that runs after this test does not reach the
    // counter.
    SetAutomaticUpdateCheckForTesting(nullptr);
    ForgetAutomaticUpdateCheckForTesting();
    ApiStartupFixture::TearDown();
    mResources.reset();
  }

  // An empty Skin folder is enough: the tests that call this expect Start to succeed with nothing
  // inside it. It has to be called before Start.
  void AddSkin() { std::filesystem::create_directories(mSandbox + "Resources/Skin"); }
  // The vector holds pointers, so the returned reference stays valid when a later call makes the
  // vector grow. A test can therefore keep references to two applications side by side.
  TLumboAppUnderTest& NewApp() {
    mApps.emplace_back(new TLumboAppUnderTest());
    return *mApps.back();
  }

  // TearDown walks this in order of creation, so the application made first is shut down first.
  std::vector<TPtr<TLumboAppUnderTest>> mApps;

private:
  // Optional so that SetUp and TearDown decide when the variable is set and restored, instead of
  // the fixture's constructor and destructor.
  std::optional<TScopedVariable> mResources;
};

// Starts without AddSkin and checks both places the failure is reported: standard error and the
// log. The folder named in the advice follows the plug-in's file name, so "/usr/lib/vst/Renamed
// Lumbo.so" gives 'Renamed Lumbo.res'. A renamed file is used because a fixed name in the message
// would then be noticed.
TEST_F(LumboAppTest, WithoutTheSkinFolderStartFailsNamingTheResourceFolder) {
  // Must exist before Start, as the lines it is asked for below are logged during that call.
  const TLogRecorder log;
  // Capturing begins just before the call and ends at GetCapturedStderr, so the text searched
  // below is what this one Start wrote.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(NewApp().Start({TString(u"/usr/lib/vst/Renamed Lumbo.so")}));
  const std::string errors = testing::internal::GetCapturedStderr();
  // Searches for the sentence instead of comparing the whole output, which leaves room for other
  // text on standard error.
  EXPECT_NE(errors.find("Missing resource files: Failed to locate the resource directory for Korvane Lumbo."),
            std::string::npos)
      << errors;
  std::vector<std::string> lines;
  // Keeps the "Error Message" entries in the order they were logged and skips the other
  // categories, so unrelated log lines do not shift the index used below.
  for (const auto& [category, text] : log.Recorded()) {
    if (category == u"Error Message") {
      lines.push_back(Utf8(TString(text.c_str())));
    }
  }
  // An ASSERT, because lines[1] would read past the end of the vector if fewer than two entries
  // were found.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1],
            "When renaming or moving the plugin file manually, make sure you've moved/renamed the accompanying "
            "'Renamed Lumbo.res' folder as well.");
}

// One successful start is checked from several sides: the order of the status texts, the
// registered modulation devices and their views, the product's fixed answers, and the single
// preferences user the start adds.
TEST_F(LumboAppTest, WithTheSkinItStartsWelcomingTheUser) {
  AddSkin();
  const TLogRecorder log;
  // The count is the process's: tests before this one may have left users of their own.
  const int usersBefore = PreferencesUserCount();
  TLumboAppUnderTest& app = NewApp();
  ASSERT_TRUE(app.Start({TString(u"/usr/lib/vst/Lumbo.so")}));
  // Copies the texts out of the text and severity pairs, so that std::find can search them and the
  // resulting positions can be compared.
  std::vector<std::string> texts;
  for (const auto& [text, severity] : mStatus) {
    texts.push_back(text);
  }
  const auto loading = std::find(texts.begin(), texts.end(), "Loading the preferences...");
  const auto tools = std::find(texts.begin(), texts.end(), "Loading scripting tools...");
  const auto welcome = std::find(texts.begin(), texts.end(), "Successfully initialized. Welcome to Korvane Lumbo.");
  // Checking this one position is enough. A missing text is found at end(), so without "Loading
  // the preferences..." the first comparison below fails, and without "Loading scripting tools..."
  // the second fails, because welcome is known to lie before the end.
  ASSERT_NE(welcome, texts.end());
  EXPECT_LT(loading, tools);
  EXPECT_LT(tools, welcome);
  bool registered = false;
  for (const auto& [category, text] : log.Recorded()) {
    // Once true it stays true, so the message may appear anywhere in the log and later entries do
    // not clear the result.
    registered = registered || text == u"Registering native DSP effects...";
  }
  EXPECT_TRUE(registered);
  // The modulation kinds are there, offered and viewed.
  std::vector<std::string> shown;
  // Lists the visible kinds in the factory's order, and the comparison below depends on that order
  // as well as on the names.
  for (const TDeviceDescription& kind : TFilterDeviceFactory::Instance()->GetDevices(TString(u"Modulation"))) {
    if (kind.mVisibility == TDeviceDescription::kVisible) {
      shown.push_back(Utf8(kind.mDeviceName));
    }
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"Operand", "Key Tracking", "Velocity Tracking", "AHDSR", "Envelope",
                                             "Stepper", "LFO", "Fader"}));
  // "Follower" is absent from the visible kinds listed above, yet the factory must still create it
  // by name. Keeping a kind out of the visible list does not make it unavailable.
  const TPtr<TFilterDevice> follower =
      TFilterDeviceFactory::Instance()->CreateDevice(TString(u"Modulation"), TString(u"Follower"), false);
  ASSERT_NE(follower, nullptr);
  const std::deque<TFilterDeviceViewFactory::TEntry>& views = TFilterDeviceViewFactory::Instance()->NamedCreators();
  // Views are registered under a class name, so the created object's own class name is looked up.
  // That ties the device factory and the view factory together without naming the class here.
  EXPECT_TRUE(std::any_of(views.begin(), views.end(), [&follower](const TFilterDeviceViewFactory::TEntry& entry) {
    return entry.mClassName == ClassNameOf(follower.Get());
  }));
  EXPECT_EQ(app.CrashMessageMode(), 1);
  EXPECT_FALSE(app.ShowsPreReleaseNotice());
  EXPECT_EQ(Utf8(app.ProductFullName()), "Korvane Lumbo");
  EXPECT_EQ(Utf8(app.DocumentFileFilter()), "*.xml");
  // The cast yields null both when there is no instance and when the instance is of another type,
  // so one check covers both.
  EXPECT_NE(dynamic_cast<TLumboPrefs*>(TApplicationPreferences::Instance()), nullptr);
  // Compared with the count taken before the start, not with 1, since other users may exist in the
  // same process.
  EXPECT_EQ(PreferencesUserCount(), usersBefore + 1);
}

// The plug-in's backup (the instance's instrument file) is made new: a link planted at its name
// is removed and its target stays as it was; one planted after the name was cleared is not
// written through, and the save fails instead.
TEST_F(LumboAppTest, TheCrashBackupIsAnInstrumentFileMadeNewAndNeverWrittenThroughALink) {
  AddSkin();
  TLumboAppUnderTest& app = NewApp();
  ASSERT_TRUE(app.Start({TString(u"/usr/lib/vst/Lumbo.so")}));
  const TPtr<TKorvaneSong> song = NewSongDocument();
  // The backup written here is an instrument file, so the song needs an instrument. One is
  // inserted just when the new song came without any, and the ASSERT then confirms that one is
  // selected.
  if (song->Instruments().Count() == 0) {
    song->InsertInstrument(0);
  }
  ASSERT_NE(song->SelectedInstrument(), nullptr);
  app.SetDocument(song.Get());
  // A fixed clock makes the file name predictable. The parts appear as month, day, year, then hour
  // and minute, without zero padding: hour 9 and minute 7 become "9_7", not "09_07".
  SetCrashBackupClock([] { return TCrashBackupTime{2026, 3, 1, 9, 7}; });
  const std::string folder = CrashBackupDirectory().Path().ToStdString(TString::kEncodingUtf8);
  // Created up front because the link is planted in this folder before the application has saved
  // anything there.
  std::filesystem::create_directories(folder);
  // The name is appended without a separator, so this relies on the directory's path already
  // ending in one.
  const std::string name = folder + "Untitled_3_1_2026__9_7_crash.xkvi";
  const std::string victim = mSandbox + "victim.txt";
  std::ofstream(victim, std::ios::binary) << "keep me";
  // Reads a whole file in binary mode. Opening follows links, so reading a link returns the
  // target's bytes, and a file that cannot be opened gives an empty string.
  const auto text = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // From here the backup's name leads to the victim file. A save that simply opened the name for
  // writing would overwrite "keep me".
  std::filesystem::create_symlink(victim, name);

  EXPECT_EQ(Utf8(app.SaveCrashBackup()), name);
  // Null puts the normal clock back. Between setting and resetting it there are EXPECTs but no
  // ASSERT, so a failed check does not leave the fixed time behind for later tests.
  SetCrashBackupClock(nullptr);
  EXPECT_EQ(text(victim), "keep me");
  // symlink_status looks at the name itself. Asking is_regular_file about the path directly would
  // follow a link and also be true for one that leads to the victim.
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(name)));
  // The first two bytes of a ZIP archive are "PK", which tells the saved instrument from the
  // victim's text, whose first two are "ke".
  EXPECT_EQ(text(name).substr(0, 2), "PK") << "the instrument file";

  // The new backup has to go first, since create_symlink fails on a name that already exists.
  std::filesystem::remove(name);
  std::filesystem::create_symlink(victim, name);
  // Called with the path directly, this leaves out the step of SaveCrashBackup that clears the
  // name. It therefore meets the link just as if it had been planted between clearing and writing.
  EXPECT_FALSE(app.SaveCrashBackupFile(TString(name.c_str(), TString::kEncodingUtf8)));
  EXPECT_EQ(text(victim), "keep me");
  EXPECT_TRUE(std::filesystem::is_symlink(name)) << "refused, left as it was";
  // The song is held by a local pointer and is released when the test ends, while the application
  // lasts until TearDown. Detaching it first keeps the application from holding on to a document
  // that is gone.
  app.SetDocument(nullptr);
}

// The shut-down gives back the preferences' user that the start took: the last one's
// change channel goes with it.
TEST_F(LumboAppTest, TheShutDownReleasesThePreferencesWithTheirUser) {
  AddSkin();
  // Taken before the start as the reference for both later checks: one more while running, and the
  // same number again after the shut-down.
  const int usersBefore = PreferencesUserCount();
  TLumboAppUnderTest& app = NewApp();
  ASSERT_TRUE(app.Start({TString(u"/usr/lib/vst/Lumbo.so")}));
  ASSERT_EQ(PreferencesUserCount(), usersBefore + 1);
  // Shuts down explicitly so that the effects can be checked here. TearDown asks IsRunning before
  // it would call ShutDown itself.
  app.ShutDown();
  EXPECT_EQ(TApplicationPreferences::Instance(), nullptr);
  EXPECT_EQ(PreferencesUserCount(), usersBefore);
  // The channel goes when the last user does. If earlier tests left users behind, it may rightly
  // still exist, so it is checked just when this application's user was the only one.
  if (usersBefore == 0) {
    EXPECT_EQ(PreferencesChangeChannel(), nullptr);
  }
}

// Posts a function to the audio role twice, once with the host's driver stopped and once with it
// running. In the first case OnIdle must run it; in the second it must leave it in the queue,
// where the audio side picks it up.
TEST_F(LumboAppTest, TheIdleStepRunsTheAudioRolesCommandsOnlyWhileTheHostDrivesNoAudio) {
  AddSkin();
  TLumboAppUnderTest& app = NewApp();
  ASSERT_TRUE(app.Start({}));
  TPluginHostSlaveDriver& host = *TAudioIO::Instance()->HostDriver();
  // The first half means something only while the driver is stopped, so the test ends here if it
  // is already running.
  ASSERT_FALSE(host.IsRunning());
  bool ran = false;
  // Records the role seen inside the function, not merely that it ran. OnIdle must therefore take
  // on the audio role while it runs these commands; running them under the caller's own role would
  // leave ran false.
  Communicator().PostFunction(kThreadRoleAudio, [&ran] { ran = CurrentThreadRole() == kThreadRoleAudio; });
  app.OnIdle();
  EXPECT_TRUE(ran);

  // Running: the host's audio thread runs them.
  TAudioIO::Instance()->StartDevices();
  ASSERT_TRUE(host.IsRunning());
  // Cleared again, because the first half left it true and the check for a command left alone
  // would otherwise fail.
  ran = false;
  Communicator().PostFunction(kThreadRoleAudio, [&ran] { ran = true; });
  app.OnIdle();
  EXPECT_FALSE(ran);
  // Runs the audio role's queue as the host's audio thread would. It shows that the command was
  // kept rather than lost, and it empties the queue before ran, which the function holds by
  // reference, goes out of scope.
  PumpRole(kThreadRoleAudio);
  EXPECT_TRUE(ran);
  // Stops the devices the test started, so that TearDown does not shut the application down with
  // the driver still running.
  TAudioIO::Instance()->StopDevices();
}

// Walks through the conditions in turn: no window, a hidden window, a visible window twice, then
// the other application with the same visible window. The total must be 0, 0 and finally 1.
TEST_F(LumboAppTest, TheFirstVisibleMainWindowStartsTheUpdateCheckOncePerProcess) {
  // Two instances' applications (the idle step needs no start; each instance would have
  // preferences of its own).
  TLumboAppUnderTest& first = NewApp();
  TLumboAppUnderTest& second = NewApp();
  // This application has no main window yet, so the idle step must cope with a null window and
  // start nothing.
  first.OnIdle();
  EXPECT_EQ(gLumboAppUpdateChecks, 0);
  const TPtr<TLumboAppTestWindow> window(new TLumboAppTestWindow());
  // The simple setter is enough here, as OnIdle needs a window whose visibility it can ask for,
  // not its key tables.
  second.SetMainWindow(window.Get());
  second.OnIdle();
  EXPECT_EQ(gLumboAppUpdateChecks, 0);
  window->mVisible = true;
  second.OnIdle();
  // The second idle step with the window still visible must not start another check; a repeat
  // would bring the total to 2.
  second.OnIdle();
  first.SetMainWindow(window.Get());
  // A different application object sees its first visible window here. The count still stays at 1,
  // so the memory of the check belongs to the process and not to the application.
  first.OnIdle();
  EXPECT_EQ(gLumboAppUpdateChecks, 1);
  // Both applications outlive the local window, so their pointers are cleared before it is
  // released at the end of the test.
  first.SetMainWindow(nullptr);
  second.SetMainWindow(nullptr);
}

// Compares the complete Global category, so a row added, dropped, renamed or moved in any table
// that writes to Global shows up here. The list has 57 rows: 49 of its own, 2 for the document, 4
// for the clipboard and 2 from the sample editor.
TEST_F(LumboAppTest, TheGlobalTableRegistersItsRowsThenTheDocumentAndClipboardGroups) {
  AddSkin();
  TLumboAppUnderTest& app = NewApp();
  ASSERT_TRUE(app.Start({}));
  const TPtr<TLumboAppTestWindow> window(new TLumboAppTestWindow());
  // The qualified call passes by the simple setter of the test class. This is the step that
  // registers the tables in the window's bindings, so the lookup below has to come after it.
  app.TApplication::SetMainWindow(window.Get());
  const TKeyboardCategory* global = window->KeyBindings()->FindCategory(TString(u"Global"));
  ASSERT_NE(global, nullptr);
  const std::vector<std::string> rows = RowsOf(*global);
  // Order counts, since vectors are compared element by element. Names ending in "(2nd)" are
  // separate bindings for a second key, and they stay in the list even when that key is empty.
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
      // The sample editor's table adds its two after the groups.
      "View | Open Sample Record Dialog... | Shift + Alt + R | once",
      "Playback | Play Selected Sample |  | once",
  };
  EXPECT_EQ(rows, expected);
  EXPECT_TRUE(window->KeyBindings()->UsesNoteKeys());
  // Ends the application's use of the window while the local pointer still keeps it alive.
  app.TApplication::ReleaseMainWindow();
}

// Checks the category's scope as well as its rows. The keys are compared after every table has
// been registered and conflicts are resolved, so a default lost to Global would appear here as an
// empty key.
TEST_F(LumboAppTest, TheDiskBrowserTableRegistersItsDefaultsForTheInstrumentBrowser) {
  AddSkin();
  TLumboAppUnderTest& app = NewApp();
  ASSERT_TRUE(app.Start({}));
  const TPtr<TLumboAppTestWindow> window(new TLumboAppTestWindow());
  app.TApplication::SetMainWindow(window.Get());
  const TKeyboardCategory* browser = window->KeyBindings()->FindCategory(TString(u"Disk Browser"));
  ASSERT_NE(browser, nullptr);
  // The scope is the type the category was registered with, so the comparison is with the view
  // class itself and not with a name.
  EXPECT_EQ(browser->Scope(), std::type_index(typeid(TLumboDiskBrowserView)));
  const std::vector<std::string> rows = RowsOf(*browser);
  // Prior and Next are the key names for Page Up and Page Down. Many of these keys, such as Up or
  // Return, also appear in the phrase and sample editor tables; categories with different scopes
  // may use the same key.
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

// Follows stored keys through a whole cycle: a file written by hand is read when the window is
// set, merged with the defaults, validated after the last table, and saved when the window is
// released. The probe table, added last, looks at the bindings from the inside just before
// validation.
TEST_F(LumboAppTest, StoredKeysSurviveAndValidationRunsOnceAfterTheLastTable) {
  AddSkin();
  TLumboAppUnderTest& app = NewApp();
  ASSERT_TRUE(app.Start({}));
  const std::string path = Utf8(KeyBindingsFilePath());
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // Written before the window is set, because that is when the file is read. It holds four cases:
  // a known binding with a new key, a binding that does not exist, a known binding with an
  // unreadable key, and a category that no table registers.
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
  // Appended to the end of the table list, so the probe runs after the built-in tables. It must be
  // added before the window is set, as that call runs the list.
  app.mKeyBindingTables.push_back({u"Probe", &RegisterKeysProbeTable});
  const TPtr<TLumboAppTestWindow> window(new TLumboAppTestWindow());
  app.TApplication::SetMainWindow(window.Get());
  TKeyboardBindings& bindings = *window->KeyBindings();

  EXPECT_EQ(gKeysProbeSeen.mRuns, 1);
  EXPECT_TRUE(gKeysProbeSeen.mNoteKeys);
  EXPECT_TRUE(gKeysProbeSeen.mGlobalComplete) << "the editor tables follow Global and its groups";
  EXPECT_TRUE(gKeysProbeSeen.mUnclaimedPresent) << "no validation before the last table";
  // "Old Editor" has been removed by now, although the probe still saw it, which places validation
  // after the last table. The rest stand in the order of registration, with the probe last.
  EXPECT_EQ(bindings.CategoryIdentifiers(),
            (TStringDeque{TString(u"Global"), TString(u"Disk Browser"), TString(u"Phrase Editor"),
                          TString(u"Phrase Map"), TString(u"Phrase Script Editor"), TString(u"Sample Editor"),
                          TString(u"Sample Keyzones"),
                          TString(u"Sample FX Mixer"), TString(u"Sample Modulation Matrix"), TString(u"Automation"),
                          TString(u"DSP Chain"), TString(u"Probe")}));
  const TString global(u"Global");
  // The stored key replaces the default, which is F6 in the Global table.
  EXPECT_EQ(Utf8(bindings.KeyOf(global, TString(u"View"), TString(u"Show/Focus MIDI")).ToString()), "Control + K");
  // A key text that cannot be read leaves the binding without a key, reported as code -1, and the
  // binding itself stays.
  EXPECT_EQ(bindings.KeyOf(global, TString(u"Octave"), TString(u"Set Octave to 4")).KeyCode(), -1);
  // Categories().At(0) is Global, as the identifier list above shows. The stored binding that no
  // table registers is gone from it.
  EXPECT_EQ(bindings.Categories().At(0)->FindBinding(TString(u"View"), TString(u"Gone Away")), nullptr);
  EXPECT_EQ(bindings.KeyOf(TString(u"Probe"), TString(u"Test"), TString(u"Space")).KeyCode(), -1)
      << "the global key wins, so validation saw every table";

  // The editor closes: the file is written, readable by an outside reader.
  app.TApplication::ReleaseMainWindow();
  ExpectXmllintAccepts(path);
  // This binding was not in the hand-written file, so finding its key shows that the save writes
  // the defaults too, not just the entries that were read. XPath's string() gives an empty text
  // when nothing matches, which would fail the comparison.
  std::string key = XmllintOutput(
      {"--xpath", "string(//KeyBinding[Binding='Toggle DiskBrowser']/Key)", path});
  // xmllint ends its output with a newline. The test for empty comes first because back() must not
  // be called on an empty string.
  if (!key.empty() && key.back() == '\n') {
    key.pop_back();
  }
  EXPECT_EQ(key, "Alt + B");
  // The saved file is queried for KeyboardCategory elements, while the hand-written input used
  // Category. Narrowing by identifier keeps a binding of the same name in another category from
  // matching.
  std::string chainKey = XmllintOutput(
      {"--xpath",
       "string(//KeyboardCategory[Identifier='DSP Chain']//KeyBinding[Binding='Combine Devices into Rodudi']/Key)", path});
  if (!chainKey.empty() && chainKey.back() == '\n') {
    chainKey.pop_back();
  }
  EXPECT_EQ(chainKey, "Shift + Alt + D");
  // The envelope views' defaults are stored with the others, keys and unbound ones alike.
  const auto automation = [&path](const std::string& expression) {
    std::string found = XmllintOutput({"--xpath", expression, path});
    while (!found.empty() && (found.back() == '\n' || found.back() == ' ')) {
      found.pop_back();
    }
    return found;
  };
  const std::string automationBindings = "//KeyboardCategory[Identifier='Automation']//KeyBinding";
  EXPECT_EQ(automation("string(" + automationBindings + "[Binding='Mirror']/Key)"), "Shift + Control + F");
  EXPECT_EQ(automation("string(" + automationBindings + "[Binding='Shift Values Left']/Key)"), "Shift + Tab");
  // count() arrives as text, hence the string "39". It includes bindings without a key, so it also
  // fails if the save leaves those out.
  EXPECT_EQ(automation("count(" + automationBindings + ")"), "39");
}

// The phrase editor's table in registration order, as the application builds it with every
// other table and resolves conflicts: no default key is lost to Global or to its own category.
TEST_F(LumboAppTest, ThePhraseEditorTableKeepsEveryDefaultKeyAfterValidation) {
  AddSkin();
  TLumboAppUnderTest& app = NewApp();
  ASSERT_TRUE(app.Start({}));
  const TPtr<TLumboAppTestWindow> window(new TLumboAppTestWindow());
  app.TApplication::SetMainWindow(window.Get());
  const TKeyboardCategory* phrase = window->KeyBindings()->FindCategory(TString(u"Phrase Editor"));
  ASSERT_NE(phrase, nullptr);
  // Confirms that the category is tied to the phrase editor's view class, which lets its keys
  // apply there alongside equal keys in other tables.
  EXPECT_EQ(phrase->Scope(), std::type_index(typeid(TInstrumentPhraseEditorView)));
  const std::vector<std::string> rows = RowsOf(*phrase);
  // A binding is identified by its topic and name together: "Transpose One Note Up" occurs under
  // Block, Column and Phrase Operations with a different key each time. Giving one of these keys
  // to a second row of this table would create a conflict, and a row would lose its default.
  const std::vector<std::string> expected = {
      "Navigation | Select Previous Phrase | Control + Up | repeat",
      "Navigation | Select Next Phrase | Control + Down | repeat",
      "Navigation | Select First Phrase |  | once",
      "Navigation | Select Last Phrase |  | once",
      "Navigation | Move to Previous Column | Left | repeat",
      "Navigation | Move to Next Column | Right | repeat",
      "Navigation | Move to Previous Row | Up | repeat",
      "Navigation | Move to Next Row | Down | repeat",
      "Navigation | Move to Previous Row with EditStep | Shift + Control + Up | repeat",
      "Navigation | Move to Next Row with EditStep | Shift + Control + Down | repeat",
      "Navigation | Move to Previous Row with Note | Shift + Control + Prior | repeat",
      "Navigation | Move to Next Row with Note | Shift + Control + Next | repeat",
      "Navigation | Jump 16 Rows Up | Prior | repeat",
      "Navigation | Jump 16 Rows Down | Next | repeat",
      "Navigation | Jump to First Row | Home | once",
      "Navigation | Jump to Last Row | End | once",
      "Navigation | Jump to Row 0 | F9 | once",
      "Navigation | Jump to Row 16 | F10 | once",
      "Navigation | Jump to Row 32 | F11 | once",
      "Navigation | Jump to Row 48 | F12 | once",
      "Navigation | Jump to Previous Column | Shift + Tab | repeat",
      "Navigation | Jump to Next Column | Tab | repeat",
      "Navigation | Duplicate Phrase |  | once",
      "Navigation | Delete Phrase | Control + Delete | once",
      "Navigation | Open Script Editor | Shift + Control + E | once",
      "Insert/Delete | Clear Current Note or Effect | Delete | repeat",
      "Insert/Delete | Clear Current Note or Effect (2nd) |  | repeat",
      "Insert/Delete | Clear Whole Note or Effect |  | repeat",
      "Insert/Delete | Clear Whole Row | Alt + Delete | repeat",
      "Insert/Delete | Insert New Row | Insert | repeat",
      "Insert/Delete | Insert New Row (2nd) |  | repeat",
      "Insert/Delete | Delete Current Row | Back | repeat",
      "Insert/Delete | Delete Previous Row |  | repeat",
      "Insert/Delete | Insert New Row in Column | Shift + Control + Insert | repeat",
      "Insert/Delete | Delete Current Row in Column | Shift + Control + Delete | repeat",
      "Insert/Delete | Delete Previous Row in Column |  | repeat",
      "Insert/Delete | Increase Phrase Length |  | repeat",
      "Insert/Delete | Decrease Phrase Length |  | repeat",
      "Playback | Play/Stop Phrase | Return | once",
      "Playback | Play/Stop Phrase from Cursor | Shift + Return | once",
      "Playback | Play Phrase |  | once",
      "Playback | Stop Phrase |  | once",
      "Edit Step | Increase EditStep | Control + Equals | repeat",
      "Edit Step | Decrease EditStep | Control + Minus | repeat",
      "Edit Step | Double EditStep | Alt + Equals | repeat",
      "Edit Step | Halve EditStep | Alt + Minus | repeat",
      "Edit Step | Set EditStep To 0 | Control + 0 | once",
      "Edit Step | Set EditStep To 1 | Control + 1 | once",
      "Edit Step | Set EditStep To 2 | Control + 2 | once",
      "Edit Step | Set EditStep To 3 | Control + 3 | once",
      "Edit Step | Set EditStep To 4 | Control + 4 | once",
      "Edit Step | Set EditStep To 5 | Control + 5 | once",
      "Edit Step | Set EditStep To 6 | Control + 6 | once",
      "Edit Step | Set EditStep To 7 | Control + 7 | once",
      "Edit Step | Set EditStep To 8 | Control + 8 | once",
      "Edit Step | Set EditStep To 9 | Control + 9 | once",
      "Edit Step | Set EditStep To 12 |  | once",
      "Edit Step | Set EditStep To 16 |  | once",
      "Edit Step | Set EditStep To 18 |  | once",
      "Edit Step | Set EditStep To 24 |  | once",
      "Edit Step | Set EditStep To 32 |  | once",
      "Record | Toggle Edit Mode | Escape | once",
      "Record | Increase Quantization | Shift + Control + Equals | repeat",
      "Record | Decrease Quantization | Shift + Control + Minus | repeat",
      "Record | Set Quantization To 1 | Shift + Control + 1 | once",
      "Record | Set Quantization To 2 | Shift + Control + 2 | once",
      "Record | Set Quantization To 3 | Shift + Control + 3 | once",
      "Record | Set Quantization To 4 | Shift + Control + 4 | once",
      "Record | Set Quantization To 5 | Shift + Control + 5 | once",
      "Record | Set Quantization To 6 | Shift + Control + 6 | once",
      "Record | Set Quantization To 7 | Shift + Control + 7 | once",
      "Record | Set Quantization To 8 | Shift + Control + 8 | once",
      "Record | Set Quantization To 9 | Shift + Control + 9 | once",
      "Record | Set Quantization To 12 |  | once",
      "Record | Set Quantization To 16 |  | once",
      "Record | Set Quantization To 18 |  | once",
      "Record | Set Quantization To 24 |  | once",
      "Record | Set Quantization To 32 |  | once",
      "Columns | Decrease Number of Columns | Shift + Control + Left | repeat",
      "Columns | Increase Number of Columns | Shift + Control + Right | repeat",
      "Columns | View/Hide Instrument Column | Shift + Control + K | once",
      "Columns | View/Hide Volume Column | Shift + Control + V | once",
      "Columns | View/Hide Panning Column | Shift + Control + P | once",
      "Columns | View/Hide Delay Column | Shift + Control + D | once",
      "Columns | View/Hide Sample FX Column | Shift + Control + F | once",
      "Columns | Mute/Unmute Selected Column | Backslash | once",
      "Columns | Solo/Unsolo Selected Column | Control + Backslash | once",
      "Selection | Deselect | Control + U | once",
      "Selection | Begin Selection | Control + B | once",
      "Selection | End Selection | Control + E | once",
      "Selection | Flexible Mark Whole Phrase |  | once",
      "Selection | Flexible Mark in Block Loop Range | Alt + Q | once",
      "Selection | Flexible Mark Above Current Line | Alt + A | once",
      "Selection | Flexible Mark Below Current Line | Alt + Z | once",
      "Selection | Mark Whole Column |  | once",
      "Selection | Mark Column in Block Loop Range | Shift + Alt + W | once",
      "Selection | Mark Column Above Current Line | Shift + Alt + S | once",
      "Selection | Mark Column Below Current Line | Shift + Alt + X | once",
      "Selection | Mark Whole Phrase | Control + A | once",
      "Selection | Mark Phrase in Block Loop Range | Alt + W | once",
      "Selection | Mark Phrase Above Current Line | Alt + S | once",
      "Selection | Mark Phrase Below Current Line | Alt + X | once",
      "Block Operations | Transpose One Note Up | Alt + F2 | repeat",
      "Block Operations | Transpose One Note Down | Alt + F1 | repeat",
      "Block Operations | Transpose One Octave Up | Alt + F12 | once",
      "Block Operations | Transpose One Octave Down | Alt + F11 | once",
      "Block Operations | Clear | Shift + Delete | once",
      "Block Operations | Copy and Clear | Alt + F3 | once",
      "Block Operations | Copy and Clear (2nd) | Control + X | once",
      "Block Operations | Copy | Alt + F4 | once",
      "Block Operations | Copy (2nd) | Control + C | once",
      "Block Operations | Paste | Alt + F5 | once",
      "Block Operations | Paste (2nd) | Control + V | once",
      "Block Operations | Paste Continuously | Control + P | once",
      "Block Operations | Flip | Alt + F6 | once",
      "Block Operations | Flip (2nd) | Control + F | once",
      "Block Operations | Shrink | Alt + F8 | once",
      "Block Operations | Shrink (2nd) |  | once",
      "Block Operations | Expand | Alt + F9 | once",
      "Block Operations | Expand (2nd) |  | once",
      "Block Operations | Randomize | Alt + F7 | once",
      "Block Operations | Randomize (2nd) |  | once",
      "Block Operations | Interpolate Linear | Control + I | once",
      "Block Operations | Interpolate Logarithmic | Control + L | once",
      "Block Operations | Interpolate Exponential |  | once",
      "Block Operations | Humanize | Control + H | once",
      "Block Operations | Quantize Notes | Control + Q | once",
      "Block Operations | Quantize Notes (Preserve Lengths) |  | once",
      "Column Operations | Transpose One Note Up | Shift + Control + F2 | repeat",
      "Column Operations | Transpose One Note Down | Shift + Control + F1 | repeat",
      "Column Operations | Transpose One Octave Up | Shift + Control + F12 | once",
      "Column Operations | Transpose One Octave Down | Shift + Control + F11 | once",
      "Column Operations | Clear and Copy | Shift + Control + F3 | once",
      "Column Operations | Copy | Shift + Control + F4 | once",
      "Column Operations | Paste | Shift + Control + F5 | once",
      "Column Operations | Flip | Shift + Control + F6 | once",
      "Column Operations | Shrink | Shift + Control + F8 | once",
      "Column Operations | Expand | Shift + Control + F9 | once",
      "Column Operations | Randomize | Shift + Control + F7 | once",
      "Column Operations | Interpolate Linear | Shift + Control + I | once",
      "Column Operations | Interpolate Logarithmic | Shift + Control + L | once",
      "Column Operations | Interpolate Exponential |  | once",
      "Column Operations | Humanize | Shift + Control + H | once",
      "Column Operations | Quantize Notes | Shift + Control + Q | once",
      "Column Operations | Quantize Notes (Preserve Lengths) |  | once",
      "Phrase Operations | Rename Phrase | Control + R | once",
      "Phrase Operations | Transpose One Note Up | Control + F2 | repeat",
      "Phrase Operations | Transpose One Note Up (2nd) | Shift + F2 | repeat",
      "Phrase Operations | Transpose One Note Down | Control + F1 | repeat",
      "Phrase Operations | Transpose One Note Down (2nd) | Shift + F1 | repeat",
      "Phrase Operations | Transpose One Octave Up | Control + F12 | once",
      "Phrase Operations | Transpose One Octave Up (2nd) | Shift + F12 | once",
      "Phrase Operations | Transpose One Octave Down | Control + F11 | once",
      "Phrase Operations | Transpose One Octave Down (2nd) | Shift + F11 | once",
      "Phrase Operations | Clear and Copy | Control + F3 | once",
      "Phrase Operations | Clear and Copy (2nd) | Shift + F3 | once",
      "Phrase Operations | Copy | Control + F4 | once",
      "Phrase Operations | Copy (2nd) | Shift + F4 | once",
      "Phrase Operations | Paste | Control + F5 | once",
      "Phrase Operations | Paste (2nd) | Shift + F5 | once",
      "Phrase Operations | Flip | Control + F6 | once",
      "Phrase Operations | Flip (2nd) | Shift + F6 | once",
      "Phrase Operations | Shrink | Control + F8 | once",
      "Phrase Operations | Shrink (2nd) | Shift + F8 | once",
      "Phrase Operations | Expand | Control + F9 | once",
      "Phrase Operations | Expand (2nd) | Shift + F9 | once",
      "Phrase Operations | Randomize | Control + F7 | once",
      "Phrase Operations | Randomize (2nd) | Shift + F7 | once",
      "Phrase Operations | Interpolate Linear |  | once",
      "Phrase Operations | Interpolate Logarithmic |  | once",
      "Phrase Operations | Interpolate Exponential |  | once",
      "Phrase Operations | Humanize |  | once",
      "Phrase Operations | Quantize Notes |  | once",
      "Phrase Operations | Quantize Notes (Preserve Lengths) |  | once",
  };
  // Checked before the full comparison so that a missing or extra row is reported as a plain
  // number, which is easier to read than two lists of this length.
  EXPECT_EQ(rows.size(), 174u);
  EXPECT_EQ(rows, expected);
  app.TApplication::ReleaseMainWindow();
}

// The phrase map's table as the application builds it with every other table: all 14 rows in
// order, each keeping its default key after conflicts are resolved.
TEST_F(LumboAppTest, ThePhraseMapTableKeepsEveryDefaultKeyAfterValidation) {
  AddSkin();
  TLumboAppUnderTest& app = NewApp();
  ASSERT_TRUE(app.Start({}));
  const TPtr<TLumboAppTestWindow> window(new TLumboAppTestWindow());
  app.TApplication::SetMainWindow(window.Get());
  const TKeyboardCategory* map = window->KeyBindings()->FindCategory(TString(u"Phrase Map"));
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->Scope(), std::type_index(typeid(TInstrumentPhraseMapView)));
  const std::vector<std::string> rows = RowsOf(*map);
  // Control + Down moves to the previous entry and Control + Up to the next, the reverse of the
  // phrase editor's table, where Control + Up selects the previous phrase. The two tables have to
  // be kept apart when either is edited.
  const std::vector<std::string> expected = {
      "Navigation | Move to Previous | Control + Down | repeat",
      "Navigation | Move to Next | Control + Up | repeat",
      "Navigation | Move to First | Control + Home | once",
      "Navigation | Move to Last | Control + End | once",
      "Selection | Move Selection to Previous | Left | repeat",
      "Selection | Move Selection to Next | Right | repeat",
      "Selection | Move Selection to First | Home | once",
      "Selection | Move Selection to Last | End | once",
      "Selection | Select All | Control + A | once",
      "Playback | Play/Stop Phrase | Return | once",
      "Playback | Stop Phrase |  | once",
      "Edit | Insert | Insert | once",
      "Edit | Duplicate | Control + D | once",
      "Edit | Delete | Delete | once",
  };
  EXPECT_EQ(rows, expected);
  app.TApplication::ReleaseMainWindow();
}

// The phrase script editor's table as the application builds it with every other table: all 13
// rows in order with their keys and repeat flags after conflicts are resolved; its two phrase
// rows run the "Phrase Editor" table's functions, and a key changed here stays here.
TEST_F(LumboAppTest, ThePhraseScriptEditorTableKeepsEveryDefaultKeyAndSharesThePhraseEditorActions) {
  AddSkin();
  TLumboAppUnderTest& app = NewApp();
  ASSERT_TRUE(app.Start({}));
  const TPtr<TLumboAppTestWindow> window(new TLumboAppTestWindow());
  app.TApplication::SetMainWindow(window.Get());
  TKeyboardBindings& bindings = *window->KeyBindings();
  // Not const, unlike in the other table tests, because a key is changed through it further down.
  TKeyboardCategory* script = bindings.FindCategory(TString(u"Phrase Script Editor"));
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->Scope(), std::type_index(typeid(TPhraseScriptEditorView)));
  const std::vector<std::string> rows = RowsOf(*script);
  // Shift + Control + D duplicates a phrase here and toggles the delay column in the phrase
  // editor's table. Both keep the key, since the two categories have different scopes.
  const std::vector<std::string> expected = {
      "Navigation | Select Previous Phrase | Control + Up | repeat",
      "Navigation | Select Next Phrase | Control + Down | repeat",
      "Navigation | Select First Phrase |  | once",
      "Navigation | Select Last Phrase |  | once",
      "Navigation | Duplicate Phrase | Shift + Control + D | once",
      "Navigation | Delete Phrase | Shift + Control + Delete | once",
      "Navigation | Open Pattern Editor | Shift + Control + W | once",
      "Edit | Commit Changes | Control + Return | once",
      "Playback | Play/Stop Phrase | Shift + Control + Return | once",
      "Playback | Play Phrase |  | once",
      "Playback | Stop Phrase |  | once",
      "Render | Render To Pattern | Shift + Control + R | once",
      "Render | Render To Clipboard | Shift + Control + C | once",
  };
  EXPECT_EQ(rows, expected);

  const TString navigation(u"Navigation");
  const TString duplicate(u"Duplicate Phrase");
  TKeyBinding* here = script->FindBinding(navigation, duplicate);
  // Looks up the same topic and name in the other table. The result is a separate binding object
  // with a key of its own: Shift + Control + D in this table, none in the phrase editor's.
  TKeyBinding* there = bindings.FindCategory(TString(u"Phrase Editor"))->FindBinding(navigation, duplicate);
  ASSERT_NE(here, nullptr);
  ASSERT_NE(there, nullptr);
  // Compares the action with the function that the phrase editor offers under this topic and name,
  // so the row must reuse that function and not a copy with the same effect.
  EXPECT_TRUE(here->mAction == TKeyBindingAction(PhraseEditorBindingFunction(u"Navigation", u"Duplicate Phrase")));
  EXPECT_TRUE(here->mAction == there->mAction) << "one function for both tables";
  // Copied by value before the change, so it still holds the old key if the change were to reach
  // the other table.
  const TKeyboardKey before = there->mKey;
  // Uses all three modifiers, a combination that neither table has for this binding. If the two
  // shared their key, the comparison below would see the difference.
  here->mKey = TKeyboardKey(14, TKeyboardKey::kShiftModifier | TKeyboardKey::kControlModifier | TKeyboardKey::kAltModifier);
  EXPECT_EQ(Utf8(bindings.KeyOf(TString(u"Phrase Editor"), navigation, duplicate).ToString()), Utf8(before.ToString()));
  app.TApplication::ReleaseMainWindow();
}

// The sample editor's table as the application builds it with every other table and resolves
// conflicts: its two rows close "Global", its own rows keep every default key (the copies into a
// new sample or instrument and the slices' phrase render among them); a row whose command the
// page does not offer has no action, and the resolution drops it.
TEST_F(LumboAppTest, TheSampleEditorTableKeepsEveryDefaultKeyAfterValidation) {
  AddSkin();
  TLumboAppUnderTest& app = NewApp();
  ASSERT_TRUE(app.Start({}));
  const TPtr<TLumboAppTestWindow> window(new TLumboAppTestWindow());
  app.TApplication::SetMainWindow(window.Get());
  const TKeyboardCategory* global = window->KeyBindings()->FindCategory(TString(u"Global"));
  ASSERT_NE(global, nullptr);
  // Finds where the sample editor's rows begin instead of fixing a position, so rows added earlier
  // in Global do not break this test. In the present list the index is 55.
  const int recorder =
      global->mpKeyBindings->IndexOf(global->FindBinding(TString(u"View"), TString(u"Open Sample Record Dialog...")));
  ASSERT_GE(recorder, 0);
  // Reads two rows from that position. Anything after them is not looked at here; the test of the
  // Global table compares the whole list.
  const std::vector<std::string> globalRows = RowsOf(*global, recorder, 2);
  const std::vector<std::string> expectedGlobal = {
      "View | Open Sample Record Dialog... | Shift + Alt + R | once",
      "Playback | Play Selected Sample |  | once",
  };
  EXPECT_EQ(globalRows, expectedGlobal);

  const TKeyboardCategory* editor = window->KeyBindings()->FindCategory(TString(u"Sample Editor"));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->Scope(), std::type_index(typeid(TSampleWaveView)));
  // Second keys are spelled "2nd Delete" in this table but "Delete (2nd)" style in others. Stored
  // files refer to bindings by topic and name, so changing a spelling would leave a user's saved
  // key without a match.
  const std::vector<std::string> expected = {
      "Navigation | Move Cursor Left | Left | repeat",
      "Navigation | Move Cursor Right | Right | repeat",
      "Navigation | Move Cursor Up | Up | repeat",
      "Navigation | Move Cursor Down | Down | repeat",
      "Navigation | Move Cursor Left Big Step |  | repeat",
      "Navigation | Move Cursor Right Big Step |  | repeat",
      "Navigation | Move Cursor to Visible Start | Control + Left | once",
      "Navigation | Move Cursor to Sample Start | Home | once",
      "Navigation | Move Cursor to Visible End | Control + Right | once",
      "Navigation | Move Cursor to Sample End | End | once",
      "Navigation | Move Cursor to Visible Start and Select | Shift + Control + Left | once",
      "Navigation | Move Cursor to Visible End and Select | Shift + Control + Right | once",
      "Navigation | Zoom In | Control + Up | repeat",
      "Navigation | Zoom Out | Control + Down | repeat",
      "Navigation | Zoom In Vertical | Next | repeat",
      "Navigation | Zoom Out Vertical | Prior | repeat",
      "Navigation | Zoom Selection | Alt + Control + S | repeat",
      "Navigation | Zoom Out Full | Alt + Control + A | repeat",
      "Navigation | Select Previous Sample |  | repeat",
      "Navigation | Select Next Sample |  | repeat",
      "Selection | Select All | Control + A | once",
      "Selection | Unselect All |  | once",
      "Selection | Select Loop | Control + L | once",
      "Selection | Select Current Slice |  | once",
      "Selection | Begin Selection | Control + B | once",
      "Selection | End Selection | Control + E | once",
      "Selection | Select All Slice Markers | Shift + Control + A | once",
      "Snapping | Toggle Snapping | Control + 0 | once",
      "Snapping | Set Snap Mode1 | Control + 1 | once",
      "Snapping | Set Snap Mode2 | Control + 2 | once",
      "Snapping | Set Snap Mode3 | Control + 3 | once",
      "Snapping | Set Snap Mode4 | Control + 4 | once",
      "Snapping | Set Snap Mode5 | Control + 5 | once",
      "Snapping | Set Snap Mode6 | Control + 6 | once",
      "Snapping | Set Snap Mode7 | Control + 7 | once",
      "Snapping | Set Snap Mode8 | Control + 8 | once",
      "Snapping | Set Snap Mode9 | Control + 9 | once",
      "View | Toggle Draw Mode | Alt + Control + D | once",
      "Playback | Play Sample | Control + Return | once",
      "Playback | Play Selection | Return | once",
      "Playback | Stop Playing Selection | Escape | once",
      "Playback | Play/Stop Selection |  | once",
      "Playback | Toggle Play Selection Enabled | Control + Q | once",
      "Edit | Clear Sample | Control + Delete | once",
      "Edit | 2nd Clear Sample | Control + Back | once",
      "Edit | Delete | Delete | once",
      "Edit | 2nd Delete | Back | once",
      "Edit | Cut | Control + X | once",
      "Edit | Trim | Control + T | once",
      "Edit | Copy | Control + C | once",
      "Edit | Copy Into New Sample | Shift + Control + C | once",
      "Edit | Copy Into New Instrument | Shift + Alt + Control + C | once",
      "Edit | Paste | Control + V | once",
      "Edit | Mix Paste | Shift + Control + V | once",
      "Edit | Insert Silence | Control + I | once",
      "Edit | Load Sample | Shift + Control + R | once",
      "Edit | Save Sample As |  | once",
      "Fade | Fade In | Shift + Control + I | once",
      "Fade | Fade In Log | Shift + Alt + Control + I | once",
      "Fade | Fade Out | Shift + Control + O | once",
      "Fade | Fade Out Log | Shift + Alt + Control + O | once",
      "Fade | Cross Fade |  | once",
      "Fade | Cross Fade Loop | Control + F | once",
      "Process | Toggle Undo Enabled |  | once",
      "Process | Create or Adjust Type | F11 | once",
      "Process | Adjust Volume | F10 | once",
      "Process | DC Adjust | Control + D | once",
      "Process | Normalize Volume | Control + P | once",
      "Process | Mute |  | once",
      "Process | Invert Phase | Shift + Control + P | once",
      "Process | Swap Stereo Channels | Control + W | once",
      "Process | Reverse | Control + R | once",
      "Process | XReverse |  | once",
      "Process | Smooth |  | once",
      "Process | Process DSP FX |  | once",
      "Loop | Set Loop Start/Range | Shift + Control + L | once",
      "Loop | Set Loop End/Range | Shift + Control + E | once",
      "Slices | Toggle Slice Tool | Control + G | once",
      "Slices | Toggle Single Slice Trigger | Shift + Control + H | once",
      "Slices | Detect Beats | Control + J | once",
      "Slices | Add Slice Marker | Control + K | once",
      "Slices | Delete Slice Marker |  | once",
      "Slices | Delete All Slice Markers |  | once",
      "Slices | Destructively Render Slices |  | once",
      "Slices | Render Slices to Phrase |  | once",
  };
  // Counts the expected list itself, which guards against a row being dropped from it by accident.
  // Together with the comparison below, it fixes the table at 85 rows.
  EXPECT_EQ(expected.size(), 85u);
  EXPECT_EQ(RowsOf(*editor), expected);
  app.TApplication::ReleaseMainWindow();
}
