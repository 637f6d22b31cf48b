// An old binary song (eight tracks, 32 patterns of 64 lines with a note on every other line of
// every track, four instruments with a short sample each, the other 124 instrument blocks
// empty) loaded into a new song, against the XML load of the same song as the current format
// saves it. The old format's goal: at most 1.1 times the XML form.
//
// Beside them the damaged old songs the tests hold (tests/data/documents/legacy/): small files
// whose counts once made the load take minutes (thousands of send tracks, a song length of
// 10,000). Each is loaded or refused; the label says which. Their goal: no slower than the
// eight-track song above.

#include "base/files/File.h"
#include "base/text/ReadableException.h"
#include "bench/formats/documents/ImportBenchFramework.h"
#include "bench/support/BenchTemporaryFile.h"
#include "formats/documents/legacy/LegacyPatterns.h"
#include "formats/documents/legacy/LegacySongFile.h"
#include "model/song/KorvaneSong.h"
#include "tests/formats/documents/legacy/LegacySongWriter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kLegacyBenchTracks = 8;
constexpr int kLegacyBenchPatterns = 32;
constexpr int kLegacyBenchLines = 64;

TLegacyStoredSong LegacyBenchSong() {
  TLegacyStoredSong stored;
  stored.mPatterns.mWithNames = true;
  for (int t = 0; t < kLegacyBenchTracks; ++t) {
    stored.mPatterns.mTracks.push_back({"Track " + std::to_string(t), 1, 1, false, true});
  }
  stored.mPatterns.mOtherEffectColumns = {1};
  stored.mSequence.clear();
  for (int p = 0; p < kLegacyBenchPatterns; ++p) {
    TLegacySectionPattern pattern{"Pattern " + std::to_string(p), kLegacyBenchLines, {}};
    for (int t = 0; t < kLegacyBenchTracks; ++t) {
      TLegacyPatternBlock block;
      for (int line = 0; line < kLegacyBenchLines; line += 2) {
        block.Note(0, line, {static_cast<uint8_t>(36 + (p + line + t) % 48), static_cast<uint8_t>(t % 4), 0x30, 0xFF});
        if (line % 8 == 0) {
          block.Effect(0, line, {0x0C, 0x80});
        }
      }
      pattern.mBlocks.push_back(block);
    }
    pattern.mBlocks.push_back({});
    stored.mPatterns.mPatterns.push_back(pattern);
    stored.mSequence.push_back(p);
  }
  stored.mSongLength = kLegacyBenchPatterns;
  for (int i = 0; i < 4; ++i) {
    TLegacyStoredInstrument instrument;
    instrument.mName = "Instrument " + std::to_string(i);
    std::vector<int16_t> values;
    for (int v = 0; v < 2000; ++v) {
      values.push_back(static_cast<int16_t>((v * (i + 3) % 400 - 200) * 100));
    }
    instrument.mSlots = {{"Sample", 2000, 1, 48, 1.0f, values, 0}};
    stored.mInstruments.push_back(instrument);
  }
  return stored;
}

struct TLegacyBenchFiles {
  TBenchTemporaryFile mOld{"legacy-song", "old.kvn"};
  std::vector<uint8_t> mXml;
  bool mMade = false;
};

const TLegacyBenchFiles& LegacyBenchFiles() {
  static TLegacyBenchFiles files;
  static const bool made = [] {
    StartImportBenchFramework();
    RegisterLegacyDeviceTestKinds();
    const TLegacyWriter bytes = LegacySongFileBytes(LegacyBenchSong());
    std::ofstream(files.mOld.Path(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.Data().data()), static_cast<std::streamsize>(bytes.Data().size()));
    TFile file(TString(files.mOld.Path().c_str()));
    if (!file.Open(TFile::kModeRead)) {
      return false;
    }
    try {
      const TPtr<TKorvaneSong> song = ReadLegacySongFile(file, [] { return TPtr<TKorvaneSong>(new TKorvaneSong(4)); });
      song->SaveToXmlMemory(files.mXml, 0);
    } catch (const TReadableException&) {
      return false;
    }
    files.mMade = !files.mXml.empty();
    return files.mMade;
  }();
  (void)made;
  return files;
}

void BM_LegacySongLoad(benchmark::State& state) {
  const TLegacyBenchFiles& files = LegacyBenchFiles();
  if (!files.mMade) {
    state.SkipWithError("the old song could not be written or read");
    return;
  }
  for (auto _ : state) {
    TFile file(TString(files.mOld.Path().c_str()));
    if (!file.Open(TFile::kModeRead)) {
      state.SkipWithError("the old song does not open");
      break;
    }
    const TPtr<TKorvaneSong> song = ReadLegacySongFile(file, [] { return TPtr<TKorvaneSong>(new TKorvaneSong(4)); });
    benchmark::DoNotOptimize(song.Get());
  }
}
BENCHMARK(BM_LegacySongLoad)->Unit(benchmark::kMillisecond);

void BM_LegacySongAsXmlLoad(benchmark::State& state) {
  const TLegacyBenchFiles& files = LegacyBenchFiles();
  if (!files.mMade) {
    state.SkipWithError("the old song could not be written or read");
    return;
  }
  for (auto _ : state) {
    const TPtr<TKorvaneSong> song(new TKorvaneSong(4));
    song->LoadFromXmlMemory(files.mXml.data(), files.mXml.size());
    benchmark::DoNotOptimize(song.Get());
  }
}
BENCHMARK(BM_LegacySongAsXmlLoad)->Unit(benchmark::kMillisecond);

// The V02 pattern section's bytes read into a new song, once an iteration.
void TimeLegacyPatternSectionLoads(benchmark::State& state, const TLegacyWriter& bytes) {
  for (auto _ : state) {
    TLegacyMemoryFile file(bytes.Data());
    const TPtr<TKorvaneSong> song(new TKorvaneSong(4));
    ReadLegacyPatternSection(file.File(), *song, 2);
    benchmark::DoNotOptimize(song.Get());
  }
}

// The pattern section of a song at the old format's limits: as many sequencer tracks and sends as
// the argument (256 at most), 16 patterns of empty blocks. Four times the tracks should cost
// about four times as much.
void BM_LegacyManyTracksLoad(benchmark::State& state) {
  StartImportBenchFramework();
  const auto count = static_cast<std::size_t>(state.range(0));
  TLegacyPatternSection section;
  section.mTracks.assign(count, {"T", 1, 1});
  section.mOtherEffectColumns.assign(count + 1, 1);
  TLegacyPatternBlock empty;
  empty.mEmpty = true;
  section.mPatterns.assign(16, {"", 64, std::vector<TLegacyPatternBlock>(2 * count + 1, empty)});
  const TLegacyWriter bytes = LegacyPatternSectionBytes(section, 2);
  TimeLegacyPatternSectionLoads(state, bytes);
}
BENCHMARK(BM_LegacyManyTracksLoad)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

// The pattern section of a song of many patterns: 32 sequencer tracks and 8 sends in as many
// patterns of 16 lines as the argument, a note in every sequencer track's first line and the
// other lines empty. The patterns are bounded by the file's bytes alone: four times the patterns
// should cost about four times as much.
void BM_LegacyManyPatternsLoad(benchmark::State& state) {
  StartImportBenchFramework();
  TLegacyPatternSection section;
  section.mTracks.assign(32, {"T", 1, 1});
  section.mOtherEffectColumns.assign(9, 1);
  TLegacyPatternBlock note;
  note.Note(0, 0, {48, 0, 0x40, 0xFF});
  section.mPatterns.assign(static_cast<std::size_t>(state.range(0)),
                           {"", 16, std::vector<TLegacyPatternBlock>(section.mTracks.size(), note)});
  const TLegacyWriter bytes = LegacyPatternSectionBytes(section, 2);
  TimeLegacyPatternSectionLoads(state, bytes);
  state.SetLabel(std::to_string(bytes.Data().size() / 1024) + " KiB");
}
BENCHMARK(BM_LegacyManyPatternsLoad)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);

const char* const kLegacyDamagedSongs[] = {"thousands-of-send-tracks.bin", "song-length-sequence-rescans.bin"};

void BM_LegacyDamagedSongLoad(benchmark::State& state) {
  StartImportBenchFramework();
  RegisterLegacyDeviceTestKinds();
  const std::string name = kLegacyDamagedSongs[state.range(0)];
  std::ifstream stream(std::string(LUMBO_SOURCE_DIR) + "/tests/data/documents/legacy/" + name, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  if (bytes.empty()) {
    state.SkipWithError("the damaged song is missing");
    return;
  }
  std::string outcome;
  for (auto _ : state) {
    TLegacyMemoryFile file(bytes);
    try {
      const TPtr<TKorvaneSong> song =
          ReadLegacySongFile(file.File(), [] { return TPtr<TKorvaneSong>(new TKorvaneSong(4)); });
      benchmark::DoNotOptimize(song.Get());
      outcome = "loaded";
    } catch (const TReadableException& exception) {
      outcome = "refused: " + exception.Message().ToStdString(TString::kEncodingUtf8);
    }
  }
  state.SetLabel(name + ", " + outcome);
}
BENCHMARK(BM_LegacyDamagedSongLoad)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace
