// Preset steps and state loads of an instrument with many sample effect chains, as a plain VST
// 2.4 host meets them: one instance through the entry, its instrument playing the looped sine
// through the first of 16, 250 or 1,000 chains, each chain added as the editor adds one (a
// Mixer device, routing -1) and the instrument saved twice as a user preset. A host audio thread
// calls processReplacing every 256 frames of 48 kHz in real time and strikes a note after every
// step, while the host's GUI thread steps to the next preset as the preset chooser's arrows and
// wheel do (the two user presets and the init preset in turn, three steps a case), then, once
// the audio thread took the step, makes the host's idle call that runs what it posted back; or
// loads the instrument's state (effSetChunk, then the idle call).
//
// The iteration's time is the host thread's wall time of the step (its call and the idle call
// after it, not the wait between them), "host_cpu_ms" its processor time; "longest_audio_ms" is the longest processReplacing
// over all steps of the case, from the step's start until the audio thread has run two blocks
// after the host thread returned, "longest_audio_cpu_ms" the largest processor time of one.
// Beside them, an idle block of the same instances. Nothing is judged here: the figures go
// beside each other across the chain counts.

#include "base/globals/GlobalStorage.h"
#include "base/threads/ThreadManager.h"
#include "bench/shell/BenchInstanceHome.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/song/KorvaneSong.h"
#include "shell/instance/LumboPluginDocument.h"
#include "shell/vst2/VstEntry.h"
#include "shell/vst2/VstPluginShell.h"
#include "tests/shell/ShellSineInstrument.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kChainBenchFrames = 256;

VstIntPtr ChainBenchHost(AEffect*, int32_t opcode, int32_t, VstIntPtr, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

struct TChainBenchInstance {
  AEffect* mpEffect = nullptr;
  TVstPluginShell* mpShell = nullptr;
  std::vector<uint8_t> mState;
};

// An instance whose instrument holds `chains` chains, saved as the user presets "Chains A" and
// "Chains B"; its state taken as the host takes it. Made once per count.
TChainBenchInstance* ChainBenchInstance(int chains) {
  static std::map<int, TChainBenchInstance> instances;
  const auto found = instances.find(chains);
  if (found != instances.end()) {
    return found->second.mpEffect ? &found->second : nullptr;
  }
  TChainBenchInstance& made = instances[chains];
  MakeBenchInstanceHome("lumbo-chain-bench");
  AEffect* effect = Vst2PluginMain(&ChainBenchHost);
  if (!effect) {
    return nullptr;
  }
  effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
  auto* shell = static_cast<TVstPluginShell*>(AudioEffect::FromAeffect(effect));
  {
    const TGlobalStorageScope scope(shell->GlobalStorageIndex());
    const TScopedThreadRole gui(kThreadRoleGui);
    auto* document = static_cast<TLumboPluginDocument*>(shell->Document());
    TKorvaneInstrument* instrument = document->Instrument();
    if (!instrument || !FillWithSineSample(*instrument, EShellSineVoices::kLoopedAndKept)) {
      return nullptr;
    }
    TInstrumentSampleGenerator& generator = instrument->SampleGenerator();
    while (generator.DeviceChains().Count() < chains) {
      generator.InsertDeviceChain(generator.DeviceChains().Count());
    }
    // The user's two presets, as the chooser saves them into the user library.
    if (!instrument->SaveUserPresetAs(TString(u"Chains A"), false) ||
        !instrument->SaveUserPresetAs(TString(u"Chains B"), false)) {
      return nullptr;
    }
  }
  effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
  effect->dispatcher(effect, effSetBlockSize, 0, kChainBenchFrames, nullptr, 0.0f);
  effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
  void* chunk = nullptr;
  const VstIntPtr size = effect->dispatcher(effect, effGetChunk, 0, 0, &chunk, 0.0f);
  if (size <= 0 || !chunk) {
    return nullptr;
  }
  made.mState.assign(static_cast<uint8_t*>(chunk), static_cast<uint8_t*>(chunk) + size);
  made.mpEffect = effect;
  made.mpShell = shell;
  return &made;
}

double ChainBenchSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double ChainBenchThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1.0e-9;
}

// The host's audio thread: calls processReplacing every 5.33 ms, strikes a note when asked and
// keeps the longest call since the last reset.
class TChainBenchAudioThread {
public:
  explicit TChainBenchAudioThread(AEffect* effect) : mpEffect(effect), mThread([this] { Run(); }) {}
  ~TChainBenchAudioThread() {
    mStop = true;
    mThread.join();
  }
  void StrikeNote() { mStrike = true; }
  void ResetLongest() {
    mLongestNanoseconds = 0;
    mLongestProcessorNanoseconds = 0;
  }
  // The longest call's wall time (what the host waits) and the largest processor time of a call
  // (the plug-in's own work, without the time another thread of a loaded machine took).
  double LongestMilliseconds() const { return static_cast<double>(mLongestNanoseconds.load()) * 1.0e-6; }
  double LongestProcessorMilliseconds() const {
    return static_cast<double>(mLongestProcessorNanoseconds.load()) * 1.0e-6;
  }
  // Returns after the thread ran `blocks` more blocks.
  void WaitBlocks(int blocks) {
    const uint64_t until = mLaps.load() + static_cast<uint64_t>(blocks);
    for (uint64_t laps = mLaps.load(); laps < until; laps = mLaps.load()) {
      mLaps.wait(laps);
    }
  }

private:
  static void KeepLongest(std::atomic<int64_t>& longest, int64_t value) {
    int64_t kept = longest.load();
    while (value > kept && !longest.compare_exchange_weak(kept, value)) {
    }
  }
  void Run() {
    std::vector<std::vector<float>> storage(26, std::vector<float>(kChainBenchFrames, 0.0f));
    std::vector<float*> inputs{storage[0].data(), storage[1].data()};
    std::vector<float*> outputs;
    for (int channel = 2; channel < 26; ++channel) {
      outputs.push_back(storage[static_cast<std::size_t>(channel)].data());
    }
    VstMidiEvent note{};
    note.type = kVstMidiType;
    note.byteSize = sizeof(VstMidiEvent);
    note.midiData[0] = static_cast<char>(0x90);
    note.midiData[1] = 60;
    note.midiData[2] = 100;
    struct {
      int32_t mNumEvents = 1;
      VstIntPtr mReserved = 0;
      VstEvent* mEvents[2] = {};
    } events;
    events.mEvents[0] = reinterpret_cast<VstEvent*>(&note);
    const auto period = std::chrono::nanoseconds(1000000000LL * kChainBenchFrames / 48000);
    auto next = std::chrono::steady_clock::now();
    while (!mStop.load()) {
      if (mStrike.exchange(false)) {
        mpEffect->dispatcher(mpEffect, effProcessEvents, 0, 0, &events, 0.0f);
      }
      const auto start = std::chrono::steady_clock::now();
      const double processorStart = ChainBenchThreadSeconds();
      mpEffect->processReplacing(mpEffect, inputs.data(), outputs.data(), kChainBenchFrames);
      const auto took =
          std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
      KeepLongest(mLongestNanoseconds, took.count());
      KeepLongest(mLongestProcessorNanoseconds,
                  static_cast<int64_t>((ChainBenchThreadSeconds() - processorStart) * 1.0e9));
      mLaps.fetch_add(1);
      mLaps.notify_all();
      next += period;
      std::this_thread::sleep_until(std::max(next, std::chrono::steady_clock::now()));
      next = std::max(next, std::chrono::steady_clock::now() - period);
    }
  }

  AEffect* mpEffect;
  std::atomic<int64_t> mLongestNanoseconds{0};
  std::atomic<int64_t> mLongestProcessorNanoseconds{0};
  std::atomic<uint64_t> mLaps{0};
  std::atomic<bool> mStrike{false};
  std::atomic<bool> mStop{false};
  std::thread mThread;
};

enum class EChainBenchStep { kPreset, kState };

void ChainBenchSteps(benchmark::State& state, EChainBenchStep kind) {
  const int chains = static_cast<int>(state.range(0));
  TChainBenchInstance* instance = ChainBenchInstance(chains);
  if (!instance) {
    state.SkipWithError("no instance with its presets");
    return;
  }
  AEffect* effect = instance->mpEffect;
  TChainBenchAudioThread audio(effect);
  audio.WaitBlocks(2);
  audio.ResetLongest();
  double hostSeconds = 0.0;
  double hostProcessorSeconds = 0.0;
  for (auto _ : state) {
    audio.StrikeNote();
    audio.WaitBlocks(1);
    // The host's GUI thread holds the role over the whole step, as a host that steps from its
    // editor's event handling does: the shell timer then takes none of the step's work, which
    // is the host's calls' alone.
    const TGlobalStorageScope scope(instance->mpShell->GlobalStorageIndex());
    const TScopedThreadRole gui(kThreadRoleGui);
    double start = ChainBenchSeconds();
    double processorStart = ChainBenchThreadSeconds();
    if (kind == EChainBenchStep::kPreset) {
      // The chooser's step to the next preset: the user presets and the init preset in turn.
      TKorvaneSong* song = TKorvaneSong::Instance();
      TKorvaneInstrument* instrument = song ? song->SelectedInstrument() : nullptr;
      if (!instrument) {
        state.SkipWithError("no instrument to step");
        return;
      }
      instrument->SelectNextPreset();
    } else {
      effect->dispatcher(effect, effSetChunk, 0, static_cast<VstIntPtr>(instance->mState.size()),
                         instance->mState.data(), 0.0f);
    }
    double took = ChainBenchSeconds() - start;
    double processor = ChainBenchThreadSeconds() - processorStart;
    // The audio thread takes the hand-over and posts back what it replaced; the host's next
    // idle call runs that.
    audio.WaitBlocks(2);
    start = ChainBenchSeconds();
    processorStart = ChainBenchThreadSeconds();
    effect->dispatcher(effect, effIdle, 0, 0, nullptr, 0.0f);
    took += ChainBenchSeconds() - start;
    processor += ChainBenchThreadSeconds() - processorStart;
    hostSeconds += took;
    hostProcessorSeconds += processor;
    state.SetIterationTime(took);
    audio.WaitBlocks(2);
  }
  {
    const TGlobalStorageScope scope(instance->mpShell->GlobalStorageIndex());
    const TScopedThreadRole gui(kThreadRoleGui);
    TKorvaneSong* song = TKorvaneSong::Instance();
    TKorvaneInstrument* instrument = song ? song->SelectedInstrument() : nullptr;
    const int count = instrument ? instrument->SampleGenerator().DeviceChains().Count() : -1;
    // After a step to the init preset the instrument holds the one default chain.
    if (count != chains && (kind == EChainBenchStep::kState || count != 1)) {
      state.SkipWithError("the loaded instrument lost chains");
    }
  }
  state.counters["longest_audio_ms"] = audio.LongestMilliseconds();
  state.counters["longest_audio_cpu_ms"] = audio.LongestProcessorMilliseconds();
  state.counters["host_ms"] = benchmark::Counter(hostSeconds * 1000.0, benchmark::Counter::kAvgIterations);
  state.counters["host_cpu_ms"] =
      benchmark::Counter(hostProcessorSeconds * 1000.0, benchmark::Counter::kAvgIterations);
  state.counters["chains"] = chains;
}

// The chain counts, each case three steps (a full turn of the presets) timed by hand.
void ChainBenchStepCases(benchmark::internal::Benchmark* bench) {
  bench->Arg(16)->Arg(250)->Arg(1000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
}

void BM_DeviceChainPresetStep(benchmark::State& state) { ChainBenchSteps(state, EChainBenchStep::kPreset); }
BENCHMARK(BM_DeviceChainPresetStep)->Apply(ChainBenchStepCases);

void BM_DeviceChainStateLoad(benchmark::State& state) { ChainBenchSteps(state, EChainBenchStep::kState); }
BENCHMARK(BM_DeviceChainStateLoad)->Apply(ChainBenchStepCases);

// A block of the instance while nothing sounds, through processReplacing on the calling thread:
// what the idle chains cost every block.
void BM_DeviceChainIdleBlock(benchmark::State& state) {
  const int chains = static_cast<int>(state.range(0));
  TChainBenchInstance* instance = ChainBenchInstance(chains);
  if (!instance) {
    state.SkipWithError("no instance with its presets");
    return;
  }
  AEffect* effect = instance->mpEffect;
  std::vector<std::vector<float>> storage(26, std::vector<float>(kChainBenchFrames, 0.0f));
  std::vector<float*> inputs{storage[0].data(), storage[1].data()};
  std::vector<float*> outputs;
  for (int channel = 2; channel < 26; ++channel) {
    outputs.push_back(storage[static_cast<std::size_t>(channel)].data());
  }
  // The first blocks run what the set-up left for the Audio role.
  for (int block = 0; block < 4; ++block) {
    effect->processReplacing(effect, inputs.data(), outputs.data(), kChainBenchFrames);
  }
  for (auto _ : state) {
    effect->processReplacing(effect, inputs.data(), outputs.data(), kChainBenchFrames);
    benchmark::DoNotOptimize(outputs[0][kChainBenchFrames - 1]);
  }
  state.counters["chains"] = chains;
  state.SetItemsProcessed(state.iterations() * kChainBenchFrames);
}
BENCHMARK(BM_DeviceChainIdleBlock)->Arg(16)->Arg(250)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
