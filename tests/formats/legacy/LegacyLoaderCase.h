#pragma once

// One old-format loader as the fuzz targets and the seed test drive it: its name, its seeds
// (written with TLegacyWriter) and a load that takes the bytes through a TFile in memory. The
// load builds whatever it reads into (a device, a song) and throws TReadableException for bad
// input; everything else it may do with the bytes is the loader's own.
//
// Adding a loader: a case (a `const TLegacyLoaderCase` in a header beside the loader's tests),
// its entry in the seed test's list (tests/formats/documents/legacy/LegacySeedTests.cpp) and a
// fuzz target of three lines (fuzz/Legacy<Name>Fuzzer.cpp with LUMBO_LEGACY_FUZZ_TARGET, named
// in fuzz/CMakeLists.txt).
//
// Header-only and free of GoogleTest, so that the fuzz targets use it as the tests do.

#include "base/files/File.h"
#include "base/text/ReadableException.h"

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

struct TLegacySeed {
  std::string mName;
  std::vector<uint8_t> mBytes;
};

struct TLegacyLoaderCase {
  const char* mName;
  std::vector<TLegacySeed> (*mSeeds)();
  void (*mLoad)(TFile& file);
  // Optional, around a run of many loads (the seed test's damaged forms of one seed): a loader
  // whose target is costly to make (a song) keeps one for the run instead of one per load.
  void (*mBeginRun)() = nullptr;
  void (*mEndRun)() = nullptr;
  // Every how many bytes the seed test truncates the seeds, and how many flipped copies it
  // loads: every length and 200 unless each load is costly (a whole song file).
  std::size_t mTruncationStride = 1;
  int mFlips = 200;
};

// A run of loads of the case for the scope.
class TLegacyLoaderRun {
public:
  explicit TLegacyLoaderRun(const TLegacyLoaderCase& loader) : mLoader(loader) {
    if (loader.mBeginRun) {
      loader.mBeginRun();
    }
  }
  ~TLegacyLoaderRun() {
    if (mLoader.mEndRun) {
      mLoader.mEndRun();
    }
  }
  TLegacyLoaderRun(const TLegacyLoaderRun&) = delete;
  TLegacyLoaderRun& operator=(const TLegacyLoaderRun&) = delete;

private:
  const TLegacyLoaderCase& mLoader;
};

// The bytes as a file opened for reading in memory, in the old files' (native) byte order.
class TLegacyMemoryFile {
public:
  explicit TLegacyMemoryFile(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)), mFile(TString(u"/legacy.bin")) {
    mFile.SetMemory(&mBytes);
    mFile.Open(TFile::kModeRead);
    mFile.SetByteOrder(TFile::kNativeByteOrder);
  }
  TFile& File() { return mFile; }

private:
  std::vector<uint8_t> mBytes;
  TFile mFile;
};

// Runs the load on the bytes: nothing when it succeeded, else the refusal's text. Any other
// exception leaves here.
inline std::optional<TString> RunLegacyLoader(const TLegacyLoaderCase& loader, const std::vector<uint8_t>& bytes) {
  TLegacyMemoryFile file(bytes);
  try {
    loader.mLoad(file.File());
  } catch (const TReadableException& exception) {
    return exception.Message();
  }
  return std::nullopt;
}

// The damaged forms of a seed the seed test runs: every `stride`th truncation (0 to size - 1
// bytes kept), then `flips` copies with one byte changed each, drawn from a fixed seed so that every
// run sees the same inputs.
inline std::vector<std::vector<uint8_t>> LegacyMutations(const std::vector<uint8_t>& seed, int flips = 200,
                                                         std::size_t stride = 1) {
  std::vector<std::vector<uint8_t>> mutations;
  for (std::size_t length = 0; length < seed.size(); length += stride) {
    mutations.emplace_back(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(length));
  }
  if (seed.empty()) {
    return mutations;
  }
  std::mt19937 random(0x1E6AC1u);
  std::uniform_int_distribution<std::size_t> position(0, seed.size() - 1);
  std::uniform_int_distribution<int> mask(1, 255);
  for (int i = 0; i < flips; ++i) {
    std::vector<uint8_t> flipped = seed;
    flipped[position(random)] ^= static_cast<uint8_t>(mask(random));
    mutations.push_back(std::move(flipped));
  }
  return mutations;
}
