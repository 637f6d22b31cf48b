/*
 * Builds cursor files byte by byte in memory and checks what ReadCursorFile() makes of them:
 * pixels, hotspot, the choice among several entries, and the refusal of damaged input.
 * MakeCursorFile() turns a TCurSpec into a valid file with one entry, and the other tests splice
 * or damage its output at fixed offsets, so a change to its layout affects them too. The last test
 * reads the cursor files from the source tree.
 */
#include "app/services/CursorFile.h"
#include "app/windows/Cursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Writes the low 16 bits, low byte first, as the format demands. The vector must already reach
// past at + 1, because nothing here grows it or checks the range.
void PutU16(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}
void PutU32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value) {
  PutU16(bytes, at, value & 0xFFFF);
  PutU16(bytes, at + 2, value >> 16);
}

// A one-entry cursor file. colours: per pixel, top row first: BGRA for 32 bits, 0 or 1 for
// 1 bit; mask: per pixel 1 = transparent.
struct TCurSpec {
  int mWidth = 2;
  int mHeight = 2;
  int mBits = 32;
  int mHotspotX = 0;
  int mHotspotY = 0;
  // Needs mWidth * mHeight values, as MakeCursorFile() indexes it without a check.
  std::vector<uint32_t> mColours;
  // May stay empty, which leaves all mask bits 0. Otherwise it needs one value per pixel.
  std::vector<int> mMask;
  uint32_t mPalette0 = 0x000000;  // 0x00RRGGBB
  uint32_t mPalette1 = 0xFFFFFF;
};

// The 6-byte file header plus one 16-byte directory entry, so the resource starts at byte 22. This
// holds only for a file with a single entry.
constexpr std::size_t kCurDataOffset = 6 + 16;

std::vector<uint8_t> MakeCursorFile(const TCurSpec& spec) {
  // Rows are padded to whole 4-byte units. Two pixels of 32 bits take 8 bytes, while three pixels
  // of 1 bit still take 4.
  const std::size_t colourStride = ((static_cast<std::size_t>(spec.mWidth) * spec.mBits + 31) / 32) * 4;
  const std::size_t maskStride = ((static_cast<std::size_t>(spec.mWidth) + 31) / 32) * 4;
  const std::size_t palette = spec.mBits == 1 ? 8 : 0;
  // Header, palette, colour rows and mask rows. A 2 by 2 image of 32 bits gives 40 + 0 + (8 + 4) *
  // 2 = 64 bytes.
  const std::size_t resource = 40 + palette + (colourStride + maskStride) * spec.mHeight;
  std::vector<uint8_t> bytes(kCurDataOffset + resource, 0);
  // Type 2 marks a cursor, where 1 would be an icon. The next field is the number of entries.
  PutU16(bytes, 2, 2);
  PutU16(bytes, 4, 1);
  // The directory has one byte per side, so 256 is stored as 0, which is how the format expresses
  // it.
  bytes[6] = static_cast<uint8_t>(spec.mWidth & 0xFF);
  bytes[7] = static_cast<uint8_t>(spec.mHeight & 0xFF);
  PutU16(bytes, 10, static_cast<uint32_t>(spec.mHotspotX));
  PutU16(bytes, 12, static_cast<uint32_t>(spec.mHotspotY));
  PutU32(bytes, 14, static_cast<uint32_t>(resource));
  PutU32(bytes, 18, static_cast<uint32_t>(kCurDataOffset));
  const std::size_t header = kCurDataOffset;
  PutU32(bytes, header, 40);
  PutU32(bytes, header + 4, static_cast<uint32_t>(spec.mWidth));
  // The height field covers the colour rows and the mask rows together, hence twice the image
  // height.
  PutU32(bytes, header + 8, static_cast<uint32_t>(spec.mHeight * 2));
  PutU16(bytes, header + 12, 1);
  PutU16(bytes, header + 14, static_cast<uint32_t>(spec.mBits));
  if (spec.mBits == 1) {
    PutU32(bytes, header + 40, spec.mPalette0);
    PutU32(bytes, header + 44, spec.mPalette1);
  }
  const std::size_t colours = header + 40 + palette;
  const std::size_t mask = colours + colourStride * spec.mHeight;
  for (int y = 0; y < spec.mHeight; ++y) {
    const std::size_t row = static_cast<std::size_t>(spec.mHeight - 1 - y);  // bottom-up
    for (int x = 0; x < spec.mWidth; ++x) {
      const std::size_t pixel = static_cast<std::size_t>(y * spec.mWidth + x);
      if (spec.mBits == 32) {
        // A value 0xAARRGGBB written low byte first gives the order B, G, R, A in the file.
        PutU32(bytes, colours + row * colourStride + x * 4, spec.mColours[pixel]);
      } else if (spec.mColours[pixel]) {
        // The leftmost pixel is the highest bit of its byte: x = 2 sets 0x80 >> 2 = 0x20.
        bytes[colours + row * colourStride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
      if (!spec.mMask.empty() && spec.mMask[pixel]) {
        bytes[mask + row * maskStride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
  }
  return bytes;
}

TEST(CursorFileTest, ValidCursorsGiveTheirPixelsAndHotspot) {
  struct TCase {
    const char* mName;
    TCurSpec mSpec;
    std::vector<uint32_t> mPixels;
    int mHotspotX;
    int mHotspotY;
  };
  // Premultiplying scales each channel by alpha / 255. In the first case 0x80FF8040 has alpha 128,
  // so 255, 128 and 64 become 128, 64 and 32, giving 0x80804020. In the 1-bit case the third and
  // fourth pixels both have mask 1: colour 0 turns transparent, colour 1 turns black.
  std::vector<TCase> cases;
  // 32-bit with alpha: BGRA in the file, premultiplied ARGB out; the mask does not count.
  cases.push_back({"32-bit alpha",
                   {2, 2, 32, 1, 0, {0xFF0000FF, 0x80FF8040, 0x00FFFFFF, 0xFF00FF00}, {1, 0, 0, 1}},
                   {0xFF0000FF, 0x80804020, 0x00000000, 0xFF00FF00},
                   1,
                   0});
  // 32-bit without any alpha: the AND mask decides.
  cases.push_back({"32-bit mask",
                   {2, 2, 32, 0, 1, {0x00112233, 0x00445566, 0x00778899, 0x00AABBCC}, {0, 1, 1, 0}},
                   {0xFF112233, 0x00000000, 0x00000000, 0xFFAABBCC},
                   0,
                   1});
  // 1-bit: the palette's colours where the mask is 0, transparent or black where it is 1.
  cases.push_back({"1-bit",
                   {3, 2, 1, 2, 1, {0, 1, 0, 1, 0, 0}, {0, 0, 1, 1, 0, 0}, 0x102030, 0xF0E0D0},
                   {0xFF102030, 0xFFF0E0D0, 0x00000000, 0xFF000000, 0xFF102030, 0xFF102030},
                   2,
                   1});
  // A hotspot beyond the image lands on its last column and row.
  cases.push_back({"hotspot outside",
                   {2, 2, 32, 9, 40, {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}, {}},
                   {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000},
                   1,
                   1});
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.mName);
    const std::vector<uint8_t> bytes = MakeCursorFile(testCase.mSpec);
    TCursorImage image;
    ASSERT_TRUE(ReadCursorFile(bytes.data(), bytes.size(), image));
    EXPECT_EQ(image.mWidth, testCase.mSpec.mWidth);
    EXPECT_EQ(image.mHeight, testCase.mSpec.mHeight);
    EXPECT_EQ(image.mHotspotX, testCase.mHotspotX);
    EXPECT_EQ(image.mHotspotY, testCase.mHotspotY);
    EXPECT_EQ(image.mPixels, testCase.mPixels);
  }
}

TEST(CursorFileTest, OfSeveralEntriesTheOneNearestTo32PixelsIsTaken) {
  // The small image comes first in the file, so a reader that simply took the first entry would
  // fail this test.
  TCurSpec small{2, 2, 32, 0, 0, std::vector<uint32_t>(4, 0xFF0000FF), {}};
  TCurSpec usual{32, 32, 32, 5, 6, std::vector<uint32_t>(32 * 32, 0xFF00FF00), {}};
  const std::vector<uint8_t> first = MakeCursorFile(small);
  const std::vector<uint8_t> second = MakeCursorFile(usual);
  // Two directory entries, then both resources.
  std::vector<uint8_t> bytes(6 + 32, 0);
  PutU16(bytes, 2, 2);
  PutU16(bytes, 4, 2);
  // Bytes 6 to 21 of each file are its directory entry. They go to 6 and 22 of the joined file.
  std::copy(first.begin() + 6, first.begin() + 22, bytes.begin() + 6);
  std::copy(second.begin() + 6, second.begin() + 22, bytes.begin() + 22);
  const std::size_t firstSize = first.size() - kCurDataOffset;
  // Both copied entries still say 22, which is wrong behind a longer directory. The offset field
  // lies 12 bytes into an entry, so at 18 and 34. The resources start at 38 and, after the 64
  // bytes of the first, at 102. Both must be set before the inserts, as bytes.size() grows with
  // them.
  PutU32(bytes, 18, static_cast<uint32_t>(bytes.size()));
  PutU32(bytes, 34, static_cast<uint32_t>(bytes.size() + firstSize));
  bytes.insert(bytes.end(), first.begin() + kCurDataOffset, first.end());
  bytes.insert(bytes.end(), second.begin() + kCurDataOffset, second.end());
  TCursorImage image;
  ASSERT_TRUE(ReadCursorFile(bytes.data(), bytes.size(), image));
  EXPECT_EQ(image.mWidth, 32);
  EXPECT_EQ(image.mHotspotX, 5);
  EXPECT_EQ(image.mHotspotY, 6);
  EXPECT_EQ(image.mPixels[0], 0xFF00FF00u);
}

TEST(CursorFileTest, DamagedAndOversizedFilesAreRefused) {
  // The resource takes 40 + (16 + 4) * 4 = 120 bytes and the whole file 142.
  const std::vector<uint8_t> good = MakeCursorFile({4, 4, 32, 0, 0, std::vector<uint32_t>(16, 0xFF000000), {}});
  const std::size_t header = kCurDataOffset;
  struct TCase {
    const char* mName;
    std::vector<uint8_t> mBytes;
  };
  std::vector<TCase> cases;
  // Each change works on a fresh copy of the good file, so a refusal can only come from that one
  // change.
  const auto changed = [&good](auto change) {
    std::vector<uint8_t> bytes = good;
    change(bytes);
    return bytes;
  };
  cases.push_back({"empty", {}});
  cases.push_back({"directory only", std::vector<uint8_t>(good.begin(), good.begin() + 6)});
  cases.push_back({"truncated entry", std::vector<uint8_t>(good.begin(), good.begin() + 20)});
  cases.push_back({"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + header + 20)});
  // One missing byte is enough, because the mask is the last part of the resource.
  cases.push_back({"truncated mask", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  cases.push_back({"an icon, not a cursor", changed([](auto& b) { PutU16(b, 2, 1); })});
  cases.push_back({"no entries", changed([](auto& b) { PutU16(b, 4, 0); })});
  cases.push_back({"more entries than bytes", changed([](auto& b) { PutU16(b, 4, 60000); })});
  // Added in 32 bits, this offset and the length of 120 wrap round to 104, which lies within the
  // file's 142 bytes. A check of the plain sum would therefore let it through.
  cases.push_back({"offset past the end", changed([](auto& b) { PutU32(b, 18, 0xFFFFFFF0u); })});
  cases.push_back({"length past the end", changed([](auto& b) { PutU32(b, 14, 0xFFFFFFFFu); })});
  cases.push_back({"header longer than the resource", changed([](auto& b) { PutU32(b, header, 0x7FFFFFFFu); })});
  cases.push_back({"width 0", changed([header](auto& b) { PutU32(b, header + 4, 0); })});
  cases.push_back({"width 257", changed([header](auto& b) { PutU32(b, header + 4, 257); })});
  // Read as a signed number this is -4.
  cases.push_back({"negative width", changed([header](auto& b) { PutU32(b, header + 4, 0xFFFFFFFCu); })});
  // The field counts both halves, so 1 halves to an image height of 0. In the next case 514 halves
  // to 257, one above the limit.
  cases.push_back({"height 0", changed([header](auto& b) { PutU32(b, header + 8, 1); })});
  cases.push_back({"height 257", changed([header](auto& b) { PutU32(b, header + 8, 514); })});
  // A height of 200 is within the limit, but its rows would need 20 * 200 = 4000 bytes where the
  // file holds 80.
  cases.push_back({"height past the bytes", changed([header](auto& b) { PutU32(b, header + 8, 400); })});
  cases.push_back({"8 bits", changed([header](auto& b) { PutU16(b, header + 14, 8); })});
  cases.push_back({"compressed", changed([header](auto& b) { PutU32(b, header + 16, 3); })});
  // The PNG signature lands where the bitmap header's size belongs.
  cases.push_back({"a PNG entry", changed([header](auto& b) {
                     const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
                     std::copy(png, png + 8, b.begin() + header);
                   })});
  std::vector<uint8_t> palette = MakeCursorFile({2, 2, 1, 0, 0, {0, 1, 1, 0}, {}});
  // This field gives the number of palette colours. At 4 bytes each, 200 of them need 800 bytes,
  // far more than the resource has.
  PutU32(palette, header + 32, 200);
  cases.push_back({"palette past the bytes", palette});
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.mName);
    TCursorImage image;
    // A value other than 0, so that the check below proves that a refused file resets the image.
    image.mWidth = 7;
    EXPECT_FALSE(ReadCursorFile(testCase.mBytes.data(), testCase.mBytes.size(), image));
    EXPECT_EQ(image.mWidth, 0);
    EXPECT_TRUE(image.mPixels.empty());
  }
  // The largest side there is.
  TCursorImage image;
  // The directory says 0 for this side, so the 256 expected below matches the width in the bitmap
  // header.
  const std::vector<uint8_t> largest =
      MakeCursorFile({256, 256, 32, 0, 0, std::vector<uint32_t>(256 * 256, 0xFF000000), {}});
  EXPECT_TRUE(ReadCursorFile(largest.data(), largest.size(), image));
  EXPECT_EQ(image.mWidth, 256);
}

}  // namespace

namespace {

TEST(CursorFileTest, EverySkinCursorTheProductShipsIsRead) {
  for (const char* name : TCursor::kCursorFileNames) {
    SCOPED_TRACE(name);
    const std::string path = std::string(LUMBO_SOURCE_DIR) + "/resources/Skin/Cursors/" + name;
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened gives no bytes, which ReadCursorFile() refuses, so a missing
    // cursor fails the test under its name.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    TCursorImage image;
    ASSERT_TRUE(ReadCursorFile(bytes.data(), bytes.size(), image));
    EXPECT_EQ(image.mWidth, 32);
    EXPECT_EQ(image.mHeight, 32);
    const bool anyVisible =
        std::any_of(image.mPixels.begin(), image.mPixels.end(), [](uint32_t pixel) { return (pixel >> 24) != 0; });
    // Checks both directions: Empty.cur must have no pixel with alpha above 0, and the other
    // cursors must have at least one.
    EXPECT_EQ(anyVisible, std::string(name) != "Empty.cur") << "only the empty cursor shows nothing";
  }
}

}  // namespace
