/*
 * Builds a throwaway process environment around each test and takes it down again. SetUp first
 * makes the globals and the sandbox, then points the folder variables into it, and only then opens
 * the log and takes the GUI role, since each step relies on the earlier ones. A test calls Start,
 * looks at the status messages, the log text or files, and may call Finalize itself. TearDown
 * finalises only what is still started, while log, globals and role are in place, and removes the
 * sandbox at the very end.
 */
#pragma once

// What the tests of the API start-up and of the application classes share: a process as the
// factory finds it before the first instance (the thread system, the system globals, no
// document framework yet), the GUI role on the test's thread, a sandbox for the settings,
// documents, data and log folders, the status messages shown and the instance's log text.
// Start and Finalize run the API start-up and finalisation; the tear-down finalises a started
// API and puts the process-wide switches back.

#include "app/application/Application.h"
#include "app/application/Clipboard.h"
#include "audio_io/audio/AudioIO.h"
#include "audio_io/audio/AudioRunMode.h"
#include "audio_io/midi/MidiIO.h"
#include "audio_io/midi/MidiRunMode.h"
#include "base/core/WeakPtr.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/Directory.h"
#include "base/folders/KnownFolders.h"
#include "base/folders/UserSettings.h"
#include "base/instance/SystemGlobals.h"
#include "base/log/Log.h"
#include "devices/native/KorvaneTrackDspsFactory.h"
#include "devices/native/KorvaneTrackDspsPrefs.h"
#include "document/DocumentTypeRegistry.h"
#include "document/xml/DocumentTranslator.h"
#include "formats/documents/SongFiles.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/skin/SkinColors.h"
#include "gui/windows/ToolkitStartup.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/devices/PresetFileCache.h"
#include "model/devices/PresetLibraries.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/LumboSong.h"
#include "model/song/MidiMapper.h"
#include "model/song/OscMapper.h"
#include "player/chains/PlayerDspDeviceFactory.h"
#include "player/live/NoteOnOffInputHandler.h"
#include "player/net/Sockets.h"
#include "player/sync/JackTransport.h"
#include "player/sync/MidiSyncAgent.h"
#include "shell/startup/ApiStartup.h"
#include "shell/startup/ProductTranslators.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/document/ObservationTestSupport.h"
#include "views/files/FileHandler.h"
#include "views/prefs/InstrumentEditorPrefs.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"
#include "views/prefs/PatternEditorPrefs.h"
#include "views/prefs/SampleEditorPrefs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// Base class for tests that start the API. The switches it resets belong to the process and not to
// the fixture, so a test that changes another one needs to have it put back in TearDown too.
class ApiStartupFixture : public ObservationTest {
protected:
  void SetUp() override {
    ObservationTest::SetUp();
    // An existing registry belongs to someone else. Only one made here is deleted in TearDown.
    mMadeRegistry = !WeakReferenceRegistryExists();
    if (mMadeRegistry) {
      CreateWeakReferenceRegistry();
    }
    TSystemGlobals::CreateInstance()->OnCreated();
    SetStatusHandler(&RecordStatus, this);
    // TMPDIR is used only if it is an absolute path. With "/var/tmp" the pattern becomes
    // "/var/tmp/lumbo-api-XXXXXX", and mkdtemp replaces the X's in place, so the string then holds
    // the real folder name.
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/lumbo-api-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    mSandbox = pattern + "/";
    for (const char* folder : {"config", "data", "Documents", "log"}) {
      std::filesystem::create_directories(mSandbox + folder);
    }
    mConfigHome.emplace("XDG_CONFIG_HOME", mSandbox + "config");
    mDataHome.emplace("XDG_DATA_HOME", mSandbox + "data");
    // The documents folder comes from this file below XDG_CONFIG_HOME, so it lands in the sandbox
    // as well.
    WriteFile(mSandbox + "config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + mSandbox + "Documents\"\n");
    // Folders looked up earlier would still point outside the sandbox, so this must follow the new
    // variables and come before anything asks for a folder.
    ForgetKnownFolderCaches();
    TLog::TOptions options;
    options.mOverwrite = true;
    options.mConsoleEcho = false;
    options.mWriteHeader = false;
    TLog::SetInstance(new TLog(TDirectory(TString((mSandbox + "log/").c_str())), TString(u"Log.txt"), options));
    mGuiRole.emplace(kThreadRoleGui);
    // These two switches are remembered because their earlier state is not known here; the others
    // go back to fixed values.
    mOscWasOn = IsOscSwitchOn();
    mScriptWasOn = IsMidiActionScriptSwitchOn();
  }
  void TearDown() override {
    // Comes first, because finalising still needs the role, the log and the globals that are
    // removed below.
    if (mStarted) {
      Finalize();
    }
    SetSocketStartUpFailsForTesting(false);
    SetApiStepProbe(nullptr);
    mGuiRole.reset();
    PumpUntilIdle();
    TLog::SetInstance(nullptr);
    // The handler holds a pointer to this fixture, so it has to go before the fixture does.
    SetStatusHandler(nullptr, nullptr);
    TSystemGlobals::DestroyInstance();
    SetConfiguredUserLibraryPath(TDirectory());
    SetConfiguredInstalledLibrariesPath(TDirectory());
    // The process-wide switches go back to what the other tests of the program expect.
    TApplication::SetUsesNativeCaptions(false);
    SetClipboardUsesPrivateFormat(true);
    TInstrumentSampleGenerator::SetDefaultCounts(0, 0);
    SetCreatesProductSongs(false);
    SetSkinFactory(nullptr);
    SetRunsAsPlugin(false);
    SetThemeFilePattern(TString(u"*.xml"));
    SetOscSwitch(mOscWasOn);
    SetMidiActionScriptSwitch(mScriptWasOn);
    SetAudioRunMode(0);
    SetMidiRunMode(0);
    ObservationTest::TearDown();
    if (mMadeRegistry) {
      DeleteWeakReferenceRegistry();
    }
    // The variables go back before the caches are forgotten, so the next lookup finds the usual
    // folders.
    mConfigHome.reset();
    mDataHome.reset();
    ForgetKnownFolderCaches();
    // With an error code, a failed removal does not throw out of the tear-down.
    std::error_code ignored;
    std::filesystem::remove_all(mSandbox, ignored);
  }

  void Start() {
    InitializeApi();
    // Reached only if InitializeApi returns, so a start that throws is not finalised in TearDown.
    mStarted = true;
  }
  void Finalize() {
    FinalizeApi();
    PumpUntilIdle();
    // Keeps TearDown from finalising a second time when the test has already done so.
    mStarted = false;
  }

  // Gives an empty string if the log file cannot be opened.
  std::string LogText() const {
    std::ifstream file(mSandbox + "log/Log.txt", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  static void WriteFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  // The file has to exist, otherwise last_write_time throws.
  static void SetAge(const std::string& path, int hoursAgo) {
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
  }
  std::string SettingsFolder() const { return UserSettingsDirectory().Path().ToStdString(TString::kEncodingUtf8); }

  std::string mSandbox;
  // Text and severity of each status message, in the order they were shown.
  std::vector<std::pair<std::string, int>> mStatus;

  // The test's thread leaves the GUI role (as a host's thread between its calls) and takes it
  // again.
  void LeaveGuiRole() { mGuiRole.reset(); }
  void TakeGuiRole() { mGuiRole.emplace(kThreadRoleGui); }

private:
  // A plain function pointer cannot carry the fixture, so it arrives as the context given to
  // SetStatusHandler.
  static void RecordStatus(void* context, const TString& text, int severity) {
    static_cast<ApiStartupFixture*>(context)->mStatus.emplace_back(text.ToStdString(TString::kEncodingUtf8), severity);
  }

  bool mMadeRegistry = false;
  bool mStarted = false;
  bool mOscWasOn = false;
  bool mScriptWasOn = false;
  // Optional, so that SetUp and TearDown choose the moment at which each override begins and ends.
  std::optional<TScopedVariable> mConfigHome;
  std::optional<TScopedVariable> mDataHome;
  std::optional<TScopedThreadRole> mGuiRole;
};

