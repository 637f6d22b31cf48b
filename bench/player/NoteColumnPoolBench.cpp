// A block of 12 note columns taken from and returned to the playing song's pool, against new
// and delete of the same 12 columns.

#include "base/threads/ThreadManager.h"
#include "player/engine/PlayerEngine.h"
#include "player/song/PlayerNoteColumnPool.h"
#include "player/song/PlayerSong.h"
#include "player/voices/PlayerNoteColumn.h"

#include <benchmark/benchmark.h>

TPlayerEngine& EngineBenchEngine();

namespace {

void BM_NoteColumnPoolTakeAndReturn(benchmark::State& state) {
  TPlayerNoteColumnPool& pool = EngineBenchEngine().PlayerSong().NoteColumnPool();
  const TScopedThreadRole audio(kThreadRoleAudio);
  for (auto _ : state) {
    TPlayerNoteColumn* columns = pool.TakeColumns();
    benchmark::DoNotOptimize(columns);
    pool.ReturnColumns(columns);
  }
  state.SetItemsProcessed(state.iterations() * TPlayerNoteColumnPool::kColumnsPerBlock);
}
BENCHMARK(BM_NoteColumnPoolTakeAndReturn);

void BM_NoteColumnNewAndDeleteBaseline(benchmark::State& state) {
  for (auto _ : state) {
    auto* columns = new TPlayerNoteColumn[TPlayerNoteColumnPool::kColumnsPerBlock];
    benchmark::DoNotOptimize(columns);
    delete[] columns;
  }
  state.SetItemsProcessed(state.iterations() * TPlayerNoteColumnPool::kColumnsPerBlock);
}
BENCHMARK(BM_NoteColumnNewAndDeleteBaseline);

}  // namespace
