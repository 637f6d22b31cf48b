// The phrase grid's full redraw: 126 tiles (every tile of the content, drawn through the view
// tree) after one frame's play positions of 12 playing voices were handed to them, against a
// memset of the same pixels.
//
//   BM_PhraseTileGridRedraw126Tiles12Voices: the snapshot handed out, then the whole content
//     drawn
//   BM_PhraseTileGridMemset126Tiles: the baseline: filling a buffer of the content's size

#include "bench/views/phrase/PhraseBenchSupport.h"
#include "views/phrase/InstrumentPhraseGridView.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr int kTileGridBenchPhrases = 126;
constexpr int kTileGridBenchVoices = 12;

class TTileGridBench : public TPhraseBenchSong {
public:
  TTileGridBench() {
    TInstrumentPhraseGenerator& generator = Generator();
    for (int index = 0; index < kTileGridBenchPhrases; ++index) {
      generator.InsertPhrase(index);
    }
    generator.SelectPhrase(40);
    mGrid = new TInstrumentPhraseGridView(mSong.Get(), 0);
    mGrid->SetSize(TInstrumentPhraseGridView::kWidth, 200);
    TInstrumentPhraseGridContentView& content = mGrid->Content();
    // Twelve voices on ten phrases, two of them playing twice.
    for (int voice = 0; voice < kTileGridBenchVoices; ++voice) {
      mSnapshot.emplace_back((voice % 10) * 11, voice * 2);
    }
    mTarget = TGraphPort::Instance()->CreateOffscreenSurface({content.Width(), content.Height()}, 0, nullptr);
  }
  ~TTileGridBench() {
    mTarget = nullptr;
    mGrid = nullptr;
  }

  TPtr<TInstrumentPhraseGridView> mGrid;
  std::vector<std::pair<int, int32_t>> mSnapshot;
  TPtr<TSurface> mTarget;
};

void BM_PhraseTileGridRedraw126Tiles12Voices(benchmark::State& state) {
  TTileGridBench bench;
  TInstrumentPhraseGridContentView& content = bench.mGrid->Content();
  // The content drawn at the surface's origin, whatever its place in the grid.
  content.SetPosition(0, 0);
  int pass = 0;
  for (auto _ : state) {
    // Every other frame the voices move on a line, so the tiles take new positions.
    for (auto& [phrase, line] : bench.mSnapshot) {
      line += (pass & 1) ? 1 : -1;
    }
    ++pass;
    content.ApplyPlayPositions(bench.mSnapshot);
    content.DrawTree(*bench.mTarget);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * content.Width() * content.Height() * 4);
}
BENCHMARK(BM_PhraseTileGridRedraw126Tiles12Voices);

void BM_PhraseTileGridMemset126Tiles(benchmark::State& state) {
  TTileGridBench bench;
  const TInstrumentPhraseGridContentView& content = bench.mGrid->Content();
  const size_t bytes = size_t(content.Width()) * size_t(content.Height()) * 4;
  std::vector<uint8_t> target(bytes);
  for (auto _ : state) {
    std::memset(target.data(), 0x40, bytes);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_PhraseTileGridMemset126Tiles);

}  // namespace
