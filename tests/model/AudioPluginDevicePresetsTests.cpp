// A hosted plug-in's presets: the three states of its instance, its programs as factory
// presets, renaming, its preset and bank files, and copying the settings of one device to
// another of the same plug-in.

#include "base/desktop/StatusMessages.h"
#include "base/text/ReadableException.h"
#include "document/DocumentRoot.h"
#include "document/Maneuver.h"
#include "document/UndoChain.h"
#include "model/devices/AudioPluginDevice.h"
#include "tests/model/SongTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string PluginUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// A plug-in with programs, file patterns and answers the test sets; it logs what it is asked.
class TProgramPlugin : public TAudioPlugin {
public:
  int PluginType() const override { return kVST; }
  TString PluginName() const override { return TString(u"Programs"); }
  int ProgramCount() const override { return static_cast<int>(mNames.size()); }
  TString ProgramName(int index) const override { return mNames[static_cast<std::size_t>(index)]; }
  int CurrentProgram() const override { return mProgram; }
  void SetCurrentProgram(int program) override {
    mProgram = program;
    mLog.push_back("select " + std::to_string(program));
  }
  TString CurrentProgramName() const override {
    return mNames.empty() ? TString() : mNames[static_cast<std::size_t>(mProgram)];
  }
  void SetCurrentProgramName(const TString& name) override { mNames[static_cast<std::size_t>(mProgram)] = name; }
  bool CanRenamePrograms() const override { return mRenames; }
  bool IsAvailable() const override { return mAvailable; }
  bool SupportsPresetFiles() const override { return !mPresetPattern.IsEmpty() || !mBankPattern.IsEmpty(); }
  TString PresetFileFilter() const override { return mPresetPattern; }
  TString BankFileFilter() const override { return mBankPattern; }
  bool LoadPreset(const TString& path) override { return Answer("load preset ", path); }
  bool SavePreset(const TString& path) override { return Answer("save preset ", path); }
  bool LoadBank(const TString& path) override { return Answer("load bank ", path); }
  bool SaveBank(const TString& path) override { return Answer("save bank ", path); }
  bool UsesChunks() const override { return true; }
  std::vector<uint8_t> GetStateChunk() override { return mChunk; }
  void SetStateChunk(const std::vector<uint8_t>& chunk) override {
    mChunk = chunk;
    mLog.push_back("state " + std::to_string(chunk.size()));
  }

  std::vector<TString> mNames;
  int mProgram = 0;
  bool mRenames = true;
  bool mAvailable = true;
  bool mFileFails = false;
  TString mPresetPattern;
  TString mBankPattern;
  std::vector<uint8_t> mChunk;
  std::vector<std::string> mLog;

protected:
  void Process(float* const*, float* const*, int) override {}

private:
  bool Answer(const char* what, const TString& path) {
    mLog.push_back(what + path.ToStdString(TString::kEncodingUtf8));
    if (mFileFails) {
      throw TReadableException(TString(u"The file is not a preset of this plug-in."));
    }
    return true;
  }
};


class AudioPluginDevicePresetsTest : public SongTest {
protected:
  void SetUp() override {
    SongTest::SetUp();
    mRoot = NewSong();
  }
  void TearDown() override {
    mRoot = nullptr;
    SongTest::TearDown();
  }
  // A device of the plug-in "com.test:programs", holding the given instance (none for null).
  static TPtr<TAudioPluginDevice> Device(TProgramPlugin* plugin, const char16_t* identifier = u"com.test:programs") {
    const TPtr<TAudioPluginDevice> device(new TAudioPluginDevice());
    device->SetNoInstantiate(true);
    device->mPluginType.SetEnumValue(TAudioPlugin::kVST);
    device->mPluginIdentifier = TString(identifier);
    if (plugin) {
      device->SetPluginInstance(plugin);
    }
    return device;
  }
  static std::vector<std::string> Names(const std::vector<TPresetInfo>& presets) {
    std::vector<std::string> names;
    for (const TPresetInfo& preset : presets) {
      names.push_back(PluginUtf8(preset.library) + ":" + PluginUtf8(preset.name));
    }
    return names;
  }

  // Every status message shown so far, as "severity: text".
  std::vector<std::string>& Status() {
    for (const TRecordedStatus& status : TakeStatusMessages()) {
      mStatus.push_back(std::to_string(status.mSeverity) + ": " + status.mText);
    }
    return mStatus;
  }

  TPtr<TKorvaneSong> mRoot;
  std::vector<std::string> mStatus;
};

}  // namespace

TEST_F(AudioPluginDevicePresetsTest, TheInstancesStateDecidesWhichPresetsTheDeviceOffers) {
  // No instance: nothing at all.
  const TPtr<TAudioPluginDevice> none = Device(nullptr);
  EXPECT_TRUE(none->FactoryPresets().empty());
  EXPECT_TRUE(none->UserPresets().empty());
  EXPECT_FALSE(none->ApplyPresetAt(0));
  EXPECT_FALSE(none->SupportsPresets());
  EXPECT_EQ(none->SelectedPresetInfo(), TPresetInfo{});
  EXPECT_FALSE(none->LoadPreset(TString(u"/tmp/x.fxp")));
  EXPECT_EQ(PluginUtf8(none->PresetFileFilter()), "*.xml");

  // Not available: the ordinary device presets, the "Init" entry first.
  const TPtr<TProgramPlugin> unreachable(new TProgramPlugin());
  unreachable->mAvailable = false;
  unreachable->mNames = {TString(u"A"), TString(u"B")};
  const TPtr<TAudioPluginDevice> offline = Device(unreachable.Get());
  EXPECT_TRUE(offline->SupportsPresets());
  ASSERT_FALSE(offline->FactoryPresets().empty());
  EXPECT_EQ(Names(offline->FactoryPresets())[0], "Bundled Content:Init");
  EXPECT_EQ(&offline->PresetChangedObservable(), &offline->TEffectDevice::PresetChangedObservable());

  // Available: the programs, no user presets.
  const TPtr<TProgramPlugin> plugin(new TProgramPlugin());
  for (int i = 0; i < 16; ++i) {
    plugin->mNames.push_back(TString(("Program " + std::to_string(i)).c_str(), TString::kEncodingUtf8));
  }
  const TPtr<TAudioPluginDevice> device = Device(plugin.Get());
  EXPECT_FALSE(device->SupportsPresets());
  ASSERT_EQ(device->FactoryPresets().size(), 16u);
  EXPECT_EQ(Names(device->FactoryPresets())[15], "Bundled Content:Program 15");
  EXPECT_TRUE(device->UserPresets().empty());
  EXPECT_FALSE(device->ApplyPresetAt(16));
  EXPECT_FALSE(device->ApplyPresetAt(-1));
  for (const TAudioPluginDevice* each : {none.Get(), offline.Get(), device.Get()}) {
    EXPECT_FALSE(const_cast<TAudioPluginDevice*>(each)->DeletePreset(0, false));
  }
}

TEST_F(AudioPluginDevicePresetsTest, ProgramListsNameAnUnnamedOrMissingProgramInit) {
  struct TProgramCase {
    std::vector<TString> mNames;
    std::vector<std::string> mPresets;
    std::string mSelected;
  };
  const TProgramCase cases[] = {
      {{TString()}, {"Bundled Content:Init"}, "Init"},
      {{}, {"Bundled Content:Init"}, "Init"},
      {{TString(u"Lead"), TString()}, {"Bundled Content:Lead", "Bundled Content:"}, "Lead"},
  };
  for (const TProgramCase& c : cases) {
    const TPtr<TProgramPlugin> plugin(new TProgramPlugin());
    plugin->mNames = c.mNames;
    const TPtr<TAudioPluginDevice> device = Device(plugin.Get());
    EXPECT_EQ(Names(device->FactoryPresets()), c.mPresets);
    EXPECT_EQ(PluginUtf8(device->SelectedPresetInfo().name), c.mSelected);
  }
  // The list is rebuilt only once marked dirty.
  const TPtr<TProgramPlugin> plugin(new TProgramPlugin());
  plugin->mNames = {TString(u"One")};
  const TPtr<TAudioPluginDevice> device = Device(plugin.Get());
  EXPECT_EQ(Names(device->FactoryPresets()), std::vector<std::string>{"Bundled Content:One"});
  plugin->mNames[0] = TString(u"Renamed elsewhere");
  EXPECT_EQ(Names(device->FactoryPresets()), std::vector<std::string>{"Bundled Content:One"});
  plugin->ParameterInfoChangedObservable().Notify(TObservable::kDidChange);
  PumpUntilIdle();
  EXPECT_EQ(Names(device->FactoryPresets()), std::vector<std::string>{"Bundled Content:Renamed elsewhere"});
}

TEST_F(AudioPluginDevicePresetsTest, ApplyingAProgramIsOneUndoStepAndWithoutProgramsResets) {
  const TPtr<TProgramPlugin> plugin(new TProgramPlugin());
  plugin->mNames = {TString(u"A"), TString(u"B"), TString(u"C")};
  const TPtr<TAudioPluginDevice> device = Device(plugin.Get());
  mRoot->Tracks().At(0)->FilterDevices().InsertDevice(device.Get(), 1, false);
  mRoot->ClearUndoHistory();
  // Nothing to undo yet: no name.
  EXPECT_EQ(PluginUtf8(mRoot->UndoChain().UndoName()), "");
  EXPECT_EQ(PluginUtf8(mRoot->UndoChain().RedoName()), "");
  {
    const TManeuverScope step(mRoot.Get());
    EXPECT_TRUE(device->ApplyPreset(2));
  }
  PumpUntilIdle();
  EXPECT_EQ(device->mActiveProgram.Value(), 2);
  EXPECT_EQ(plugin->mProgram, 2);
  EXPECT_EQ(PluginUtf8(mRoot->UndoChain().UndoName()), "Apply Preset");
  mRoot->Undo();
  PumpUntilIdle();
  EXPECT_EQ(device->mActiveProgram.Value(), 0);
  EXPECT_EQ(plugin->mLog.back(), "select 0");

  // Without programs, index 0 resets the device to its defaults.
  const TPtr<TProgramPlugin> bare(new TProgramPlugin());
  const TPtr<TAudioPluginDevice> plain = Device(bare.Get());
  plain->EnsureParameterCount(1);
  TAudioPluginDeviceParameter& mirror = *plain->MirrorParameter(0);
  mirror.mValue = mirror.DefaultValue() + 0.5f;
  EXPECT_TRUE(plain->ApplyPresetAt(0));
  EXPECT_EQ(mirror.mValue.Value(), mirror.DefaultValue());
  EXPECT_FALSE(plain->ApplyPresetAt(1));
}

TEST_F(AudioPluginDevicePresetsTest, OnlyTheSelectedProgramIsRenamedAndOnlyWherePluginsAllowIt) {
  const TPtr<TProgramPlugin> plugin(new TProgramPlugin());
  plugin->mNames = {TString(u"A"), TString(u"B")};
  const TPtr<TAudioPluginDevice> device = Device(plugin.Get());
  device->mActiveProgram = 1;
  EXPECT_FALSE(device->RenamePreset(0, TString(u"X")));
  EXPECT_TRUE(Status().empty());
  EXPECT_TRUE(device->RenamePreset(1, TString(u"Pad")));
  EXPECT_EQ(Names(device->FactoryPresets())[1], "Bundled Content:Pad");
  plugin->mRenames = false;
  EXPECT_FALSE(device->RenamePreset(1, TString(u"Other")));
  EXPECT_EQ(Status(), std::vector<std::string>{"2: Sorry, Factory Presets can not be renamed..."});
}

TEST_F(AudioPluginDevicePresetsTest, FilesMatchingTheBankPatternAreBanksAndFailuresLeaveTheDeviceAsItWas) {
  const TPtr<TProgramPlugin> plugin(new TProgramPlugin());
  plugin->mNames = {TString(u"A")};
  plugin->mPresetPattern = TString(u"*.fxp");
  plugin->mBankPattern = TString(u"*.fxb");
  const TPtr<TAudioPluginDevice> device = Device(plugin.Get());
  EXPECT_EQ(PluginUtf8(device->PresetFileFilter()), "*.fxp");
  ASSERT_EQ(device->PresetFileExtensions().size(), 2u);
  EXPECT_EQ(PluginUtf8(device->PresetFileExtensions()[1]), "*.fxb");
  device->FactoryPresets();
  plugin->mNames[0] = TString(u"Loaded");
  const std::string folder = TemporaryFolder() + "presets/";
  std::filesystem::create_directories(folder);
  const auto in = [&folder](const char* name) { return TString((folder + name).c_str(), TString::kEncodingUtf8); };
  EXPECT_TRUE(device->LoadPreset(in("x.fxb")));
  EXPECT_TRUE(device->LoadPreset(in("x.FXP")));
  EXPECT_TRUE(device->LoadPreset(in("x.bin")));
  EXPECT_EQ(plugin->mLog, (std::vector<std::string>{"load bank " + folder + "x.fxb", "load preset " + folder + "x.FXP",
                                                    "load preset " + folder + "x.bin"}));
  EXPECT_EQ(Status().back(), "0: Successfully imported a Plugin Preset.");
  EXPECT_EQ(Names(device->FactoryPresets()), std::vector<std::string>{"Bundled Content:Loaded"});
  EXPECT_EQ(PluginUtf8(plugin->PresetFolderToUse()), folder);

  // A refused file: the plug-in layer's error, false, and active as before the bracket.
  plugin->mFileFails = true;
  for (const bool active : {true, false}) {
    device->SetActiveAudioValue(active);
    Status().clear();
    EXPECT_FALSE(device->LoadPreset(in("bad.fxp")));
    EXPECT_EQ(device->IsActiveParameter()->AudioValue().Value(), active ? 1.0f : 0.0f);
    ASSERT_FALSE(Status().empty());
    EXPECT_NE(Status().back().find("The file is not a preset of this plug-in."), std::string::npos);
  }
  plugin->mFileFails = false;
  EXPECT_TRUE(device->SavePreset(TString(u"/tmp/out/y.fxb")));
  EXPECT_EQ(plugin->mLog.back(), "save bank /tmp/out/y.fxb");
  EXPECT_EQ(Status().back(), "0: Successfully exported a Plugin Preset.");
  // Headless file dialogs answer no path.
  EXPECT_FALSE(device->ShowImportPresetDialog());
}

TEST_F(AudioPluginDevicePresetsTest, SettingsCopyOnlyBetweenDevicesOfTheSamePlugin) {
  const TPtr<TProgramPlugin> sourcePlugin(new TProgramPlugin());
  sourcePlugin->mNames = {TString(u"A"), TString(u"B"), TString(u"C")};
  sourcePlugin->mChunk = {1, 2, 3, 4, 5};
  const TPtr<TAudioPluginDevice> source = Device(sourcePlugin.Get());
  source->mActiveProgram = 2;
  source->mPluginDisplayName = TString(u"Shown");
  source->mPluginShortDisplayName = TString(u"Sh");
  source->mPluginEditorWindowPosition = TPointT<int>{40, 60};

  const TPtr<TProgramPlugin> targetPlugin(new TProgramPlugin());
  targetPlugin->mNames = sourcePlugin->mNames;
  const TPtr<TAudioPluginDevice> target = Device(targetPlugin.Get());
  target->CopyFrom(source.Get());
  EXPECT_EQ(target->mActiveProgram.Value(), 2);
  EXPECT_EQ(PluginUtf8(target->mPluginDisplayName.Value()), "Shown");
  EXPECT_EQ(PluginUtf8(target->mPluginShortDisplayName.Value()), "Sh");
  EXPECT_EQ(target->mPluginEditorWindowPosition.Value(), (TPointT<int>{40, 60}));
  EXPECT_EQ(target->mParameterChunkType.EnumValue(), TAudioPluginDevice::kChunk);
  ASSERT_EQ(target->ParameterChunk().Size(), 5u);
  EXPECT_EQ(targetPlugin->mChunk, sourcePlugin->mChunk);

  // Another plug-in: refused with both keys, nothing changed.
  const TPtr<TProgramPlugin> otherPlugin(new TProgramPlugin());
  const TPtr<TAudioPluginDevice> other = Device(otherPlugin.Get(), u"com.test:other");
  try {
    other->CopyFrom(source.Get());
    ADD_FAILURE() << "copied across plug-ins";
  } catch (const TReadableException& exception) {
    EXPECT_EQ(PluginUtf8(exception.Message()),
              "Can not copy plugin device settings from a 'com.test:programs' plugin to a 'com.test:other' plugin.");
  }
  EXPECT_EQ(other->mActiveProgram.Value(), 0);
  EXPECT_EQ(other->ParameterChunk().Size(), 0u);

  // Onto itself: its own state goes out and comes back, its members stay.
  targetPlugin->mLog.clear();
  target->CopyFrom(target.Get());
  EXPECT_EQ(target->mActiveProgram.Value(), 2);
  EXPECT_EQ(PluginUtf8(target->mPluginDisplayName.Value()), "Shown");
  EXPECT_NE(std::find(targetPlugin->mLog.begin(), targetPlugin->mLog.end(), "state 5"), targetPlugin->mLog.end());
  EXPECT_EQ(targetPlugin->mProgram, 2);
}
