#pragma once

// What the fuzz targets of the old binary formats share: a loader case of the tests
// (tests/formats/legacy/LegacyLoaderCase.h) driven on any bytes inside the document model's
// environment, under the allocation bound, with the seed test's invariant: the load succeeds
// or refuses with a TReadableException whose text is not empty.
//
// A target is three lines:
//
//   #include "fuzz/support/LegacyFuzzing.h"
//   #include "tests/model/LegacyPluginChunkLoader.h"
//   LUMBO_LEGACY_FUZZ_TARGET(kLegacyPluginChunkLoader)

#include "fuzz/support/FuzzSupport.h"
#include "tests/formats/legacy/LegacyLoaderCase.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Once per process: the thread system, the document framework, the player preferences, the
// song model's classes, the device factory, the pattern mnemonics, and a sleep that returns at
// once (a loader's pauses are not waited for).
void PrepareLegacyModelEnvironment();
void WriteLegacySeeds(const TLegacyLoaderCase& loader, const std::string& folder);
void RunLegacyInput(const TLegacyLoaderCase& loader, const uint8_t* data, std::size_t size);

}  // namespace fuzz

#define LUMBO_LEGACY_FUZZ_TARGET(loaderCase)                                                   \
  namespace {                                                                                  \
  void WriteLegacyTargetSeeds(const std::string& folder) { fuzz::WriteLegacySeeds(loaderCase, folder); } \
  }                                                                                            \
  LUMBO_FUZZ_TARGET(&WriteLegacyTargetSeeds, true)                                             \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {              \
    fuzz::RunLegacyInput(loaderCase, data, size);                                              \
    return 0;                                                                                  \
  }
