// An old binary song (eight tracks, 32 patterns of 64 lines with a note on every other line of
// every track, four instruments with a short sample each, the other 124 instrument blocks
// empty) loaded into a new song, against the XML load of the same song as the current format
// saves it. The old format's goal: at most 1.1 times the XML form.

#include "base/files/File.h"
#include "base/text/ReadableException.h"
#include "bench/formats/documents/ImportBenchFramework.h"
#include "bench/support/BenchTemporaryFile.h"
#include "formats/documents/legacy/LegacySongFile.h"
#include "model/song/KorvaneSong.h"
#include "tests/formats/documents/legacy/LegacySongWriter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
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

}  // namespace
