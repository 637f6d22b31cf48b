// The skin's cursor file reader on any bytes: a cursor it takes has a size of 1 to 256 pixels a
// side, a pixel for each of them, its hotspot inside, and premultiplied colours.

#include "app/services/CursorFile.h"
#include "fuzz/support/FuzzSupport.h"

#include <string>

namespace {

// One entry of side × side pixels at the bit depth, every pixel set.
fuzz::TBytes CursorFuzzSeed(int side, int bits) {
  // Rows are padded to whole 32-bit words: 16 pixels at 1 bit take 4 bytes, 32 pixels at 32 bits
  // take 128.
  const std::size_t stride = ((static_cast<std::size_t>(side) * bits + 31) / 32) * 4;
  const std::size_t maskStride = ((static_cast<std::size_t>(side) + 31) / 32) * 4;
  const std::size_t palette = bits == 1 ? 8 : 0;
  // Info header, palette, then colour and mask rows: 40 + 0 + (128 + 4) * 32 = 4264 bytes for the
  // 32-pixel seed, 40 + 8 + (4 + 4) * 16 = 176 for the mono one.
  const std::size_t resource = 40 + palette + (stride + maskStride) * side;
  fuzz::TBytes bytes(22 + resource, 0);
  const auto u32 = [&bytes](std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  // Type 2 marks a cursor rather than an icon. In a cursor's entry, bytes 10 and 12 hold the
  // hotspot, here (3, 4), so a side must exceed 4 for it to lie inside.
  bytes[2] = 2;
  bytes[4] = 1;
  bytes[6] = static_cast<uint8_t>(side);
  bytes[7] = static_cast<uint8_t>(side);
  bytes[10] = 3;
  bytes[12] = 4;
  u32(14, static_cast<uint32_t>(resource));
  u32(18, 22);
  u32(22, 40);
  u32(26, static_cast<uint32_t>(side));
  // The header's height counts the colour rows and the mask rows together, hence twice the side.
  u32(30, static_cast<uint32_t>(side * 2));
  bytes[34] = 1;
  bytes[36] = static_cast<uint8_t>(bits);
  if (bits == 1) {
    // Palette entry 1 becomes white; entry 0 stays black from the zero fill.
    u32(62 + 4, 0x00FFFFFF);
  }
  // Stops before the mask rows, which stay zero.
  for (std::size_t at = 22 + 40 + palette; at < 22 + 40 + palette + stride * side; ++at) {
    bytes[at] = bits == 1 ? 0xAA : 0x80;
  }
  return bytes;
}

void WriteCursorFileSeeds(const std::string& folder) {
  fuzz::WriteSeed(folder, "bgra32.cur", CursorFuzzSeed(32, 32));
  fuzz::WriteSeed(folder, "mono.cur", CursorFuzzSeed(16, 1));
}

}  // namespace

LUMBO_FUZZ_TARGET(&WriteCursorFileSeeds, true)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const fuzz::TAllocationBound bound(size);
  TCursorImage image;
  if (ReadCursorFile(data, size, image)) {
    fuzz::Require(image.mWidth >= 1 && image.mWidth <= 256 && image.mHeight >= 1 && image.mHeight <= 256,
                  "a cursor is 1 to 256 pixels a side");
    fuzz::Require(image.mPixels.size() == static_cast<std::size_t>(image.mWidth) * image.mHeight,
                  "a cursor has a pixel for each place");
    fuzz::Require(image.mHotspotX >= 0 && image.mHotspotX < image.mWidth && image.mHotspotY >= 0 &&
                      image.mHotspotY < image.mHeight,
                  "the hotspot lies inside the cursor");
    for (const uint32_t pixel : image.mPixels) {
      const uint32_t alpha = pixel >> 24;
      // 0x80402010 passes, as no channel exceeds the alpha 0x80; 0x40800000 would fail on red.
      fuzz::Require(((pixel >> 16) & 0xFF) <= alpha && ((pixel >> 8) & 0xFF) <= alpha && (pixel & 0xFF) <= alpha,
                    "colours are premultiplied");
    }
  } else {
    fuzz::Require(image.mWidth == 0 && image.mPixels.empty(), "a refused file leaves no image");
  }
  return 0;
}
