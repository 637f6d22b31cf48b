#include "base/core/LogEntry.h"
#include "base/system/Clock.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/devices/AudioPluginDeviceCommands.h"
#include "model/devices/AudioPluginEditor.h"
#include "model/devices/AudioPluginHostHook.h"
#include "model/devices/AudioPluginParameterBag.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceIsActiveParameter.h"
#include "tests/document/ObservationTestSupport.h"
#include "tests/model/SongTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A plug-in with scripted parameters and programs that records what it is told.
class TScriptedPlugin : public TAudioPlugin {
public:
  struct TParameter {
    TString mName;
    float mValue = 0.0f;
    TStringDeque mTexts;
    bool mSwitch = false;
  };

  bool IsSynth() const override { return mSynth; }
  int InputBusCount() const override { return mInputs; }
  int OutputBusCount() const override { return mOutputs; }
  int InputBusType(int bus) const override { return bus == 1 && mSideChain ? kAuxiliaryBus : kMainBus; }
  void SetInputBusActive(int bus, bool active) override { mInputSwitches.push_back({bus, active}); }
  void SetOutputBusActive(int bus, bool active) override { mOutputSwitches.push_back({bus, active}); }
  int PluginType() const override { return kVST3; }
  TString PluginName() const override { return TString(u"Scripted"); }
  int ParameterCount() const override { return static_cast<int>(mParameters.size()); }
  TAudioPluginParameterInfo ParameterInfo(int index) const override {
    const TParameter& parameter = mParameters[static_cast<std::size_t>(index)];
    TAudioPluginParameterInfo info;
    info.mName = parameter.mName;
    info.mValue = parameter.mValue;
    info.mHasValueTexts = !parameter.mTexts.empty();
    info.mValueTexts = parameter.mTexts;
    info.mIsSwitch = parameter.mSwitch;
    return info;
  }
  float ParameterValue(int index) const override { return mParameters[static_cast<std::size_t>(index)].mValue; }
  void ApplyParameterValue(int index, float value) override {
    ++mApplied;
    mParameters[static_cast<std::size_t>(index)].mValue = value;
    if (mEchoAutomation) {
      NotifyAutomated(index, value);
    }
  }
  int ProgramCount() const override { return static_cast<int>(mProgramNames.size()); }
  int CurrentProgram() const override { return mProgram; }
  void SetCurrentProgram(int program) override {
    ++mSelections;
    mProgram = program;
  }
  TString CurrentProgramName() const override {
    return mProgramNames.empty() ? TString(u"Current") : mProgramNames[static_cast<std::size_t>(mProgram)];
  }
  void SetCurrentProgramName(const TString& name) override { mProgramNames[static_cast<std::size_t>(mProgram)] = name; }
  TAudioPluginEditor* Editor() const override { return mEditor; }
  bool RunsInPluginServer() const override { return mInServer; }
  void OnMultiProcessorSupportChanged() override { ++mMultiProcessorChanges; }
  bool UsesChunks() const override { return mChunks; }
  std::vector<uint8_t> GetStateChunk() override { return mChunk; }
  void SetStateChunk(const std::vector<uint8_t>& chunk) override { mChunk = chunk; }

  // The plug-in switches its program itself.
  void SwitchProgramItself(int program) {
    mProgram = program;
    ProgramChangedObservable().Notify(TObservable::kDidChange);
  }

  std::vector<TParameter> mParameters;
  std::vector<TString> mProgramNames;
  std::vector<uint8_t> mChunk;
  bool mChunks = false;
  bool mSynth = false;
  bool mEchoAutomation = false;
  bool mSideChain = false;
  bool mInServer = false;
  int mMultiProcessorChanges = 0;
  int mInputs = 2;
  int mOutputs = 2;
  int mProgram = 0;
  int mApplied = 0;
  int mSelections = 0;
  std::vector<std::pair<int, bool>> mInputSwitches;
  std::vector<std::pair<int, bool>> mOutputSwitches;
  TAudioPluginEditor* mEditor = nullptr;

protected:
  void Process(float* const*, float* const*, int) override {}
};

// The plug-in host: hands out the plug-in it holds and counts the openings.
class TScriptedHost : public TAudioPluginHostHook {
public:
  TScriptedHost() { Register(this); }
  ~TScriptedHost() override { Unregister(this); }
  TPtr<TAudioPlugin> OpenPlugin(int pluginType, const TString& identifier, int, int) override {
    ++mOpened;
    mLastIdentifier = identifier;
    return mPlugin;
  }
  TPtr<TScriptedPlugin> mPlugin{new TScriptedPlugin()};
  int mOpened = 0;
  TString mLastIdentifier;
};

// A player device that stays active as long as the test says.
// It records what the document's commands asked of it.
class TScriptedPlayerDevice : public TAudioPluginPlayerDevice {
public:
  void WakeUpFromDocument() override {
    ++mWakeUps;
    Record("wake");
  }
  void ChangeAutoSuspend(bool on) override { Record("autosuspend", on); }
  // With a device to watch, whether it was bypassed when the change arrived.
  void ChangeStaticProcessing(bool on) override {
    Record("static", on);
    if (mDevice) {
      mCalls.back() += mDevice->IsActiveParameter()->mValue.Value() > 0.5f ? " active" : " bypassed";
    }
  }
  void ChangeMultiProcessor(bool on) override { Record("multi", on); }
  void ConnectInputBus(int bus, bool on) override { Record("input" + std::to_string(bus), on); }
  void ConnectOutputBus(int bus, bool on) override { Record("output" + std::to_string(bus), on); }
  bool IsInstrumentDevice() const override { return mInstrument; }
  bool IsProcessingActive() const override { return mActive; }
  void Record(const std::string& what, bool on = true) {
    mCalls.push_back(what + (on ? "+" : "-") + (CurrentThreadRole() == kThreadRoleAudio ? "" : " off the Audio role"));
  }
  int mWakeUps = 0;
  bool mActive = false;
  bool mInstrument = false;
  const TAudioPluginDevice* mDevice = nullptr;
  std::vector<std::string> mCalls;
};

// An editor window that records where it was opened.
class TScriptedEditor : public TAudioPluginEditor {
public:
  bool IsOpen() const override { return mOpen; }
  void Open(const TPointT<int>& position, void*) override {
    mOpen = true;
    mOpenedAt.push_back(position);
  }
  void Close() override { mOpen = false; }
  bool mOpen = false;
  std::vector<TPointT<int>> mOpenedAt;
};

std::vector<std::pair<std::u16string, std::u16string>>& PluginLog() {
  static std::vector<std::pair<std::u16string, std::u16string>> entries;
  return entries;
}
void RecordPluginLog(const TString& category, const TString& text) {
  PluginLog().emplace_back(category.Chars(), text.Chars());
}

class AudioPluginDeviceTest : public SongTest {
protected:
  void SetUp() override {
    SongTest::SetUp();
    PluginLog().clear();
    SetLogEntryObserver(&RecordPluginLog);
    mHost = std::make_unique<TScriptedHost>();
  }
  void TearDown() override {
    SetLogEntryObserver(nullptr);
    mHost.reset();
    SongTest::TearDown();
  }
  TScriptedPlugin& Plugin() const { return *mHost->mPlugin; }
  // A device that opened the scripted plug-in.
  TPtr<TAudioPluginDevice> OpenedDevice() const {
    return TPtr<TAudioPluginDevice>(
        new TAudioPluginDevice(TAudioPlugin::kVST3, TString(u"com.test:fx#1"), TString(u"Fx"), TString(u"F"), true));
  }
  static std::string Text(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

  std::unique_ptr<TScriptedHost> mHost;
};

}  // namespace

TEST_F(AudioPluginDeviceTest, EmptyNamesBecomePlugInDevice) {
  const TPtr<TAudioPluginDevice> device(new TAudioPluginDevice());
  EXPECT_EQ(Text(device->DocumentTypeName()), "AudioPluginDevice");
  EXPECT_EQ(Text(device->DeviceName()), "PlugInDevice");
  EXPECT_EQ(Text(device->DisplayName()), "PlugInDevice");
  EXPECT_EQ(Text(device->ShortName()), "PlugInDevice");
  EXPECT_FALSE(device->HasPluginInstance());
  EXPECT_EQ(mHost->mOpened, 0);
  // Without a host nothing opens and the constructor says so.
  mHost.reset();
  EXPECT_THROW(TAudioPluginDevice(TAudioPlugin::kVST, TString(u"x"), TString(u"Echo"), TString(), true),
               TReadableException);
}

TEST_F(AudioPluginDeviceTest, TheMirrorFollowsThePluginsParameters) {
  Plugin().mParameters = {{TString(u"Cutoff"), 1.7f, {TString(u"only")}},
                          {TString(u"Mode"), 0.5f, {TString(u"a"), TString(u"b"), TString(u"c"), TString(u"d"), TString(u"e")}},
                          {TString(u"Bypass"), 0.0f, {}, true}};
  const TPtr<TAudioPluginDevice> device = OpenedDevice();
  ASSERT_EQ(device->MirrorParameterCount(), 3);
  const TAudioPluginDeviceParameter& cutoff = *device->MirrorParameter(0);
  EXPECT_EQ(Text(cutoff.KeyName()), "Parameter0");
  EXPECT_EQ(Text(const_cast<TAudioPluginDeviceParameter&>(cutoff).DisplayName().Value()), "Cutoff");
  EXPECT_EQ(cutoff.ParameterType(), TFilterDeviceParameter::kRamped);
  EXPECT_EQ(cutoff.RawValueQuantum(), -1.0f);
  EXPECT_EQ(cutoff.DefaultValue(), 1.0f);
  EXPECT_EQ(device->MirrorParameter(1)->ParameterType(), TFilterDeviceParameter::kQuantized);
  EXPECT_EQ(device->MirrorParameter(1)->RawValueQuantum(), 0.25f);
  // A switch without texts of its own steps between "Off" and "On".
  EXPECT_EQ(device->MirrorParameter(2)->ParameterType(), TFilterDeviceParameter::kQuantized);
  EXPECT_EQ(device->MirrorParameter(2)->RawValueQuantum(), 1.0f);
  // Behind the IsActive parameter, in plug-in order.
  EXPECT_EQ(device->ParameterAt(1), device->MirrorParameter(0));
  EXPECT_EQ(device->PluginIndexOf(&device->MirrorParameter(2)->AudioValue()), 2);
}

TEST_F(AudioPluginDeviceTest, AStoredMirrorLargerThanThePluginKeepsItsSurplus) {
  Plugin().mParameters = {{TString(u"A")}, {TString(u"B")}, {TString(u"C")}};
  const TPtr<TAudioPluginDevice> device(new TAudioPluginDevice());
  device->EnsureParameterCount(5);
  device->MirrorParameter(4)->mValue = 0.7f;
  device->MirrorParameter(4)->AddMidiMapping(TMidiMapping::kControllers, 1, 20);
  device->mPluginType.SetEnumValue(TAudioPlugin::kVST);
  EXPECT_EQ(mHost->mOpened, 0);
  device->mPluginIdentifier = TString(u"five");
  EXPECT_EQ(mHost->mOpened, 1);
  ASSERT_TRUE(device->HasPluginInstance());
  device->SyncParameters();
  ASSERT_EQ(device->MirrorParameterCount(), 5);
  for (int i : {3, 4}) {
    EXPECT_EQ(Text(device->MirrorParameter(i)->DisplayName().Value()), "N/A");
    EXPECT_EQ(Text(device->MirrorParameter(i)->KeyName()), "Parameter" + std::to_string(i));
  }
  EXPECT_EQ(device->MirrorParameter(4)->mValue.Value(), 0.7f);
  EXPECT_NE(device->MirrorParameter(4)->GetMidiMapping(), nullptr);
  EXPECT_EQ(Text(device->DeviceName()), "five");
}

TEST_F(AudioPluginDeviceTest, InstancesOpenOnceAndNeverInsidePresetData) {
  const TPtr<TAudioPluginDevice> device(new TAudioPluginDevice());
  device->mPluginIdentifier = TString(u"id");
  EXPECT_EQ(mHost->mOpened, 0);  // no type yet
  device->mPluginType.SetEnumValue(TAudioPlugin::kVST3);
  EXPECT_EQ(mHost->mOpened, 1);

  const TPtr<TAudioPluginDevice> prepared(new TAudioPluginDevice());
  prepared->PrepareForPresetData(0);
  prepared->mPluginType.SetEnumValue(TAudioPlugin::kVST3);
  prepared->mPluginIdentifier = TString(u"id");
  EXPECT_EQ(mHost->mOpened, 1);
  EXPECT_FALSE(prepared->HasPluginInstance());

  // An ordinary copy opens its own instance; a copy for the clipboard never does, also when
  // its identity is set again afterwards.
  const TPtr<TFilterDevice> copy = CloneDevice(device.Get(), kCloneOrdinary);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(mHost->mOpened, 2);
  EXPECT_TRUE(dynamic_cast<TAudioPluginDevice&>(*copy).HasPluginInstance());
  const TPtr<TFilterDevice> clipped = CloneDevice(device.Get(), kCloneForClipboard);
  ASSERT_NE(clipped, nullptr);
  auto& clippedDevice = dynamic_cast<TAudioPluginDevice&>(*clipped);
  clippedDevice.mPluginIdentifier = TString(u"other");
  EXPECT_EQ(mHost->mOpened, 2);
  EXPECT_FALSE(clippedDevice.HasPluginInstance());
  EXPECT_EQ(Text(clippedDevice.mPluginIdentifier.Value()), "other");
}

TEST_F(AudioPluginDeviceTest, OnlyTheFirstBusesAreConnected) {
  struct TBusCase {
    bool mSynth;
    std::vector<int> mInputs;
  };
  for (const TBusCase& busCase : {TBusCase{false, {0}}, TBusCase{true, {}}}) {
    SCOPED_TRACE(busCase.mSynth);
    mHost->mPlugin = new TScriptedPlugin();
    Plugin().mSynth = busCase.mSynth;
    const TPtr<TAudioPluginDevice> device = OpenedDevice();
    EXPECT_EQ(device->ConnectedInputBuses(), busCase.mInputs);
    EXPECT_EQ(device->ConnectedOutputBuses(), (std::vector<int>{0}));
    EXPECT_EQ(Plugin().mOutputSwitches, (std::vector<std::pair<int, bool>>{{0, true}, {1, false}}));
  }
}

TEST_F(AudioPluginDeviceTest, ChangesTravelOnceInEachDirection) {
  Plugin().mParameters = {{TString(u"A")}, {TString(u"B")}};
  Plugin().mEchoAutomation = true;
  const TPtr<TAudioPluginDevice> device = OpenedDevice();
  // A mirror change reaches the plug-in once; its echo does not come back.
  device->MirrorParameter(1)->AudioValue().SetValue(0.25f);
  EXPECT_EQ(Plugin().mApplied, 1);
  EXPECT_EQ(Plugin().mParameters[1].mValue, 0.25f);

  // The plug-in's own automation, from another thread, moves the mirror without going back.
  Plugin().mEchoAutomation = false;
  std::thread plugin([this] { Plugin().NotifyAutomated(0, 0.9f); });
  plugin.join();
  EXPECT_EQ(device->MirrorParameter(0)->AudioValue().Value(), 0.9f);
  EXPECT_EQ(Plugin().mApplied, 1);
}

TEST_F(AudioPluginDeviceTest, AProgramSwitchOfThePluginIsTakenWithoutSelectingItAgain) {
  Plugin().mProgramNames = {TString(u"A"), TString(u"B"), TString(u"C")};
  const TPtr<TAudioPluginDevice> device = OpenedDevice();
  device->MarkPresetModified();
  const int selections = Plugin().mSelections;
  Plugin().SwitchProgramItself(2);
  EXPECT_EQ(device->mActiveProgram.Value(), 2);
  EXPECT_FALSE(device->IsPresetModified());
  EXPECT_EQ(Plugin().mSelections, selections);

  // From the plug-in's own thread the change waits for the GUI role.
  std::thread plugin([this] { Plugin().SwitchProgramItself(1); });
  plugin.join();
  EXPECT_EQ(device->mActiveProgram.Value(), 2);
  PumpUntilIdle();
  EXPECT_EQ(device->mActiveProgram.Value(), 1);
  EXPECT_EQ(Plugin().mSelections, selections);
  // A change made in the document selects the program.
  device->mActiveProgram = 0;
  EXPECT_EQ(Plugin().mProgram, 0);
  EXPECT_EQ(Plugin().mSelections, selections + 1);
}

TEST_F(AudioPluginDeviceTest, ABypassedDeviceWakesNothing) {
  Plugin().mParameters = {{TString(u"A")}};
  const TPtr<TAudioPluginDevice> device = OpenedDevice();
  TScriptedPlayerDevice player;
  device->SetPlayerDevice(&player);
  device->SetActiveAudioValue(false);
  device->MirrorParameter(0)->AudioValue().SetValue(0.5f);
  PumpUntilIdle();
  EXPECT_EQ(player.mWakeUps, 0);
  device->SetActiveAudioValue(true);
  device->MirrorParameter(0)->AudioValue().SetValue(0.6f);
  PumpUntilIdle();
  EXPECT_EQ(player.mWakeUps, 1);
  device->SetPlayerDevice(nullptr);
}

TEST_F(AudioPluginDeviceTest, TheForwarderOnTheAudioRoleAllocatesNothing) {
  Plugin().mParameters = {{TString(u"A")}, {TString(u"B")}};
  const TPtr<TAudioPluginDevice> device = OpenedDevice();
  TFilterDeviceParameter::TParameterAudioFloatObservable& value = device->MirrorParameter(1)->AudioValue();
  const TScopedThreadRole audio(kThreadRoleAudio);
  const AllocationTrap::TScopedRealtimeThread realtime;
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  for (int i = 0; i < 100; ++i) {
    value.SetValue(static_cast<float>(i + 1) / 100.0f);
  }
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
  EXPECT_EQ(Plugin().mApplied, 100);
}

TEST_F(AudioPluginDeviceTest, CommandsReachThePlayerDeviceOnTheAudioRoleWhileItExists) {
  Plugin().mInputs = 2;
  Plugin().mOutputs = 2;
  const TPtr<TAudioPluginDevice> device = OpenedDevice();
  TScriptedPlayerDevice player;
  player.mInstrument = true;
  device->SetPlayerDevice(&player);
  device->SetAutoSuspend(false);
  device->SetInputBusConnected(1, true);
  device->SetOutputBusConnected(0, false);
  const auto post = [](TCommand* command) { TThreadCommunicator::Instance()->PostCommand(kThreadRoleAudio, command); };
  post(new TAudioPluginDeviceChangeStaticProcessingCommand(device.Get(), true));
  post(new TAudioPluginDeviceChangeMultiProcessorCommand(device.Get(), false));
  post(new TAudioPluginDeviceWakeUpDspDeviceCommand(device.Get()));
  EXPECT_TRUE(player.mCalls.empty());
  PumpUntilIdle();
  EXPECT_EQ(player.mCalls,
            (std::vector<std::string>{"autosuspend-", "input1+", "output0-", "static+", "multi-", "wake+"}));
  // Input 0 was connected when the effect opened.
  EXPECT_EQ(device->ConnectedInputBuses(), (std::vector<int>{0, 1}));
  // A command that arrives after the player device went does nothing.
  player.mCalls.clear();
  post(new TAudioPluginDeviceChangeStaticProcessingCommand(device.Get(), false));
  device->SetPlayerDevice(nullptr);
  PumpUntilIdle();
  EXPECT_TRUE(player.mCalls.empty());
}

TEST_F(AudioPluginDeviceTest, TheProcessingModeSwitchBypassesARunningDeviceAroundTheChange) {
  struct TCase {
    bool mOn;
    bool mInServer;
    bool mActive;
    const char* mCall;
  };
  // No thread serves the Audio role (a host that stopped calling the audio callback): the
  // switch's flush runs the commands itself, at once.
  TThreadCommunicator::Instance()->SetWaitTimes(0.0f, 10000.0f);
  for (const TCase& c :
       {TCase{true, false, true, "static+ active"}, TCase{false, false, true, "static- active"},
        TCase{false, true, true, "static+ active"}, TCase{true, false, false, "static+ bypassed"}}) {
    SCOPED_TRACE(testing::Message() << "on " << c.mOn << ", in the server " << c.mInServer << ", active "
                                    << c.mActive);
    mHost->mPlugin = new TScriptedPlugin();
    Plugin().mInServer = c.mInServer;
    const TPtr<TAudioPluginDevice> device = OpenedDevice();
    device->IsActiveParameter()->mValue = c.mActive ? 1.0f : 0.0f;
    TScriptedPlayerDevice player;
    player.mDevice = device.Get();
    device->SetPlayerDevice(&player);
    PumpUntilIdle();
    player.mCalls.clear();
    device->SetNeedsStaticProcessingBuffer(c.mOn);
    EXPECT_EQ(Plugin().UsesStaticBuffers(), c.mOn) << "the plug-in takes the setting itself";
    EXPECT_EQ(device->IsActiveParameter()->mValue.Value() > 0.5f, c.mActive)
        << "only an active device comes back";
    PumpUntilIdle();
    EXPECT_EQ(player.mCalls, (std::vector<std::string>{c.mCall}))
        << "a plug-in in the server process always takes blocks of one size";
    device->SetPlayerDevice(nullptr);
  }
}

TEST_F(AudioPluginDeviceTest, WithoutAPlayerDeviceTheProcessingModeGoesToThePluginAtOnce) {
  const TPtr<TAudioPluginDevice> device = OpenedDevice();
  device->SetNeedsStaticProcessingBuffer(true);
  EXPECT_TRUE(Plugin().UsesStaticBuffers());
  EXPECT_EQ(device->IsActiveParameter()->mValue.Value(), 1.0f) << "nothing to bypass";
  Plugin().SetSupportsMultiProcessing(true);
  device->SetSupportsMultiProcessing(false);
  EXPECT_FALSE(Plugin().SupportsMultiProcessing());
  EXPECT_EQ(Plugin().mMultiProcessorChanges, 1);
  device->SetSupportsMultiProcessing(false);
  EXPECT_EQ(Plugin().mMultiProcessorChanges, 1) << "no change, no notice";

  TScriptedPlayerDevice player;
  device->SetPlayerDevice(&player);
  PumpUntilIdle();
  player.mCalls.clear();
  device->SetSupportsMultiProcessing(true);
  PumpUntilIdle();
  EXPECT_EQ(player.mCalls, (std::vector<std::string>{"multi+"}))
      << "with a player device the switch goes to it";
  device->SetPlayerDevice(nullptr);
}

TEST_F(AudioPluginDeviceTest, EveryChangeOfThePluginsMultiProcessorSettingReachesItsBackEnd) {
  // The base's own switch, as the kinds' exclusion lists and the audio-side device use it.
  TScriptedPlugin& plugin = Plugin();
  const struct {
    bool mOn;
    int mChanges;
  } steps[] = {{false, 1}, {false, 1}, {true, 2}, {true, 2}};
  for (const auto& step : steps) {
    plugin.SetSupportsMultiProcessing(step.mOn);
    EXPECT_EQ(plugin.SupportsMultiProcessing(), step.mOn);
    EXPECT_EQ(plugin.mMultiProcessorChanges, step.mChanges) << "a change is told once, a repeat never";
  }
}

TEST_F(AudioPluginDeviceTest, AnInstanceSetDirectlyIsTakenLikeAnOpenedOne) {
  const TPtr<TAudioPluginDevice> device(
      new TAudioPluginDevice(TAudioPlugin::kVST3, TString(u"com.test:fx#1"), TString(u"Fx"), TString(u"F"), false));
  TScriptedPlayerDevice player;
  player.mInstrument = true;
  device->SetPlayerDevice(&player);
  PumpUntilIdle();
  TRecordingObserver observer(kThreadRoleGui);
  device->PluginInstanceChangedObservable().AddNotifier(&observer, &TRecordingObserver::OnNotify,
                                                        TObservable::kDeliverDirect);
  Plugin().SetCanAutoSuspend(false);

  device->SetPluginInstance(&Plugin());
  PumpUntilIdle();
  EXPECT_EQ(observer.Codes(), (std::vector<int>{TObservable::kNotifierAttached, TObservable::kWillChange,
                                                TObservable::kDidChange}));
  EXPECT_EQ(device->ConnectedInputBuses(), std::vector<int>{0});
  EXPECT_EQ(device->ConnectedOutputBuses(), std::vector<int>{0});
  EXPECT_EQ(Plugin().mInputSwitches, (std::vector<std::pair<int, bool>>{{0, true}, {1, false}}));
  EXPECT_EQ(player.mCalls, (std::vector<std::string>{"input0+", "input1-", "output0+", "output1-", "autosuspend-"}))
      << "the player device hears of the buses and the auto-suspend option of the new instance";

  device->SetPluginInstance(nullptr);
  EXPECT_EQ(observer.Codes().size(), 5u) << "closing is told as well";
  EXPECT_EQ(device->PluginInstance(), nullptr);
  device->PluginInstanceChangedObservable().RemoveNotifier(&observer, &TRecordingObserver::OnNotify);
  device->SetPlayerDevice(nullptr);
}

TEST_F(AudioPluginDeviceTest, ThePluginsEditorNamesAndBusLayoutReachTheDevice) {
  Plugin().mParameters = {{TString(u"Cutoff")}, {TString(u"Drive")}};
  const TPtr<TAudioPluginDevice> device = OpenedDevice();
  // No editor: nothing to open.
  EXPECT_FALSE(device->HasExternalEditor());
  device->SetExternalEditorOpen(true);
  TScriptedEditor editor;
  Plugin().mEditor = &editor;
  ASSERT_TRUE(device->HasExternalEditor());
  device->mPluginEditorWindowPosition = TPointT<int>{40, 30};
  device->SetExternalEditorOpen(true);
  device->SetExternalEditorOpen(true);  // open already
  EXPECT_TRUE(device->IsExternalEditorOpen());
  device->SetExternalEditorOpen(false);
  EXPECT_FALSE(editor.mOpen);
  EXPECT_EQ(editor.mOpenedAt, (std::vector<TPointT<int>>{{40, 30}}));

  // Renamed parameters reach the mirror on the GUI role.
  Plugin().mParameters[1].mName = TString(u"Crunch");
  Plugin().ParameterInfoChangedObservable().Notify(TObservable::kDidChange);
  PumpUntilIdle();
  EXPECT_EQ(Text(device->MirrorParameter(1)->DisplayName().Value()), "Crunch");

  TRecordingObserver layout(kThreadRoleGui);
  device->BusLayoutChangedObservable().AddNotifier(&layout, &TRecordingObserver::OnNotify, TObservable::kDeliverDirect);
  layout.Clear();
  Plugin().BusLayoutChangedObservable().Notify(TObservable::kDidChange);
  EXPECT_EQ(layout.Codes(), std::vector<int>{TObservable::kDidChange});
  device->BusLayoutChangedObservable().RemoveNotifier(&layout, &TRecordingObserver::OnNotify);
}

TEST_F(AudioPluginDeviceTest, APluginThatDoesNotOpenMakesNoDevice) {
  mHost->mPlugin = nullptr;
  try {
    OpenedDevice();
    FAIL() << "a device without its plug-in";
  } catch (const TReadableException& exception) {
    EXPECT_EQ(Text(exception.Message()), "Failed to initialize the plugin 'Fx'.");
  }
  EXPECT_EQ(mHost->mOpened, 1);
}

TEST_F(AudioPluginDeviceTest, WaitingForTheSuspensionEndsOrTimesOut) {
  const TPtr<TAudioPluginDevice> device = OpenedDevice();
  device->WaitForPlayerDeviceSuspend();  // no player device
  TScriptedPlayerDevice player;
  player.mActive = true;
  device->SetPlayerDevice(&player);
  {
    // Delivery from the GUI role to the Audio role is held: no wait.
    const TQueueFlushHold hold(kThreadRoleGui);
    device->WaitForPlayerDeviceSuspend();
  }
  EXPECT_TRUE(PluginLog().empty());
  // A clock whose every reading is a second later.
  static int64_t sTicks = 0;
  static const TStopwatchClock kFastClock{
      [](int64_t* frequency) {
        *frequency = 1000;
        return true;
      },
      [] { return sTicks += 1000; }, [] { return static_cast<uint32_t>(sTicks); }};
  SetStopwatchClock(&kFastClock);
  device->WaitForPlayerDeviceSuspend();
  SetStopwatchClock(nullptr);
  ASSERT_FALSE(PluginLog().empty());
  EXPECT_EQ(PluginLog().back().first, u"Audio Plugins");
  EXPECT_EQ(PluginLog().back().second, u"Timeout while waiting for the plugin device to suspend!");
  device->SetPlayerDevice(nullptr);
}

// ---- the saved state

TEST_F(AudioPluginDeviceTest, ChunksSurviveASaveAndALoad) {
  Plugin().mChunks = true;
  Plugin().mChunk = {1, 2, 3, 250};
  const TPtr<TAudioPluginDevice> device = OpenedDevice();
  std::vector<uint8_t> bytes;
  device->SaveToXmlMemory(bytes, 0);
  EXPECT_EQ(device->mParameterChunkType.EnumValue(), TAudioPluginDevice::kChunk);
  Plugin().mChunk.clear();
  const TPtr<TAudioPluginDevice> read(new TAudioPluginDevice());
  read->LoadFromXmlMemory(bytes.data(), bytes.size());
  ASSERT_TRUE(read->HasPluginInstance());
  EXPECT_EQ(Plugin().mChunk, (std::vector<uint8_t>{1, 2, 3, 250}));
}

TEST_F(AudioPluginDeviceTest, AChunkForAChunklessPluginIsLoggedAndTheMirrorApplied) {
  Plugin().mParameters = {{TString(u"A")}};
  const TPtr<TAudioPluginDevice> device = OpenedDevice();
  device->mParameterChunkType.SetEnumValue(TAudioPluginDevice::kChunk);
  device->MirrorParameter(0)->AudioValue().SetValueSilently(0.4f);
  device->RestorePluginState();
  ASSERT_FALSE(PluginLog().empty());
  EXPECT_EQ(PluginLog().back().first, u"AudioPlugins");
  EXPECT_EQ(PluginLog().back().second, u"Failed to load settings for 'Scripted' (Chunk data not supported)!! ");
  EXPECT_FLOAT_EQ(Plugin().mParameters[0].mValue, 0.4f);
}

TEST_F(AudioPluginDeviceTest, TheParameterBagHoldsEveryProgramAndReadsBackWithPython) {
  Plugin().mParameters = {{TString(u"A"), 0.1f}, {TString(u"B"), 0.2f}};
  Plugin().mProgramNames = {TString(u"One"), TString(u"Three")};
  const TPtr<TAudioPluginDevice> device = OpenedDevice();
  Plugin().mProgram = 1;
  device->StorePluginState();
  EXPECT_EQ(device->mParameterChunkType.EnumValue(), TAudioPluginDevice::kParameterBag);
  EXPECT_EQ(Plugin().mProgram, 1);
  EXPECT_EQ(device->mActiveProgram.Value(), 1);
  const std::size_t expected = 12 + (4 + 2 * 3) + (4 + 2 * 5) + 4 * 2 * 2;
  ASSERT_EQ(device->ParameterChunk().Size(), expected);
  char folder[] = "/tmp/lumbo-bag-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/bag.bin";
  {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(device->ParameterChunk().Data()),
               static_cast<std::streamsize>(device->ParameterChunk().Size()));
  }
  const std::string script = "python3 -c \"import struct,sys; d=open('" + path +
                             "','rb').read(); m,p,n=struct.unpack_from('<iii',d,0); o=12; names=[]\n"
                             "for k in range(p):\n (l,)=struct.unpack_from('<i',d,o); o+=4; "
                             "names.append(d[o:o+2*l].decode('utf-16-le')); o+=2*l+4*n\n"
                             "sys.exit(0 if (m,p,n,names,o)==(1,2,2,['One','Three'],len(d)) else 1)\"";
  EXPECT_EQ(std::system(script.c_str()), 0);
}

TEST_F(AudioPluginDeviceTest, RestoringABagFollowsTheProgramsThePluginHas) {
  struct TRestoreCase {
    int mStoredPrograms;
    int mPluginPrograms;
    int mExpectedSelections;
  };
  // 1 into 8: only the active program, values there; 4 into 2: programs 0 and 1 renamed and
  // filled, then the active one; 4 into 0: values one after the other, no selection.
  const TRestoreCase cases[] = {{1, 8, 1}, {4, 2, 3}, {4, 0, 0}};
  for (const TRestoreCase& restoreCase : cases) {
    SCOPED_TRACE(std::to_string(restoreCase.mStoredPrograms) + " into " + std::to_string(restoreCase.mPluginPrograms));
    mHost->mPlugin = new TScriptedPlugin();
    Plugin().mParameters = {{TString(u"A")}};
    for (int k = 0; k < restoreCase.mPluginPrograms; ++k) {
      Plugin().mProgramNames.push_back(TString(u"P"));
    }
    const TPtr<TAudioPluginDevice> device = OpenedDevice();
    std::vector<TAudioPluginProgramState> programs;
    for (int k = 0; k < restoreCase.mStoredPrograms; ++k) {
      programs.push_back({TString(u"N") + TString(std::to_string(k).c_str()), {0.1f * static_cast<float>(k + 1)}});
    }
    const std::vector<uint8_t> bag = EncodeAudioPluginParameterBag(programs);
    device->ParameterChunk().SetData(bag.data(), bag.size());
    device->mParameterChunkType.SetEnumValue(TAudioPluginDevice::kParameterBag);
    device->mActiveProgram.SetValueSilently(0);
    Plugin().mSelections = 0;
    device->RestorePluginState();
    EXPECT_EQ(Plugin().mSelections, restoreCase.mExpectedSelections);
    if (restoreCase.mStoredPrograms == 4 && restoreCase.mPluginPrograms == 2) {
      EXPECT_EQ(Text(Plugin().mProgramNames[1]), "N1");
    }
    if (restoreCase.mPluginPrograms == 8) {
      EXPECT_EQ(Text(Plugin().mProgramNames[0]), "P");
    }
    if (restoreCase.mPluginPrograms == 0) {
      EXPECT_FLOAT_EQ(Plugin().mParameters[0].mValue, 0.4f);
    }
    EXPECT_FLOAT_EQ(device->MirrorParameter(0)->AudioValue().Value(), Plugin().mParameters[0].mValue);
  }
}

TEST_F(AudioPluginDeviceTest, BagsAreNeverReadPastTheirEnd) {
  const std::vector<uint8_t> bag =
      EncodeAudioPluginParameterBag({{TString(u"A"), {0.5f, 0.25f}}, {TString(u"B"), {1.0f, 0.0f}}});
  // Cut inside the second record: the first is kept.
  const TAudioPluginParameterBagReading cut =
      DecodeAudioPluginParameterBag(std::vector<uint8_t>(bag.begin(), bag.end() - 3));
  EXPECT_TRUE(cut.mTruncated);
  ASSERT_EQ(cut.mPrograms.size(), 1u);
  EXPECT_EQ(cut.mPrograms[0].mValues, (std::vector<float>{0.5f, 0.25f}));
  // A header announcing more than the bytes can hold makes nothing of that size.
  std::vector<uint8_t> huge = bag;
  huge[4] = 0xFF;
  huge[5] = 0xFF;
  huge[6] = 0xFF;
  huge[7] = 0x7F;
  const TAudioPluginParameterBagReading lying = DecodeAudioPluginParameterBag(huge);
  EXPECT_TRUE(lying.mTruncated);
  EXPECT_EQ(lying.mPrograms.size(), 2u);
  // The other byte order: every field swapped.
  std::vector<uint8_t> swapped;
  const auto swappedInt = [&](uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      swapped.push_back(static_cast<uint8_t>(value >> shift));
    }
  };
  swappedInt(1);
  swappedInt(1);
  swappedInt(1);
  swappedInt(1);
  swapped.push_back(0);
  swapped.push_back('Z');
  uint32_t half = 0;
  const float value = 0.5f;
  std::memcpy(&half, &value, 4);
  swappedInt(half);
  const TAudioPluginParameterBagReading other = DecodeAudioPluginParameterBag(swapped);
  EXPECT_FALSE(other.mTruncated);
  ASSERT_EQ(other.mPrograms.size(), 1u);
  EXPECT_EQ(Text(other.mPrograms[0].mName), "Z");
  EXPECT_EQ(other.mPrograms[0].mValues, (std::vector<float>{0.5f}));
}

TEST_F(AudioPluginDeviceTest, AnOldFormDeviceWithoutPluginKeepsItsProgramsOverASave) {
  mHost.reset();
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AudioPluginDevice doc_version=\"0\">"
      "<PluginType>VST</PluginType><PluginIdentifier>gone</PluginIdentifier>"
      "<ProgramNames><ProgramName>Warm</ProgramName></ProgramNames>"
      "<ParameterValues><ParameterValue><ParameterValue>0.5</ParameterValue></ParameterValue></ParameterValues>"
      "</AudioPluginDevice>";
  const TPtr<TAudioPluginDevice> device(new TAudioPluginDevice());
  device->LoadFromXmlMemory(xml.data(), xml.size());
  ASSERT_FALSE(device->HasPluginInstance());
  std::vector<uint8_t> bytes;
  device->SaveToXmlMemory(bytes, 0);
  const TPtr<TAudioPluginDevice> read(new TAudioPluginDevice());
  read->LoadFromXmlMemory(bytes.data(), bytes.size());
  EXPECT_EQ(read->mParameterChunkType.EnumValue(), TAudioPluginDevice::kParameterBag);
  const TAudioPluginParameterBagReading programs = DecodeAudioPluginParameterBag(
      std::vector<uint8_t>(read->ParameterChunk().Data(), read->ParameterChunk().Data() + read->ParameterChunk().Size()));
  ASSERT_EQ(programs.mPrograms.size(), 1u);
  EXPECT_EQ(Text(programs.mPrograms[0].mName), "Warm");
  EXPECT_EQ(programs.mPrograms[0].mValues, (std::vector<float>{0.5f}));
}

TEST_F(AudioPluginDeviceTest, PresetFoldersAndSideChainsFollowTheInstance) {
  const TPtr<TAudioPluginDevice> closed(new TAudioPluginDevice());
  closed->mPluginType.SetEnumValue(TAudioPlugin::kVST3);
  closed->SetNoInstantiate(true);
  closed->mPluginIdentifier = TString(u"com.test:fx#1|a");
  EXPECT_EQ(Text(closed->PresetSubFolderName()), "com.testfx1a");
  EXPECT_FALSE(closed->HasSideChainInput());

  const TPtr<TAudioPluginDevice> device = OpenedDevice();
  EXPECT_EQ(Text(device->PresetSubFolderName()), "VST3\\com.testfx1");
  EXPECT_FALSE(device->HasSideChainInput());
  Plugin().mSideChain = true;
  EXPECT_TRUE(device->HasSideChainInput());
  Plugin().mSynth = true;
  EXPECT_FALSE(device->HasSideChainInput());
}

TEST_F(AudioPluginDeviceTest, APluginInATrackChainKnowsItsTrack) {
  const TPtr<TKorvaneSong> song = NewSong();
  TSequencerTrack* track = InsertTrack(*song, 0, u"Bass");
  track->mColor = TColor(10, 20, 30);
  const TPtr<TAudioPluginDevice> device = OpenedDevice();
  track->FilterDevices().Devices().AppendNode(device.Get());
  EXPECT_EQ(Plugin().ChannelInfo().mTrackIndex, 0);
  EXPECT_EQ(Text(Plugin().ChannelInfo().mName), "Bass");
  EXPECT_TRUE(Plugin().ChannelInfo().mHasColor);
  EXPECT_EQ(Plugin().ChannelInfo().mGreen, 20);
  track->mName = TString(u"Sub");
  PumpUntilIdle();
  EXPECT_EQ(Text(Plugin().ChannelInfo().mName), "Sub");
  InsertTrack(*song, 0, u"Drums");
  PumpUntilIdle();
  EXPECT_EQ(Plugin().ChannelInfo().mTrackIndex, 1);
  // A plug-in outside a track chain is told nothing.
  const TPtr<TAudioPluginDevice> loose(new TAudioPluginDevice());
  loose->UpdateChannelInfo();
  EXPECT_EQ(loose->ChannelInfo().mTrackIndex, -1);
}
