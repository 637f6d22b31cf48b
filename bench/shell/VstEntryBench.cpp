// A 256-frame block with 16 sounding voices through the VST 2.4 entry (the host's event call,
// then processReplacing: the Audio role, the host's time, scaling, the engine) against the same
// instance's engine Process called directly: what the VST2 shell adds to a block. The instance
// plays a looped sine on every key; 16 notes, struck once through the entry, keep sounding in
// both arms (each arm fails when "Out 01" falls silent or a note is no longer held).
// Beside them, an idle instance's block through the entry against clearing its 24 outputs, and
// the host thread's processor time over an instance's open, state load and close, without and
// with a host audio thread calling the entry in real time, against the wall time of the same
// steps when nothing is ever waited for (the work alone).

#include "base/globals/GlobalStorage.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "bench/shell/BenchInstanceHome.h"
#include "player/live/NoteOnOffInputHandler.h"
#include "shell/instance/LumboPluginDocument.h"
#include "shell/vst2/VstEntry.h"
#include "shell/vst2/VstPluginShell.h"
#include "tests/shell/ShellSineInstrument.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kVstBenchFrames = 256;
constexpr int kVstBenchVoices = 16;

VstIntPtr VstBenchHost(AEffect*, int32_t opcode, int32_t, VstIntPtr, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

// An instance through the entry with its own settings folders, its mains on at 48 kHz and 256
// frames; with `sine`, its instrument plays the looped sine, else it stays as made.
AEffect* VstBenchMakeEffect(bool sine) {
  {
    MakeBenchInstanceHome("lumbo-vst-bench");
    AEffect* made = Vst2PluginMain(&VstBenchHost);
    if (made) {
      made->dispatcher(made, effOpen, 0, 0, nullptr, 0.0f);
      auto* shell = static_cast<TVstPluginShell*>(AudioEffect::FromAeffect(made));
      {
        const TGlobalStorageScope scope(shell->GlobalStorageIndex());
        const TScopedThreadRole gui(kThreadRoleGui);
        TKorvaneInstrument* instrument = static_cast<TLumboPluginDocument*>(shell->Document())->Instrument();
        if (!instrument || (sine && !FillWithSineSample(*instrument, EShellSineVoices::kLoopedAndKept))) {
          return static_cast<AEffect*>(nullptr);
        }
      }
      made->dispatcher(made, effSetSampleRate, 0, 0, nullptr, 48000.0f);
      made->dispatcher(made, effSetBlockSize, 0, kVstBenchFrames, nullptr, 0.0f);
      made->dispatcher(made, effMainsChanged, 0, 1, nullptr, 0.0f);
    }
    return made;
  }
}

// The sounding instance, made once.
AEffect* VstBenchEffect() {
  static AEffect* effect = VstBenchMakeEffect(true);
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

float VstBenchPeak(const float* samples) {
  float peak = 0.0f;
  for (int frame = 0; frame < kVstBenchFrames; ++frame) {
    peak = std::max(peak, std::abs(samples[frame]));
  }
  return peak;
}

// The 16 notes, struck through the entry once (two blocks: the first runs what the set-up
// queued for the Audio role).
bool VstBenchStrikeNotes(AEffect* effect) {
  static const bool struck = [effect] {
    TVstBenchChannels channels;
    TVstBenchNotes notes;
    effect->processReplacing(effect, channels.mInputs.data(), channels.mOutputs.data(), kVstBenchFrames);
    effect->dispatcher(effect, effProcessEvents, 0, 0, &notes.mList, 0.0f);
    effect->processReplacing(effect, channels.mInputs.data(), channels.mOutputs.data(), kVstBenchFrames);
    effect->processReplacing(effect, channels.mInputs.data(), channels.mOutputs.data(), kVstBenchFrames);
    return VstBenchPeak(channels.mOutputs[0]) > 0.0f;
  }();
  return struck;
}

// Every one of the 16 notes is still held by the instance's live input.
bool VstBenchNotesHeld(AEffect* effect) {
  auto* shell = static_cast<TVstPluginShell*>(AudioEffect::FromAeffect(effect));
  const TGlobalStorageScope scope(shell->GlobalStorageIndex());
  const TNoteOnOffInputHandler* input = TNoteOnOffInputHandler::Instance();
  for (int voice = 0; voice < kVstBenchVoices && input; ++voice) {
    if (input->ActiveNotes(48 + voice).size() != 1) {
      return false;
    }
  }
  return input != nullptr;
}

void BM_Vst2EntryBlock(benchmark::State& state) {
  AEffect* effect = VstBenchEffect();
  if (!effect || !VstBenchStrikeNotes(effect)) {
    state.SkipWithError("no sounding instance");
    return;
  }
  TVstBenchChannels channels;
  // The host's event call comes every block; the notes go on sounding.
  struct {
    int32_t mNumEvents = 0;
    VstIntPtr mReserved = 0;
    VstEvent* mEvents[2] = {};
  } none;
  for (auto _ : state) {
    effect->dispatcher(effect, effProcessEvents, 0, 0, &none, 0.0f);
    effect->processReplacing(effect, channels.mInputs.data(), channels.mOutputs.data(), kVstBenchFrames);
    benchmark::DoNotOptimize(channels.mOutputs[0][kVstBenchFrames - 1]);
  }
  state.counters["peak"] = VstBenchPeak(channels.mOutputs[0]);
  if (VstBenchPeak(channels.mOutputs[0]) == 0.0f || !VstBenchNotesHeld(effect)) {
    state.SkipWithError("the voices fell silent");
  }
  state.SetItemsProcessed(state.iterations() * kVstBenchFrames);
}
BENCHMARK(BM_Vst2EntryBlock);

void BM_Vst2EngineProcessBaseline(benchmark::State& state) {
  AEffect* effect = VstBenchEffect();
  if (!effect || !VstBenchStrikeNotes(effect)) {
    state.SkipWithError("no sounding instance");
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
  {
    const TGlobalStorageScope scope(shell->GlobalStorageIndex());
    const TScopedThreadRole audio(kThreadRoleAudio);
    for (auto _ : state) {
      engine.Process({left.data(), 1}, {right.data(), 1}, {left.data() + 1, 12}, {right.data() + 1, 12},
                     kVstBenchFrames, nullptr);
      benchmark::DoNotOptimize(storage[2][kVstBenchFrames - 1]);
    }
  }
  state.counters["peak"] = VstBenchPeak(storage[2].data()) / 32768.0f;
  if (VstBenchPeak(storage[2].data()) == 0.0f || !VstBenchNotesHeld(effect)) {
    state.SkipWithError("the voices fell silent");
  }
  state.SetItemsProcessed(state.iterations() * kVstBenchFrames);
}
BENCHMARK(BM_Vst2EngineProcessBaseline);

// An idle instance (nothing loaded, nothing playing) through processReplacing, as a host calls
// it every block whether the instrument sounds or not, against clearing the same 24 outputs:
// the least a block can cost, since the host must get zeros.
void BM_Vst2IdleInstanceBlock(benchmark::State& state) {
  static AEffect* effect = VstBenchMakeEffect(false);
  if (!effect) {
    state.SkipWithError("no instance");
    return;
  }
  TVstBenchChannels channels;
  for (auto _ : state) {
    effect->processReplacing(effect, channels.mInputs.data(), channels.mOutputs.data(), kVstBenchFrames);
    benchmark::DoNotOptimize(channels.mOutputs[0][kVstBenchFrames - 1]);
  }
  for (const float* output : channels.mOutputs) {
    if (VstBenchPeak(output) != 0.0f) {
      state.SkipWithError("an idle output sounded");
    }
  }
  state.SetItemsProcessed(state.iterations() * kVstBenchFrames);
}
BENCHMARK(BM_Vst2IdleInstanceBlock);

void BM_Vst2ClearOutputsBaseline(benchmark::State& state) {
  TVstBenchChannels channels;
  for (auto _ : state) {
    for (float* output : channels.mOutputs) {
      std::fill_n(output, kVstBenchFrames, 0.0f);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kVstBenchFrames);
}
BENCHMARK(BM_Vst2ClearOutputsBaseline);

// The state of the sounding instance, as a host saves it (effGetChunk), taken once.
const std::vector<uint8_t>& VstBenchSoundingState() {
  static const std::vector<uint8_t> state = [] {
    AEffect* effect = VstBenchEffect();
    void* chunk = nullptr;
    const VstIntPtr size = effect ? effect->dispatcher(effect, effGetChunk, 0, 0, &chunk, 0.0f) : 0;
    return size > 0 && chunk ? std::vector<uint8_t>(static_cast<uint8_t*>(chunk), static_cast<uint8_t*>(chunk) + size)
                             : std::vector<uint8_t>();
  }();
  return state;
}

double VstBenchSeconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1.0e-9;
}

// A host's audio thread: while an effect is set, calls its processReplacing every 256 frames of
// 48 kHz in real time (5.33 ms), as a sound card's callback comes.
class TVstBenchAudioThread {
public:
  TVstBenchAudioThread() : mThread([this] { Run(); }) {}
  ~TVstBenchAudioThread() {
    Play(nullptr);
    mStop = true;
    mThread.join();
  }
  // Sets the effect to play (null: none); returns once the thread no longer calls the old one.
  void Play(AEffect* effect) {
    if (mEffect.exchange(effect) == effect) {
      return;
    }
    // Asleep meanwhile: the host thread's processor time is what the benches count.
    const uint64_t seen = mLaps.load();
    for (uint64_t laps = seen; laps < seen + 2; laps = mLaps.load()) {
      mLaps.wait(laps);
    }
  }

private:
  void Run() {
    TVstBenchChannels channels;
    const auto period = std::chrono::nanoseconds(1000000000LL * kVstBenchFrames / 48000);
    auto next = std::chrono::steady_clock::now();
    while (!mStop.load()) {
      if (AEffect* effect = mEffect.load()) {
        effect->processReplacing(effect, channels.mInputs.data(), channels.mOutputs.data(), kVstBenchFrames);
      }
      mLaps.fetch_add(1);
      mLaps.notify_all();
      next += period;
      std::this_thread::sleep_until(next);
    }
  }

  std::atomic<AEffect*> mEffect{nullptr};
  std::atomic<uint64_t> mLaps{0};
  std::atomic<bool> mStop{false};
  std::thread mThread;
};

enum class EVstBenchHost { kPlain, kCallingAudio, kNothingWaitedFor };

// One instance's life as a host leads it: made and opened, the stream set up and resumed, the
// sounding state loaded (a user's preset), suspended and closed. The host thread's processor
// time goes to the "cpu_ms" counter, its wall time is the iteration's time.
void VstBenchOpenLoadClose(benchmark::State& state, EVstBenchHost host) {
  std::vector<uint8_t> saved = VstBenchSoundingState();
  if (saved.empty()) {
    state.SkipWithError("no state to load");
    return;
  }
  TVstBenchAudioThread audio;
  double processorSeconds = 0.0;
  double wallSeconds = 0.0;
  for (auto _ : state) {
    const double wallStart = VstBenchSeconds(CLOCK_MONOTONIC);
    const double processorStart = VstBenchSeconds(CLOCK_THREAD_CPUTIME_ID);
    AEffect* effect = Vst2PluginMain(&VstBenchHost);
    if (!effect) {
      state.SkipWithError("no instance");
      return;
    }
    if (host == EVstBenchHost::kNothingWaitedFor) {
      auto* shell = static_cast<TVstPluginShell*>(AudioEffect::FromAeffect(effect));
      const TGlobalStorageScope scope(shell->GlobalStorageIndex());
      if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
        communicator->SetWaitTimes(0.0f, TCommandQueue::kIdleWaitTimeoutMilliseconds);
      }
    }
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    effect->dispatcher(effect, effSetBlockSize, 0, kVstBenchFrames, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    if (host == EVstBenchHost::kCallingAudio) {
      audio.Play(effect);
    }
    effect->dispatcher(effect, effSetChunk, 0, static_cast<VstIntPtr>(saved.size()), saved.data(), 0.0f);
    audio.Play(nullptr);
    effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    const double processor = VstBenchSeconds(CLOCK_THREAD_CPUTIME_ID) - processorStart;
    const double wall = VstBenchSeconds(CLOCK_MONOTONIC) - wallStart;
    processorSeconds += processor;
    wallSeconds += wall;
    state.SetIterationTime(wall);
  }
  state.counters["cpu_ms"] = benchmark::Counter(processorSeconds * 1000.0, benchmark::Counter::kAvgIterations);
  state.counters["wall_ms"] = benchmark::Counter(wallSeconds * 1000.0, benchmark::Counter::kAvgIterations);
  state.counters["cpu_per_wall"] = wallSeconds > 0.0 ? processorSeconds / wallSeconds : 0.0;
}

// The plain host calls no process meanwhile: every flush to the Audio role runs at once.
void BM_Vst2HostThreadOpenLoadClose(benchmark::State& state) { VstBenchOpenLoadClose(state, EVstBenchHost::kPlain); }
BENCHMARK(BM_Vst2HostThreadOpenLoadClose)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);

// The host's audio thread calls the entry in real time from the resume to the suspend: the
// state load's flushes wait for its blocks.
void BM_Vst2HostThreadOpenLoadCloseWhileProcessing(benchmark::State& state) {
  VstBenchOpenLoadClose(state, EVstBenchHost::kCallingAudio);
}
BENCHMARK(BM_Vst2HostThreadOpenLoadCloseWhileProcessing)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);

// The same steps with every flush to the Audio role run in the host thread at once: the work.
void BM_Vst2HostThreadWorkBaseline(benchmark::State& state) {
  VstBenchOpenLoadClose(state, EVstBenchHost::kNothingWaitedFor);
}
BENCHMARK(BM_Vst2HostThreadWorkBaseline)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);

}  // namespace
