#include "formats/zip/ZipCrc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// zlib's CRC-32 is the reference: the folded runs must give its value for every length,
// start alignment and running value, alone and continued piece by piece.
TEST(ZipCrc32Test, EveryLengthAlignmentAndRunningValueGivesZlibsCrc) {
  std::vector<uint8_t> data(1 << 20);
  uint32_t noise = 7;
  for (uint8_t& byte : data) {
    noise = noise * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(noise >> 24);
  }
  for (const uint32_t start : {0u, 0xFFFFFFFFu, 0x12345678u}) {
    for (std::size_t offset = 0; offset < 17; offset += 5) {
      for (std::size_t size = 0; size <= 300; ++size) {
        const uint8_t* at = data.data() + offset;
        ASSERT_EQ(ZipCrc32(start, at, size), static_cast<uint32_t>(crc32(start, at, static_cast<uInt>(size))))
            << "start " << start << ", offset " << offset << ", size " << size;
      }
    }
  }
  const uint32_t whole = static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
  EXPECT_EQ(ZipCrc32(0, data.data(), data.size()), whole);
  // Continued over uneven pieces, as the reader of an entry feeds it.
  uint32_t crc = 0;
  std::size_t done = 0;
  for (std::size_t piece = 1; done < data.size(); piece = piece * 3 + 1) {
    const std::size_t count = std::min(piece, data.size() - done);
    crc = ZipCrc32(crc, data.data() + done, count);
    done += count;
  }
  EXPECT_EQ(crc, whole);
  EXPECT_EQ(ZipCrc32(0, nullptr, 0), 0u);
}

}  // namespace
