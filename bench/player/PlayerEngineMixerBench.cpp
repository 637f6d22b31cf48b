// The engine's block (256 frames) over songs of 16 and 64 sequencer tracks, each with an
// instrument of its own whose looped sample sounds 8, 32 or 128 voices, mixed with slave
// settings 0, 2 and 3, and at 64 x 128 also with the preference's default (-1: a slave for
// every processor the process may use but the audio thread's, so that taskset limits it).
// Setting 0 is the baseline of the same run: the audio thread alone. Songs of 4 and 16 tracks
// of one voice each, with 0 and 3 slaves, cost less than the handover saves: the audio thread
// mixes alone.
// BM_MixerEngineBlock times the settled mixer (past its first rebalances); BM_MixerFirstSecond
// times the first second of audio of a song just loaded, from its first block on, while the
// mixer has measured nothing of it yet. A song loads into an engine whose slaves run already
// (they start with the engine or when the preference changes), so the first-second runs start
// the slaves once and load every song into them: slave threads started just before the
// timing slow the thread that started them for some milliseconds on a loaded machine (the
// first second of 4 tracks of one voice, per-block medians over alternating runs, measured
// 0.89-0.91x of no slaves so, about 1.0x with the threads started 20 ms before the song),
// which is no cost of the mixer's. Besides the mean, BM_MixerEngineBlock tells the median
// block (block_us), and BM_MixerFirstSecond the medians over its runs of a run's median block
// and of the song's first block (first_block_us, its full replan included): on a loaded
// machine a pre-emption moves a mean far more than a median.
//
// The benchmarks share the player benches' one engine (other benches keep pointers into it):
// each run adds its tracks to that engine's song, plays its notes, and removes the tracks and
// the slaves again at its end, so that any order of runs (--benchmark_enable_random_interleaving)
// leaves every other benchmark's engine as it found it.

#include "base/threads/Thread.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/SequencerTrack.h"
#include "player/engine/PlayerEngine.h"
#include "player/engine/PlayerEngineMixer.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackDirectSamplePlayer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

TPlayerEngine& EngineBenchEngine();

namespace {

constexpr int kMixerBenchFrames = 256;
constexpr int kMixerBenchSampleFrames = 8192;
constexpr int kMixerBenchMostTracks = 64;

void MixerBenchPump() {
  for (int pass = 0; pass < 8; ++pass) {
    for (EThreadRole role : kThreadRoles) {
      const TScopedThreadRole as(role);
      TThreadCommunicator::Instance()->ProcessCommands();
    }
  }
}

// One instrument per track (a shared one would join the tracks onto one thread), each with a
// looped sine whose notes leave each other sounding; made once, kept in the shared song.
const std::vector<int>& MixerBenchInstruments() {
  static const std::vector<int> instruments = [] {
    TKorvaneSong& song = EngineBenchEngine().PlayerSong().SongDocument();
    std::vector<int> made;
    for (int index = 0; index < kMixerBenchMostTracks; ++index) {
      TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
      TSample& sample = *instrument->SampleGenerator().InsertSample(0);
      sample.CreateSampleBuffer(kMixerBenchSampleFrames, 1, 16, 44100);
      float* data = sample.ChannelData(0);
      for (int frame = 0; frame < kMixerBenchSampleFrames; ++frame) {
        data[frame] = 12000.0f * std::sin(0.0491f * static_cast<float>(frame * (1 + index % 5)));
      }
      sample.mLoopStart = 0u;
      sample.mLoopEnd = static_cast<unsigned>(kMixerBenchSampleFrames);
      sample.mLoopMode.SetEnumValue(TAudioTypes::kLoopModeForward);
      sample.mNewNoteAction.SetEnumValue(TInstrumentTypes::kSampleNewNoteActionNone);
      song.Instruments().AppendNode(instrument.Get());
      made.push_back(song.Instruments().Count() - 1);
    }
    MixerBenchPump();
    return made;
  }();
  return instruments;
}

// Sets the slaves as the setting asks (0 and 1 mean none, -1 the default for the allowed
// processors), starting them anew.
void MixerBenchSetSlaves(TPlayerEngine& engine, int slaves) {
  TPlayerPrefs::Instance()->mNumberOfConcurrentAudioThreads = slaves >= 0 ? slaves : TPlayerPrefs::DefaultConcurrentAudioThreads();
  engine.Mixer().StopSlaveThreads();
  engine.Mixer().StartSlaveThreads();
}

// The slaves of a run whose songs load into them: started at the start, none again at the end.
class TMixerBenchSlaves {
public:
  TMixerBenchSlaves(TPlayerEngine& engine, int slaves) : mEngine(engine) { MixerBenchSetSlaves(mEngine, slaves); }
  ~TMixerBenchSlaves() { MixerBenchSetSlaves(mEngine, 0); }
  TMixerBenchSlaves(const TMixerBenchSlaves&) = delete;
  TMixerBenchSlaves& operator=(const TMixerBenchSlaves&) = delete;

private:
  TPlayerEngine& mEngine;
};

// The tracks of one run, inserted before the master and removed at the end; with a slave
// setting, the slaves are started for them and none are left at the end, without one
// (kMixerBenchKeepSlaves) the song loads into the slaves that run.
constexpr int kMixerBenchKeepSlaves = -2;

class TMixerBenchSong {
public:
  TMixerBenchSong(int tracks, int voices, int slaves)
      : mEngine(EngineBenchEngine()), mTracks(tracks), mSetsSlaves(slaves != kMixerBenchKeepSlaves) {
    const std::vector<int>& instruments = MixerBenchInstruments();
    // The bench plays faster than real time: on a loaded machine the engine's load could pass
    // the auto-panic's threshold, whose panic would silence the song for the runs after.
    mAutoPanic = TPlayerPrefs::Instance()->mAutoPanicIsOn.Value();
    TPlayerPrefs::Instance()->mAutoPanicIsOn = false;
    TKorvaneSong& song = mEngine.PlayerSong().SongDocument();
    for (int index = 0; index < tracks; ++index) {
      const TPtr<TSequencerTrack> track(new TSequencerTrack());
      song.Tracks().InsertNode(track.Get(), index);
    }
    MixerBenchPump();
    if (mSetsSlaves) {
      MixerBenchSetSlaves(mEngine, slaves);
    }
    TPlayerSong& playing = mEngine.PlayerSong();
    for (int index = 0; index < tracks; ++index) {
      {
        const TScopedThreadRole audio(kThreadRoleAudio);
        TPlayerTrackDirectSamplePlayer& player = *playing.Track(index)->DirectSamplePlayer();
        // Repeated notes stack on their column (no new-note action): 12 columns of voices.
        for (int voice = 0; voice < voices; ++voice) {
          player.TriggerNote(36 + voice % 12, instruments[static_cast<std::size_t>(index)], 0.5f, 0.5f, false, false);
        }
      }
      // The GUI role refills the column pool between tracks, as while a musician plays.
      MixerBenchPump();
    }
    mEngine.Mixer().mNeedsReplan = true;
  }
  ~TMixerBenchSong() {
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      for (int index = 0; index < mTracks; ++index) {
        mEngine.PlayerSong().Track(index)->DirectSamplePlayer()->StopAll();
      }
    }
    if (mSetsSlaves) {
      MixerBenchSetSlaves(mEngine, 0);
    }
    TKorvaneSong& song = mEngine.PlayerSong().SongDocument();
    for (int index = 0; index < mTracks; ++index) {
      song.Tracks().RemoveAt(0);
    }
    TPlayerPrefs::Instance()->mAutoPanicIsOn = mAutoPanic;
    MixerBenchPump();
  }
  TPlayerEngine& mEngine;
  int mTracks;
  bool mSetsSlaves;
  bool mAutoPanic = true;
};

int MixerBenchBlocksPerSecond(const TPlayerEngine& engine) {
  const int rate = engine.mSampleRate > 0 ? engine.mSampleRate : 44100;
  return (rate + kMixerBenchFrames - 1) / kMixerBenchFrames;
}

// The engine's output pairs as the host's channels.
struct TMixerBenchOutputs {
  explicit TMixerBenchOutputs(const TPlayerEngine& engine) : mPairs(engine.OutputPairCount()) {
    mStorage.assign(static_cast<std::size_t>(2 * mPairs), std::vector<float>(kMixerBenchFrames));
    for (int pair = 0; pair < mPairs; ++pair) {
      mLeft.push_back(mStorage[static_cast<std::size_t>(2 * pair)].data());
      mRight.push_back(mStorage[static_cast<std::size_t>(2 * pair + 1)].data());
    }
  }
  TBufferList Left() { return {mLeft.data(), mPairs}; }
  TBufferList Right() { return {mRight.data(), mPairs}; }
  int mPairs;
  std::vector<std::vector<float>> mStorage;
  std::vector<float*> mLeft;
  std::vector<float*> mRight;
};

// The timing thread runs at the audio role's real-time level while it lives, as a host's audio
// thread does (the slaves run at theirs): on a machine that other programs load, the audio
// thread of normal scheduling would wait for them while the slaves wait for it.
class TMixerBenchAudioPriority {
public:
  TMixerBenchAudioPriority() : mRegistration(RegisterProAudioThread(kProAudioPriorityCritical)) {}
  ~TMixerBenchAudioPriority() { RevertProAudioThread(mRegistration); }
  TMixerBenchAudioPriority(const TMixerBenchAudioPriority&) = delete;
  TMixerBenchAudioPriority& operator=(const TMixerBenchAudioPriority&) = delete;

private:
  TProAudioRegistration mRegistration;
};

// The median of the recorded block times, in microseconds (0 for none).
double MixerBenchMedianMicroseconds(std::vector<double>& times) {
  if (times.empty()) {
    return 0.0;
  }
  const auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
  std::nth_element(times.begin(), middle, times.end());
  return 1.0e6 * *middle;
}

// Arguments: tracks, voices per track, the slave setting (0 and 1 mean no slaves, -1 the
// default for the allowed processors).
void BM_MixerEngineBlock(benchmark::State& state) {
  const int tracks = static_cast<int>(state.range(0));
  const int voices = static_cast<int>(state.range(1));
  const int slaves = static_cast<int>(state.range(2));
  TMixerBenchSong song(tracks, voices, slaves);
  TPlayerEngine& engine = song.mEngine;
  TMixerBenchOutputs outputs(engine);
  const TBufferList outputsLeft = outputs.Left();
  const TBufferList outputsRight = outputs.Right();
  int64_t subBlocks = 0;
  int64_t handedOver = 0;
  // Each timed block's time (the first ones of the run: room made before the timing).
  std::vector<double> times;
  times.reserve(1 << 16);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    const TMixerBenchAudioPriority priority;
    // Warm-up: two seconds of audio, past the first two rebalances, whose judgements of the
    // handover's worth settle the slaves.
    for (int block = 0; block < 2 * MixerBenchBlocksPerSecond(engine); ++block) {
      engine.ProcessWithoutDenormals({}, {}, outputsLeft, outputsRight, kMixerBenchFrames, nullptr);
    }
    subBlocks = engine.Mixer().SubBlockCount();
    handedOver = engine.Mixer().HandedOverSubBlockCount();
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      engine.ProcessWithoutDenormals({}, {}, outputsLeft, outputsRight, kMixerBenchFrames, nullptr);
      benchmark::DoNotOptimize(outputs.mLeft[0][kMixerBenchFrames - 1]);
      if (times.size() < times.capacity()) {
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      }
    }
  }
  // The median block, which a pre-emption on a loaded machine moves far less than the mean.
  state.counters["block_us"] = MixerBenchMedianMicroseconds(times);
  state.counters["slaves"] = static_cast<double>(engine.Mixer().SlaveCount());
  state.counters["idle"] = engine.Mixer().AreSlavesIdle() ? 1.0 : 0.0;
  // The share of the measured sub-blocks that went to the slaves.
  subBlocks = engine.Mixer().SubBlockCount() - subBlocks;
  state.counters["handed"] =
      subBlocks > 0 ? static_cast<double>(engine.Mixer().HandedOverSubBlockCount() - handedOver) /
                          static_cast<double>(subBlocks)
                    : 0.0;
  state.SetItemsProcessed(state.iterations() * kMixerBenchFrames);
}
BENCHMARK(BM_MixerEngineBlock)
    ->ArgNames({"tracks", "voices", "slaves"})
    ->ArgsProduct({{16, 64}, {8, 32, 128}, {0, 2, 3}})
    ->Args({64, 128, -1})
    // Songs whose mixing costs less per block than handing it to slaves is worth.
    ->ArgsProduct({{4, 16}, {1}, {0, 3}})
    ->UseRealTime();

// The first second of audio of a song just loaded (its tracks new, their notes started),
// timed from its first block on; the song is made and removed outside the timing. Arguments
// as above.
void BM_MixerFirstSecond(benchmark::State& state) {
  const int tracks = static_cast<int>(state.range(0));
  const int voices = static_cast<int>(state.range(1));
  const int slaves = static_cast<int>(state.range(2));
  TPlayerEngine& engine = EngineBenchEngine();
  const int blocks = MixerBenchBlocksPerSecond(engine);
  int64_t subBlocks = 0;
  int64_t handedOver = 0;
  // Per run: the first block's time and the median of its blocks.
  std::vector<double> firstBlocks;
  std::vector<double> medians;
  std::vector<double> times;
  firstBlocks.reserve(1 << 12);
  medians.reserve(1 << 12);
  times.reserve(static_cast<std::size_t>(blocks));
  const TMixerBenchSlaves running(engine, slaves);
  for (auto _ : state) {
    TMixerBenchSong song(tracks, voices, kMixerBenchKeepSlaves);
    TMixerBenchOutputs outputs(engine);
    const TScopedThreadRole audio(kThreadRoleAudio);
    const TMixerBenchAudioPriority priority;
    const int64_t subBlocksBefore = engine.Mixer().SubBlockCount();
    const int64_t handedOverBefore = engine.Mixer().HandedOverSubBlockCount();
    times.clear();
    const auto start = std::chrono::steady_clock::now();
    auto blockStart = start;
    for (int block = 0; block < blocks; ++block) {
      engine.ProcessWithoutDenormals({}, {}, outputs.Left(), outputs.Right(), kMixerBenchFrames, nullptr);
      benchmark::DoNotOptimize(outputs.mLeft[0][kMixerBenchFrames - 1]);
      const auto blockEnd = std::chrono::steady_clock::now();
      times.push_back(std::chrono::duration<double>(blockEnd - blockStart).count());
      blockStart = blockEnd;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (firstBlocks.size() < firstBlocks.capacity() && !times.empty()) {
      firstBlocks.push_back(times.front());
      medians.push_back(1.0e-6 * MixerBenchMedianMicroseconds(times));
    }
    subBlocks += engine.Mixer().SubBlockCount() - subBlocksBefore;
    handedOver += engine.Mixer().HandedOverSubBlockCount() - handedOverBefore;
  }
  state.counters["handed"] = subBlocks > 0 ? static_cast<double>(handedOver) / static_cast<double>(subBlocks) : 0.0;
  // Medians over the runs: the song's first block (its replan included), and a run's median
  // block.
  state.counters["first_block_us"] = MixerBenchMedianMicroseconds(firstBlocks);
  state.counters["block_us"] = MixerBenchMedianMicroseconds(medians);
  state.SetItemsProcessed(state.iterations() * blocks * kMixerBenchFrames);
}
BENCHMARK(BM_MixerFirstSecond)
    ->ArgNames({"tracks", "voices", "slaves"})
    ->ArgsProduct({{4, 16, 64}, {1, 8, 128}, {0, 3}})
    ->Args({64, 128, -1})
    ->UseManualTime();

}  // namespace
