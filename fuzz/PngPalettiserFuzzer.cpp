// Feeds arbitrary bytes to the PNG palettiser: refusals are exceptions, never faults.
#include "app/graphics/software/PngPalettiser.h"
#include "base/core/ReadableException.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  try {
    // Bounded like the fuzzer's memory: one mebipixel.
    ConvertPngBytesToPalette(data, size, UINT64_C(1) << 20);
  } catch (const TReadableException&) {
  }
  return 0;
}
