// Feeds arbitrary bytes to the PNG palettiser: a PNG converts into another, anything else is
// refused with a readable text, never a fault.
#include "app/graphics/software/PngPalettiser.h"
#include "base/text/ReadableException.h"
#include "fuzz/support/FuzzSupport.h"

#include <FreeImage.h>

#include <cstddef>
#include <cstdint>

namespace {

// An opaque true-colour image and one with translucent pixels, as FreeImage writes PNGs.
void WritePngSeeds(const std::string& folder) {
  FreeImage_Initialise(FALSE);
  const std::pair<const char*, unsigned> kinds[] = {{"opaque.png", 24}, {"translucent.png", 32}};
  for (const auto& [name, bits] : kinds) {
    FIBITMAP* bitmap = FreeImage_Allocate(9, 6, static_cast<int>(bits));
    for (unsigned y = 0; y < 6; ++y) {
      BYTE* row = FreeImage_GetScanLine(bitmap, static_cast<int>(y));
      for (unsigned x = 0; x < 9 * bits / 8; ++x) {
        row[x] = static_cast<BYTE>(x * 29 + y * 53);
      }
    }
    FIMEMORY* memory = FreeImage_OpenMemory();
    FreeImage_SaveToMemory(FIF_PNG, bitmap, memory, 0);
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory, &data, &size);
    fuzz::WriteSeed(folder, name, fuzz::TBytes(data, data + size));
    FreeImage_CloseMemory(memory);
    FreeImage_Unload(bitmap);
  }
  FreeImage_DeInitialise();
}

}  // namespace

LUMBO_FUZZ_TARGET(&WritePngSeeds, true)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  try {
    // Bounded like the fuzzer's memory: one mebipixel.
    const std::vector<uint8_t> converted = ConvertPngBytesToPalette(data, size, UINT64_C(1) << 20);
    fuzz::Require(converted.size() > 8 && converted[1] == 'P' && converted[2] == 'N' && converted[3] == 'G',
                  "a conversion gives a PNG");
  } catch (const TReadableException& exception) {
    fuzz::Require(!exception.Message().IsEmpty(), "a refusal says why");
  }
  return 0;
}
