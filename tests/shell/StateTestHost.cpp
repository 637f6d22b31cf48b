// A host that saves the plug-in's state and restores it the way hosts restore a project, as a
// VST 2.4 or a VST3 host, and checks that a reload leaves the instrument exactly as it was.
// Exit code 0 when every check held; each failed check prints a line.
//   StateTestHost vst2|vst3 <library> <resource folder> <instrument file>
// The instrument (a looped sine whose pitch-bend and channel-pressure macros are mapped, saved
// at 132 beats per minute) is the first instance's state, which it saves back. A fresh
// instance restores that state as hosts do: VST 2.4 the chunk, then every parameter set again
// to the value read from it; VST3 the component's state and the controller's, then every
// parameter written back with the value read from it (the hidden MIDI ones included), to the
// controller and into the first block. It then renders eight notes bit for bit as the first
// did, and saves the same bytes. Two more instances given the state return it unchanged, one
// after a block at the state's tempo; a block at another tempo makes that tempo the one saved.
// The state's archive passes "unzip -t" and its samples "flac -t".
// The user folders live in a temporary folder made here.

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <public.sdk/source/common/memorystream.h>

#include "hosting/vst2/Vst2Interface.h"
#include "tests/shell/TestHostSupport.h"
#include "tests/shell/Vst3TestHostObjects.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

using namespace test_host;

constexpr int kStateFrames = 256;
constexpr double kStateRate = 48000.0;

// Output channels the instances render into: twelve stereo pairs, "Out 01" first.
constexpr int kStateOutputChannels = 24;

// One plug-in instance as the round trip drives it, in either format.
class TStateInstance {
public:
  virtual ~TStateInstance() = default;
  // The format's state: VST3's component state, VST 2.4's bank chunk.
  virtual std::vector<uint8_t> State() = 0;
  virtual void SetState(const std::vector<uint8_t>& state) = 0;
  // What hosts do after restoring a project: every parameter set again to the value read.
  virtual void WriteEveryParameterBack() = 0;
  // Resumed at 48 kHz in blocks of 256 frames with the host's tempo (stopped): a first block
  // with the eight notes when asked, then `blocks` more, then suspended. "Out 01", block by
  // block, left then right.
  virtual std::vector<float> Render(double tempo, bool notes, int blocks) = 0;
  // The instrument file that a state holds.
  virtual std::vector<uint8_t> InstrumentOf(const std::vector<uint8_t>& state) const = 0;
  // The state that holds an instrument file.
  virtual std::vector<uint8_t> StateOf(const std::vector<uint8_t>& instrument) const = 0;
};

// Buffers of one block: a stereo input, then the outputs.
struct TStateBlockBuffers {
  TStateBlockBuffers() : mStorage(2 + kStateOutputChannels, std::vector<float>(kStateFrames)) {
    for (auto& channel : mStorage) {
      mPointers.push_back(channel.data());
    }
  }
  void Clear() {
    for (auto& channel : mStorage) {
      std::fill(channel.begin(), channel.end(), 0.0f);
    }
  }
  void KeepFirstOutput(std::vector<float>& rendered) const {
    rendered.insert(rendered.end(), mStorage[2].begin(), mStorage[2].end());
    rendered.insert(rendered.end(), mStorage[3].begin(), mStorage[3].end());
  }

  std::vector<std::vector<float>> mStorage;
  std::vector<float*> mPointers;
};

// ---- VST 2.4

// The host's transport while a block is processed: stopped, at the tempo of the render.
VstTimeInfo gStateTransport{};

VstIntPtr StateHostCallback(AEffect*, int32_t opcode, int32_t, VstIntPtr, void* ptr, float) {
  switch (opcode) {
    case audioMasterVersion:
      return 2400;
    case audioMasterGetTime:
      return reinterpret_cast<VstIntPtr>(&gStateTransport);
    case audioMasterGetVendorString:
    case audioMasterGetProductString:
      std::strcpy(static_cast<char*>(ptr), "StateTestHost");
      return 1;
    default:
      return 0;
  }
}

class TVst2StateInstance final : public TStateInstance {
public:
  explicit TVst2StateInstance(AEffect* effect) : mEffect(effect) { Dispatch(effOpen); }
  ~TVst2StateInstance() override { Check(Dispatch(effClose) == 1, "the instance closes"); }

  std::vector<uint8_t> State() override {
    void* data = nullptr;
    const VstIntPtr size = Dispatch(effGetChunk, 0, 0, &data);
    Check(size > 0 && data, "the chunk is saved");
    if (size <= 0 || !data) {
      return {};
    }
    return std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  }
  void SetState(const std::vector<uint8_t>& state) override {
    std::vector<uint8_t> copy = state;
    Dispatch(effSetChunk, 0, static_cast<VstIntPtr>(copy.size()), copy.data());
  }
  void WriteEveryParameterBack() override {
    Check(mEffect->numParams == 8, "eight parameters");
    for (int32_t index = 0; index < mEffect->numParams; ++index) {
      mEffect->setParameter(mEffect, index, mEffect->getParameter(mEffect, index));
    }
  }
  std::vector<float> Render(double tempo, bool notes, int blocks) override {
    gStateTransport = VstTimeInfo{};
    gStateTransport.sampleRate = kStateRate;
    gStateTransport.tempo = tempo;
    gStateTransport.flags = kVstTempoValid;
    Dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(kStateRate));
    Dispatch(effSetBlockSize, 0, kStateFrames);
    Dispatch(effMainsChanged, 0, 1);
    std::vector<float> rendered;
    TStateBlockBuffers buffers;
    for (int block = 0; block <= blocks; ++block) {
      if (block == 0 && notes) {
        SendNotes();
      }
      buffers.Clear();
      mEffect->processReplacing(mEffect, buffers.mPointers.data(), buffers.mPointers.data() + 2, kStateFrames);
      gStateTransport.samplePos += kStateFrames;
      buffers.KeepFirstOutput(rendered);
    }
    Dispatch(effMainsChanged, 0, 0);
    return rendered;
  }
  std::vector<uint8_t> InstrumentOf(const std::vector<uint8_t>& state) const override { return state; }
  std::vector<uint8_t> StateOf(const std::vector<uint8_t>& instrument) const override { return instrument; }

private:
  VstIntPtr Dispatch(int32_t opcode, int32_t index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f) {
    return mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt);
  }
  void SendNotes() {
    VstMidiEvent events[8]{};
    struct {
      int32_t mNumEvents;
      VstIntPtr mReserved;
      VstEvent* mEvents[8];
    } list{8, 0, {}};
    for (int index = 0; index < 8; ++index) {
      VstMidiEvent& event = events[index];
      event.type = kVstMidiType;
      event.byteSize = sizeof(VstMidiEvent);
      event.deltaFrames = kRoundTripNotes[index].mOffset;
      event.midiData[0] = static_cast<char>(0x90);
      event.midiData[1] = static_cast<char>(kRoundTripNotes[index].mPitch);
      event.midiData[2] = 100;
      list.mEvents[index] = reinterpret_cast<VstEvent*>(&event);
    }
    Dispatch(effProcessEvents, 0, 0, &list);
  }

  AEffect* mEffect;
};

// ---- VST3

class TVst3StateInstance final : public TStateInstance {
public:
  TVst3StateInstance(IComponent* component, IHostApplication* host)
      : mComponent(component),
        mController(Query<IEditController>(component)),
        mProcessor(Query<IAudioProcessor>(component)) {
    Check(mController && mProcessor && component->initialize(host) == kResultOk, "the instance initialises");
  }
  ~TVst3StateInstance() override {
    if (mController) {
      mController->release();
    }
    if (mProcessor) {
      mProcessor->release();
    }
    mComponent->terminate();
    mComponent->release();
  }

  std::vector<uint8_t> State() override {
    MemoryStream stream;
    Check(mComponent->getState(&stream) == kResultOk, "the state is saved");
    const auto* data = reinterpret_cast<const uint8_t*>(stream.getData());
    return std::vector<uint8_t>(data, data + stream.getSize());
  }
  // The component's state, then the controller's from the same bytes, as hosts restore one.
  void SetState(const std::vector<uint8_t>& state) override {
    MemoryStream stream;
    int32 written = 0;
    stream.write(const_cast<uint8_t*>(state.data()), static_cast<int32>(state.size()), &written);
    stream.seek(0, IBStream::kIBSeekSet, nullptr);
    Check(mComponent->setState(&stream) == kResultOk, "the component takes the state");
    stream.seek(0, IBStream::kIBSeekSet, nullptr);
    Check(mController && mController->setComponentState(&stream) == kResultOk, "the controller takes the state");
  }
  void WriteEveryParameterBack() override {
    if (mController) {
      mWrittenBack = test_host::WriteEveryParameterBack(*mController);
    }
    Check(mWrittenBack.mQueues.size() == 14, "the preset, the macros and the hidden MIDI parameters are written back");
  }
  // The parameters written back go with the first block.
  std::vector<float> Render(double tempo, bool notes, int blocks) override {
    std::vector<float> rendered;
    ProcessSetup setup{kRealtime, kSample32, kStateFrames, kStateRate};
    if (!mProcessor || mProcessor->setupProcessing(setup) != kResultOk || mComponent->setActive(true) != kResultOk) {
      Check(false, "the instance is set up at 48 kHz and 256 frames");
      return rendered;
    }
    mProcessor->setProcessing(true);
    TStateBlockBuffers buffers;
    AudioBusBuffers input{};
    input.numChannels = 2;
    input.channelBuffers32 = &buffers.mPointers[0];
    AudioBusBuffers outputs[kStateOutputChannels / 2]{};
    for (int bus = 0; bus < kStateOutputChannels / 2; ++bus) {
      outputs[bus].numChannels = 2;
      outputs[bus].channelBuffers32 = &buffers.mPointers[static_cast<std::size_t>(2 + 2 * bus)];
    }
    ProcessContext context{};
    context.state = ProcessContext::kTempoValid;
    context.sampleRate = kStateRate;
    context.tempo = tempo;
    for (int block = 0; block <= blocks; ++block) {
      TVst3TestEventList events;
      if (block == 0 && notes) {
        for (const THostNote& note : kRoundTripNotes) {
          events.AddNoteOn(note.mPitch, note.mOffset);
        }
      }
      ProcessData data{};
      data.processMode = kRealtime;
      data.symbolicSampleSize = kSample32;
      data.numSamples = kStateFrames;
      data.numInputs = 1;
      data.inputs = &input;
      data.numOutputs = kStateOutputChannels / 2;
      data.outputs = outputs;
      data.inputEvents = &events;
      data.inputParameterChanges = block == 0 ? &mWrittenBack : nullptr;
      data.processContext = &context;
      buffers.Clear();
      Check(mProcessor->process(data) == kResultOk, "a block is processed");
      context.projectTimeSamples += kStateFrames;
      buffers.KeepFirstOutput(rendered);
    }
    mWrittenBack.mQueues.clear();
    mProcessor->setProcessing(false);
    mComponent->setActive(false);
    return rendered;
  }
  // A 32-bit little-endian byte count, then the instrument file.
  std::vector<uint8_t> InstrumentOf(const std::vector<uint8_t>& state) const override {
    return state.size() < 4 ? std::vector<uint8_t>() : std::vector<uint8_t>(state.begin() + 4, state.end());
  }
  std::vector<uint8_t> StateOf(const std::vector<uint8_t>& instrument) const override {
    const auto count = static_cast<uint32_t>(instrument.size());
    std::vector<uint8_t> state = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
                                  static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 24)};
    state.insert(state.end(), instrument.begin(), instrument.end());
    return state;
  }

private:
  IComponent* mComponent;
  IEditController* mController;
  IAudioProcessor* mProcessor;
  TVst3TestParameterChanges mWrittenBack;
};

// ---- the round trip

// A fresh instance of the format, or null.
using TNewStateInstance = std::unique_ptr<TStateInstance> (*)(void* context);

void RoundTrip(TNewStateInstance make, void* context, const std::string& home, const std::vector<uint8_t>& fixture) {
  const std::unique_ptr<TStateInstance> first = make(context);
  if (!first) {
    return;
  }
  first->SetState(first->StateOf(fixture));
  const std::vector<uint8_t> saved = first->State();
  const std::string document = CheckStateArchive(home, "saved", first->InstrumentOf(saved));
  Check(document.find("<BeatsPerMin>132</BeatsPerMin>") != std::string::npos, "the state keeps its tempo");
  const std::vector<float> before = first->Render(kRoundTripTempo, true, kRoundTripBlocks);
  Check(Peak(before) > 0.01f, "the notes sound: peak " + std::to_string(Peak(before)));

  const std::unique_ptr<TStateInstance> reloaded = make(context);
  if (!reloaded) {
    return;
  }
  reloaded->SetState(saved);
  reloaded->WriteEveryParameterBack();
  Check(reloaded->Render(kRoundTripTempo, true, kRoundTripBlocks) == before,
        "after the reload the notes render bit for bit as before");
  const std::vector<uint8_t> again = reloaded->State();
  Check(again == saved, "saved again after the reload: the same bytes");
  CheckStateArchive(home, "reloaded", reloaded->InstrumentOf(again));

  const std::unique_ptr<TStateInstance> processing = make(context);
  const std::unique_ptr<TStateInstance> idle = make(context);
  if (!processing || !idle) {
    return;
  }
  processing->SetState(saved);
  idle->SetState(saved);
  processing->Render(kRoundTripTempo, false, 0);
  const std::vector<uint8_t> processed = processing->State();
  Check(processed == idle->State() && processed == saved,
        "two instances given the state return it unchanged, with a block processed and without");
  // The host's tempo, once told, is the one a state records.
  processing->Render(90.0, false, 0);
  const std::string moved = CheckStateArchive(home, "elsewhere", processing->InstrumentOf(processing->State()));
  Check(moved.find("<BeatsPerMin>90</BeatsPerMin>") != std::string::npos, "a state saved at 90 BPM records 90");
}

// ---- the formats' entries

using TVstMain = AEffect* (*)(audioMasterCallback);

int RunVst2(void* library, const std::string& home, const std::vector<uint8_t>& fixture) {
  auto main = PluginExport<TVstMain>(library, "VSTPluginMain");
  if (!main) {
    return 3;
  }
  RoundTrip(
      [](void* context) -> std::unique_ptr<TStateInstance> {
        AEffect* effect = reinterpret_cast<TVstMain>(context)(&StateHostCallback);
        Check(effect != nullptr, "an instance is made");
        return effect ? std::make_unique<TVst2StateInstance>(effect) : nullptr;
      },
      reinterpret_cast<void*>(main), home, fixture);
  return 0;
}

struct TVst3StateFactory {
  IPluginFactory* mFactory;
  PClassInfo mClass{};
  TVst3TestHostApplication mHost{u"StateTestHost"};
};

int RunVst3(void* library, const std::string& home, const std::vector<uint8_t>& fixture) {
  using TModuleEntry = bool (*)(void*);
  using TModuleExit = bool (*)();
  using TGetFactory = IPluginFactory* (*)();
  auto entry = PluginExport<TModuleEntry>(library, "ModuleEntry");
  auto exit = PluginExport<TModuleExit>(library, "ModuleExit");
  auto getFactory = PluginExport<TGetFactory>(library, "GetPluginFactory");
  if (!entry || !exit || !getFactory) {
    return 3;
  }
  Check(entry(library), "ModuleEntry answers true");
  TVst3StateFactory factory{getFactory()};
  if (factory.mFactory) {
    factory.mFactory->getClassInfo(0, &factory.mClass);
    RoundTrip(
        [](void* context) -> std::unique_ptr<TStateInstance> {
          auto& made = *static_cast<TVst3StateFactory*>(context);
          IComponent* component = Create(made.mFactory, made.mClass.cid);
          Check(component != nullptr, "an instance is made");
          return component ? std::make_unique<TVst3StateInstance>(component, &made.mHost) : nullptr;
        },
        &factory, home, fixture);
    factory.mFactory->release();
  }
  Check(exit(), "ModuleExit answers true");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string format = argc == 5 ? argv[1] : "";
  if (format != "vst2" && format != "vst3") {
    std::fprintf(stderr, "usage: StateTestHost vst2|vst3 <library> <resource folder> <instrument file>\n");
    return 64;
  }
  const std::vector<uint8_t> fixture = ReadFile(argv[4]);
  if (fixture.empty()) {
    std::fprintf(stderr, "no instrument file at %s\n", argv[4]);
    return 66;
  }
  const std::string home = MakeHostHome("/tmp/lumbo-state-host-XXXXXX", argv[3]);
  if (home.empty()) {
    return 65;
  }
  void* library = OpenPluginLibrary(argv[2]);
  if (!library) {
    return 2;
  }
  const int result = format == "vst2" ? RunVst2(library, home, fixture) : RunVst3(library, home, fixture);
  dlclose(library);
  RemoveHostHome(home);
  return result != 0 ? result : (gFailures == 0 ? 0 : 1);
}
