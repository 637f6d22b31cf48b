// Finding the next and the previous command of one effect number in a 512-line slot with 8
// effect columns: through the slot's automation cache against the plain line scan, from the
// same random start lines in the same run. The commands ("ZT", "ZB") sit in a few lines of
// each column, as tempo and break commands do; the cache answers from its table when no
// command lies on the wrong side of the start line and scans otherwise.
//
//   BM_CacheFindNextAndPreviousEvent: FindNextEvent and FindPreviousEvent
//   BM_LineScanFindNextAndPreviousEvent: FindEffectEvent forwards and backwards

#include "bench/model/ModelBenchSupport.h"
#include "model/pattern/Pattern.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternTrackAutomationCacheImpl.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/SequencerTrack.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int kCacheBenchLines = 512;
constexpr int kCacheBenchColumns = 8;
constexpr int kCacheBenchStarts = 256;

struct TCacheBenchSong {
  TPtr<TKorvaneSong> mSong;
  TPatternTrack* mSlot = nullptr;
  std::vector<int> mStarts;
};

TCacheBenchSong& CacheBenchSong() {
  static TCacheBenchSong bench = [] {
    StartPatternLineBenchFramework();
    TCacheBenchSong made;
    made.mSong = new TKorvaneSong(4);
    const TPtr<TSequencerTrack> track(new TSequencerTrack());
    track->mNumberOfVisibleEffectColumns = kCacheBenchColumns;
    made.mSong->Tracks().InsertNode(track.Get(), 0);
    TPattern* pattern = made.mSong->PatternPool().AppendPattern();
    pattern->SetNumberOfLines(kCacheBenchLines);
    made.mSlot = pattern->Track(0);
    std::mt19937 random(512);
    std::uniform_int_distribution<int> line(0, kCacheBenchLines - 1);
    for (int column = 0; column < kCacheBenchColumns; ++column) {
      for (int command = 0; command < 3; ++command) {
        const int row = line(random);
        TPatternLine stored = made.mSlot->GetLine(row);
        stored.SetLineIndex(row);
        stored.SetEffectColumn(column, {MakeCharacterPair('Z', command % 2 == 0 ? 'T' : 'B'), 0x80}, false);
        made.mSlot->SetLine(row, stored, false);
      }
    }
    for (int i = 0; i < kCacheBenchStarts; ++i) {
      made.mStarts.push_back(line(random));
    }
    return made;
  }();
  return bench;
}

void BM_CacheFindNextAndPreviousEvent(benchmark::State& state) {
  TCacheBenchSong& bench = CacheBenchSong();
  const TPatternTrackAutomationCache& cache = bench.mSlot->AutomationCache();
  const TCharacterPair number = MakeCharacterPair('Z', 'T');
  for (auto _ : state) {
    for (const int start : bench.mStarts) {
      benchmark::DoNotOptimize(cache.FindNextEvent(kCacheBenchColumns, number, start));
      benchmark::DoNotOptimize(cache.FindPreviousEvent(kCacheBenchColumns, number, start));
    }
  }
  state.SetItemsProcessed(state.iterations() * kCacheBenchStarts * 2);
}

void BM_LineScanFindNextAndPreviousEvent(benchmark::State& state) {
  TCacheBenchSong& bench = CacheBenchSong();
  const TPatternTrack& slot = *bench.mSlot;
  const TCharacterPair number = MakeCharacterPair('Z', 'T');
  for (auto _ : state) {
    for (const int start : bench.mStarts) {
      benchmark::DoNotOptimize(slot.FindEffectEvent(number, start, kCacheBenchLines, false));
      benchmark::DoNotOptimize(slot.FindEffectEvent(number, start, 0, true));
    }
  }
  state.SetItemsProcessed(state.iterations() * kCacheBenchStarts * 2);
}

}  // namespace

BENCHMARK(BM_CacheFindNextAndPreviousEvent)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineScanFindNextAndPreviousEvent)->Unit(benchmark::kMicrosecond);
