// The 16-bit IT sample decompressor alone on any bytes.

#include "fuzz/support/ImpulseSampleFuzzing.h"

namespace {

void WriteImpulseSample16Seeds(const std::string& folder) { fuzz::WriteImpulseSampleSeeds(folder, true); }

}  // namespace

LUMBO_FUZZ_TARGET(&WriteImpulseSample16Seeds, true)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::FuzzImpulseSample<int16_t>(data, size);
  return 0;
}
