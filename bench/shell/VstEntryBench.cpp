// A 256-frame block through the VST 2.4 entry (host events with 16 note-ons, then
// processReplacing: the Audio role, the host's time, scaling, the engine) against the same
// instance's engine Process called directly: what the VST2 shell adds to a block.

#include "base/core/GlobalStorage.h"
#include "base/threads/ThreadManager.h"
#include "shell/vst2/VstEntry.h"
#include "shell/vst2/VstPluginShell.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#ifndef LUMBO_BENCH_RESOURCE_DIR
#define LUMBO_BENCH_RESOURCE_DIR ""
#endif

namespace {

constexpr int kVstBenchFrames = 256;
constexpr int kVstBenchVoices = 16;

VstIntPtr VstBenchHost(AEffect*, int32_t opcode, int32_t, VstIntPtr, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

// One instance through the entry, made once, with its own settings folders; its mains on at
// 48 kHz and 256 frames.
AEffect* VstBenchEffect() {
  static AEffect* effect = [] {
    char folder[] = "/tmp/lumbo-vst-bench-XXXXXX";
    const std::string home = ::mkdtemp(folder) ? folder : "/tmp";
    std::filesystem::create_directories(home + "/config");
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    ::setenv("LUMBO_RESOURCE_DIR", LUMBO_BENCH_RESOURCE_DIR, 1);
    AEffect* made = Vst2PluginMain(&VstBenchHost);
    if (made) {
      made->dispatcher(made, effOpen, 0, 0, nullptr, 0.0f);
      made->dispatcher(made, effSetSampleRate, 0, 0, nullptr, 48000.0f);
      made->dispatcher(made, effSetBlockSize, 0, kVstBenchFrames, nullptr, 0.0f);
      made->dispatcher(made, effMainsChanged, 0, 1, nullptr, 0.0f);
    }
    return made;
  }();
  return effect;
}

struct TVstBenchChannels {
  TVstBenchChannels() : mStorage(26, std::vector<float>(kVstBenchFrames, 0.0f)) {
    for (int channel = 0; channel < 26; ++channel) {
      (channel < 2 ? mInputs : mOutputs).push_back(mStorage[channel].data());
    }
  }
  std::vector<std::vector<float>> mStorage;
  std::vector<float*> mInputs;
  std::vector<float*> mOutputs;
};

struct TVstBenchNotes {
  TVstBenchNotes() {
    for (int voice = 0; voice < kVstBenchVoices; ++voice) {
      VstMidiEvent& note = mNotes[voice];
      note.type = kVstMidiType;
      note.byteSize = sizeof(VstMidiEvent);
      note.deltaFrames = voice * 8;
      note.midiData[0] = static_cast<char>(0x90);
      note.midiData[1] = static_cast<char>(48 + voice);
      note.midiData[2] = 100;
      mList.mEvents[voice] = reinterpret_cast<VstEvent*>(&note);
    }
    mList.mNumEvents = kVstBenchVoices;
  }
  VstMidiEvent mNotes[kVstBenchVoices] = {};
  struct {
    int32_t mNumEvents = 0;
    VstIntPtr mReserved = 0;
    VstEvent* mEvents[kVstBenchVoices] = {};
  } mList;
};

void BM_Vst2EntryBlock(benchmark::State& state) {
  AEffect* effect = VstBenchEffect();
  if (!effect) {
    state.SkipWithError("no effect");
    return;
  }
  TVstBenchChannels channels;
  TVstBenchNotes notes;
  for (auto _ : state) {
    effect->dispatcher(effect, effProcessEvents, 0, 0, &notes.mList, 0.0f);
    effect->processReplacing(effect, channels.mInputs.data(), channels.mOutputs.data(), kVstBenchFrames);
    benchmark::DoNotOptimize(channels.mOutputs[0][kVstBenchFrames - 1]);
  }
  state.SetItemsProcessed(state.iterations() * kVstBenchFrames);
}
BENCHMARK(BM_Vst2EntryBlock);

void BM_Vst2EngineProcessBaseline(benchmark::State& state) {
  AEffect* effect = VstBenchEffect();
  if (!effect) {
    state.SkipWithError("no effect");
    return;
  }
  auto* shell = static_cast<TVstPluginShell*>(AudioEffect::FromAeffect(effect));
  TAudioPluginShell::TEngine& engine = *shell->Engine();
  std::vector<std::vector<float>> storage(26, std::vector<float>(kVstBenchFrames, 0.0f));
  std::vector<float*> left;
  std::vector<float*> right;
  for (int pair = 0; pair < 13; ++pair) {
    left.push_back(storage[2 * pair].data());
    right.push_back(storage[2 * pair + 1].data());
  }
  const TGlobalStorageScope scope(shell->GlobalStorageIndex());
  const TScopedThreadRole audio(kThreadRoleAudio);
  for (auto _ : state) {
    engine.Process({left.data(), 1}, {right.data(), 1}, {left.data() + 1, 12}, {right.data() + 1, 12},
                   kVstBenchFrames, nullptr);
    benchmark::DoNotOptimize(storage[2][kVstBenchFrames - 1]);
  }
  state.SetItemsProcessed(state.iterations() * kVstBenchFrames);
}
BENCHMARK(BM_Vst2EngineProcessBaseline);

}  // namespace
