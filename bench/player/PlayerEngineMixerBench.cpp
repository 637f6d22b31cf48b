// The engine's block (256 frames) over songs of 16 and 64 sequencer tracks, each with an
// instrument of its own whose looped sample sounds 8, 32 or 128 voices, mixed with slave
// settings 0, 2 and 3, and at 64 x 128 also with the preference's default (-1: as many slaves
// as the processors the process may use, so that taskset limits it). Setting 0 is the
// baseline of the same run: the audio thread alone. Songs of 4 and 16 tracks of one voice
// each, with 0 and 3 slaves, cost less than the handover saves: the audio thread mixes alone.
//
// The benchmarks share the player benches' one engine (other benches keep pointers into it):
// each run adds its tracks to that engine's song, plays its notes, and removes the tracks and
// the slaves again at its end, so that any order of runs (--benchmark_enable_random_interleaving)
// leaves every other benchmark's engine as it found it.

#include "base/threads/ProcessorCounts.h"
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

// The tracks of one run, inserted before the master and removed at the end.
class TMixerBenchSong {
public:
  TMixerBenchSong(int tracks, int voices, int slaves) : mEngine(EngineBenchEngine()), mTracks(tracks) {
    const std::vector<int>& instruments = MixerBenchInstruments();
    TKorvaneSong& song = mEngine.PlayerSong().SongDocument();
    for (int index = 0; index < tracks; ++index) {
      const TPtr<TSequencerTrack> track(new TSequencerTrack());
      song.Tracks().InsertNode(track.Get(), index);
    }
    MixerBenchPump();
    SetSlaves(slaves);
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
    SetSlaves(0);
    TKorvaneSong& song = mEngine.PlayerSong().SongDocument();
    for (int index = 0; index < mTracks; ++index) {
      song.Tracks().RemoveAt(0);
    }
    MixerBenchPump();
  }
  void SetSlaves(int slaves) {
    TPlayerPrefs::Instance()->mNumberOfConcurrentAudioThreads =
        slaves >= 0 ? slaves : ProcessorCounts().mLogicalProcessors;
    mEngine.Mixer().StopSlaveThreads();
    mEngine.Mixer().StartSlaveThreads();
  }
  TPlayerEngine& mEngine;
  int mTracks;
};

// Arguments: tracks, voices per track, the slave setting (0 and 1 mean no slaves, -1 the
// default for the allowed processors).
void BM_MixerEngineBlock(benchmark::State& state) {
  const int tracks = static_cast<int>(state.range(0));
  const int voices = static_cast<int>(state.range(1));
  const int slaves = static_cast<int>(state.range(2));
  TMixerBenchSong song(tracks, voices, slaves);
  TPlayerEngine& engine = song.mEngine;
  const int pairs = engine.OutputPairCount();
  std::vector<std::vector<float>> storage(static_cast<std::size_t>(2 * pairs), std::vector<float>(kMixerBenchFrames));
  std::vector<float*> left;
  std::vector<float*> right;
  for (int pair = 0; pair < pairs; ++pair) {
    left.push_back(storage[static_cast<std::size_t>(2 * pair)].data());
    right.push_back(storage[static_cast<std::size_t>(2 * pair + 1)].data());
  }
  const TBufferList outputsLeft{left.data(), pairs};
  const TBufferList outputsRight{right.data(), pairs};
  int64_t subBlocks = 0;
  int64_t handedOver = 0;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // Warm-up: the first blocks replan and settle the balance.
    for (int block = 0; block < 8; ++block) {
      engine.ProcessWithoutDenormals({}, {}, outputsLeft, outputsRight, kMixerBenchFrames, nullptr);
    }
    subBlocks = engine.Mixer().SubBlockCount();
    handedOver = engine.Mixer().HandedOverSubBlockCount();
    for (auto _ : state) {
      engine.ProcessWithoutDenormals({}, {}, outputsLeft, outputsRight, kMixerBenchFrames, nullptr);
      benchmark::DoNotOptimize(left[0][kMixerBenchFrames - 1]);
    }
  }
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

}  // namespace
