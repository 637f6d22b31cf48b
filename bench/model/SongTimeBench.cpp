// Song time on a 64-entry song whose 8 tracks carry tempo, speed and hold commands: the
// queries with clean caches against the same queries after a forced rebuild of the caches,
// in the same run. The ratio is what the caches save per query.
//
//   BM_SongTimeWithCleanCaches: BeatsAtSamples and GlobalValueAt of the tempo
//   BM_SongTimeAfterForcedRebuild: the same, each after MarkDirty

#include "bench/model/ModelBenchSupport.h"
#include "model/pattern/Pattern.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternSequence.h"
#include "model/song/KorvaneSong.h"
#include "model/song/SongTime.h"
#include "model/tracks/SequencerTrack.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kSongTimeBenchEntries = 64;
constexpr int kSongTimeBenchTracks = 8;
constexpr int kSongTimeBenchPatterns = 16;

TKorvaneSong& SongTimeBenchSong() {
  static const TPtr<TKorvaneSong> song = [] {
    StartPatternLineBenchFramework();
    TPtr<TKorvaneSong> made(new TKorvaneSong(4));
    for (int t = 0; t < kSongTimeBenchTracks; ++t) {
      const TPtr<TSequencerTrack> track(new TSequencerTrack());
      track->mNumberOfVisibleEffectColumns = 2;
      made->Tracks().InsertNode(track.Get(), t);
    }
    TPatternPool& pool = made->PatternPool();
    pool.SetNumberOfPatterns(kSongTimeBenchPatterns);
    static constexpr const char* kCommands[] = {"ZT", "ZL", "ZD", "0A"};
    for (int p = 0; p < kSongTimeBenchPatterns; ++p) {
      for (int t = 0; t < kSongTimeBenchTracks; ++t) {
        const char* command = kCommands[(p + t) % 4];
        const int row = (p * 7 + t * 5) % 64;
        TPatternLine line;
        line.SetLineIndex(row);
        line.SetEffectColumn(t % 2, {MakeCharacterPair(command[0], command[1]),
                                     static_cast<uint8_t>(command[1] == 'T' ? 0x60 + p : 1 + p % 4)},
                             false);
        pool.PatternTrackAt(p, t)->SetLine(row, line, false);
      }
    }
    TPatternSequence& sequence = made->PatternSequence();
    sequence.SetSongLength(kSongTimeBenchEntries);
    for (int i = 0; i < kSongTimeBenchEntries; ++i) {
      sequence.SetPatternAt(i, (i * 5) % kSongTimeBenchPatterns);
    }
    return made;
  }();
  return *song;
}

void RunSongTimeQueries(TSongTime& time) {
  for (int i = 0; i < 16; ++i) {
    benchmark::DoNotOptimize(time.BeatsAtSamples(200000.0 * i));
    benchmark::DoNotOptimize(time.GlobalValueAt(i * 4, 30, nullptr, TSongTimeAlgorithm::kTempoCommand,
                                                TSongTimeAlgorithm::kTempoTracks));
  }
}

void BM_SongTimeWithCleanCaches(benchmark::State& state) {
  TSongTime& time = SongTimeBenchSong().SongTime();
  time.RecalcCaches();
  for (auto _ : state) {
    RunSongTimeQueries(time);
  }
}

void BM_SongTimeAfterForcedRebuild(benchmark::State& state) {
  TSongTime& time = SongTimeBenchSong().SongTime();
  for (auto _ : state) {
    time.MarkDirty();
    RunSongTimeQueries(time);
  }
}

}  // namespace

BENCHMARK(BM_SongTimeWithCleanCaches)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SongTimeAfterForcedRebuild)->Unit(benchmark::kMicrosecond);
