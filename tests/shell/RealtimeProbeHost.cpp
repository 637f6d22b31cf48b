// A real-time probe: a small host of our own (VST 2.4 or VST3) that plays an instrument as a
// host's processing thread does and counts, on that thread and only inside the plug-in's
// processing calls, every call of malloc, calloc, realloc, free (and the aligned allocators),
// pthread_mutex_lock and pthread_cond_wait. The host program defines those functions itself, so
// they stand in for the C library's in the whole process, the plug-in included; each forwards
// to the C library's own. Built and run only without sanitizers (they bring allocators of their
// own).
//   RealtimeProbeHost vst2 <library> <resource folder> <instrument file> [<other instrument file>]
//   RealtimeProbeHost vst3 <library> <resource folder> <instrument file> [<other instrument file>]
//   RealtimeProbeHost vst2-imports <library> <resource folder> <instrument file>
// After 10 warm-up blocks, two seconds at 48 kHz in blocks of 256 frames: 32 notes started and
// ended across the play, a sweep of every macro, a program change, and four loads of the
// plug-in's state while notes sound, the other instrument and the first by turns (the first
// each time without another): the host loads between two blocks, outside the counting, and the
// blocks after it take the structural change, one instrument's samples, modulation sets, effect
// chains and devices replaced by the other's and the replaced ones let go. Exit code 0 when the
// play counted none of the calls and the plug-in's log names no command of the audio threads
// that could not be allocated (a dropped command is lost work, as an allocation there is a
// stall); the counts are printed either way.
//
// vst2-imports times the blocks instead, while the editor imports: see ProbeImports.

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <public.sdk/source/common/memorystream.h>

#include "hosting/vst2/Vst2Interface.h"
#include "tests/shell/TestHostSupport.h"
#include "tests/shell/Vst3TestHostObjects.h"
// Last: Xlib's macros would break the headers before it.
#include "tests/shell/EditorDropSupport.h"

#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// ---- the interposed C library calls

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* memory, size_t size);
void __libc_free(void* memory);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

enum TProbeCall { kProbeMalloc, kProbeCalloc, kProbeRealloc, kProbeFree, kProbeAligned, kProbeMutexLock,
                  kProbeCondWait, kProbeCallCount };
const char* const kProbeCallNames[kProbeCallCount] = {"malloc", "calloc", "realloc", "free",
                                                      "aligned allocations", "pthread_mutex_lock",
                                                      "pthread_cond_wait"};

// Set by the host around the plug-in's processing calls on its processing thread.
thread_local bool tProbeCounting = false;
std::atomic<long> gProbeCounts[kProbeCallCount];

// LUMBO_PROBE_TRAP set: the first counted call stops the program in a debugger (SIGTRAP), so
// that its stack shows who made it.
bool gProbeTrap = false;

inline void ProbeCount(TProbeCall call) {
  if (tProbeCounting) {
    gProbeCounts[call].fetch_add(1, std::memory_order_relaxed);
    if (gProbeTrap) {
      gProbeTrap = false;
      std::raise(SIGTRAP);
    }
  }
}

// The C library's own functions, looked up at their first call (the start-up locks before
// main runs) and again in main before the play, since the lookup itself may allocate.
using TMutexLock = int (*)(pthread_mutex_t*);
using TCondWait = int (*)(pthread_cond_t*, pthread_mutex_t*);
std::atomic<TMutexLock> gRealMutexLock{nullptr};
std::atomic<TCondWait> gRealCondWait{nullptr};

TMutexLock RealMutexLock() {
  TMutexLock function = gRealMutexLock.load(std::memory_order_acquire);
  if (!function) {
    function = reinterpret_cast<TMutexLock>(dlvsym(RTLD_NEXT, "pthread_mutex_lock", "GLIBC_2.2.5"));
    gRealMutexLock.store(function, std::memory_order_release);
  }
  return function;
}

TCondWait RealCondWait() {
  TCondWait function = gRealCondWait.load(std::memory_order_acquire);
  if (!function) {
    function = reinterpret_cast<TCondWait>(dlvsym(RTLD_NEXT, "pthread_cond_wait", "GLIBC_2.3.2"));
    gRealCondWait.store(function, std::memory_order_release);
  }
  return function;
}

}  // namespace

extern "C" {

void* malloc(size_t size) {
  ProbeCount(kProbeMalloc);
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  ProbeCount(kProbeCalloc);
  return __libc_calloc(count, size);
}
void* realloc(void* memory, size_t size) {
  ProbeCount(kProbeRealloc);
  return __libc_realloc(memory, size);
}
void free(void* memory) {
  if (memory) {
    ProbeCount(kProbeFree);
  }
  __libc_free(memory);
}
void* memalign(size_t alignment, size_t size) {
  ProbeCount(kProbeAligned);
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
  ProbeCount(kProbeAligned);
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** result, size_t alignment, size_t size) {
  ProbeCount(kProbeAligned);
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) {
    return EINVAL;
  }
  void* memory = __libc_memalign(alignment, size);
  if (!memory && size != 0) {
    return ENOMEM;
  }
  *result = memory;
  return 0;
}
int pthread_mutex_lock(pthread_mutex_t* mutex) {
  ProbeCount(kProbeMutexLock);
  return RealMutexLock()(mutex);
}
int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex) {
  ProbeCount(kProbeCondWait);
  return RealCondWait()(condition, mutex);
}

}  // extern "C"

namespace {

using namespace test_host;

constexpr int kProbeFrames = 256;
constexpr double kProbeRate = 48000.0;
constexpr int kProbeWarmUpBlocks = 10;
// Two seconds.
constexpr int kProbeBlocks = static_cast<int>(2.0 * kProbeRate) / kProbeFrames;
constexpr int kProbeNotes = 32;
constexpr int kProbeMacros = 8;

// Counts the calls of the scope, on this thread.
class TProbeScope {
public:
  explicit TProbeScope(bool counting) { tProbeCounting = counting; }
  ~TProbeScope() { tProbeCounting = false; }
  TProbeScope(const TProbeScope&) = delete;
  TProbeScope& operator=(const TProbeScope&) = delete;
};

// What happens in a block of the play: notes start on blocks 0, 11, 22 ... at offsets across
// the block and end ten blocks later; the macros sweep up over the play; a program change
// comes in the middle, state loads in each quarter.
struct TProbeBlockPlan {
  int mNoteOn = -1;
  int mNoteOnOffset = 0;
  int mNoteOff = -1;
  int mNoteOffOffset = 0;
  bool mProgramChange = false;
  // The instrument loaded as the state before the block, outside the counting (0 the first,
  // 1 the other), or -1.
  int mLoadState = -1;
  float mMacroValue = 0.0f;
};

TProbeBlockPlan ProbePlan(int block) {
  TProbeBlockPlan plan;
  constexpr int kSpacing = kProbeBlocks / (kProbeNotes + 1);
  if (block % kSpacing == 0 && block / kSpacing < kProbeNotes) {
    plan.mNoteOn = 48 + block / kSpacing;
    plan.mNoteOnOffset = (block * 37) % kProbeFrames;
  }
  if (block >= 10 && (block - 10) % kSpacing == 0 && (block - 10) / kSpacing < kProbeNotes) {
    plan.mNoteOff = 48 + (block - 10) / kSpacing;
    plan.mNoteOffOffset = (block * 53) % kProbeFrames;
  }
  plan.mProgramChange = block == kProbeBlocks / 2;
  for (int load = 0; load < 4; ++load) {
    if (block == (2 * load + 1) * kProbeBlocks / 8 + 1) {
      plan.mLoadState = load % 2 == 0 ? 1 : 0;
    }
  }
  plan.mMacroValue = static_cast<float>(block) / static_cast<float>(kProbeBlocks);
  return plan;
}

// The counts of the play; true when all are zero.
bool ReportProbeCounts(const char* format, bool sounded) {
  bool clean = true;
  std::string line = std::string(format) + ":";
  for (int call = 0; call < kProbeCallCount; ++call) {
    const long count = gProbeCounts[call].load();
    line.append(" ").append(kProbeCallNames[call]).append(" ").append(std::to_string(count));
    clean = clean && count == 0;
  }
  std::printf("%s\n", line.c_str());
  Check(sounded, std::string(format) + ": the play sounds");
  Check(clean, std::string(format) + ": no allocation, mutex lock or condition wait inside the processing calls");
  return clean;
}

// ---- VST 2.4

VstIntPtr ProbeVst2HostCallback(AEffect*, int32_t opcode, int32_t, VstIntPtr, void* ptr, float) {
  switch (opcode) {
    case audioMasterVersion:
      return 2400;
    case audioMasterGetVendorString:
      std::strcpy(static_cast<char*>(ptr), "Lumbo");
      return 1;
    case audioMasterGetProductString:
      std::strcpy(static_cast<char*>(ptr), "RealtimeProbe");
      return 1;
    default:
      return 0;
  }
}

VstIntPtr ProbeDispatch(AEffect* effect, int32_t opcode, int32_t index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                        float opt = 0.0f) {
  return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

struct TProbeVst2Events {
  int32_t mNumEvents = 0;
  VstIntPtr mReserved = 0;
  VstEvent* mEvents[4] = {};
};

// The instruments the play loads: the first, and the other one (the first again without one).
struct TProbeInstruments {
  std::vector<uint8_t> mFirst;
  std::vector<uint8_t> mOther;
  std::vector<uint8_t>& Loaded(int which) { return which == 1 && !mOther.empty() ? mOther : mFirst; }
};

TProbeInstruments ReadProbeInstruments(const std::string& firstPath, const std::string& otherPath) {
  TProbeInstruments instruments;
  instruments.mFirst = ReadFile(firstPath);
  if (!otherPath.empty()) {
    instruments.mOther = ReadFile(otherPath);
    Check(!instruments.mOther.empty(), "the other instrument reads");
  }
  return instruments;
}

void ProbeVst2(void* library, TProbeInstruments& instruments) {
  using TVstMain = AEffect* (*)(audioMasterCallback);
  const auto main = PluginExport<TVstMain>(library, "VSTPluginMain");
  if (!main) {
    Check(false, "the VST 2.4 entry");
    return;
  }
  std::vector<uint8_t>& instrument = instruments.mFirst;
  AEffect* effect = main(&ProbeVst2HostCallback);
  Check(effect != nullptr && !instrument.empty(), "an instance and its instrument");
  if (!effect || instrument.empty()) {
    return;
  }
  ProbeDispatch(effect, effOpen);
  const auto loadState = [effect](std::vector<uint8_t>& state) {
    ProbeDispatch(effect, effSetChunk, 0, static_cast<VstIntPtr>(state.size()), state.data());
  };
  loadState(instrument);
  ProbeDispatch(effect, effSetSampleRate, 0, 0, nullptr, static_cast<float>(kProbeRate));
  ProbeDispatch(effect, effSetBlockSize, 0, kProbeFrames);
  ProbeDispatch(effect, effMainsChanged, 0, 1);

  std::vector<std::vector<float>> storage(26, std::vector<float>(kProbeFrames));
  std::vector<float*> inputs = {storage[0].data(), storage[1].data()};
  std::vector<float*> outputs;
  for (std::size_t channel = 2; channel < storage.size(); ++channel) {
    outputs.push_back(storage[channel].data());
  }
  VstMidiEvent midi[3] = {};
  TProbeVst2Events list;
  bool sounded = false;
  for (int block = -kProbeWarmUpBlocks; block < kProbeBlocks; ++block) {
    // The host fills its lists before it calls the plug-in.
    list.mNumEvents = 0;
    const TProbeBlockPlan plan = block >= 0 ? ProbePlan(block) : TProbeBlockPlan();
    const auto add = [&](int delta, uint8_t status, uint8_t data1, uint8_t data2) {
      VstMidiEvent& event = midi[list.mNumEvents];
      event = VstMidiEvent{};
      event.type = kVstMidiType;
      event.byteSize = sizeof(VstMidiEvent);
      event.deltaFrames = delta;
      event.midiData[0] = static_cast<char>(status);
      event.midiData[1] = static_cast<char>(data1);
      event.midiData[2] = static_cast<char>(data2);
      list.mEvents[list.mNumEvents++] = reinterpret_cast<VstEvent*>(&event);
    };
    if (plan.mNoteOn >= 0) {
      add(plan.mNoteOnOffset, 0x90, static_cast<uint8_t>(plan.mNoteOn), 100);
    }
    if (plan.mNoteOff >= 0) {
      add(plan.mNoteOffOffset, 0x80, static_cast<uint8_t>(plan.mNoteOff), 0);
    }
    if (plan.mProgramChange) {
      add(0, 0xC0, 1, 0);
    }
    if (plan.mLoadState >= 0) {
      loadState(instruments.Loaded(plan.mLoadState));
    }
    {
      const TProbeScope scope(block >= 0);
      if (block >= 0) {
        for (int macro = 0; macro < kProbeMacros; ++macro) {
          effect->setParameter(effect, macro, plan.mMacroValue);
        }
      }
      if (list.mNumEvents > 0) {
        ProbeDispatch(effect, effProcessEvents, 0, 0, &list);
      }
      effect->processReplacing(effect, inputs.data(), outputs.data(), kProbeFrames);
    }
    sounded = sounded || !AllZero(storage[2]);
  }
  ReportProbeCounts("VST 2.4", sounded);
  ProbeDispatch(effect, effMainsChanged, 0, 0);
  ProbeDispatch(effect, effClose);
}

// ---- VST3

using namespace Steinberg;
using namespace Steinberg::Vst;

void ProbeVst3(void* library, TProbeInstruments& instruments) {
  using TModuleEntry = bool (*)(void*);
  using TModuleExit = bool (*)();
  using TGetFactory = IPluginFactory* (*)();
  const auto entry = PluginExport<TModuleEntry>(library, "ModuleEntry");
  const auto exit = PluginExport<TModuleExit>(library, "ModuleExit");
  const auto getFactory = PluginExport<TGetFactory>(library, "GetPluginFactory");
  if (!entry || !exit || !getFactory) {
    Check(false, "the VST3 exports");
    return;
  }
  Check(entry(library), "ModuleEntry answers true");
  IPluginFactory* factory = getFactory();
  PClassInfo info{};
  factory->getClassInfo(0, &info);
  TVst3TestHostApplication host(u"RealtimeProbe");
  IComponent* component = Create(factory, info.cid);
  const std::vector<uint8_t>& instrument = instruments.mFirst;
  Check(component != nullptr && !instrument.empty(), "an instance and its instrument");
  if (component && !instrument.empty()) {
    Check(component->initialize(&host) == kResultOk, "the instance initialises");
    MemoryStream stream;
    WriteInstrumentState(stream, instrument);
    Check(component->setState(&stream) == kResultOk, "the instrument loads as the state");

    IAudioProcessor* processor = Query<IAudioProcessor>(component);
    std::vector<std::vector<float>> storage(26, std::vector<float>(kProbeFrames));
    std::vector<float*> pointers;
    for (auto& channel : storage) {
      pointers.push_back(channel.data());
    }
    AudioBusBuffers input{};
    input.numChannels = 2;
    input.channelBuffers32 = &pointers[0];
    AudioBusBuffers outputs[12]{};
    for (int bus = 0; bus < 12; ++bus) {
      outputs[bus].numChannels = 2;
      outputs[bus].channelBuffers32 = &pointers[static_cast<std::size_t>(2 + 2 * bus)];
    }
    ProcessSetup setup{kRealtime, kSample32, kProbeFrames, kProbeRate};
    Check(processor && processor->setupProcessing(setup) == kResultOk && component->setActive(true) == kResultOk &&
              processor->setProcessing(true) != kResultFalse,
          "the processor starts");
    bool sounded = false;
    for (int block = -kProbeWarmUpBlocks; processor && block < kProbeBlocks; ++block) {
      const TProbeBlockPlan plan = block >= 0 ? ProbePlan(block) : TProbeBlockPlan();
      TVst3TestEventList events;
      if (plan.mNoteOn >= 0) {
        events.AddNoteOn(plan.mNoteOn, plan.mNoteOnOffset, 0.8f);
      }
      if (plan.mNoteOff >= 0) {
        Event off{};
        off.type = Event::kNoteOffEvent;
        off.sampleOffset = plan.mNoteOffOffset;
        off.noteOff.pitch = static_cast<int16>(plan.mNoteOff);
        off.noteOff.noteId = -1;
        events.mEvents.push_back(off);
      }
      TVst3TestParameterChanges changes;
      if (block >= 0) {
        for (int macro = 0; macro < kProbeMacros; ++macro) {
          changes.mQueues.emplace_back(static_cast<ParamID>(macro),
                                       std::vector<TVst3TestParameterQueue::TPoint>{{0, plan.mMacroValue}});
        }
      }
      if (plan.mProgramChange) {
        changes.mQueues.emplace_back(ParamID{0x7FFFFFFD}, std::vector<TVst3TestParameterQueue::TPoint>{{0, 0.25}});
      }
      if (plan.mLoadState >= 0) {
        MemoryStream state;
        WriteInstrumentState(state, instruments.Loaded(plan.mLoadState));
        Check(component->setState(&state) == kResultOk, "the instrument loads again while playing");
      }
      ProcessData data{};
      data.processMode = kRealtime;
      data.symbolicSampleSize = kSample32;
      data.numSamples = kProbeFrames;
      data.numInputs = 1;
      data.inputs = &input;
      data.numOutputs = 12;
      data.outputs = outputs;
      data.inputEvents = &events;
      data.inputParameterChanges = &changes;
      {
        const TProbeScope scope(block >= 0);
        processor->process(data);
      }
      sounded = sounded || !AllZero(storage[2]);
    }
    ReportProbeCounts("VST3", sounded);
    if (processor) {
      processor->setProcessing(false);
      component->setActive(false);
      processor->release();
    }
    component->terminate();
    component->release();
  }
  factory->release();
  Check(exit(), "ModuleExit answers true");
}

// ---- imports in the editor while notes sound

// The host's window for the editor of the imports' scenario, which the plug-in may resize.
TEditorHostDisplay* gProbeEditorHost = nullptr;

VstIntPtr ProbeImportsHostCallback(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value, void* ptr,
                                   float opt) {
  if (opcode == audioMasterSizeWindow && gProbeEditorHost) {
    gProbeEditorHost->Resize(gProbeEditorHost->Parent(), index, static_cast<int>(value));
    return 1;
  }
  return ProbeVst2HostCallback(effect, opcode, index, value, ptr, opt);
}

// A short mono WAV file of 16 bits (50 ms at 44.1 kHz), its saw shifted by the seed.
void WriteProbeWave(const std::string& path, int seed) {
  constexpr uint32_t kFrames = 2205;
  std::vector<uint8_t> bytes;
  const auto put = [&bytes](uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      bytes.push_back(static_cast<uint8_t>((value >> (8 * i)) & 0xffu));
    }
  };
  const auto text = [&bytes](const char* word) { bytes.insert(bytes.end(), word, word + 4); };
  text("RIFF");
  put(36 + 2 * kFrames, 4);
  text("WAVE");
  text("fmt ");
  put(16, 4);
  put(1, 2);
  put(1, 2);
  put(44100, 4);
  put(2 * 44100, 4);
  put(2, 2);
  put(16, 2);
  text("data");
  put(2 * kFrames, 4);
  for (uint32_t frame = 0; frame < kFrames; ++frame) {
    put(static_cast<uint32_t>(static_cast<int16_t>(((frame + static_cast<uint32_t>(seed)) % 200) * 300 - 30000)) &
            0xffffu,
        2);
  }
  WriteFile(path, bytes);
}

// The files dragged from a desktop file manager onto the middle of the editor, dropped there;
// the editor is served meanwhile.
TXdndSource::TResult DragFilesOntoEditor(const TEditorHostDisplay::TSize& size, const std::vector<std::string>& paths,
                                         const std::function<void()>& serve) {
  const char* display = std::getenv("DISPLAY");
  TXdndSource source(display ? display : "");
  std::string list;
  for (const std::string& path : paths) {
    list += "file://" + std::regex_replace(path, std::regex(" "), "%20") + "\r\n";
  }
  auto drag = std::async(std::launch::async, [&] {
    return source.Drag(size.mWidth / 2, size.mHeight / 2, {"text/uri-list"}, list, true);
  });
  while (drag.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    serve();
  }
  return drag.get();
}

struct TProbeBlockTime {
  double mStartSeconds = 0.0;
  double mMilliseconds = 0.0;
  double mCpuMilliseconds = 0.0;
};

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The longest block that began inside [from, from + length) seconds, and the longest time one
// of them spent on the processor.
struct TLongestBlock {
  double mMilliseconds = 0.0;
  double mCpuMilliseconds = 0.0;
};
TLongestBlock LongestBlock(const std::vector<TProbeBlockTime>& times, double from, double length) {
  TLongestBlock longest;
  for (const TProbeBlockTime& time : times) {
    if (time.mStartSeconds >= from && time.mStartSeconds < from + length) {
      longest.mMilliseconds = std::max(longest.mMilliseconds, time.mMilliseconds);
      longest.mCpuMilliseconds = std::max(longest.mCpuMilliseconds, time.mCpuMilliseconds);
    }
  }
  return longest;
}

// The editor's imports while notes sound: a VST 2.4 host of two threads, as hosts are, on an
// Xvfb of the probe's own. The processing thread plays blocks of 256 frames at their pace
// (48 kHz), a note starting every 40 blocks and sounding 30, and times each block; the GUI
// thread serves the editor (an idle call every 10 ms) through five windows of four seconds: a
// control window, the drop of a multi-sample file of 1,000 regions onto the editor and what
// follows it, a second control window, the drop of 200 sample files and what follows, and a
// third control window. The control windows around an import play the instrument before and
// after it, so that they hold what the notes themselves cost. The longest block of each window
// is printed, by the clock and by the processing thread's time on the processor (a loaded
// machine pre-empts the thread: the clock then tells of others' work): the goal is no block of
// an import longer than the longest of the control windows around it plus 1 ms. The checks are
// that both imports reach the instrument and that the processing calls count no allocation,
// mutex lock or condition wait throughout.
void ProbeImports(void* library, TProbeInstruments& instruments, const std::string& home) {
  constexpr double kWindowSeconds = 4.0;
  constexpr int kRegions = 1000;
  constexpr int kRegionFiles = 10;
  constexpr int kDroppedFiles = 200;
  using TVstMain = AEffect* (*)(audioMasterCallback);
  const auto main = PluginExport<TVstMain>(library, "VSTPluginMain");
  TEditorHostDisplay host;
  Check(host.IsReady(), "an Xvfb of the probe's own: " + host.Failure());
  AEffect* effect = main && host.IsReady() ? main(&ProbeImportsHostCallback) : nullptr;
  Check(effect != nullptr && !instruments.mFirst.empty(), "an instance and its instrument");
  if (!effect || instruments.mFirst.empty()) {
    return;
  }
  gProbeEditorHost = &host;
  ProbeDispatch(effect, effOpen);
  ProbeDispatch(effect, effSetChunk, 0, static_cast<VstIntPtr>(instruments.mFirst.size()), instruments.mFirst.data());
  ProbeDispatch(effect, effSetSampleRate, 0, 0, nullptr, static_cast<float>(kProbeRate));
  ProbeDispatch(effect, effSetBlockSize, 0, kProbeFrames);
  ProbeDispatch(effect, effMainsChanged, 0, 1);
  const auto serve = [effect] {
    ProbeDispatch(effect, effEditIdle);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
  ERect* rect = nullptr;
  ProbeDispatch(effect, effEditGetRect, 0, 0, &rect);
  Check(rect != nullptr, "the editor has a rectangle");
  if (rect) {
    host.Resize(host.Parent(), rect->right - rect->left, rect->bottom - rect->top);
  }
  Check(ProbeDispatch(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(host.Parent())) == 1, "the editor opens");
  for (int call = 0; call < 20; ++call) {
    serve();
  }
  const std::vector<Window> editors = host.ChildrenOf(host.Parent());
  const Window editor = editors.size() == 1 ? editors[0] : 0;
  if (editor && host.SizeOf(editor).mWidth < 1080) {
    host.Click(editor, kEditorTogglePoint.first, kEditorTogglePoint.second);
    for (int call = 0; call < 20; ++call) {
      serve();
    }
  }
  const TEditorHostDisplay::TSize size = host.SizeOf(editor);
  Check(size.mWidth >= 1080, "the full editor is shown");

  const std::string folder = home + "/Imports/";
  std::filesystem::create_directories(folder);
  std::string sfz;
  for (int file = 0; file < kRegionFiles; ++file) {
    WriteProbeWave(folder + "Region " + std::to_string(file) + ".wav", file);
  }
  // A zone per key in each of nine velocity bands: every note plays one region, as every note
  // of the instrument before played one sample.
  for (int region = 0; region < kRegions; ++region) {
    const int band = region / 120;
    sfz += "<region> sample=Region " + std::to_string(region % kRegionFiles) + ".wav lokey=" +
           std::to_string(region % 120) + " hikey=" + std::to_string(region % 120) + " lovel=" +
           std::to_string(band * 14) + " hivel=" + std::to_string(band * 14 + 13) + "\n";
  }
  WriteFile(folder + "Kit.sfz", std::vector<uint8_t>(sfz.begin(), sfz.end()));
  std::vector<std::string> dropped;
  for (int file = 0; file < kDroppedFiles; ++file) {
    dropped.push_back(folder + "Drop " + std::to_string(1000 + file) + ".wav");
    WriteProbeWave(dropped.back(), 7 * file);
  }

  std::vector<float> left(kProbeFrames);
  std::vector<float> right(kProbeFrames);
  std::vector<std::vector<float>> outputs(24, std::vector<float>(kProbeFrames));
  std::vector<float*> inputPointers = {left.data(), right.data()};
  std::vector<float*> outputPointers;
  for (std::vector<float>& channel : outputs) {
    outputPointers.push_back(channel.data());
  }
  std::vector<TProbeBlockTime> times;
  times.reserve(static_cast<std::size_t>(8 * kWindowSeconds * kProbeRate / kProbeFrames));
  // (room for eight windows of blocks; the play takes five)
  std::atomic<bool> stop{false};
  std::atomic<bool> sounded{false};
  const auto origin = std::chrono::steady_clock::now();
  const auto seconds = [origin] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin).count();
  };
  std::thread audio([&] {
    VstMidiEvent midi[2] = {};
    TProbeVst2Events list;
    auto next = std::chrono::steady_clock::now();
    const auto period = std::chrono::nanoseconds(static_cast<int64_t>(1e9 * kProbeFrames / kProbeRate));
    for (int block = 0; !stop.load(); ++block) {
      list.mNumEvents = 0;
      const auto add = [&](uint8_t status, uint8_t note, uint8_t velocity) {
        VstMidiEvent& event = midi[list.mNumEvents];
        event = VstMidiEvent{};
        event.type = kVstMidiType;
        event.byteSize = sizeof(VstMidiEvent);
        event.deltaFrames = (block * 37) % kProbeFrames;
        event.midiData[0] = static_cast<char>(status);
        event.midiData[1] = static_cast<char>(note);
        event.midiData[2] = static_cast<char>(velocity);
        list.mEvents[list.mNumEvents++] = reinterpret_cast<VstEvent*>(&event);
      };
      const auto note = static_cast<uint8_t>(48 + (block / 40) % 24);
      if (block % 40 == 0) {
        add(0x90, note, 100);
      } else if (block % 40 == 30) {
        add(0x80, note, 0);
      }
      const double start = seconds();
      const double cpu = ThreadCpuSeconds();
      {
        const TProbeScope scope(block >= kProbeWarmUpBlocks);
        if (list.mNumEvents > 0) {
          ProbeDispatch(effect, effProcessEvents, 0, 0, &list);
        }
        effect->processReplacing(effect, inputPointers.data(), outputPointers.data(), kProbeFrames);
      }
      const double end = seconds();
      if (block >= kProbeWarmUpBlocks && times.size() < times.capacity()) {
        times.push_back({start, 1e3 * (end - start), 1e3 * (ThreadCpuSeconds() - cpu)});
      }
      sounded.store(sounded.load() || !AllZero(outputs[0]));
      next += period;
      std::this_thread::sleep_until(next);
    }
  });
  const auto serveFor = [&](double from) {
    while (seconds() < from + kWindowSeconds) {
      serve();
    }
  };
  const double control = seconds();
  serveFor(control);
  const double import = seconds();
  const TXdndSource::TResult sfzDrop = DragFilesOntoEditor(size, {folder + "Kit.sfz"}, serve);
  serveFor(import);
  const double between = seconds();
  serveFor(between);
  const double drop = seconds();
  const TXdndSource::TResult filesDrop = DragFilesOntoEditor(size, dropped, serve);
  serveFor(drop);
  const double after = seconds();
  serveFor(after);
  stop.store(true);
  audio.join();

  Check(sfzDrop.mFinished && sfzDrop.mFinishedAccepts, "the editor takes the multi-sample file");
  Check(filesDrop.mFinished && filesDrop.mFinishedAccepts, "the editor takes the sample files");
  void* chunk = nullptr;
  const VstIntPtr chunkSize = ProbeDispatch(effect, effGetChunk, 0, 0, &chunk);
  const auto* bytes = static_cast<const uint8_t*>(chunk);
  const std::string xml = InstrumentXmlOf(std::vector<uint8_t>(bytes, bytes + std::max<VstIntPtr>(chunkSize, 0)), home);
  const int samples = Count(xml, "<Sample>");
  Check(samples >= kRegions + kDroppedFiles, "the instrument holds the regions and the dropped files: " +
                                                 std::to_string(samples) + " samples");
  std::printf("VST 2.4 imports: %zu blocks timed; the longest block of each window, by the clock and on the "
              "processor:\n",
              times.size());
  const std::pair<const char*, double> windows[] = {{"control", control},
                                                    {"the drop of 1,000 regions", import},
                                                    {"control", between},
                                                    {"the drop of 200 files", drop},
                                                    {"control", after}};
  for (const auto& [what, from] : windows) {
    const TLongestBlock longest = LongestBlock(times, from, kWindowSeconds);
    std::printf("  %-26s %7.3f ms %7.3f ms\n", what, longest.mMilliseconds, longest.mCpuMilliseconds);
  }
  if (std::getenv("LUMBO_PROBE_BLOCKS")) {
    std::vector<TProbeBlockTime> sorted = times;
    std::sort(sorted.begin(), sorted.end(),
              [](const TProbeBlockTime& a, const TProbeBlockTime& b) { return a.mMilliseconds > b.mMilliseconds; });
    for (std::size_t at = 0; at < std::min<std::size_t>(10, sorted.size()); ++at) {
      std::printf("  block at %.3f s: %.3f ms, %.3f ms on the processor\n", sorted[at].mStartSeconds - control,
                  sorted[at].mMilliseconds, sorted[at].mCpuMilliseconds);
    }
  }
  ReportProbeCounts("VST 2.4 imports", sounded.load());
  ProbeDispatch(effect, effEditClose);
  ProbeDispatch(effect, effMainsChanged, 0, 0);
  ProbeDispatch(effect, effClose);
  gProbeEditorHost = nullptr;
}

// The commands that the log says could not be allocated: its lines of counted refusals and its
// lines of single ones.
long DroppedCommands(const std::string& log) {
  long dropped = Count(log, "A command could not be allocated and was not posted.");
  const std::string counted = " commands of the audio threads could not be allocated and were not posted.";
  for (std::size_t at = log.find(counted); at != std::string::npos; at = log.find(counted, at + 1)) {
    std::size_t start = at;
    while (start > 0 && log[start - 1] >= '0' && log[start - 1] <= '9') {
      --start;
    }
    dropped += start < at ? std::atol(log.substr(start, at - start).c_str()) : 1;
  }
  return dropped;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: RealtimeProbeHost vst2|vst3|vst2-imports <library> <resource folder> "
                         "<instrument file> [<other instrument file>]\n");
    return 64;
  }
  gProbeTrap = std::getenv("LUMBO_PROBE_TRAP") != nullptr;
  if (!RealMutexLock() || !RealCondWait()) {
    std::fprintf(stderr, "the C library's pthread_mutex_lock or pthread_cond_wait is not found\n");
    return 2;
  }
  const std::string home = MakeHostHome("/tmp/lumbo-realtime-probe-XXXXXX", argv[3]);
  if (home.empty()) {
    return 65;
  }
  void* library = OpenPluginLibrary(argv[2]);
  if (!library) {
    return 2;
  }
  const std::string format = argv[1];
  TProbeInstruments instruments = ReadProbeInstruments(argv[4], argc == 6 ? argv[5] : "");
  if (format == "vst2") {
    ProbeVst2(library, instruments);
  } else if (format == "vst2-imports") {
    ProbeImports(library, instruments, home);
  } else if (format == "vst3") {
    ProbeVst3(library, instruments);
  } else {
    std::fprintf(stderr, "unknown format %s\n", argv[1]);
    return 64;
  }
  dlclose(library);
  // The plug-in logs the posts it refused (those of the audio threads at the next drain of
  // another role, at the latest at its shut-down).
  const long dropped = DroppedCommands(LogText(home));
  std::printf("%s: dropped commands %ld\n", format == "vst3" ? "VST3" : "VST 2.4", dropped);
  Check(dropped == 0, "no command dropped for want of command memory");
  RemoveHostHome(home);
  return gFailures == 0 ? 0 : 1;
}
