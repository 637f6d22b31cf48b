// The string field of the old device chunks on any bytes, read field after field in both byte
// orders: every read stays inside the buffer or ends with "Unexpected end of file!", and no
// count makes it allocate beyond what the input could hold.

#include "base/text/ReadableException.h"
#include "base/text/String.h"
#include "fuzz/support/FuzzSupport.h"
#include "model/devices/LegacyChunkFields.h"

#include <string>

namespace {

void WriteLegacyChunkStringSeeds(const std::string& folder) {
  fuzz::WriteSeed(folder, "two.bin", {3, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0});
  fuzz::WriteSeed(folder, "reversed.bin", {0, 0, 0, 2, 0xC3, 0xA9});
  fuzz::WriteSeed(folder, "huge.bin", {0xFF, 0xFF, 0xFF, 0x7F, 'x'});
}

}  // namespace

LUMBO_FUZZ_TARGET(&WriteLegacyChunkStringSeeds, true)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const fuzz::TAllocationBound bound(size);
  for (const bool reversed : {false, true}) {
    std::size_t position = 0;
    try {
      while (position < size) {
        const std::size_t before = position;
        ReadLegacyChunkString(data, size, position, reversed);
        fuzz::Require(position > before && position <= size, "a string read moves forward inside the buffer");
      }
    } catch (const TReadableException& exception) {
      fuzz::Require(exception.Message() == TString(u"Unexpected end of file!"), "the only refusal is the end");
    }
  }
  return 0;
}
