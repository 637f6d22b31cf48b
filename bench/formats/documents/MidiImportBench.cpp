// The MIDI import of a file of 1 MiB (sixteen tracks of dense notes and controllers) into a
// new song, as one undo step, against the product's own reader loading the same file. The
// import's goal: at most 80 times the reader alone.

#include "base/text/ReadableException.h"
#include "base/text/String.h"
#include "bench/formats/documents/ImportBenchFramework.h"
#include "bench/support/BenchTemporaryFile.h"
#include "formats/documents/MidiImportPrefs.h"
#include "formats/documents/import/MidiImporter.h"
#include "formats/midi/MidiFile.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternSequence.h"
#include "model/song/KorvaneSong.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kMidiBenchTracks = 16;
constexpr std::size_t kMidiBenchBytes = 1u << 20;

void PutBig32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    bytes.push_back(static_cast<uint8_t>((value >> shift) & 0xFF));
  }
}

// One track's events: chords and runs of sixteenth notes at 96 ticks per quarter, with a
// controller now and then, in running status; about `bytes` long.
std::vector<uint8_t> MidiBenchTrack(int channel, std::size_t bytes) {
  std::vector<uint8_t> data = {0x00, 0xFF, 0x03, 0x04, 'L', 'e', 'a', 'd'};
  const auto status = static_cast<uint8_t>(0x90 | channel);
  int step = 0;
  while (data.size() + 16 < bytes) {
    const int key = 36 + (step * 7 + channel * 5) % 48;
    data.insert(data.end(), {0x00, status, static_cast<uint8_t>(key), 0x64});
    data.insert(data.end(), {0x00, static_cast<uint8_t>(key + 4), 0x50});
    data.insert(data.end(), {0x18, static_cast<uint8_t>(key), 0x00});
    data.insert(data.end(), {0x00, static_cast<uint8_t>(key + 4), 0x00});
    if (step % 16 == 0) {
      data.insert(data.end(), {0x00, static_cast<uint8_t>(0xB0 | channel), 0x07, static_cast<uint8_t>(step % 128)});
      data.insert(data.end(), {0x00, status, static_cast<uint8_t>(key), 0x00});
    }
    ++step;
  }
  data.insert(data.end(), {0x00, 0xFF, 0x2F, 0x00});
  return data;
}

const std::string& MidiBenchPath() {
  static const TBenchTemporaryFile file("midi-import", "dense.mid");
  static const bool written = [] {
    std::vector<uint8_t> bytes = {'M', 'T', 'h', 'd'};
    PutBig32(bytes, 6);
    bytes.insert(bytes.end(), {0x00, 0x01, 0x00, kMidiBenchTracks, 0x00, 0x60});
    for (int t = 0; t < kMidiBenchTracks; ++t) {
      const std::vector<uint8_t> track = MidiBenchTrack(t, kMidiBenchBytes / kMidiBenchTracks - 8);
      bytes.insert(bytes.end(), {'M', 'T', 'r', 'k'});
      PutBig32(bytes, static_cast<uint32_t>(track.size()));
      bytes.insert(bytes.end(), track.begin(), track.end());
    }
    std::ofstream(file.Path(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return true;
  }();
  (void)written;
  return file.Path();
}

void BM_MidiImportOfAMebibyte(benchmark::State& state) {
  StartImportBenchFramework();
  const std::string& path = MidiBenchPath();
  const std::size_t slash = path.rfind('/');
  const TDirectory folder(TString(path.substr(0, slash + 1).c_str()));
  const TString name(path.substr(slash + 1).c_str());
  TMidiImportPrefs preferences;
  for (auto _ : state) {
    state.PauseTiming();
    {
      // A new song as the user meets it: one entry playing the empty pattern 0.
      const TPtr<TKorvaneSong> song(new TKorvaneSong(4));
      song->PatternPool().SetNumberOfPatterns(1);
      song->PatternSequence().SetSongLength(1);
      song->ClearUndoHistory();
      state.ResumeTiming();
      if (!ImportMidiFile(folder, name, preferences)) {
        state.SkipWithError("the import failed");
        break;
      }
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MidiImportOfAMebibyte)->Unit(benchmark::kMillisecond);

void BM_MidiFileReadOfAMebibyte(benchmark::State& state) {
  StartImportBenchFramework();
  const TString path(MidiBenchPath().c_str());
  for (auto _ : state) {
    TMidiFile file;
    try {
      file.Load(path);
    } catch (const TReadableException&) {
      state.SkipWithError("the reader refused the file");
      break;
    }
    benchmark::DoNotOptimize(file.Tracks().data());
  }
}
BENCHMARK(BM_MidiFileReadOfAMebibyte)->Unit(benchmark::kMillisecond);

}  // namespace
