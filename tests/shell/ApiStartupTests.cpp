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
#include "base/log/Log.h"
#include "base/system/SystemGlobals.h"
#include "devices/native/KorvaneTrackDspsFactory.h"
#include "devices/native/KorvaneTrackDspsPrefs.h"
#include "document/DocumentTypeRegistry.h"
#include "document/xml/DocumentTranslator.h"
#include "formats/documents/SongFiles.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/skin/SkinColors.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/devices/PresetFileCache.h"
#include "model/devices/PresetLibraries.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/LumboSong.h"
#include "model/song/MidiMapper.h"
#include "model/song/OscMapper.h"
#include "player/devices/PlayerDspDeviceFactory.h"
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
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<std::string, bool>> gApiStartupSteps;

void ApiStartupRecordStep(const char* name, bool starting) { gApiStartupSteps.emplace_back(name, starting); }

std::vector<std::string> ApiStartupStepNames(bool starting) {
  std::vector<std::string> names;
  for (const auto& [name, start] : gApiStartupSteps) {
    if (start == starting) {
      names.push_back(name);
    }
  }
  return names;
}

int ApiStartupCount(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Whether every singleton the start-up fills is filled (true) or empty (false).
std::vector<bool> ApiStartupSlots() {
  return {TAudioIO::Instance() != nullptr,
          TMidiIO::Instance() != nullptr,
          TFilterDeviceFactory::Instance() != nullptr,
          TPresetFileCache::Instance() != nullptr,
          TBaseViewsPrefs::Instance() != nullptr,
          TSkinColors::Instance() != nullptr,
          TPlayerPrefs::Instance() != nullptr,
          TPlayerDspDeviceFactory::Instance() != nullptr,
          TNoteOnOffInputHandler::Instance() != nullptr,
          TMidiSyncAgent::Instance() != nullptr,
          TJackTransport::Instance() != nullptr,
          TKorvaneTrackDspsPrefs::Instance() != nullptr,
          TKorvaneTrackDspsFactory::Instance() != nullptr,
          TPatternEditorPrefs::Instance() != nullptr,
          TSampleEditorPrefs::Instance() != nullptr,
          TInstrumentEditorPrefs::Instance() != nullptr,
          TKorvaneSongViewsPrefs::Instance() != nullptr,
          TFileHandler::Instance() != nullptr};
}

}  // namespace

class ApiStartupTest : public ObservationTest {
protected:
  void SetUp() override {
    ObservationTest::SetUp();
    mMadeRegistry = !WeakReferenceRegistryExists();
    if (mMadeRegistry) {
      CreateWeakReferenceRegistry();
    }
    TSystemGlobals::CreateInstance()->OnCreated();
    SetStatusHandler(&RecordStatus, this);
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/lumbo-api-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    mSandbox = pattern + "/";
    for (const char* folder : {"config", "data", "Documents", "log"}) {
      std::filesystem::create_directories(mSandbox + folder);
    }
    mConfigHome.emplace("XDG_CONFIG_HOME", mSandbox + "config");
    mDataHome.emplace("XDG_DATA_HOME", mSandbox + "data");
    WriteFile(mSandbox + "config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + mSandbox + "Documents\"\n");
    ForgetKnownFolderCaches();
    TLog::TOptions options;
    options.mOverwrite = true;
    options.mConsoleEcho = false;
    options.mWriteHeader = false;
    TLog::SetInstance(new TLog(TDirectory(TString((mSandbox + "log/").c_str())), TString(u"Log.txt"), options));
    gApiStartupSteps.clear();
    SetApiStepProbe(&ApiStartupRecordStep);
    mGuiRole.emplace(kThreadRoleGui);
    mOscWasOn = IsOscSwitchOn();
    mScriptWasOn = IsMidiActionScriptSwitchOn();
  }
  void TearDown() override {
    if (mStarted) {
      Finalize();
    }
    SetSocketStartUpFailsForTesting(false);
    SetApiStepProbe(nullptr);
    mGuiRole.reset();
    PumpUntilIdle();
    TLog::SetInstance(nullptr);
    SetStatusHandler(nullptr, nullptr);
    TSystemGlobals::DestroyInstance();
    SetConfiguredUserLibraryPath(TDirectory());
    SetConfiguredInstalledLibrariesPath(TDirectory());
    // The process-wide switches go back to what the other tests of the program expect.
    TApplication::SetUsesNativeCaptions(false);
    SetClipboardUsesPrivateFormat(true);
    TInstrumentSampleGenerator::SetDefaultCounts(0, 0);
    SetCreatesProductSongs(false);
    SetOscSwitch(mOscWasOn);
    SetMidiActionScriptSwitch(mScriptWasOn);
    SetAudioRunMode(0);
    SetMidiRunMode(0);
    ObservationTest::TearDown();
    if (mMadeRegistry) {
      DeleteWeakReferenceRegistry();
    }
    mConfigHome.reset();
    mDataHome.reset();
    ForgetKnownFolderCaches();
    std::error_code ignored;
    std::filesystem::remove_all(mSandbox, ignored);
  }

  void Start() {
    InitializeApi();
    mStarted = true;
  }
  void Finalize() {
    FinalizeApi();
    PumpUntilIdle();
    mStarted = false;
  }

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
  static void SetAge(const std::string& path, int hoursAgo) {
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
  }
  std::string SettingsFolder() const { return UserSettingsDirectory().Path().ToStdString(TString::kEncodingUtf8); }

  std::string mSandbox;
  std::vector<std::pair<std::string, int>> mStatus;

private:
  static void RecordStatus(void* context, const TString& text, int severity) {
    static_cast<ApiStartupTest*>(context)->mStatus.emplace_back(text.ToStdString(TString::kEncodingUtf8), severity);
  }

  bool mMadeRegistry = false;
  bool mStarted = false;
  bool mOscWasOn = false;
  bool mScriptWasOn = false;
  std::optional<TScopedVariable> mConfigHome;
  std::optional<TScopedVariable> mDataHome;
  std::optional<TScopedThreadRole> mGuiRole;
};

TEST_F(ApiStartupTest, StartsAndFinalisesInTheirOrdersAndLeavesNoSlotFilled) {
  Start();
  EXPECT_EQ(ApiStartupStepNames(true),
            (std::vector<std::string>{"dialog switch",
                                      "clipboard format switch",
                                      "default effect chain and modulation set counts",
                                      "MIDI action script and OSC switches",
                                      "library folders",
                                      "product-song switch",
                                      "status",
                                      "log",
                                      "type-name registry",
                                      "sockets",
                                      "audio device layer",
                                      "MIDI device layer",
                                      "window and graph-port start-up",
                                      "device document types",
                                      "document node classes",
                                      "node-list preset types",
                                      "player preferences",
                                      "player device factory",
                                      "live input handler",
                                      "MIDI sync agent",
                                      "JACK transport",
                                      "pattern library",
                                      "track device preferences",
                                      "pattern editor preferences",
                                      "sample editor preferences",
                                      "instrument editor preferences",
                                      "render-to-instrument options",
                                      "song views preferences",
                                      "file handler",
                                      "render-to-disk options",
                                      "product translators"}));
  const std::vector<bool> filled = ApiStartupSlots();
  EXPECT_TRUE(std::all_of(filled.begin(), filled.end(), [](bool slot) { return slot; }));

  Finalize();
  EXPECT_EQ(ApiStartupStepNames(false),
            (std::vector<std::string>{"log",
                                      "preferences",
                                      "render-to-disk options",
                                      "render-to-instrument options",
                                      "instrument editor preferences",
                                      "sample editor preferences",
                                      "pattern editor preferences",
                                      "file handler",
                                      "song views preferences",
                                      "track device preferences",
                                      "pattern library",
                                      "skin colours",
                                      "base views preferences",
                                      "document node classes",
                                      "preset file cache",
                                      "device factory",
                                      "window and graph-port start-up",
                                      "MIDI device layer",
                                      "audio device layer",
                                      "sockets",
                                      "type-name registry",
                                      "comb filter delay lines"}));
  const std::vector<bool> empty = ApiStartupSlots();
  EXPECT_TRUE(std::none_of(empty.begin(), empty.end(), [](bool slot) { return slot; }));

  const std::string log = LogText();
  EXPECT_EQ(ApiStartupCount(log, "Lumbo: Initializing the API..."), 1) << log;
  EXPECT_EQ(ApiStartupCount(log, "Lumbo: Finalizing the API..."), 1);
  EXPECT_EQ(std::count(mStatus.begin(), mStatus.end(), std::make_pair(std::string("Preparing to start..."), 0)), 1);
}

TEST_F(ApiStartupTest, SetsTheProductsSwitchesForTheInstances) {
  SetOscSwitch(true);
  Start();
  const TPtr<TKorvaneSong> song = NewSongDocument();
  EXPECT_NE(dynamic_cast<TLumboSong*>(song.Get()), nullptr);
  EXPECT_EQ(song->SongFlags(), 4);
  EXPECT_EQ(TInstrumentSampleGenerator::DefaultDeviceChainCount(), 1);
  EXPECT_EQ(TInstrumentSampleGenerator::DefaultModulationSetCount(), 1);
  EXPECT_FALSE(IsMidiActionScriptSwitchOn());
  EXPECT_FALSE(IsOscSwitchOn());
  EXPECT_FALSE(ClipboardUsesPrivateFormat());
  EXPECT_EQ(AudioRunMode(), 2);
  EXPECT_EQ(MidiRunMode(), 2);
  EXPECT_EQ(GetUserLibraryPath().Path().ToStdString(TString::kEncodingUtf8), mSandbox + "Documents/Korvane/User Library/");
  EXPECT_EQ(GetInstalledLibrariesPath().Path().ToStdString(TString::kEncodingUtf8),
            mSandbox + "Documents/Korvane/Installed Libraries/");
  EXPECT_TRUE(SocketsReady());
  Finalize();
  EXPECT_FALSE(SocketsReady());
}

TEST_F(ApiStartupTest, ASecondStartUpWorksAndRegistersEachTranslatorOnce) {
  Start();
  const int instrumentVersion = CurrentDocumentVersion(TString(u"KorvaneInstrument"));
  EXPECT_EQ(CurrentDocumentVersion(TString(u"InstrumentPhrase")), 3);
  EXPECT_EQ(CurrentDocumentVersion(TString(u"LumboPrefs")), 3);
  Finalize();
  EXPECT_EQ(CurrentDocumentVersion(TString(u"LumboPrefs")), 0);

  Start();
  EXPECT_EQ(CurrentDocumentVersion(TString(u"KorvaneInstrument")), instrumentVersion);
  EXPECT_EQ(CurrentDocumentVersion(TString(u"InstrumentPhrase")), 3);
  EXPECT_EQ(CurrentDocumentVersion(TString(u"LumboPrefs")), 3);
  const std::vector<bool> filled = ApiStartupSlots();
  EXPECT_TRUE(std::all_of(filled.begin(), filled.end(), [](bool slot) { return slot; }));
  const std::string log = LogText();
  EXPECT_EQ(ApiStartupCount(log, "Lumbo: Initializing the API..."), 2);
}

TEST_F(ApiStartupTest, AFailingSocketStartUpThrowsItsTextAndFinalisesCleanly) {
  SetSocketStartUpFailsForTesting(true);
  try {
    InitializeApi();
    ADD_FAILURE() << "no exception";
  } catch (const TSocketException& exception) {
    EXPECT_EQ(exception.Message().ToStdString(TString::kEncodingUtf8), "Windows Socket initialization failed");
  }
  EXPECT_FALSE(SocketsReady());
  Finalize();
  const std::vector<bool> empty = ApiStartupSlots();
  EXPECT_TRUE(std::none_of(empty.begin(), empty.end(), [](bool slot) { return slot; }));
}

TEST_F(ApiStartupTest, TheScaleFactorGainsItsFractionOnlyWhenItHasNone) {
  const std::pair<const char16_t*, const char*> cases[] = {
      {u"125%", "125.0%"}, {u"150%", "150.0%"}, {u"137.5%", "137.5%"}, {u"1.5", "1.5"}, {u"", ""}, {u"%", ".0%"},
  };
  for (const auto& [text, converted] : cases) {
    EXPECT_EQ(ConvertUIScaleFactorText(TString(text)).ToStdString(TString::kEncodingUtf8), converted);
  }
}

TEST_F(ApiStartupTest, AVersionZeroPreferenceFileIsUpgradedOnlyWhereThePathsSay) {
  Start();
  const TPtr<TDocumentTranslator> translator = FindDocumentTranslator(TString(u"LumboPrefs"));
  ASSERT_TRUE(translator);
  const std::string before =
      "<LumboPrefs doc_version=\"0\">"
      "<TrackEnvelopePresets><TrackEnvelopePreset><PlayMode>Linear</PlayMode></TrackEnvelopePreset>"
      "<TrackEnvelopePreset><PlayMode>Curve</PlayMode></TrackEnvelopePreset>"
      "<TrackEnvelopePreset><PlayMode>Points</PlayMode></TrackEnvelopePreset></TrackEnvelopePresets>"
      "<InstrumentEnvelopePresets><InstrumentEnvelopePreset><InstrumentEnvelopePreset><PlayMode>Curve</PlayMode>"
      "</InstrumentEnvelopePreset></InstrumentEnvelopePreset></InstrumentEnvelopePresets>"
      "<LfoDeviceEnvelopePresets><LfoDeviceEnvelopePreset><PlayMode>Linear</PlayMode></LfoDeviceEnvelopePreset>"
      "</LfoDeviceEnvelopePresets>"
      "<OtherPresets><OtherPreset><PlayMode>Linear</PlayMode></OtherPreset></OtherPresets>"
      "<GraphPortPrefs><UIScaleFactor>125%</UIScaleFactor></GraphPortPrefs>"
      "</LumboPrefs>";
  xmlDocPtr document = xmlReadMemory(before.data(), static_cast<int>(before.size()), "Config.xml", nullptr, 0);
  ASSERT_NE(document, nullptr);
  translator->ApplyStepsFrom(document, 0);
  xmlChar* text = nullptr;
  int length = 0;
  xmlDocDumpMemory(document, &text, &length);
  const std::string after(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
  xmlFree(text);
  xmlFreeDoc(document);
  EXPECT_NE(after.find("<TrackEnvelopePreset><PlayMode>Lines</PlayMode></TrackEnvelopePreset>"
                       "<TrackEnvelopePreset><PlayMode>Curves</PlayMode></TrackEnvelopePreset>"
                       "<TrackEnvelopePreset><PlayMode>Points</PlayMode></TrackEnvelopePreset>"),
            std::string::npos)
      << after;
  EXPECT_NE(after.find("<InstrumentEnvelopePreset><PlayMode>Curves</PlayMode>"), std::string::npos);
  EXPECT_NE(after.find("<LfoDeviceEnvelopePreset><PlayMode>Lines</PlayMode>"), std::string::npos);
  EXPECT_NE(after.find("<OtherPreset><PlayMode>Linear</PlayMode>"), std::string::npos);
  EXPECT_NE(after.find("<UIScaleFactor>125.0%</UIScaleFactor>"), std::string::npos);
}

TEST_F(ApiStartupTest, OldUserFoldersMergeIntoTheLibraryKeepingNewerCopies) {
  SetConfiguredUserLibraryPath(TDirectory(TString((mSandbox + "Library/").c_str())));
  const std::string settings = SettingsFolder();
  WriteFile(settings + "User Instruments/a.xkvi", "old a");
  WriteFile(settings + "User Instruments/b", "b without a dot");
  WriteFile(settings + "User Instruments/Sub/c.xkvi", "c");
  SetAge(settings + "User Instruments/a.xkvi", 48);
  WriteFile(mSandbox + "Library/Instruments/a.xkvi", "new a");
  // An older copy in the library is replaced (and goes to the Trash).
  WriteFile(settings + "User Instruments/d.xkvi", "new d");
  WriteFile(mSandbox + "Library/Instruments/d.xkvi", "old d");
  SetAge(mSandbox + "Library/Instruments/d.xkvi", 48);
  // No library "Phrases": the folder is copied whole.
  WriteFile(settings + "User Phrases/p.xkvp", "p");
  WriteFile(settings + "User Themes/t.xkvc", "t");

  MigrateUserLibraryFolders();
  MoveUserThemesFolder();

  EXPECT_EQ(ReadFile(mSandbox + "Library/Instruments/a.xkvi"), "new a");
  EXPECT_EQ(ReadFile(mSandbox + "Library/Instruments/b"), "b without a dot");
  EXPECT_EQ(ReadFile(mSandbox + "Library/Instruments/d.xkvi"), "new d");
  EXPECT_EQ(ReadFile(mSandbox + "data/Trash/files/d.xkvi"), "old d");
  EXPECT_EQ(ReadFile(mSandbox + "Library/Instruments/Sub/c.xkvi"), "c");
  EXPECT_EQ(ReadFile(mSandbox + "Library/Phrases/p.xkvp"), "p");
  for (const char* gone : {"User Instruments", "Instruments", "User Phrases", "Phrases", "User Themes"}) {
    EXPECT_FALSE(std::filesystem::exists(settings + gone)) << gone;
  }
  EXPECT_EQ(ReadFile(settings + "Themes/t.xkvc"), "t");
}

TEST_F(ApiStartupTest, AFailedMergeKeepsTheSource) {
  SetConfiguredUserLibraryPath(TDirectory(TString((mSandbox + "Library/").c_str())));
  const std::string settings = SettingsFolder();
  WriteFile(settings + "User Instruments/Sub/c.xkvi", "c");
  // A file where the merge needs a folder.
  WriteFile(mSandbox + "Library/Instruments/Sub", "in the way");

  MigrateUserLibraryFolders();

  EXPECT_EQ(ReadFile(settings + "Instruments/Sub/c.xkvi"), "c");
  EXPECT_EQ(ReadFile(mSandbox + "Library/Instruments/Sub"), "in the way");
}
