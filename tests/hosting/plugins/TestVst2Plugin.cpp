// Small VST 2.4 plug-ins of our own for the hosting tests, one kind per build:
//   LUMBO_TEST_VST2_GAIN   an effect that halves its two inputs, vendor "Lumbo Test Software"; its
//                          "main" makes nothing (only "VSTPluginMain" gives the effect)
//   LUMBO_TEST_VST2_SYNTH  an instrument that writes 0.25 into its two outputs
//   LUMBO_TEST_VST2_SHELL  a container of two effects, ids 1001 ("Shell One") and 1002 ("Shell Two")
//   LUMBO_TEST_VST2_CRASH  aborts in its entry function
//   LUMBO_TEST_VST2_MAIN   the gain effect exporting only the old entry name "main"
//   LUMBO_TEST_VST2_BRIDGE the gain effect exporting the mark of a bridging tool's loader too
// Each asks the host a few questions while it is made, as real plug-ins do.
//
// Requests of the tests, as effVendorSpecific calls (index = request):
//   200  fault (value): 0 none; 1 in getParameter, 2 in setParameter, 3 in the next dispatcher
//        calls, 4 in processing (segmentation faults); 5 an illegal instruction and 6 an
//        integer division by zero in the next dispatcher calls; 7 in effOpen only. Stays until
//        set to 0.
//   201  the calls recorded since the entry function, as text ("entry;d45;g0;..."), and
//        recording starts again
//   202  1 when the last chunk call ran under a locale of the calling thread, else 0
//   203  the scale given with the editor-scale vendor call, in thousandths
//   204  the decimal point the last chunk call printed numbers with (a character)
//   205  the decimal point it prints numbers with now
// Set before the entry function runs, the environment changes what it reports:
//   LUMBO_TEST_VST2_UNIQUE_ID   four characters: the unique identifier
//   LUMBO_TEST_VST2_VENDOR      the vendor text
//   LUMBO_TEST_VST2_VERSION     the effGetVstVersion answer
//   LUMBO_TEST_VST2_FAULT       the fault of request 200 from the start; -1 in the entry function
// The plug-ins name their three programs only when asked by index when they are synths; the
// others answer the index question with 0.

#include "hosting/vst2/Vst2Interface.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <locale.h>

#include <xmmintrin.h>

namespace {

struct TTestPlugin {
  AEffect mEffect;
  audioMasterCallback mHost = nullptr;
  int32_t mShellId = 0;
  int mShellCursor = 0;
  float mGain = 0.5f;
  int mProgram = 0;
  char mProgramNames[3][25] = {"Init", "Second", "Third"};
  char mProgramName[25] = "Init";
};

// What the requests set (one plug-in of a kind is tested at a time).
int gTestFault = 0;
// Calls come on any thread the host uses.
std::mutex gTestCallsLock;
std::string gTestCalls;
VstIntPtr gTestChunkLocale = 0;
VstIntPtr gTestEditorScale = 0;
VstIntPtr gTestChunkDecimalPoint = 0;

VstIntPtr TestDecimalPoint() {
  char text[16];
  std::snprintf(text, sizeof(text), "%.1f", 0.5);
  return static_cast<unsigned char>(text[1]);
}

void TestRecord(const char* kind, int number) {
  char text[32];
  std::snprintf(text, sizeof(text), "%s%d;", kind, number);
  const std::lock_guard<std::mutex> lock(gTestCallsLock);
  gTestCalls += text;
}

void TestFault(int where) {
  if (gTestFault == where) {
    // A write through an address nothing is mapped at.
    *reinterpret_cast<volatile int*>(static_cast<uintptr_t>(16)) = 1;
  }
}

[[maybe_unused]] void TestDispatcherFault() {
  TestFault(3);
  if (gTestFault == 5) {
    __builtin_trap();
  }
  if (gTestFault == 6) {
    // In machine code: the compiler's own checks would catch a division in C++ first.
    __asm__ volatile("xorl %%ecx, %%ecx\n\tmovl $7, %%eax\n\tcltd\n\tidivl %%ecx" ::: "eax", "ecx", "edx");
  }
}

TTestPlugin* TestPluginOf(AEffect* effect) { return static_cast<TTestPlugin*>(effect->object); }

void TestCopy(void* ptr, const char* text, std::size_t room) {
  if (ptr) {
    std::strncpy(static_cast<char*>(ptr), text, room - 1);
    static_cast<char*>(ptr)[room - 1] = 0;
  }
}

[[maybe_unused]] VstIntPtr TestDispatch(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) {
  TTestPlugin* plugin = TestPluginOf(effect);
  if (opcode == effVendorSpecific && index >= 200 && index <= 205) {
    switch (index) {
      case 200:
        gTestFault = static_cast<int>(value);
        return 1;
      case 201: {
        static std::string calls;
        const std::lock_guard<std::mutex> lock(gTestCallsLock);
        calls = gTestCalls;
        gTestCalls.clear();
        return reinterpret_cast<VstIntPtr>(calls.c_str());
      }
      case 202:
        return gTestChunkLocale;
      case 203:
        return gTestEditorScale;
      case 204:
        return gTestChunkDecimalPoint;
      default:
        return TestDecimalPoint();
    }
  }
  TestRecord("d", opcode);
  TestDispatcherFault();
  if (opcode == effOpen) {
    TestFault(7);
  }
  switch (opcode) {
    case effGetParamName:
      // The second parameter has no name.
      TestCopy(ptr, index == 0 ? "Gain\n" : "", 8);
      return 0;
    case effGetParamLabel:
      TestCopy(ptr, index == 0 ? "UNKNOWN" : "dB", 8);
      return 0;
    case effGetParamDisplay:
      TestCopy(ptr, index == 0 ? " half " : "", 8);
      return 0;
    case effGetProgramName:
      TestCopy(ptr, plugin->mProgramNames[plugin->mProgram], 25);
      return 0;
    case effSetProgramName:
      TestCopy(plugin->mProgramNames[plugin->mProgram], static_cast<const char*>(ptr), 25);
      return 0;
    case effGetProgram:
      return plugin->mProgram;
    case effSetProgram:
      if (value >= 0 && value < 3) {
        plugin->mProgram = static_cast<int>(value);
      }
      return 0;
    case effGetProgramNameIndexed:
#if defined(LUMBO_TEST_VST2_SYNTH)
      if (index >= 0 && index < 3) {
        TestCopy(ptr, plugin->mProgramNames[index], 25);
        return 1;
      }
#endif
      return 0;
    case effGetChunk:
      gTestChunkLocale = ::uselocale(static_cast<locale_t>(0)) != LC_GLOBAL_LOCALE ? 1 : 0;
      gTestChunkDecimalPoint = TestDecimalPoint();
      if (!ptr) {
        return 0;
      }
      *static_cast<void**>(ptr) = &plugin->mGain;
      return sizeof(float);
    case effSetChunk:
      gTestChunkLocale = ::uselocale(static_cast<locale_t>(0)) != LC_GLOBAL_LOCALE ? 1 : 0;
      gTestChunkDecimalPoint = TestDecimalPoint();
      if (ptr && value == sizeof(float)) {
        std::memcpy(&plugin->mGain, ptr, sizeof(float));
        return 1;
      }
      return 0;
    case effClose:
      delete plugin;
      return 1;
    case effGetVendorString:
      if (const char* vendor = std::getenv("LUMBO_TEST_VST2_VENDOR")) {
        TestCopy(ptr, vendor, 64);
        return 1;
      }
      TestCopy(ptr, "Lumbo Test Software", 64);
      return 1;
    case effGetProductString:
      TestCopy(ptr, "Lumbo Test", 64);
      return 1;
    case effGetEffectName:
      if (plugin->mShellId == 1001) {
        TestCopy(ptr, "Shell One", 32);
        return 1;
      }
      if (plugin->mShellId == 1002) {
        TestCopy(ptr, "Shell Two", 32);
        return 1;
      }
      return 0;
    case effGetVstVersion:
      if (const char* version = std::getenv("LUMBO_TEST_VST2_VERSION")) {
        return std::atoi(version);
      }
      return 2400;
    case effGetPlugCategory:
#if defined(LUMBO_TEST_VST2_SHELL)
      return plugin->mShellId == 0 ? kPlugCategShell : kPlugCategEffect;
#elif defined(LUMBO_TEST_VST2_SYNTH)
      return kPlugCategSynth;
#else
      return kPlugCategEffect;
#endif
    case effShellGetNextPlugin: {
      static const char* const kNames[] = {"Shell One", "Shell Two"};
      if (plugin->mShellCursor >= 2) {
        return 0;
      }
      TestCopy(ptr, kNames[plugin->mShellCursor], 64);
      return 1001 + plugin->mShellCursor++;
    }
    case effVendorSpecific:
      // 1: switch denormals-are-zero on; 2: tell the control state this call runs under; 3: throw.
      if (index == 1) {
        _mm_setcsr(_mm_getcsr() | 0x40u);
        return 1;
      }
      if (index == 3) {
        // A plug-in that fails in its own way: an exception out of its call.
        throw 3;
      }
      if ((index == 7 || index == 27) && !ptr) {
        return 0;
      }
      if (index == 7) {
        // Any value as text, in tenths of decibels.
        std::snprintf(static_cast<char*>(ptr), 256, "%.1f dB", static_cast<double>(opt) * 10.0);
        return 1;
      }
      if (index == 27) {
        // A text in decibels back to a value (written over the text); an empty text is 0.
        char* text = static_cast<char*>(ptr);
        float decibels = 0.0f;
        if (text[0] != 0 && std::sscanf(text, "%f", &decibels) != 1) {
          return 0;
        }
        std::snprintf(text, 256, "%.9g", static_cast<double>(decibels) / 10.0);
        return 1;
      }
      if (index == 0x50726553 && value == 0x41654373) {
        gTestEditorScale = static_cast<VstIntPtr>(opt * 1000.0f + 0.5f);
        return 1;
      }
      return index == 2 ? static_cast<VstIntPtr>(_mm_getcsr()) : 0;
    case effCanDo:
      if (ptr && (std::strcmp(static_cast<const char*>(ptr), "canSerializeParameters") == 0 ||
                  std::strcmp(static_cast<const char*>(ptr), "supportsViewDpiScaling") == 0)) {
        return 1;
      }
      return ptr && std::strcmp(static_cast<const char*>(ptr), "receiveVstMidiEvent") == 0 ? 1 : 0;
    default:
      return 0;
  }
}

[[maybe_unused]] void TestProcessReplacing(AEffect* effect, float** inputs, float** outputs, int32_t frames) {
  TestFault(4);
  const float gain = TestPluginOf(effect)->mGain;
  for (int channel = 0; channel < 2; ++channel) {
    for (int32_t i = 0; i < frames; ++i) {
#if defined(LUMBO_TEST_VST2_SYNTH)
      (void)inputs;
      (void)gain;
      outputs[channel][i] = 0.25f;
#else
      outputs[channel][i] = inputs[channel][i] * gain;
#endif
    }
  }
}

[[maybe_unused]] void TestSetParameter(AEffect* effect, int32_t index, float value) {
  TestRecord("s", index);
  TestFault(2);
  // The second parameter is its delay: a thousandth of it in samples.
  if (index == 1) {
    effect->initialDelay = static_cast<int32_t>(value * 1000.0f + 0.5f);
  }
  if (index == 0) {
    TestPluginOf(effect)->mGain = value;
  }
}
[[maybe_unused]] float TestGetParameter(AEffect* effect, int32_t index) {
  TestRecord("g", index);
  TestFault(1);
  return index == 0 ? TestPluginOf(effect)->mGain : 0.0f;
}

}  // namespace

#if defined(LUMBO_TEST_VST2_GAIN)
// The old entry name as well, making nothing: hosts must take "VSTPluginMain" when both exist.
extern "C" __attribute__((visibility("default"))) AEffect* TestNoEffect(audioMasterCallback host) __asm__("main");
extern "C" AEffect* TestNoEffect(audioMasterCallback) { return nullptr; }
#endif

#if defined(LUMBO_TEST_VST2_BRIDGE)
// The mark of an outside bridging tool's loader.
extern "C" __attribute__((visibility("default"))) void JBridgeBootstrap() {}
#endif

#if defined(LUMBO_TEST_VST2_MAIN)
// Only the old name: the symbol is called "main", which C++ does not let a function be named.
extern "C" __attribute__((visibility("default"))) AEffect* TestOldEntry(audioMasterCallback host) __asm__("main");
extern "C" AEffect* TestOldEntry(audioMasterCallback host) {
#else
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host) {
#endif
#if defined(LUMBO_TEST_VST2_CRASH)
  (void)host;
  std::abort();
#else
  {
    const std::lock_guard<std::mutex> lock(gTestCallsLock);
    gTestCalls = "entry;";
  }
  const char* fault = std::getenv("LUMBO_TEST_VST2_FAULT");
  gTestFault = fault ? std::atoi(fault) : 0;
  TestFault(-1);
  if (!host || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) {
    return nullptr;
  }
  auto* plugin = new TTestPlugin();
  std::memset(&plugin->mEffect, 0, sizeof(plugin->mEffect));
  plugin->mHost = host;
  plugin->mShellId = static_cast<int32_t>(host(nullptr, audioMasterCurrentId, 0, 0, nullptr, 0.0f));
  AEffect& effect = plugin->mEffect;
  effect.magic = kEffectMagic;
  effect.dispatcher = &TestDispatch;
  effect.setParameter = &TestSetParameter;
  effect.getParameter = &TestGetParameter;
  effect.processReplacing = &TestProcessReplacing;
  effect.numParams = 2;
  effect.numPrograms = 3;
  effect.numInputs = 2;
  effect.numOutputs = 2;
  effect.flags = effFlagsCanReplacing | effFlagsProgramChunks;
#if defined(LUMBO_TEST_VST2_SYNTH)
  effect.flags |= effFlagsIsSynth;
  effect.numInputs = 0;
#endif
  effect.object = plugin;
  effect.uniqueID = 0x4C74737 + plugin->mShellId;
  if (const char* id = std::getenv("LUMBO_TEST_VST2_UNIQUE_ID"); id && std::strlen(id) == 4) {
    effect.uniqueID = static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(id[0])) << 24) |
                                           (static_cast<uint32_t>(static_cast<uint8_t>(id[1])) << 16) |
                                           (static_cast<uint32_t>(static_cast<uint8_t>(id[2])) << 8) |
                                           static_cast<uint32_t>(static_cast<uint8_t>(id[3])));
  }
  effect.version = 1;
  return &effect;
#endif
}
