#pragma once

// What the VST3 shell's tests share: shells made through the instance factory (kind VST3) in
// the start-up fixture of the VST 2.4 tests, and small host objects over the SDK's interface
// headers: a host application with a name, a component handler that records what the shell
// tells the host (edits, restarts with the role they came on, program-list changes), an event
// list, parameter changes with their queues, and process buffers for every bus.

#include "base/threads/ThreadManager.h"
#include "shell/engine/LumboPluginEngine.h"
#include "shell/instance/LumboPluginDocument.h"
#include "shell/vst3/Vst3PluginShell.h"
#include "tests/shell/Vst3TestHostObjects.h"
#include "tests/shell/VstShellTestSupport.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <public.sdk/source/common/memorystream.h>

#include <cstring>
#include <string>
#include <vector>

// What the shell told the host, in order: "begin 3", "perform 3 0.5", "end 3", "restart 20",
// "programs 2147483645 5", "dirty 1".
class TVst3TestComponentHandler final : public Steinberg::Vst::IComponentHandler,
                                        public Steinberg::Vst::IComponentHandler2,
                                        public Steinberg::Vst::IUnitHandler {
public:
  TVst3TestComponentHandler() { mCalls.reserve(256); }
  Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override {
    mCalls.push_back("begin " + std::to_string(id));
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override {
    char text[64];
    std::snprintf(text, sizeof(text), "perform %u %g", id, value);
    mCalls.push_back(text);
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override {
    mCalls.push_back("end " + std::to_string(id));
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override {
    mCalls.push_back("restart " + std::to_string(flags));
    mRestartOnGuiRole = CurrentThreadRole() == kThreadRoleGui;
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API notifyUnitSelection(Steinberg::Vst::UnitID) override { return Steinberg::kResultOk; }
  Steinberg::tresult PLUGIN_API notifyProgramListChange(Steinberg::Vst::ProgramListID list,
                                                        Steinberg::int32 program) override {
    mCalls.push_back("programs " + std::to_string(list) + " " + std::to_string(program));
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API setDirty(Steinberg::TBool state) override {
    mCalls.push_back("dirty " + std::to_string(state ? 1 : 0));
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API requestOpenEditor(Steinberg::FIDString) override { return Steinberg::kResultFalse; }
  Steinberg::tresult PLUGIN_API startGroupEdit() override { return Steinberg::kResultOk; }
  Steinberg::tresult PLUGIN_API finishGroupEdit() override { return Steinberg::kResultOk; }
  LUMBO_VST3_TEST_UNKNOWN(Steinberg::Vst::IComponentHandler)

  std::vector<std::string> mCalls;
  bool mRestartOnGuiRole = false;

private:
  Steinberg::tresult QueryMore(const Steinberg::TUID iid, void** object) {
    QUERY_INTERFACE(iid, object, Steinberg::Vst::IUnitHandler::iid, Steinberg::Vst::IUnitHandler)
    QUERY_INTERFACE(iid, object, Steinberg::Vst::IComponentHandler2::iid, Steinberg::Vst::IComponentHandler2)
    *object = nullptr;
    return Steinberg::kNoInterface;
  }
};

// Buffers for one stereo input bus and twelve stereo output buses, and the process data over
// them (32-bit samples, no context, no events until a test sets them).
struct TVst3TestBuffers {
  explicit TVst3TestBuffers(int frames, float fill = 0.5f, int outputBuses = 12)
      : mStorage(static_cast<std::size_t>(2 + 2 * outputBuses), std::vector<float>(static_cast<std::size_t>(frames), fill)),
        mPointers(mStorage.size()),
        mOutputs(static_cast<std::size_t>(outputBuses)) {
    for (std::size_t channel = 0; channel < mStorage.size(); ++channel) {
      mPointers[channel] = mStorage[channel].data();
    }
    mInput.numChannels = 2;
    mInput.channelBuffers32 = &mPointers[0];
    for (int bus = 0; bus < outputBuses; ++bus) {
      mOutputs[static_cast<std::size_t>(bus)].numChannels = 2;
      mOutputs[static_cast<std::size_t>(bus)].channelBuffers32 = &mPointers[static_cast<std::size_t>(2 + 2 * bus)];
    }
    mData.symbolicSampleSize = Steinberg::Vst::kSample32;
    mData.numSamples = frames;
    mData.numInputs = 1;
    mData.inputs = &mInput;
    mData.numOutputs = outputBuses;
    mData.outputs = mOutputs.data();
  }
  // Output bus `bus`, channel `channel`.
  std::vector<float>& Output(int bus, int channel) {
    return mStorage[static_cast<std::size_t>(2 + 2 * bus + channel)];
  }

  std::vector<std::vector<float>> mStorage;
  std::vector<float*> mPointers;
  Steinberg::Vst::AudioBusBuffers mInput{};
  std::vector<Steinberg::Vst::AudioBusBuffers> mOutputs;
  Steinberg::Vst::ProcessData mData{};
};

class Vst3ShellTest : public VstShellTest {
protected:
  void TearDown() override {
    for (TVst3PluginShell* shell : mInitialized) {
      static_cast<Steinberg::Vst::IComponent*>(shell)->terminate();
    }
    mInitialized.clear();
    VstShellTest::TearDown();
  }

  // A VST3 shell from the instance factory, not yet initialised.
  TVst3PluginShell& NewVst3Shell() {
    TAudioPluginShell* shell = CreatePluginShellInstance(EPluginShellKind::kVst3, nullptr);
    EXPECT_NE(shell, nullptr);
    mShells.push_back(shell);
    return *static_cast<TVst3PluginShell*>(shell);
  }
  // Initialised in a host named "LumboTestHost", with the recording component handler.
  TVst3PluginShell& NewInitializedShell() {
    TVst3PluginShell& shell = NewVst3Shell();
    EXPECT_EQ(Component(shell)->initialize(&mHostApplication), Steinberg::kResultOk);
    mInitialized.push_back(&shell);
    Controller(shell)->setComponentHandler(&mHandler);
    return shell;
  }
  // Set up at 48 kHz with the given maximum block size, and active.
  static void SetUp48k(TVst3PluginShell& shell, int maximum) {
    Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, maximum, 48000.0};
    EXPECT_EQ(Processor(shell)->setupProcessing(setup), Steinberg::kResultOk);
    EXPECT_EQ(Component(shell)->setActive(true), Steinberg::kResultOk);
  }

  static Steinberg::Vst::IComponent* Component(TVst3PluginShell& shell) { return &shell; }
  static Steinberg::Vst::IAudioProcessor* Processor(TVst3PluginShell& shell) { return &shell; }
  static Steinberg::Vst::IEditController* Controller(TVst3PluginShell& shell) { return &shell; }
  static Steinberg::Vst::IUnitInfo* Units(TVst3PluginShell& shell) { return &shell; }
  static Steinberg::Vst::IMidiMapping* MidiMapping(TVst3PluginShell& shell) { return &shell; }

  TVst3TestHostApplication mHostApplication{u"LumboTestHost"};
  TVst3TestComponentHandler mHandler;
  std::vector<TVst3PluginShell*> mInitialized;
};

// The product's engine, recording what the shell hands it: the chunk sizes and events of its
// MIDI input, the sample offsets of the commands posted to it and the transport records; with
// a latency and inactive outputs that a test sets. Records go into arrays reserved ahead, so
// that the allocation trap sees only the shell.
class TVst3RecordingEngine : public TLumboPluginEngine {
public:
  explicit TVst3RecordingEngine(TLumboPluginDocument* document) : TLumboPluginEngine(document) {
    mMidiChunks.reserve(256);
    mMidiEvents.reserve(4096);
    mCommandOffsets.reserve(4096);
    mTransportFlags.reserve(256);
  }
  static TAudioPluginShell::TEngine* Make(TLumboPluginDocument* document) { return new TVst3RecordingEngine(document); }

  void ProcessMidiInput(std::span<const THostMidiEvent> events) override {
    mMidiChunks.push_back(static_cast<int>(events.size()));
    mMidiEvents.insert(mMidiEvents.end(), events.begin(), events.end());
    TLumboPluginEngine::ProcessMidiInput(events);
  }
  int LatencyInSamples() const override { return mLatency >= 0 ? mLatency : TLumboPluginEngine::LatencyInSamples(); }
  bool IsOutputActive(int pairIndex) override {
    return (mInactiveOutputs & (1u << pairIndex)) == 0 &&
           (mAllOutputsActive || TLumboPluginEngine::IsOutputActive(pairIndex));
  }
  void PostCommand(TCommand* command, int sampleOffset) override {
    mCommandOffsets.push_back(sampleOffset);
    TLumboPluginEngine::PostCommand(command, sampleOffset);
  }
  void Process(TBufferList inputsLeft, TBufferList inputsRight, TBufferList outputsLeft, TBufferList outputsRight,
               int frames, const THostTimeInfo* transport) override {
    mTransportFlags.push_back(transport ? static_cast<int64_t>(transport->mFlags.Load()) : -1);
    TLumboPluginEngine::Process(inputsLeft, inputsRight, outputsLeft, outputsRight, frames, transport);
  }

  std::vector<int> mMidiChunks;
  std::vector<THostMidiEvent> mMidiEvents;
  std::vector<int> mCommandOffsets;
  std::vector<int64_t> mTransportFlags;
  int mLatency = -1;
  uint32_t mInactiveOutputs = 0;
  // Every output not marked inactive counts as active (the product's engine answers for the
  // outputs its song uses).
  bool mAllOutputsActive = false;
};

// Shells over the recording engine.
class Vst3RecordingShellTest : public Vst3ShellTest {
protected:
  void SetUp() override {
    Vst3ShellTest::SetUp();
    SetPluginEngineMakerForTesting(&TVst3RecordingEngine::Make);
  }
  void TearDown() override {
    SetPluginEngineMakerForTesting(nullptr);
    Vst3ShellTest::TearDown();
  }
  static TVst3RecordingEngine& Recording(TVst3PluginShell& shell) {
    return *static_cast<TVst3RecordingEngine*>(shell.Engine());
  }
};
