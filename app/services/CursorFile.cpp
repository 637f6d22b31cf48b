/*
 * Decodes the bytes of a cursor file into premultiplied ARGB pixels and a hotspot. ReadCursorFile
 * works from the outside in: the directory, the best entry, that entry's bitmap header, then the
 * palette, colour rows and mask rows. Each stage checks the sizes it has just read before the next
 * one follows them, so the order of the checks matters. The small helpers read little-endian
 * numbers and single bits without bounds checks and rely on those earlier tests.
 */
#include "app/services/CursorFile.h"

#include <cstdlib>
#include <utility>

namespace {

constexpr std::size_t kCursorFileDirectorySize = 6;
constexpr std::size_t kCursorFileEntrySize = 16;
constexpr std::size_t kCursorFileInfoHeaderSize = 40;
constexpr int kCursorFileLargestSide = 256;
constexpr int kCursorFilePreferredSide = 32;

// Values are put together byte by byte, so neither the alignment of the data nor the byte order of
// the machine matters.
uint16_t CursorFileU16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }
uint32_t CursorFileU32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
         (static_cast<uint32_t>(at[3]) << 24);
}
int32_t CursorFileI32(const uint8_t* at) { return static_cast<int32_t>(CursorFileU32(at)); }

// The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1, shifted right by 5.
bool CursorFileBit(const uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// Adding 127 before the division rounds to the nearest value: channel 200 at alpha 128 gives 25727
// / 255 = 100. Alpha 255 leaves a channel unchanged and alpha 0 clears it.
uint32_t CursorFilePremultiplied(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
  const auto scale = [alpha](uint32_t channel) { return (channel * alpha + 127) / 255; };
  return (alpha << 24) | (scale(red) << 16) | (scale(green) << 8) | scale(blue);
}

}  // namespace

bool ReadCursorFile(const uint8_t* data, std::size_t size, TCursorImage& image) {
  // Cleared first, so that every early return below leaves the caller an empty image, even when it
  // passes one that was filled before.
  image = TCursorImage();
  if (!data || size < kCursorFileDirectorySize || CursorFileU16(data) != 0 || CursorFileU16(data + 2) != 2) {
    return false;
  }
  const std::size_t count = CursorFileU16(data + 4);
  if (count == 0 || kCursorFileDirectorySize + count * kCursorFileEntrySize > size) {
    return false;
  }
  // The entry nearest to the usual cursor size.
  const uint8_t* entry = nullptr;
  int nearest = 0;
  for (std::size_t index = 0; index < count; ++index) {
    const uint8_t* candidate = data + kCursorFileDirectorySize + index * kCursorFileEntrySize;
    // The directory stores a width in one byte, where 0 stands for 256.
    const int side = candidate[0] == 0 ? kCursorFileLargestSide : candidate[0];
    const int distance = std::abs(side - kCursorFilePreferredSide);
    // The strict comparison keeps the earlier of two equal entries: with widths 16 and 48, both 16
    // away from 32, the first one listed wins.
    if (!entry || distance < nearest) {
      entry = candidate;
      nearest = distance;
    }
  }
  // In a cursor directory these two fields hold the hotspot; they are limited to the image only
  // once its size is known.
  const int hotspotX = CursorFileU16(entry + 4);
  const int hotspotY = CursorFileU16(entry + 6);
  // Held in 64 bits so that the sum of two 32-bit file values below cannot wrap around and pass
  // the test.
  const uint64_t resourceSize = CursorFileU32(entry + 8);
  const uint64_t resourceOffset = CursorFileU32(entry + 12);
  // The minimum of 40 bytes also covers the fixed header reads that follow, the last of which ends
  // at byte 36.
  if (resourceSize < kCursorFileInfoHeaderSize || resourceOffset + resourceSize > size) {
    return false;
  }
  const uint8_t* resource = data + resourceOffset;
  const uint64_t headerSize = CursorFileU32(resource);
  if (headerSize < kCursorFileInfoHeaderSize || headerSize > resourceSize) {
    return false;  // also a PNG entry, whose first four bytes read as a huge header size
  }
  const int32_t width = CursorFileI32(resource + 4);
  const int32_t doubleHeight = CursorFileI32(resource + 8);
  const int bitCount = CursorFileU16(resource + 14);
  const uint32_t compression = CursorFileU32(resource + 16);
  const uint32_t coloursUsed = CursorFileU32(resource + 32);
  // The height covers the colour image and the AND mask below it.
  const int32_t height = doubleHeight / 2;
  if (width <= 0 || width > kCursorFileLargestSide || height <= 0 || height > kCursorFileLargestSide ||
      compression != 0 || (bitCount != 32 && bitCount != 1)) {
    return false;
  }
  // A 1-bit image that states no colour count has two palette entries. A larger count still moves
  // the colour rows, though only the first two entries are used for drawing.
  const uint64_t paletteEntries = bitCount == 1 ? (coloursUsed == 0 ? 2 : coloursUsed) : 0;
  if (paletteEntries > 256 || (bitCount == 1 && paletteEntries < 2)) {
    return false;
  }
  // Rows are padded to whole 4-byte units: a 1-bit row 33 pixels wide takes ((33 + 31) / 32) * 4 =
  // 8 bytes.
  const uint64_t colourStride = ((static_cast<uint64_t>(width) * bitCount + 31) / 32) * 4;
  const uint64_t maskStride = ((static_cast<uint64_t>(width) + 31) / 32) * 4;
  const uint64_t colourOffset = headerSize + paletteEntries * 4;
  const uint64_t maskOffset = colourOffset + colourStride * static_cast<uint64_t>(height);
  // The mask comes last, so this one test covers palette, colours and mask together. A 32 by 32
  // image of 32 bits with a 40-byte header needs 40 + 4096 + 128 = 4264 bytes.
  if (maskOffset + maskStride * static_cast<uint64_t>(height) > resourceSize) {
    return false;
  }
  const uint8_t* palette = resource + headerSize;

  std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // A 32-bit image whose alpha bytes are all 0 would come out invisible, so the whole image is
  // searched first and the mask decides when no alpha is found.
  bool anyAlpha = false;
  if (bitCount == 32) {
    for (int32_t row = 0; row < height && !anyAlpha; ++row) {
      const uint8_t* colours = resource + colourOffset + colourStride * static_cast<uint64_t>(row);
      for (int32_t x = 0; x < width && !anyAlpha; ++x) {
        anyAlpha = colours[x * 4 + 3] != 0;
      }
    }
  }
  for (int32_t row = 0; row < height; ++row) {
    // Rows are stored from the bottom up.
    const uint8_t* colours = resource + colourOffset + colourStride * static_cast<uint64_t>(row);
    const uint8_t* mask = resource + maskOffset + maskStride * static_cast<uint64_t>(row);
    // The first stored row is the bottom one and goes to the last row of the target: with height
    // 32, row 0 lands in row 31.
    uint32_t* target = pixels.data() + static_cast<std::size_t>(height - 1 - row) * static_cast<std::size_t>(width);
    for (int32_t x = 0; x < width; ++x) {
      const bool transparent = CursorFileBit(mask, x);
      if (bitCount == 32) {
        const uint8_t* pixel = colours + x * 4;
        const uint32_t alpha = anyAlpha ? pixel[3] : (transparent ? 0u : 255u);
        target[x] = CursorFilePremultiplied(pixel[2], pixel[1], pixel[0], alpha);
      } else {
        const bool colourBit = CursorFileBit(colours, x);
        if (!transparent) {
          const uint8_t* colour = palette + (colourBit ? 4 : 0);
          target[x] = CursorFilePremultiplied(colour[2], colour[1], colour[0], 255);
        } else {
          // AND 1, XOR 0 keeps the screen; AND 1, XOR 1 would invert it.
          target[x] = colourBit ? 0xFF000000u : 0u;
        }
      }
    }
  }
  image.mWidth = width;
  image.mHeight = height;
  image.mHotspotX = hotspotX < width ? hotspotX : width - 1;
  image.mHotspotY = hotspotY < height ? hotspotY : height - 1;
  image.mPixels = std::move(pixels);
  return true;
}
