// Storing and reading the 512 rows of a line container (a phrase), against a
// std::map<int, TPatternLine> of the same lines, in the same run. The container's rows are
// stored through SetLine with its bookkeeping (undo step naming, the line-change callbacks,
// the row table) and read through its row table.
//
//   BM_ContainerSetLine / BM_MapSetLine: every row stored again with another line
//   BM_ContainerGetLine / BM_MapGetLine: every row read, its first note summed

#include "bench/model/ModelBenchSupport.h"
#include "model/phrase/InstrumentPhrase.h"

#include <benchmark/benchmark.h>

#include <map>
#include <vector>

namespace {

constexpr int kBenchRowCount = 512;

// Two lines per row, stored in turn.
const std::vector<TPatternLine>& RowLines() {
  static const std::vector<TPatternLine> lines = [] {
    StartPatternLineBenchFramework();
    std::vector<TPatternLine> made;
    for (int i = 0; i < 2 * kBenchRowCount; ++i) {
      made.push_back(ModelBenchLine(i));
    }
    return made;
  }();
  return lines;
}

void BM_ContainerSetLine(benchmark::State& state) {
  const std::vector<TPatternLine>& lines = RowLines();
  const TPtr<TInstrumentPhrase> phrase(new TInstrumentPhrase());
  int turn = 0;
  for (auto _ : state) {
    for (int row = 0; row < kBenchRowCount; ++row) {
      phrase->SetLine(row, lines[static_cast<std::size_t>(2 * row + turn)], false);
    }
    turn ^= 1;
  }
  state.SetItemsProcessed(state.iterations() * kBenchRowCount);
}

void BM_MapSetLine(benchmark::State& state) {
  const std::vector<TPatternLine>& lines = RowLines();
  std::map<int, TPatternLine> rows;
  int turn = 0;
  for (auto _ : state) {
    for (int row = 0; row < kBenchRowCount; ++row) {
      rows[row] = lines[static_cast<std::size_t>(2 * row + turn)];
    }
    turn ^= 1;
  }
  state.SetItemsProcessed(state.iterations() * kBenchRowCount);
}

void BM_ContainerGetLine(benchmark::State& state) {
  const std::vector<TPatternLine>& lines = RowLines();
  const TPtr<TInstrumentPhrase> phrase(new TInstrumentPhrase());
  for (int row = 0; row < kBenchRowCount; ++row) {
    phrase->SetLine(row, lines[static_cast<std::size_t>(2 * row)], false);
  }
  for (auto _ : state) {
    int sum = 0;
    for (int row = 0; row < kBenchRowCount; ++row) {
      sum += phrase->GetLine(row).NoteColumn(0).mNote;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kBenchRowCount);
}

void BM_MapGetLine(benchmark::State& state) {
  const std::vector<TPatternLine>& lines = RowLines();
  std::map<int, TPatternLine> rows;
  for (int row = 0; row < kBenchRowCount; ++row) {
    rows[row] = lines[static_cast<std::size_t>(2 * row)];
  }
  for (auto _ : state) {
    int sum = 0;
    for (int row = 0; row < kBenchRowCount; ++row) {
      const auto found = rows.find(row);
      sum += found != rows.end() ? found->second.NoteColumn(0).mNote : TPatternLineNoteColumn::kEmptyNote;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kBenchRowCount);
}

}  // namespace

BENCHMARK(BM_ContainerSetLine);
BENCHMARK(BM_MapSetLine);
BENCHMARK(BM_ContainerGetLine);
BENCHMARK(BM_MapGetLine);
