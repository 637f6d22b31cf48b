// A multi-sample import of 10,000 regions that all name one short WAV file, into the selected
// instrument of a song, against reading the same WAV file 10,000 times. The import's goal is
// at most twice the reading: what it adds per region (a sample inserted, its keyzone set, the
// undo step) must not grow with the regions already imported.

#include "base/files/Path.h"
#include "base/folders/TemporaryFolders.h"
#include "bench/formats/documents/BenchWaveFile.h"
#include "bench/formats/documents/DocumentBenchFramework.h"
#include "formats/documents/MultiSampleFiles.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/song/KorvaneSong.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace {

constexpr int kImportBenchRegions = 10000;
constexpr int kImportBenchFrames = 2205;  // 50 ms at 44.1 kHz, 16-bit mono

// The folder with "short.wav" (a plain PCM WAV file of a saw) and "Many.sfz", whose regions
// all name it, one key and velocity band each.
TDirectory ImportBenchFolder() {
  static const TDirectory folder = [] {
    const TDirectory made(TemporaryDirectory().Path() + TString(u"MultiSampleImportBench/"));
    made.Create(true);
    const std::string path = made.Path().ToStdString(TString::kEncodingUtf8);
    WriteBenchWaveFile(path + "short.wav", kImportBenchFrames);
    std::ofstream sfz(path + "Many.sfz");
    for (int i = 0; i < kImportBenchRegions; ++i) {
      sfz << "<region> sample=short.wav lokey=" << i % 120 << " hikey=" << i % 120 << " lovel=" << i % 128
          << " hivel=" << i % 128 << "\n";
    }
    return made;
  }();
  return folder;
}

void BM_MultiSampleImportOfManyRegions(benchmark::State& state) {
  StartDocumentBenchFramework();
  const TDirectory folder = ImportBenchFolder();
  for (auto _ : state) {
    state.PauseTiming();
    {
      const TPtr<TKorvaneSong> song(new TKorvaneSong(4));
      song->Instruments().AppendNode(new TKorvaneInstrument());
      song->SetSelectedInstrumentIndex(0);
      state.ResumeTiming();
      if (!ImportMultiSampleFile(folder, TString(u"Many.sfz")) ||
          song->SelectedInstrument()->SampleGenerator().GetSampleCount() != kImportBenchRegions) {
        state.SkipWithError("the import failed");
        break;
      }
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MultiSampleImportOfManyRegions)->Unit(benchmark::kMillisecond)->Iterations(3);

// The baseline: the region's file read as often as there are regions.
void BM_MultiSampleImportBaselineReadingTheFile(benchmark::State& state) {
  StartDocumentBenchFramework();
  const TString path = ImportBenchFolder().Path() + TString(u"short.wav");
  for (auto _ : state) {
    for (int i = 0; i < kImportBenchRegions; ++i) {
      TSample::TDecodedFile decoded = TSample::DecodeFile(path);
      benchmark::DoNotOptimize(decoded.mBuffer.Get());
    }
  }
}
BENCHMARK(BM_MultiSampleImportBaselineReadingTheFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
