#pragma once

// The tracker module fixtures the import tests, the seed test and the fuzz targets share, all
// written by the test module writer (tests/formats/import/ModuleWriter.h), and the loader cases
// that run the importers' cores on bytes (tests/formats/legacy/LegacyLoaderCase.h).
//
// Header-only and free of GoogleTest, so that the fuzz targets use it as the tests do.

#include "formats/documents/import/AmigaModuleImport.h"
#include "tests/formats/documents/legacy/LegacyPatternLoaders.h"
#include "tests/formats/import/ModuleWriter.h"
#include "tests/formats/legacy/LegacyLoaderCase.h"

#include <cstdint>
#include <string>
#include <vector>

// Eight frames of a ramp, as signed 8-bit values.
inline std::vector<int8_t> AmigaRamp(int frames, int step) {
  std::vector<int8_t> data;
  for (int i = 0; i < frames; ++i) {
    data.push_back(static_cast<int8_t>(((i * step) % 256) - 128));
  }
  return data;
}

// Four channels, "M.K.": three samples (the second looped over 4 words, the third with a
// finetune of -1), two patterns played as 0, 1, 0 with notes and commands in both.
inline TAmigaModule AmigaFixtureModule() {
  TAmigaModule module;
  module.mTitle = "Fixture Tune";
  module.mSamples[0] = {"Kick", AmigaRamp(16, 17)};
  module.mSamples[1] = {"Loop", AmigaRamp(24, 5), -1, 0, 48, 2, 4};
  module.mSamples[2] = {"Tuned", AmigaRamp(12, 31), -1, 0x0F, 64};
  module.mOrders = {0, 1, 0};
  module.mPatterns.resize(2);
  module.mPatterns[0].Set(0, 0, {1, 428, 0xF, 0x06}).Set(0, 1, {2, 214, 0xC, 0x20}).Set(4, 2, {3, 56, 0xA, 0x04});
  module.mPatterns[0].Set(8, 3, {1, 856, 0xE, 0xC3}).Set(63, 0, {0, 0, 0xD, 0x12});
  module.mPatterns[1].Set(0, 0, {2, 320, 0x3, 0x10}).Set(16, 1, {1, 1712, 0x4, 0x44}).Set(32, 3, {3, 113, 0xB, 0x00});
  return module;
}

// Ten channels, "10CH", one pattern.
inline TAmigaModule AmigaTenChannelModule() {
  TAmigaModule module;
  module.mTitle = "Ten";
  module.mSamples[0] = {"Hat", AmigaRamp(8, 40)};
  module.mTag = "10CH";
  module.mChannels = 10;
  module.mOrders = {0};
  module.mPatterns.resize(1);
  module.mPatterns[0].Set(0, 9, {1, 428, 0, 0});
  return module;
}

inline TAmigaModule AmigaTaggedModule(const char* tag) {
  TAmigaModule module = AmigaTenChannelModule();
  module.mTag = tag;
  module.mChannels = 4;
  module.mPatterns[0].mCells.clear();
  module.mPatterns[0].Set(0, 3, {1, 428, 0, 0});
  return module;
}

inline const TLegacyLoaderCase kAmigaModuleLoader{
    "AmigaModule",
    [] {
      return std::vector<TLegacySeed>{{"fixture.mod", AmigaModuleBytes(AmigaFixtureModule())},
                                      {"ten-channels.mod", AmigaModuleBytes(AmigaTenChannelModule())}};
    },
    [](TFile& file) { ReadAmigaModule(file, *LegacyLoaderSong()); },
    &BeginLegacySongRun, &EndLegacySongRun};
