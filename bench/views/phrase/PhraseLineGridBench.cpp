// The phrase line grid's full redraw of a 64-row visible area (cached rows copied from the
// renderer's blocks, the cursor row drawn anew) against a memset of the same pixels.

#include "bench/views/phrase/PhraseBenchSupport.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "views/pattern/PatternMasterFont.h"
#include "views/phrase/InstrumentPhraseEditorContentView.h"
#include "views/prefs/PatternEditorPrefs.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kGridLines = 64;

// A song whose selected instrument shows a 256-line phrase with a note on every second line,
// and a grid as high as 64 rows around the cursor row in the middle of the phrase.
class TGridBench : public TPhraseBenchSong {
public:
  TGridBench() {
    TPatternEditorPrefs::CreateInstance()->OnCreated();
    TInstrumentPhraseGenerator& generator = Generator();
    generator.InsertPhrase(0);
    generator.SelectPhrase(0);
    TInstrumentPhrase& phrase = *generator.GetSelectedPhrase();
    phrase.SetNumberOfLines(256);
    for (int row = 0; row < 256; row += 2) {
      TPatternLine line;
      line.SetNoteColumnNote(0, uint8_t(row % 120));
      line.SetNoteColumnVolume(0, MakeCharacterPair('4', '0'));
      phrase.SetLine(row, line, false);
    }
    phrase.mCurrentLine = 100;
    mGrid = new TInstrumentPhraseEditorContentView(mSong.Get(), TPtr<TPatternMasterFont>(new TPatternMasterFont()));
    const int height = (kGridLines - 1) * mGrid->RowHeight() + mGrid->CursorRowHeight();
    mGrid->SetSize(mGrid->TotalWidthPx(), height);
    mTarget = TGraphPort::Instance()->CreateOffscreenSurface({mGrid->Width(), height}, 0, nullptr);
    mGrid->Draw(*mTarget);
  }
  ~TGridBench() {
    mTarget = nullptr;
    mGrid = nullptr;
    TPatternEditorPrefs::DestroyInstance();
  }

  TPtr<TInstrumentPhraseEditorContentView> mGrid;
  TPtr<TSurface> mTarget;
};

void BM_PhraseGridRedraw64Lines(benchmark::State& state) {
  TGridBench bench;
  for (auto _ : state) {
    bench.mGrid->Draw(*bench.mTarget);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * bench.mGrid->Width() * bench.mGrid->Height() * 4);
}
BENCHMARK(BM_PhraseGridRedraw64Lines);

void BM_PhraseGridMemset64Lines(benchmark::State& state) {
  TGridBench bench;
  const size_t bytes = size_t(bench.mGrid->Width()) * size_t(bench.mGrid->Height()) * 4;
  std::vector<uint8_t> target(bytes);
  for (auto _ : state) {
    std::memset(target.data(), 0x40, bytes);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_PhraseGridMemset64Lines);

}  // namespace
