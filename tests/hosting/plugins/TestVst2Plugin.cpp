// Small VST 2.4 plug-ins of our own for the hosting tests, one kind per build:
//   LUMBO_TEST_VST2_GAIN   an effect that halves its two inputs, vendor "Lumbo Test Software"
//   LUMBO_TEST_VST2_SYNTH  an instrument that writes 0.25 into its two outputs
//   LUMBO_TEST_VST2_SHELL  a container of two effects, ids 1001 ("Shell One") and 1002 ("Shell Two")
//   LUMBO_TEST_VST2_CRASH  aborts in its entry function
//   LUMBO_TEST_VST2_MAIN   the gain effect exporting only the old entry name "main"
// Each asks the host a few questions while it is made, as real plug-ins do.

#include "hosting/vst2/Vst2Interface.h"

#include <cstdlib>
#include <cstring>

#include <xmmintrin.h>

namespace {

struct TTestPlugin {
  AEffect mEffect;
  audioMasterCallback mHost = nullptr;
  int32_t mShellId = 0;
  int mShellCursor = 0;
  float mGain = 0.5f;
  char mProgramName[25] = "Init";
};

TTestPlugin* TestPluginOf(AEffect* effect) { return static_cast<TTestPlugin*>(effect->object); }

void TestCopy(void* ptr, const char* text, std::size_t room) {
  if (ptr) {
    std::strncpy(static_cast<char*>(ptr), text, room - 1);
    static_cast<char*>(ptr)[room - 1] = 0;
  }
}

[[maybe_unused]] VstIntPtr TestDispatch(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float) {
  TTestPlugin* plugin = TestPluginOf(effect);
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
      TestCopy(ptr, plugin->mProgramName, 25);
      return 0;
    case effSetProgramName:
      TestCopy(plugin->mProgramName, static_cast<const char*>(ptr), 25);
      return 0;
    case effGetChunk:
      if (!ptr) {
        return 0;
      }
      *static_cast<void**>(ptr) = &plugin->mGain;
      return sizeof(float);
    case effSetChunk:
      if (ptr && value == sizeof(float)) {
        std::memcpy(&plugin->mGain, ptr, sizeof(float));
        return 1;
      }
      return 0;
    case effClose:
      delete plugin;
      return 1;
    case effGetVendorString:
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
      return index == 2 ? static_cast<VstIntPtr>(_mm_getcsr()) : 0;
    case effCanDo:
      return ptr && std::strcmp(static_cast<const char*>(ptr), "receiveVstMidiEvent") == 0 ? 1 : 0;
    default:
      return 0;
  }
}

[[maybe_unused]] void TestProcessReplacing(AEffect* effect, float** inputs, float** outputs, int32_t frames) {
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
  if (index == 0) {
    TestPluginOf(effect)->mGain = value;
  }
}
[[maybe_unused]] float TestGetParameter(AEffect* effect, int32_t index) { return index == 0 ? TestPluginOf(effect)->mGain : 0.0f; }

}  // namespace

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
  effect.numPrograms = 1;
  effect.numInputs = 2;
  effect.numOutputs = 2;
  effect.flags = effFlagsCanReplacing | effFlagsProgramChunks;
#if defined(LUMBO_TEST_VST2_SYNTH)
  effect.flags |= effFlagsIsSynth;
  effect.numInputs = 0;
#endif
  effect.object = plugin;
  effect.uniqueID = 0x4C74737 + plugin->mShellId;
  effect.version = 1;
  return &effect;
#endif
}
