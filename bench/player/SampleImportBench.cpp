// A multi-sample import into an instrument the player plays, of 1,000 and of 10,000 regions that
// all name one short WAV file: the import with all it costs the player (the layout of the
// samples and their keyzones built once on the GUI role, handed over, taken by the Audio role).
// Its goal is growth in proportion to the regions: 10,000 regions at most twelve times 1,000.
// The Audio role's part is counted apart ("audio_us").

#include "base/folders/TemporaryFolders.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "bench/formats/documents/BenchWaveFile.h"
#include "bench/formats/documents/DocumentBenchFramework.h"
#include "formats/documents/MultiSampleFiles.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/song/KorvaneSong.h"
#include "player/engine/PlayerEngine.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/song/PlayerSong.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>

TPlayerEngine& EngineBenchEngine();

namespace {

constexpr int kImportBenchFrames = 2205;  // 50 ms at 44.1 kHz, 16-bit mono

// The folder with "short.wav" (a plain PCM WAV file of a saw) and "<regions>.sfz", whose regions
// all name it, one key and velocity band each.
TDirectory ImportBenchFolder(int regions) {
  const TDirectory folder(TemporaryDirectory().Path() + TString(u"PlayerSampleImportBench/"));
  folder.Create(true);
  const std::string path = folder.Path().ToStdString(TString::kEncodingUtf8);
  WriteBenchWaveFile(path + "short.wav", kImportBenchFrames);
  std::ofstream sfz(path + std::to_string(regions) + ".sfz");
  for (int i = 0; i < regions; ++i) {
    sfz << "<region> sample=short.wav lokey=" << i % 120 << " hikey=" << i % 120 << " lovel=" << i % 128
        << " hivel=" << i % 128 << "\n";
  }
  return folder;
}

void PumpRole(EThreadRole role) {
  const TScopedThreadRole as(role);
  TThreadCommunicator::Instance()->ProcessCommands();
}

void PumpUntilIdle() {
  for (int pass = 0; pass < 8; ++pass) {
    for (EThreadRole role : kThreadRoles) {
      PumpRole(role);
    }
  }
}

void BM_SampleImportIntoAPlayedInstrument(benchmark::State& state) {
  TPlayerEngine& engine = EngineBenchEngine();
  StartDocumentBenchFramework();
  const int regions = static_cast<int>(state.range(0));
  const TDirectory folder = ImportBenchFolder(regions);
  const TString name = TString(std::to_string(regions).c_str()) + TString(u".sfz");
  TKorvaneSong& song = engine.PlayerSong().SongDocument();
  double audioSeconds = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    song.Instruments().AppendNode(TPtr<TKorvaneInstrument>(new TKorvaneInstrument()).Get());
    const int index = song.Instruments().Count() - 1;
    song.SetSelectedInstrumentIndex(index);
    PumpUntilIdle();
    state.ResumeTiming();
    const bool imported = ImportMultiSampleFile(folder, name);
    PumpRole(kThreadRoleGui);
    const auto start = std::chrono::steady_clock::now();
    PumpRole(kThreadRoleAudio);
    audioSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    const TPlayerInstrument* played = engine.PlayerSong().Instrument(index);
    if (!imported || !played || played->SampleGenerator().SampleCount() != regions) {
      state.SkipWithError("the import did not reach the player");
      break;
    }
    song.Instruments().RemoveAt(index);
    PumpUntilIdle();
    state.ResumeTiming();
  }
  state.counters["audio_us"] =
      benchmark::Counter(1e6 * audioSeconds / static_cast<double>(std::max<int64_t>(state.iterations(), 1)));
}
BENCHMARK(BM_SampleImportIntoAPlayedInstrument)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
