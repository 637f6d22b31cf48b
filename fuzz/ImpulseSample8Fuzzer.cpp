// The 8-bit IT sample decompressor alone on any bytes.

#include "fuzz/support/ImpulseSampleFuzzing.h"

namespace {

void WriteImpulseSample8Seeds(const std::string& folder) { fuzz::WriteImpulseSampleSeeds(folder, false); }

}  // namespace

LUMBO_FUZZ_TARGET(&WriteImpulseSample8Seeds, true)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::FuzzImpulseSample<int8_t>(data, size);
  return 0;
}
