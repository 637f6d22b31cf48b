// The pattern line renderer's cache on the shipped pattern font: a full update of 512 lines
// (every line drawn from atlas cells) against the update after one edited line, and the blit
// of a visible area of 40 rows from the blocks against a plain memcpy of the same pixels.

#include "app/platform/headless/HeadlessGraphPort.h"
#include "bench/views/ViewBenchToolkit.h"
#include "model/phrase/InstrumentPhrase.h"
#include "tests/views/pattern/TestPatternLineRenderer.h"
#include "views/prefs/PatternEditorPrefs.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int kLines = 512;
constexpr int kVisibleRows = 40;

// The instance's singletons the renderer draws with, and a 512-line phrase with two note
// columns (every part shown) and two effect columns, a note on every second line.
class TRendererBench {
public:
  TRendererBench() {
    TGraphPort::CreateInstanceOf<THeadlessGraphPort>()->OnCreated();
    TPatternEditorPrefs::CreateInstance()->OnCreated();
    mPhrase = new TInstrumentPhrase();
    mPhrase->SetNumberOfLines(kLines);
    mPhrase->SetVisibleNoteColumns(2);
    mPhrase->SetVisibleEffectColumns(2);
    mPhrase->SetVolumeColumnIsVisible(true);
    mPhrase->SetPanningColumnIsVisible(true);
    mPhrase->SetDelayColumnIsVisible(true);
    mPhrase->SetSampleEffectsColumnIsVisible(true);
    for (int row = 0; row < kLines; row += 2) {
      TPatternLine line;
      line.SetNoteColumnNote(0, uint8_t(row % 120));
      line.SetNoteColumnInstrument(0, 0x01);
      line.SetNoteColumnVolume(0, MakeCharacterPair('4', '0'));
      line.SetEffectColumnNumber(0, MakeCharacterPair('0', 'S'));
      line.SetEffectColumnValue(0, uint8_t(row));
      mPhrase->SetLine(row, line, false);
    }
    TPtr<TPatternMasterFont> master(new TPatternMasterFont());
    mRenderer = new TTestPatternLineRenderer(TPtr<TPatternFont>(new TPatternFont(master)));
    mRenderer->SetContainer(mPhrase.Get());
    mRenderer->Update(kLines);
  }
  ~TRendererBench() {
    mRenderer = nullptr;
    mPhrase = nullptr;
    TPatternEditorPrefs::DestroyInstance();
    TGraphPort::DestroyInstance();
  }

  int RowHeight() const { return mRenderer->Font()->MasterFont()->CellHeight(); }
  int Width() const { return mRenderer->TotalWidth(); }

  // First made, last gone.
  TViewBenchToolkit mToolkit;
  TPtr<TInstrumentPhrase> mPhrase;
  TPtr<TTestPatternLineRenderer> mRenderer;
};

void BM_PatternFullUpdate(benchmark::State& state) {
  TRendererBench bench;
  for (auto _ : state) {
    bench.mRenderer->InvalidateAll();
    bench.mRenderer->Update(kLines);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PatternFullUpdate);

void BM_PatternOneLineEditUpdate(benchmark::State& state) {
  TRendererBench bench;
  int edit = 0;
  for (auto _ : state) {
    TPatternLine line = bench.mPhrase->GetLine(100);
    line.SetNoteColumnNote(1, uint8_t(edit++ % 120));
    bench.mPhrase->SetLine(100, line, false);
    bench.mRenderer->SetLinesChanged();
    bench.mRenderer->Update(kLines);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PatternOneLineEditUpdate);

// 40 rows from line 50 on: they cross the first block boundary.
void BM_PatternBlitVisibleRows(benchmark::State& state) {
  TRendererBench bench;
  const int width = bench.Width();
  const int height = kVisibleRows * bench.RowHeight();
  TPtr<TSurface> target = TGraphPort::Instance()->CreateOffscreenSurface({width, height}, 0, nullptr);
  for (auto _ : state) {
    bench.mRenderer->BlitLines({0, 50 * bench.RowHeight(), width, height}, *target, {0, 0});
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * width * height * 4);
}
BENCHMARK(BM_PatternBlitVisibleRows);

void BM_MemcpyVisibleRows(benchmark::State& state) {
  TRendererBench bench;
  const size_t bytes = size_t(bench.Width()) * size_t(kVisibleRows * bench.RowHeight()) * 4;
  std::vector<uint8_t> source(bytes, 0x40);
  std::vector<uint8_t> target(bytes);
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), bytes);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_MemcpyVisibleRows);

}  // namespace
