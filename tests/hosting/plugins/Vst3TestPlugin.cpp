// The VST3 test plug-ins of the hosting tests, one module per kind (LUMBO_TEST_PLUGIN_KIND):
// a single-component effect, a synth with separate component and controller, a module with
// two audio classes, and plug-ins that misbehave in one way each. Every call the host makes
// is appended to a call log that the tests read through the exported functions at the end.
// Each kind can also be told to throw a C++ exception out of a family of its calls
// (LumboTestPluginRequestThrow), as plug-ins written with exceptions do when something fails.

#include <base/source/fobject.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstchannelcontextinfo.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <public.sdk/source/common/pluginview.h>
#include <public.sdk/source/vst/vstcomponent.h>
#include <public.sdk/source/vst/vsteditcontroller.h>

#include "Vst3TestPluginThrows.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <xmmintrin.h>

#include <X11/Xlib.h>

// C linkage keeps the names unmangled, so a host or test can look them up by name in the loaded
// module; default visibility keeps them exported even where the module is built with hidden
// symbols.
#define LUMBO_TEST_EXPORT extern "C" __attribute__((visibility("default")))

using namespace Steinberg;

// The view interface's identifier, which the SDK copy declares but does not define (its edit
// controller answers it).
namespace Steinberg {
DEF_CLASS_IID(IPlugView)
DEF_CLASS_IID(IPlugFrame)
namespace Linux {
// TTestView needs these three at link time: it asks its frame for IRunLoop, and its queryInterface
// compares against the identifiers of ITimerHandler and IEventHandler.
DEF_CLASS_IID(IRunLoop)
DEF_CLASS_IID(ITimerHandler)
DEF_CLASS_IID(IEventHandler)
}  // namespace Linux
}  // namespace Steinberg

namespace {

// The numbers are shared with the build, which passes one of them as LUMBO_TEST_PLUGIN_KIND. They
// also go into the last word of the class identifiers below, so renumbering a kind changes the
// identifiers its module registers.
enum TTestKind {
  kKindEffect = 0,       // component and controller in one object
  kKindSynth = 1,        // separate component and controller, sub category "Instrument"
  kKindShell = 2,        // two audio classes and a controller class
  kKindInitNotImpl = 3,  // initialize answers kNotImplemented
  kKindInitFalse = 4,    // initialize answers kResultFalse
  kKindNo32 = 5,         // refuses 32-bit samples
  kKindTail = 6,         // infinite tail
  kKindCrash = 7,        // crashes inside getTailSamples when asked to
  kKindFtz = 8,          // clears flush-to-zero inside setProcessing
  kKindWaves = 9,        // the synth under the vendor "Waves"
  kKindRouter = 10,      // main and side-chain inputs, a mono output, two event inputs
};

// Fixed when the module is built, so each comparison with kKind below has one outcome per module.
// They are plain ifs and not preprocessor blocks, so the branches of the other kinds must still
// compile.
constexpr int kKind = LUMBO_TEST_PLUGIN_KIND;
// Both kinds get the event input, the program list, the extra parameters and the sine. What sets
// the Waves kind apart is its vendor text and two more output buses.
constexpr bool kFullSynth = kKind == kKindSynth || kKind == kKindWaves;

// Guards gLog, since the host may call from its audio thread and its main thread at once. It is
// not recursive: code that holds it must not call Log.
std::mutex gLogLock;
std::string gLog;
int gCrashRequested = 0;
int gMappingQueries = 0;
int gAddInputBus = 0;
int gBadChannelCount = 0;
int gProgramCount = 8;

// The closing ';' lets a test match a whole entry: "program.setProgramData;" does not match
// "program.setProgramData(other);". Appending takes the lock and may allocate, also when called
// from process.
void Log(const char* what) {
  std::lock_guard<std::mutex> lock(gLogLock);
  gLog += what;
  gLog += ';';
}

// A bit mask with one bit per family of calls; 0 throws nothing. It is atomic because a test may
// set it while the host calls on other threads, and relaxed loads are enough because no other data
// is handed over with it.
std::atomic<int> gThrowingCalls{0};

// What a plug-in throws: an exception of its own kind, unknown to the host.
struct TTestPluginFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Kept out of line so that the throw sits behind a real call for both users, ThrowIfAsked and
// LumboTestPluginThrowAndCatch, and the unwinding starts from the same function in each.
[[gnu::noinline]] void Fail(const char* call) { throw TTestPluginFailure(call); }

// One set bit of the family is enough, so a mask that combines two families makes the calls of
// both throw. Where a method calls Log first, the log still shows the call that failed.
void ThrowIfAsked(int family, const char* call) {
  if ((gThrowingCalls.load(std::memory_order_relaxed) & family) != 0) {
    Fail(call);
  }
}

// The last word carries the kind, so modules of different kinds loaded into one process do not
// share identifiers: the router, kind 10, ends in 0x0000000A.
const FUID kProcessorId(0x4C554D42, 0x54455354, 0x50524F43, 0x00000000u + kKind);
const FUID kControllerId(0x4C554D42, 0x54455354, 0x43545254, 0x00000000u + kKind);
// The extra 0x100 keeps the second audio class apart from the first within one module: for the
// shell, kind 2, the last words are 0x00000102 and 0x00000002.
const FUID kSecondProcessorId(0x4C554D42, 0x54455354, 0x50524F43, 0x00000100u + kKind);

// The processor side: stereo in and out (a synth: out only, plus an event input).
class TTestProcessor : public Vst::Component, public Vst::IAudioProcessor, public Vst::IProgramListData {
public:
  // Names the controller class that the host reads from the component and then passes to
  // createInstance. Both audio classes of the shell go through here, so they share one controller
  // class.
  explicit TTestProcessor(const char* name) : mName(name) { setControllerClass(kControllerId); }

  // The base is initialized first, and a refusal from it returns before any bus is added. The
  // buses are then made here and not in the constructor, so the bus lists are empty until the host
  // has called initialize.
  tresult PLUGIN_API initialize(FUnknown* context) override {
    Log("component.initialize");
    ThrowIfAsked(kVst3ThrowCreation, "component.initialize");
    const tresult result = Component::initialize(context);
    if (result != kResultOk) {
      return result;
    }
    if (kKind == kKindRouter) {
      // The order of the push_back calls sets the bus indices: main is input 0 and the side chain
      // input 1. The 0 passed for "Side" leaves out kDefaultActive, so that bus starts inactive
      // until the host calls activateBus. owned() takes over the reference that new created,
      // without adding one.
      audioInputs.push_back(owned(new Vst::AudioBus(STR16("Main"), Vst::kMain, Vst::BusInfo::kDefaultActive,
                                                     Vst::SpeakerArr::kStereo)));
      audioInputs.push_back(owned(new Vst::AudioBus(STR16("Side"), Vst::kAux, 0, Vst::SpeakerArr::kStereo)));
      audioOutputs.push_back(owned(new Vst::AudioBus(STR16("Mono"), Vst::kMain, Vst::BusInfo::kDefaultActive,
                                                      Vst::SpeakerArr::kMono)));
      eventInputs.push_back(owned(new Vst::EventBus(STR16("Notes"), Vst::kMain, Vst::BusInfo::kDefaultActive, 16)));
      eventInputs.push_back(owned(new Vst::EventBus(STR16("More"), Vst::kAux, 0, 16)));
      return kResultOk;
    }
    if (!kFullSynth) {
      audioInputs.push_back(owned(new Vst::AudioBus(STR16("In"), Vst::kMain, Vst::BusInfo::kDefaultActive,
                                                     Vst::SpeakerArr::kStereo)));
    } else {
      eventInputs.push_back(owned(new Vst::EventBus(STR16("Events"), Vst::kMain, Vst::BusInfo::kDefaultActive, 16)));
    }
    audioOutputs.push_back(owned(new Vst::AudioBus(STR16("Out"), Vst::kMain, Vst::BusInfo::kDefaultActive,
                                                    Vst::SpeakerArr::kStereo)));
    if (kKind == kKindWaves) {
      audioOutputs.push_back(owned(new Vst::AudioBus(STR16("Out 2"), Vst::kAux, 0, Vst::SpeakerArr::kStereo)));
      audioOutputs.push_back(owned(new Vst::AudioBus(STR16("Out 3"), Vst::kAux, 0, Vst::SpeakerArr::kStereo)));
    }
    // Both refusing kinds answer only after the base is initialized and the buses exist. A host
    // that carries on in spite of the answer therefore finds a stereo input and output, and
    // terminate has real work to undo.
    if (kKind == kKindInitNotImpl) {
      return kNotImplemented;
    }
    if (kKind == kKindInitFalse) {
      return kResultFalse;
    }
    return kResultOk;
  }
  tresult PLUGIN_API terminate() override {
    Log("component.terminate");
    // The release calls throw once their work is done: what the plug-in holds goes all the same.
    const tresult result = Component::terminate();
    ThrowIfAsked(kVst3ThrowRelease, "component.terminate");
    return result;
  }
  tresult PLUGIN_API connect(Vst::IConnectionPoint* other) override {
    Log("component.connect");
    return Component::connect(other);
  }
  tresult PLUGIN_API disconnect(Vst::IConnectionPoint* other) override {
    Log("component.disconnect");
    const tresult result = Component::disconnect(other);
    ThrowIfAsked(kVst3ThrowRelease, "component.disconnect");
    return result;
  }
  // No state is kept, so on and off differ only in the log. A request to throw on activation hits
  // the switch-off as well as the switch-on.
  tresult PLUGIN_API setActive(TBool state) override {
    Log(state ? "component.setActive(1)" : "component.setActive(0)");
    ThrowIfAsked(kVst3ThrowActivation, "component.setActive");
    return kResultOk;
  }
  tresult PLUGIN_API setState(IBStream* state) override {
    Log("component.setState");
    ThrowIfAsked(kVst3ThrowState, "component.setState");
    int32 read = 0;
    int32 value = 0;
    // Accepts exactly four bytes holding 0x1234, which is what getState writes. A short stream, or
    // the 0x5678 that TTestController writes, is refused, so state handed to the wrong half shows
    // up as a failure; mState is left alone then.
    if (state->read(&value, sizeof(value), &read) != kResultOk || read != sizeof(value) || value != 0x1234) {
      return kResultFalse;
    }
    mState = value;
    return kResultOk;
  }
  tresult PLUGIN_API getState(IBStream* state) override {
    Log("component.getState");
    ThrowIfAsked(kVst3ThrowState, "component.getState");
    int32 written = 0;
    return state->write(&mState, sizeof(mState), &written);
  }

  // Refuses every proposal, so the buses keep the arrangements given in initialize. The proposal
  // is logged as decimal speaker masks: stereo is left plus right, 1 + 2, so one stereo bus each
  // way reads "in=3 out=3" and two stereo inputs read "in=3,3".
  tresult PLUGIN_API setBusArrangements(Vst::SpeakerArrangement* inputs, int32 inputCount,
                                        Vst::SpeakerArrangement* outputs, int32 outputCount) override {
    ThrowIfAsked(kVst3ThrowBuses, "processor.setBusArrangements");
    std::string text = "processor.setBusArrangements in=";
    for (int32 i = 0; i < inputCount; ++i) {
      text += std::to_string(inputs[i]) + (i + 1 < inputCount ? "," : "");
    }
    text += " out=";
    for (int32 i = 0; i < outputCount; ++i) {
      text += std::to_string(outputs[i]) + (i + 1 < outputCount ? "," : "");
    }
    Log(text.c_str());
    return kResultFalse;
  }
  // Logged for the router alone, which has buses that start inactive. Switching on its side chain
  // reads "component.activateBus(audio,in,1,1)": media type, direction, index, state. The base
  // does the actual switching.
  tresult PLUGIN_API activateBus(Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state) override {
    ThrowIfAsked(kVst3ThrowBuses, "component.activateBus");
    if (kKind == kKindRouter) {
      char text[64];
      std::snprintf(text, sizeof(text), "component.activateBus(%s,%s,%d,%d)", type == Vst::kAudio ? "audio" : "event",
                    dir == Vst::kInput ? "in" : "out", index, state ? 1 : 0);
      Log(text);
    }
    return Component::activateBus(type, dir, index, state);
  }
  int32 PLUGIN_API getBusCount(Vst::MediaType type, Vst::BusDirection dir) override {
    ThrowIfAsked(kVst3ThrowBuses, "component.getBusCount");
    // The extra bus is added on whichever count is asked for next, even that of outputs or events.
    // The size test makes it happen once, as the list then holds three; clearing gAddInputBus
    // later does not take the bus away again.
    if (kKind == kKindRouter && gAddInputBus != 0 && audioInputs.size() == 2) {
      audioInputs.push_back(owned(new Vst::AudioBus(STR16("Extra"), Vst::kAux, 0, Vst::SpeakerArr::kStereo)));
    }
    return Component::getBusCount(type, dir);
  }
  tresult PLUGIN_API getBusInfo(Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& info) override {
    ThrowIfAsked(kVst3ThrowBuses, "component.getBusInfo");
    const tresult result = Component::getBusInfo(type, dir, index, info);
    // Only the reported number changes. The bus itself stays mono and getBusArrangement still
    // answers mono, so the two answers contradict each other while the count is set.
    if (kKind == kKindRouter && gBadChannelCount != 0 && type == Vst::kAudio && dir == Vst::kOutput) {
      info.channelCount = gBadChannelCount;
    }
    return result;
  }
  tresult PLUGIN_API getBusArrangement(Vst::BusDirection dir, int32 index, Vst::SpeakerArrangement& arrangement) override {
    Vst::BusList* list = getBusList(Vst::kAudio, dir);
    // The range is checked before the element is touched, and the list is null for a direction the
    // component does not know. The cast below holds because a list asked for with kAudio contains
    // AudioBus objects only.
    if (list == nullptr || index < 0 || index >= static_cast<int32>(list->size())) {
      return kInvalidArgument;
    }
    arrangement = static_cast<Vst::AudioBus*>(list->at(static_cast<size_t>(index)).get())->getArrangement();
    return kResultOk;
  }
  tresult PLUGIN_API canProcessSampleSize(int32 size) override {
    Log("processor.canProcessSampleSize");
    ThrowIfAsked(kVst3ThrowActivation, "processor.canProcessSampleSize");
    // This kind refuses every size, the others refuse all but 32-bit, so 64-bit processing is not
    // offered by any kind and process can read channelBuffers32 throughout.
    if (kKind == kKindNo32) {
      return kResultFalse;
    }
    return size == Vst::kSample32 ? kResultOk : kResultFalse;
  }
  uint32 PLUGIN_API getLatencySamples() override {
    ThrowIfAsked(kVst3ThrowActivation, "processor.getLatencySamples");
    return 0;
  }
  tresult PLUGIN_API setupProcessing(Vst::ProcessSetup&) override {
    ThrowIfAsked(kVst3ThrowActivation, "processor.setupProcessing");
    return kResultOk;
  }
  tresult PLUGIN_API setProcessing(TBool) override {
    Log("processor.setProcessing");
    ThrowIfAsked(kVst3ThrowActivation, "processor.setProcessing");
    if (kKind == kKindFtz) {
      // Bit 15 of the SSE control register is flush-to-zero; the other bits are written back as
      // they were. The register belongs to the calling thread and keeps the change after the
      // return, so it is the host's own thread that runs on with the altered mode.
      _mm_setcsr(_mm_getcsr() & ~0x8000u);
    }
    return kResultOk;
  }
  // The work goes in a fixed order: the requested throw, the requested crash, the copy, the
  // synth's sine, then the log entries. The throw comes before any output is written, so a
  // throwing block leaves the buffers as the host handed them over.
  tresult PLUGIN_API process(Vst::ProcessData& data) override {
    ThrowIfAsked(kVst3ThrowProcess, "processor.process");
    if (kKind == kKindCrash && gCrashRequested != 0) {
      // Half a block of junk first.
      for (int32 b = 0; b < data.numOutputs; ++b) {
        for (int32 c = 0; c < data.outputs[b].numChannels; ++c) {
          // With 512 samples, frames 0 to 255 of each output channel become 9.0 and the rest stays
          // as it was. The value lies far above full scale, so a test can tell whether any of the
          // interrupted block got through.
          std::fill(data.outputs[b].channelBuffers32[c], data.outputs[b].channelBuffers32[c] + data.numSamples / 2, 9.0f);
        }
      }
      volatile int* nowhere = nullptr;
      *nowhere = 2;
    }
    // Main input to main output at unity gain.
    if (data.numInputs > 0 && data.numOutputs > 0 && data.inputs[0].silenceFlags == 0) {
      // The smaller count guards both sides. For the router, stereo into mono gives min(2, 1) = 1,
      // so the left channel alone is copied and nothing is mixed.
      const int32 channels = std::min(data.inputs[0].numChannels, data.outputs[0].numChannels);
      for (int32 c = 0; c < channels; ++c) {
        std::memcpy(data.outputs[0].channelBuffers32[c], data.inputs[0].channelBuffers32[c],
                    sizeof(float) * static_cast<size_t>(data.numSamples));
      }
    }
    if (kKind == kKindRouter) {
      char text[96];
      for (int32 b = 0; b < data.numInputs; ++b) {
        // silent=1 needs all 64 flag bits set; a host that sets just the two bits of a stereo bus
        // is logged as silent=0. A bus without channels logs first=-1.0, which avoids reading a
        // channel pointer that is not there.
        std::snprintf(text, sizeof(text), "process.in%d ch=%d silent=%d first=%.1f", b, data.inputs[b].numChannels,
                      data.inputs[b].silenceFlags == ~uint64(0) ? 1 : 0,
                      data.inputs[b].numChannels > 0 ? data.inputs[b].channelBuffers32[0][0] : -1.0f);
        Log(text);
      }
    }
    if (kFullSynth && data.numOutputs > 0) {
      // The synth's sound: a sine at the last note's pitch from its offset on, 0.25 high.
      const int32 eventCount = data.inputEvents != nullptr ? data.inputEvents->getEventCount() : 0;
      // The first frame that sounds. Before the first note it is the block's length, so the whole
      // block is silent; once a note has started it is 0 and the sine runs on from the previous
      // block.
      int32 start = mPlaying ? 0 : data.numSamples;
      for (int32 i = 0; i < eventCount; ++i) {
        Vst::Event event{};
        if (data.inputEvents->getEvent(i, event) == kResultOk && event.type == Vst::Event::kNoteOnEvent) {
          mPlaying = true;
          // Phase step per frame for a 44100 Hz rate. Pitch 69 gives 440 Hz and about 0.0627
          // radians; pitch 81, an octave up, doubles that. With several notes in a block the last
          // one read decides the pitch of the whole block.
          mStep = 2.0 * 3.14159265358979323846 * 440.0 * std::pow(2.0, (event.noteOn.pitch - 69) / 12.0) / 44100.0;
          // The earliest note decides where the sound begins, and a negative offset counts as 0.
          // With 512 frames and notes at 100 and 300, frames 0 to 99 are silent and the sine
          // starts at frame 100. Note-offs are not looked at, so the tone does not stop again.
          start = std::min(start, std::max<int32>(0, event.sampleOffset));
        }
      }
      const Vst::AudioBusBuffers& out = data.outputs[0];
      for (int32 frame = 0; frame < data.numSamples; ++frame) {
        float value = 0.0f;
        if (frame >= start) {
          value = static_cast<float>(0.25 * std::sin(mPhase));
          // The phase moves only while the tone sounds, so the first note starts the sine at zero.
          mPhase += mStep;
        }
        for (int32 c = 0; c < out.numChannels; ++c) {
          out.channelBuffers32[c][frame] = value;
        }
      }
    }
    if (kFullSynth || kKind == kKindRouter) {
      // What reached the synth in this block (the tests read it; this allocates).
      char text[96];
      // Blocks without events leave no entry, which keeps the log short while the host runs idle
      // blocks.
      if (data.inputEvents != nullptr && data.inputEvents->getEventCount() > 0) {
        std::snprintf(text, sizeof(text), "process.events %d", data.inputEvents->getEventCount());
        Log(text);
        // Answers with notes out: one early, one on bus 1, one past the block.
        if (kFullSynth && data.outputEvents != nullptr) {
          Vst::Event out{};
          out.type = Vst::Event::kNoteOnEvent;
          out.noteOn.pitch = 61;
          out.noteOn.velocity = 1.0f;
          out.sampleOffset = -5;
          data.outputEvents->addEvent(out);
          out.busIndex = 1;
          out.sampleOffset = 1;
          data.outputEvents->addEvent(out);
          out.busIndex = 0;
          out.noteOn.pitch = 62;
          // For a block of 512 frames this is offset 562, while the last valid one is 511.
          // Together with the -5 above, the host receives offsets outside the block on both sides
          // and has to deal with them itself.
          out.sampleOffset = data.numSamples + 50;
          data.outputEvents->addEvent(out);
        }
      }
      const int32 changes = data.inputParameterChanges != nullptr ? data.inputParameterChanges->getParameterCount() : 0;
      for (int32 i = 0; i < changes; ++i) {
        Vst::IParamValueQueue* queue = data.inputParameterChanges->getParameterData(i);
        int32 offset = 0;
        Vst::ParamValue value = 0;
        // Takes the last point of each queue, the value that stands at the end of the block.
        // Points 0.2 at 0 and 0.8 at 64 for parameter 7 are logged once, as "process.param
        // 7=0.8000@64".
        if (queue != nullptr && queue->getPoint(queue->getPointCount() - 1, offset, value) == kResultOk) {
          std::snprintf(text, sizeof(text), "process.param %u=%.4f@%d", queue->getParameterId(), value, offset);
          Log(text);
        }
      }
      if (data.processContext != nullptr) {
        std::snprintf(text, sizeof(text), "process.bar %.2f", data.processContext->barPositionMusic);
        Log(text);
      }
    }
    return kResultOk;
  }

  // Program data of the synth's one program list (id 1).
  tresult PLUGIN_API programDataSupported(Vst::ProgramListID listId) override {
    ThrowIfAsked(kVst3ThrowState, "program.programDataSupported");
    // The 1 must match the list identifier used in TTestController::AddSynthParameters, since the
    // host takes the identifier from the controller and asks the component about it.
    return kFullSynth && listId == 1 ? kResultTrue : kResultFalse;
  }
  tresult PLUGIN_API getProgramData(Vst::ProgramListID, int32 programIndex, IBStream* data) override {
    Log("program.getProgramData");
    ThrowIfAsked(kVst3ThrowState, "program.getProgramData");
    int32 written = 0;
    // The data of a program is simply its index in four bytes, so setProgramData can tell which
    // program the data came from.
    return data->write(&programIndex, sizeof(programIndex), &written);
  }
  tresult PLUGIN_API setProgramData(Vst::ProgramListID, int32 programIndex, IBStream* data) override {
    ThrowIfAsked(kVst3ThrowState, "program.setProgramData");
    // Stays -1 when nothing can be read, which matches no program index, so an empty stream is
    // logged as "(other)". Data taken from program 3 and loaded into program 5 is logged the same
    // way; the answer is kResultOk in either case.
    int32 stored = -1;
    int32 read = 0;
    data->read(&stored, sizeof(stored), &read);
    Log(stored == programIndex ? "program.setProgramData" : "program.setProgramData(other)");
    return kResultOk;
  }
  uint32 PLUGIN_API getTailSamples() override {
    Log("processor.getTailSamples");
    ThrowIfAsked(kVst3ThrowActivation, "processor.getTailSamples");
    if (kKind == kKindCrash && gCrashRequested != 0) {
      volatile int* nowhere = nullptr;
      *nowhere = 1;
    }
    return kKind == kKindTail ? Vst::kInfiniteTail : 0;
  }

  // The SDK macros below write out queryInterface, addRef and release. What is not answered here
  // goes on to Component, which also keeps the single reference count for all the bases.
  OBJ_METHODS(TTestProcessor, Component)
  DEFINE_INTERFACES
    DEF_INTERFACE(IAudioProcessor)
    if (kFullSynth) {
      // The macro expands to an ordinary statement inside queryInterface, so the condition around
      // it works. The class derives from IProgramListData in every kind, but only the synth kinds
      // admit to it when asked.
      DEF_INTERFACE(IProgramListData)
    }
  END_DEFINE_INTERFACES(Component)
  REFCOUNT_METHODS(Component)

protected:
  // Protected because the object ends through its last release, not through delete from outside.
  // The log entry is how a test sees that the host has given up every reference.
  ~TTestProcessor() override { Log("component.~"); }

private:
  const char* mName;
  // Starts as the value setState accepts, so a state saved from a fresh component can be loaded
  // again.
  int32 mState = 0x1234;
  bool mPlaying = false;
  // In radians, and a member so that the sine continues across block borders without a jump.
  double mPhase = 0.0;
  double mStep = 0.0;
};

// The router's view: its controller makes no view by name but answers IPlugView.
// Attached to an X11 window, it opens its own display connection, puts a child window of its own
// into the host's window, asks its frame's run loop for a 10 ms timer and a handler of its
// connection, and asks for a new size; removed, it undoes all of it.
std::atomic<int> gViewTimerCalls{0};
// Raised by attached and lowered by removed, across all views of the module. A value above 0 after
// the host has closed its editors means that a view was not removed.
std::atomic<int> gViewWindowsOpen{0};
// Keeps the last window's identifier even after removed has destroyed that window, so the number
// alone does not prove that the window exists.
std::atomic<unsigned long> gViewWindow{0};

class TTestView : public CPluginView, public Linux::ITimerHandler, public Linux::IEventHandler {
public:
  TTestView() { Log("view.made"); }
  ~TTestView() override { Log("view.~"); }

  tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override {
    return std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
  }
  // The host must have set the frame before, as the run loop and the resize both go through it.
  // Without a frame the call is refused before a display is opened, and then removed has nothing
  // to undo.
  tresult PLUGIN_API attached(void* parent, FIDString type) override {
    ThrowIfAsked(kVst3ThrowViewCalls, "view.attached");
    if (plugFrame == nullptr || CPluginView::attached(parent, type) != kResultOk) {
      return kResultFalse;
    }
    mDisplay = XOpenDisplay(nullptr);
    if (mDisplay == nullptr) {
      return kResultFalse;
    }
    // On X11 the parent argument is not an address but a window identifier carried in a pointer,
    // hence the cast through an integer. The child starts at 200 by 100, smaller than the 300 by
    // 150 asked for below.
    mWindow = XCreateSimpleWindow(mDisplay, static_cast<Window>(reinterpret_cast<uintptr_t>(parent)), 0, 0, 200, 100, 0, 0, 0);
    XMapWindow(mDisplay, mWindow);
    // Xlib buffers its requests. Without the flush the create and map requests could wait in this
    // connection while the host already looks for the child window.
    XFlush(mDisplay);
    gViewWindow = mWindow;
    ++gViewWindowsOpen;
    // A successful query hands over a reference, which removed gives back. A frame without a run
    // loop still leaves the view attached, but with no timer and no event handling.
    if (plugFrame->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&mRunLoop)) == kResultOk) {
      mRunLoop->registerTimer(this, 10);
      // The descriptor is the socket of the view's own display connection, so the host's loop can
      // wake onFDIsSet when events arrive there.
      mRunLoop->registerEventHandler(this, ConnectionNumber(mDisplay));
    }
    ViewRect size(0, 0, 300, 150);
    // The host may answer by calling onSize on this view before resizeView returns, so the window,
    // the counters and the run loop are set up first.
    plugFrame->resizeView(this, &size);
    Log("view.attached");
    return kResultOk;
  }
  // The handlers are unregistered before the display is closed; otherwise the run loop would go on
  // watching a descriptor that is no longer valid. Both pointers are cleared, so after a failed
  // attach or on a second call the steps are skipped and the window count is not lowered twice.
  tresult PLUGIN_API removed() override {
    if (mRunLoop != nullptr) {
      mRunLoop->unregisterTimer(this);
      mRunLoop->unregisterEventHandler(this);
      mRunLoop->release();
      mRunLoop = nullptr;
    }
    if (mDisplay != nullptr) {
      XDestroyWindow(mDisplay, mWindow);
      XCloseDisplay(mDisplay);
      mDisplay = nullptr;
      --gViewWindowsOpen;
    }
    Log("view.removed");
    return CPluginView::removed();
  }
  void PLUGIN_API onTimer() override {
    // Counted before the possible throw, so the count also rises on ticks that throw and a test
    // can see whether the host keeps the timer going afterwards.
    ++gViewTimerCalls;
    ThrowIfAsked(kVst3ThrowViewCalls, "view.onTimer");
  }
  tresult PLUGIN_API onSize(ViewRect* size) override {
    ThrowIfAsked(kVst3ThrowViewCalls, "view.onSize");
    return CPluginView::onSize(size);
  }
  void PLUGIN_API onFDIsSet(Linux::FileDescriptor) override {
    // Reads until the queue is empty and drops what it reads; events left unread would keep the
    // descriptor readable and the loop calling. XPending is asked first because XNextEvent blocks
    // on an empty queue.
    while (mDisplay != nullptr && XPending(mDisplay) > 0) {
      XEvent event;
      XNextEvent(mDisplay, &event);
    }
  }

  tresult PLUGIN_API queryInterface(const TUID iid, void** object) override {
    QUERY_INTERFACE(iid, object, Linux::ITimerHandler::iid, Linux::ITimerHandler)
    QUERY_INTERFACE(iid, object, Linux::IEventHandler::iid, Linux::IEventHandler)
    return CPluginView::queryInterface(iid, object);
  }
  // The two handler interfaces each bring their own addRef and release. These overrides send them
  // all to the one count in CPluginView, so a reference the run loop holds on a handler keeps the
  // whole view alive.
  uint32 PLUGIN_API addRef() override { return CPluginView::addRef(); }
  uint32 PLUGIN_API release() override { return CPluginView::release(); }

private:
  Display* mDisplay = nullptr;
  Window mWindow = 0;
  Linux::IRunLoop* mRunLoop = nullptr;
};

// The separate controller of every kind except the single-object effect. Most overrides add only a
// log entry or a requested throw around the base's answer; the MIDI mapping, the value texts, the
// state check and the channel information are its own.
class TTestController : public Vst::EditControllerEx1,
                        public Vst::IMidiMapping,
                        public Vst::ChannelContext::IInfoListener {
public:
  tresult PLUGIN_API initialize(FUnknown* context) override {
    Log("controller.initialize");
    ThrowIfAsked(kVst3ThrowCreation, "controller.initialize");
    const tresult result = EditControllerEx1::initialize(context);
    if (result == kResultOk) {
      // Every kind with this controller has this parameter, identifier 1: step count 0 makes it
      // continuous and 0.5 is its normalized default. The router maps pitch bend to the same
      // identifier.
      parameters.addParameter(STR16("Gain"), STR16("dB"), 0, 0.5, Vst::ParameterInfo::kCanAutomate, 1);
      if (kFullSynth) {
        AddSynthParameters();
      }
    }
    return result;
  }
  tresult PLUGIN_API getMidiControllerAssignment(int32 busIndex, int16 channel, Vst::CtrlNumber number,
                                                 Vst::ParamID& id) override {
    // Counts refused queries too, so the number shows how often the host asked and not how many
    // assignments it found. Assignments exist on bus 0, channel 0 only: volume to parameter 7 for
    // the synths, pitch bend to parameter 1 for the router.
    ++gMappingQueries;
    if (kFullSynth && busIndex == 0 && channel == 0 && number == Vst::kCtrlVolume) {
      id = 7;
      return kResultOk;
    }
    if (kKind == kKindRouter && busIndex == 0 && channel == 0 && number == Vst::kPitchBend) {
      id = 1;
      return kResultOk;
    }
    return kResultFalse;
  }
  tresult PLUGIN_API setState(IBStream* state) override {
    Log("controller.setState");
    ThrowIfAsked(kVst3ThrowState, "controller.setState");
    int32 value = 0;
    int32 read = 0;
    state->read(&value, sizeof(value), &read);
    // The value differs from the component's 0x1234, so a host that swaps the two saved states
    // gets kResultFalse from both. read starts at 0, so a stream that delivers nothing is refused
    // as well.
    return read == sizeof(value) && value == 0x5678 ? kResultOk : kResultFalse;
  }
  tresult PLUGIN_API getState(IBStream* state) override {
    Log("controller.getState");
    ThrowIfAsked(kVst3ThrowState, "controller.getState");
    int32 value = 0x5678;
    int32 written = 0;
    return state->write(&value, sizeof(value), &written);
  }
  tresult PLUGIN_API getParamStringByValue(Vst::ParamID tag, Vst::ParamValue value, Vst::String128 text) override {
    ThrowIfAsked(kVst3ThrowParameters, "controller.getParamStringByValue");
    if (tag == 8 || tag == 2) {
      // Turns a normalized value into the nearest step number. For "Steps" with its 3 steps, 0.5
      // gives 0.5 * 3 + 0.5 = 2.0 and the text "2"; for "Program", 1.0 gives 7.5, cut to "7".
      const std::string number = std::to_string(static_cast<int>(value * (tag == 8 ? 3 : 7) + 0.5));
      // Runs one place past the digits so that the last pass writes the closing zero.
      for (size_t i = 0; i <= number.size(); ++i) {
        text[i] = i < number.size() ? static_cast<Vst::TChar>(number[i]) : 0;
      }
      return kResultOk;
    }
    return EditControllerEx1::getParamStringByValue(tag, value, text);
  }
  // From here to getProgramName the overrides change no answers: each throws when its family is
  // asked for, parameters first and then units and programs, and otherwise passes the base's
  // result through.
  int32 PLUGIN_API getParameterCount() override {
    ThrowIfAsked(kVst3ThrowParameters, "controller.getParameterCount");
    return EditControllerEx1::getParameterCount();
  }
  tresult PLUGIN_API getParameterInfo(int32 index, Vst::ParameterInfo& info) override {
    ThrowIfAsked(kVst3ThrowParameters, "controller.getParameterInfo");
    return EditControllerEx1::getParameterInfo(index, info);
  }
  tresult PLUGIN_API getParamValueByString(Vst::ParamID tag, Vst::TChar* text, Vst::ParamValue& value) override {
    ThrowIfAsked(kVst3ThrowParameters, "controller.getParamValueByString");
    return EditControllerEx1::getParamValueByString(tag, text, value);
  }
  Vst::ParamValue PLUGIN_API getParamNormalized(Vst::ParamID tag) override {
    ThrowIfAsked(kVst3ThrowParameters, "controller.getParamNormalized");
    return EditControllerEx1::getParamNormalized(tag);
  }
  tresult PLUGIN_API setParamNormalized(Vst::ParamID tag, Vst::ParamValue value) override {
    ThrowIfAsked(kVst3ThrowParameters, "controller.setParamNormalized");
    return EditControllerEx1::setParamNormalized(tag, value);
  }

  // The unit and program list queries.
  int32 PLUGIN_API getUnitCount() override {
    ThrowIfAsked(kVst3ThrowPrograms, "units.getUnitCount");
    return EditControllerEx1::getUnitCount();
  }
  tresult PLUGIN_API getUnitInfo(int32 index, Vst::UnitInfo& info) override {
    ThrowIfAsked(kVst3ThrowPrograms, "units.getUnitInfo");
    return EditControllerEx1::getUnitInfo(index, info);
  }
  int32 PLUGIN_API getProgramListCount() override {
    ThrowIfAsked(kVst3ThrowPrograms, "units.getProgramListCount");
    return EditControllerEx1::getProgramListCount();
  }
  tresult PLUGIN_API getProgramListInfo(int32 index, Vst::ProgramListInfo& info) override {
    ThrowIfAsked(kVst3ThrowPrograms, "units.getProgramListInfo");
    return EditControllerEx1::getProgramListInfo(index, info);
  }
  tresult PLUGIN_API getProgramName(Vst::ProgramListID list, int32 index, Vst::String128 name) override {
    ThrowIfAsked(kVst3ThrowPrograms, "units.getProgramName");
    return EditControllerEx1::getProgramName(list, index, name);
  }

  tresult PLUGIN_API setChannelContextInfos(Vst::IAttributeList* list) override {
    Vst::TChar name[64] = {};
    int64 index = -1;
    int64 color = 0;
    // The size is given in bytes, 128 for the 64 characters. Results are not checked because the
    // defaults speak for themselves: a missing name logs as empty, a missing index as -1 and a
    // missing colour as 0.
    list->getString(Vst::ChannelContext::kChannelNameKey, name, sizeof(name));
    list->getInt(Vst::ChannelContext::kChannelIndexKey, index);
    list->getInt(Vst::ChannelContext::kChannelColorKey, color);
    std::string text = "controller.channel ";
    for (int i = 0; name[i] != 0; ++i) {
      text += static_cast<char>(name[i]);
    }
    char numbers[48];
    // The index is decimal and the colour hexadecimal: name "Bass", index 2 and colour 0xFF00FF00
    // are logged as "controller.channel Bass 2 ff00ff00". The name is narrowed character by
    // character, so it reads back correctly only for plain ASCII.
    std::snprintf(numbers, sizeof(numbers), " %lld %llx", static_cast<long long>(index),
                  static_cast<unsigned long long>(color));
    text += numbers;
    Log(text.c_str());
    return kResultOk;
  }

  // No kind gets a view this way, whatever name is asked for. The log tells a null name from a
  // real one, and the router's view comes from queryInterface instead.
  IPlugView* PLUGIN_API createView(FIDString name) override {
    Log(name != nullptr ? "controller.createView(name)" : "controller.createView()");
    ThrowIfAsked(kVst3ThrowView, "controller.createView");
    return nullptr;
  }

  OBJ_METHODS(TTestController, EditControllerEx1)
  tresult PLUGIN_API queryInterface(const TUID iid, void** object) override {
    // The view is an object of its own and not another face of the controller: each query makes a
    // new one, and the reference it is born with goes to the caller. The throw comes before the
    // new, so a failed query leaves nothing behind.
    if (kKind == kKindRouter && FUnknownPrivate::iidEqual(iid, IPlugView::iid)) {
      ThrowIfAsked(kVst3ThrowView, "controller.queryInterface(IPlugView)");
      *object = static_cast<IPlugView*>(new TTestView());
      return kResultOk;
    }
    QUERY_INTERFACE(iid, object, Vst::IMidiMapping::iid, Vst::IMidiMapping)
    QUERY_INTERFACE(iid, object, Vst::ChannelContext::IInfoListener::iid, Vst::ChannelContext::IInfoListener)
    return EditControllerEx1::queryInterface(iid, object);
  }
  REFCOUNT_METHODS(EditControllerEx1)

private:
  void AddParameter(Vst::ParamID id, const char16_t* title, int32 flags, int32 steps = 0, double value = 0.0,
                    Vst::UnitID unit = Vst::kRootUnitId) {
    Vst::ParameterInfo info{};
    info.id = id;
    // Copies the characters without their closing zero, which the zeroed info already holds. The
    // title must stay below the 128 characters of the field.
    std::memcpy(info.title, title, std::char_traits<char16_t>::length(title) * 2);
    info.flags = flags;
    info.stepCount = steps;
    info.defaultNormalizedValue = value;
    info.unitId = unit;
    parameters.addParameter(info);
  }
  void AddSynthParameters() {
    using Info = Vst::ParameterInfo;
    // The identifiers tie three things together: unit 1 names list 1, the list is made with
    // identifier 1 for unit 1, and the "Program" parameter is placed in unit 1. A host follows
    // these links to find the parameter that switches the list, so they must change together.
    addUnit(new Vst::Unit(STR16("Programs"), 1, Vst::kRootUnitId, 1));
    auto* list = new Vst::ProgramList(STR16("Bank"), 1, 1);
    const char16_t* names[] = {u"P0", u"P1", u"P2", u"P3", u"P4", u"P5", u"P6", u"P7"};
    // Keeps the index within the eight names: a request for 0 gives one program, a request for 20
    // gives eight.
    const int programs = std::clamp(gProgramCount, 1, 8);
    for (int i = 0; i < programs; ++i) {
      Vst::String128 text{};
      // Six bytes are two characters and the closing zero, so every name in the table has to be
      // exactly two characters long.
      std::memcpy(text, names[i], 6);
      list->addProgram(text);
    }
    addProgramList(list);
    // The step count is one less than the number of programs: eight programs make 7 steps, and
    // program n sits at the normalized value n / 7.
    AddParameter(2, u"Program", Info::kIsProgramChange | Info::kIsList, programs - 1, 0.0, 1);
    // Parameters 3 to 6 each carry one trait by which a host may treat a parameter differently:
    // read-only, hidden, not automatable, bypass. The first two are flagged automatable as well,
    // so that flag alone does not settle whether to offer them.
    AddParameter(3, u"ReadOnly", Info::kCanAutomate | Info::kIsReadOnly);
    AddParameter(4, u"Hidden", Info::kCanAutomate | Info::kIsHidden);
    AddParameter(5, u"NoAuto", 0);
    AddParameter(6, u"Bypass", Info::kCanAutomate | Info::kIsBypass);
    AddParameter(7, u"Volume", Info::kCanAutomate);
    AddParameter(8, u"Steps", Info::kCanAutomate | Info::kIsList, 3);
    // This default and the next lie outside the normalized range of 0 to 1: 1.5 here, not-a-number
    // below. The second also slips past a check written as "below 0 or above 1", since every such
    // comparison with it is false.
    AddParameter(9, u"Toggle", Info::kCanAutomate, 1, 1.5);
    AddParameter(10, u"Odd", Info::kCanAutomate, 0, std::numeric_limits<double>::quiet_NaN());
  }
public:
  tresult PLUGIN_API terminate() override {
    Log("controller.terminate");
    const tresult result = EditControllerEx1::terminate();
    ThrowIfAsked(kVst3ThrowRelease, "controller.terminate");
    return result;
  }
  tresult PLUGIN_API connect(Vst::IConnectionPoint* other) override {
    Log("controller.connect");
    return EditControllerEx1::connect(other);
  }
  tresult PLUGIN_API disconnect(Vst::IConnectionPoint* other) override {
    Log("controller.disconnect");
    return EditControllerEx1::disconnect(other);
  }
  // The stream is not read, so the controller's parameters keep their values whatever state the
  // component had.
  tresult PLUGIN_API setComponentState(IBStream*) override {
    Log("controller.setComponentState");
    ThrowIfAsked(kVst3ThrowState, "controller.setComponentState");
    return kResultOk;
  }
  tresult PLUGIN_API setComponentHandler(Vst::IComponentHandler* handler) override {
    Log(handler != nullptr ? "controller.setComponentHandler" : "controller.setComponentHandler(null)");
    return EditController::setComponentHandler(handler);
  }

private:
  ~TTestController() override { Log("controller.~"); }
};

// Component, processor and controller in one object.
class TTestSingleEffect : public TTestProcessor, public Vst::IEditController {
public:
  TTestSingleEffect() : TTestProcessor("Effect") {}

  // The component and the controller interface both declare initialize, terminate, setState and
  // getState. One override answers for both, so these calls are logged as "component." entries and
  // share one state, through whichever interface the host comes.
  tresult PLUGIN_API initialize(FUnknown* context) override { return TTestProcessor::initialize(context); }
  tresult PLUGIN_API terminate() override { return TTestProcessor::terminate(); }
  // Tells the host that there is no separate controller class, so it has to ask this object itself
  // for IEditController. It hides the identifier that the base constructor has set.
  tresult PLUGIN_API getControllerClassId(TUID) override { return kNotImplemented; }

  tresult PLUGIN_API setComponentState(IBStream*) override {
    Log("controller.setComponentState");
    ThrowIfAsked(kVst3ThrowState, "controller.setComponentState");
    return kResultOk;
  }
  tresult PLUGIN_API setState(IBStream* state) override { return TTestProcessor::setState(state); }
  tresult PLUGIN_API getState(IBStream* state) override { return TTestProcessor::getState(state); }
  int32 PLUGIN_API getParameterCount() override {
    ThrowIfAsked(kVst3ThrowParameters, "controller.getParameterCount");
    return 1;
  }
  tresult PLUGIN_API getParameterInfo(int32 index, Vst::ParameterInfo& info) override {
    ThrowIfAsked(kVst3ThrowParameters, "controller.getParameterInfo");
    if (index != 0) {
      return kInvalidArgument;
    }
    std::memset(&info, 0, sizeof(info));
    info.id = 1;
    const char16_t title[] = u"Mix";
    // The size of the array includes the closing zero: "Mix" is four characters, eight bytes.
    std::memcpy(info.title, title, sizeof(title));
    info.defaultNormalizedValue = 1.0;
    info.flags = Vst::ParameterInfo::kCanAutomate;
    return kResultOk;
  }
  // No text is offered for any value, so a host has to format the number itself.
  tresult PLUGIN_API getParamStringByValue(Vst::ParamID, Vst::ParamValue, Vst::String128) override {
    ThrowIfAsked(kVst3ThrowParameters, "controller.getParamStringByValue");
    return kResultFalse;
  }
  tresult PLUGIN_API getParamValueByString(Vst::ParamID, Vst::TChar*, Vst::ParamValue&) override {
    ThrowIfAsked(kVst3ThrowParameters, "controller.getParamValueByString");
    return kResultFalse;
  }
  Vst::ParamValue PLUGIN_API normalizedParamToPlain(Vst::ParamID, Vst::ParamValue value) override { return value; }
  Vst::ParamValue PLUGIN_API plainParamToNormalized(Vst::ParamID, Vst::ParamValue value) override { return value; }
  Vst::ParamValue PLUGIN_API getParamNormalized(Vst::ParamID) override {
    ThrowIfAsked(kVst3ThrowParameters, "controller.getParamNormalized");
    return mMix;
  }
  tresult PLUGIN_API setParamNormalized(Vst::ParamID, Vst::ParamValue value) override {
    ThrowIfAsked(kVst3ThrowParameters, "controller.setParamNormalized");
    // The value is stored as it comes, without a range check, and the identifier is ignored since
    // there is just one parameter.
    mMix = value;
    return kResultOk;
  }
  tresult PLUGIN_API setComponentHandler(Vst::IComponentHandler* handler) override {
    Log(handler != nullptr ? "controller.setComponentHandler" : "controller.setComponentHandler(null)");
    return kResultOk;
  }
  IPlugView* PLUGIN_API createView(FIDString) override {
    ThrowIfAsked(kVst3ThrowView, "controller.createView");
    return nullptr;
  }

  // IEditController brings a second set of queryInterface, addRef and release. The macros answer
  // that interface here and pass everything else, the counting included, to TTestProcessor, so
  // both faces share one lifetime.
  OBJ_METHODS(TTestSingleEffect, TTestProcessor)
  DEFINE_INTERFACES
    DEF_INTERFACE(IEditController)
  END_DEFINE_INTERFACES(TTestProcessor)
  REFCOUNT_METHODS(TTestProcessor)

private:
  // Matches the default that getParameterInfo reports, so a fresh object already stands at its
  // default.
  double mMix = 1.0;
};

// One entry of the factory's class list. The pointers refer to globals and string literals, so an
// entry can be copied freely and owns nothing.
struct TTestClass {
  const FUID* mId;
  const char* mCategory;
  const char* mName;
  const char* mSubCategories;
};

constexpr const char* kVendor = kKind == kKindWaves ? "Waves" : "Lumbo Tests";

// Has to agree with ClassAt, which does not reject an index that is too high but answers with its
// last entry; the factory's methods check the range against this count first.
int ClassCount() { return kKind == kKindEffect ? 1 : kKind == kKindShell ? 3 : 2; }

TTestClass ClassAt(int index) {
  if (kKind == kKindEffect) {
    return {&kProcessorId, kVstAudioEffectClass, "Lumbo Tests: Effect", "Fx"};
  }
  if (kKind == kKindShell) {
    // The controller stands between the two audio classes, so a host that takes the first entry,
    // or assumes that audio classes follow each other, misses "Shell Two". It has to go by the
    // category.
    switch (index) {
      case 0: return {&kProcessorId, kVstAudioEffectClass, "Shell One", "Fx"};
      case 1: return {&kControllerId, kVstComponentControllerClass, "Shell Controller", ""};
      default: return {&kSecondProcessorId, kVstAudioEffectClass, "Shell Two", "Fx"};
    }
  }
  if (index == 0) {
    return {&kProcessorId, kVstAudioEffectClass, kFullSynth ? "lumbo tests Synth" : "Plug",
            kFullSynth ? "Instrument|Synth" : "Fx"};
  }
  return {&kControllerId, kVstComponentControllerClass, "Controller", ""};
}

void CopyText(char8* target, size_t size, const char* text) {
  // strncpy writes no closing zero when the text fills the space, hence the explicit one below. A
  // 64-byte field takes at most 63 characters, longer text is cut, and the size must be at least
  // 1.
  std::strncpy(target, text, size - 1);
  target[size - 1] = 0;
}

class TTestFactory : public IPluginFactory2 {
public:
  tresult PLUGIN_API queryInterface(const TUID iid, void** object) override {
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPluginFactory::iid) ||
        FUnknownPrivate::iidEqual(iid, IPluginFactory2::iid)) {
      addRef();
      *object = this;
      return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
  }
  // The factory is a global that lives as long as the module, so references are not counted and
  // release never deletes it.
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }

  tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override {
    std::memset(info, 0, sizeof(*info));
    CopyText(info->vendor, sizeof(info->vendor), kVendor);
    info->flags = PFactoryInfo::kUnicode;
    return kResultOk;
  }
  int32 PLUGIN_API countClasses() override {
    ThrowIfAsked(kVst3ThrowClasses, "factory.countClasses");
    return ClassCount();
  }
  tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override {
    // The index is checked before ClassAt is asked, and a refused call leaves the host's structure
    // untouched.
    if (index < 0 || index >= ClassCount()) {
      return kInvalidArgument;
    }
    const TTestClass entry = ClassAt(index);
    std::memset(info, 0, sizeof(*info));
    entry.mId->toTUID(info->cid);
    info->cardinality = PClassInfo::kManyInstances;
    CopyText(info->category, sizeof(info->category), entry.mCategory);
    CopyText(info->name, sizeof(info->name), entry.mName);
    return kResultOk;
  }
  tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override {
    if (index < 0 || index >= ClassCount()) {
      return kInvalidArgument;
    }
    const TTestClass entry = ClassAt(index);
    std::memset(info, 0, sizeof(*info));
    entry.mId->toTUID(info->cid);
    info->cardinality = PClassInfo::kManyInstances;
    CopyText(info->category, sizeof(info->category), entry.mCategory);
    CopyText(info->name, sizeof(info->name), entry.mName);
    CopyText(info->subCategories, sizeof(info->subCategories), entry.mSubCategories);
    CopyText(info->vendor, sizeof(info->vendor), kVendor);
    CopyText(info->version, sizeof(info->version), "1.0.0");
    CopyText(info->sdkVersion, sizeof(info->sdkVersion), "VST 3");
    return kResultOk;
  }
  tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** object) override {
    *object = nullptr;
    // Comes after the result has been cleared, so a caller that catches the exception finds a null
    // pointer and not a stale one.
    ThrowIfAsked(kVst3ThrowCreation, "factory.createInstance");
    // Although typed as a string, the class identifier is 16 raw bytes that may contain zeros, so
    // it is read as a TUID and must not be treated as text. The same goes for iid below.
    const FUID wanted = FUID::fromTUID(reinterpret_cast<const TUID&>(*cid));
    FUnknown* made = nullptr;
    if (wanted == kProcessorId || wanted == kSecondProcessorId) {
      if (kKind == kKindEffect) {
        // The object reaches FUnknown through several bases, so the conversion has to name one of
        // them; going by way of IComponent makes it unambiguous.
        made = static_cast<Vst::IComponent*>(new TTestSingleEffect());
      } else {
        made = static_cast<Vst::IComponent*>(new TTestProcessor("Plug"));
      }
    } else if (wanted == kControllerId && kKind != kKindEffect) {
      made = static_cast<Vst::IEditController*>(new TTestController());
    }
    if (made == nullptr) {
      return kNoInterface;
    }
    // The new object starts with one reference and the query adds the caller's. Releasing the
    // first leaves the caller as the sole owner; if the interface is refused, the same release
    // destroys the object.
    const tresult result = made->queryInterface(reinterpret_cast<const TUID&>(*iid), object);
    made->release();
    return result;
  }
};

TTestFactory gFactory;

}  // namespace

LUMBO_TEST_EXPORT IPluginFactory* GetPluginFactory() { return &gFactory; }
LUMBO_TEST_EXPORT bool ModuleEntry(void*) {
  Log("ModuleEntry");
  ThrowIfAsked(kVst3ThrowModule, "ModuleEntry");
  return true;
}
LUMBO_TEST_EXPORT bool ModuleExit() {
  Log("ModuleExit");
  return true;
}

// For the tests: the call log so far, emptied by the second call.
LUMBO_TEST_EXPORT const char* LumboTestPluginCallLog() {
  // The returned pointer stays good until the next call, which overwrites the copy. Handing out
  // gLog itself would not do, as another thread's entry could move its memory while the test
  // reads.
  static std::string copy;
  std::lock_guard<std::mutex> lock(gLogLock);
  copy = gLog;
  return copy.c_str();
}
LUMBO_TEST_EXPORT void LumboTestPluginClearCallLog() {
  std::lock_guard<std::mutex> lock(gLogLock);
  gLog.clear();
}
LUMBO_TEST_EXPORT void LumboTestPluginRequestCrash(int on) { gCrashRequested = on; }
// The families of calls (Vst3TestPluginThrows.h) that throw from now on; 0 for none.
LUMBO_TEST_EXPORT void LumboTestPluginRequestThrow(int calls) { gThrowingCalls = calls; }
// Throws and catches the exception the calls throw, inside the plug-in: what one throw costs.
LUMBO_TEST_EXPORT bool LumboTestPluginThrowAndCatch() {
  try {
    // Calls Fail directly and not through ThrowIfAsked, so it throws whatever families are
    // currently asked for.
    Fail("processor.process");
  } catch (const TTestPluginFailure&) {
    return true;
  }
  return false;
}
// Everything a test may have set or counted back to the start: the module stays loaded across
// the tests of a process, whichever test left it last.
LUMBO_TEST_EXPORT void LumboTestPluginReset() {
  LumboTestPluginClearCallLog();
  gCrashRequested = 0;
  gThrowingCalls = 0;
  gMappingQueries = 0;
  gAddInputBus = 0;
  gBadChannelCount = 0;
  // Must stay the same as the initial value of gProgramCount, or the first test in a process would
  // see a different synth from the later ones.
  gProgramCount = 8;
}
// How often the host asked for MIDI controller assignments.
LUMBO_TEST_EXPORT int LumboTestPluginMappingQueries() { return gMappingQueries; }
// The view's timer calls, its open child windows and the last one made.
LUMBO_TEST_EXPORT int LumboTestPluginViewTimerCalls() { return gViewTimerCalls; }
LUMBO_TEST_EXPORT int LumboTestPluginViewWindowsOpen() { return gViewWindowsOpen; }
LUMBO_TEST_EXPORT unsigned long LumboTestPluginViewWindow() { return gViewWindow; }
// Makes the router report a third input bus from its next bus count on.
LUMBO_TEST_EXPORT void LumboTestPluginAddInputBus(int on) { gAddInputBus = on; }
// Makes the router report this channel count for its outputs (0: their own).
LUMBO_TEST_EXPORT void LumboTestPluginBadChannelCount(int count) { gBadChannelCount = count; }
// The synth's program count from its next controller on (1 to 8; 8 by default).
LUMBO_TEST_EXPORT void LumboTestPluginProgramCount(int count) { gProgramCount = count; }
