#pragma once

// What the targets of the IT sample decompressors share. The input is a header of three bytes
// (bit 0 of the first: integrated twice, as IT215; then the u16 count of values wanted) and the
// compressed data; the count is bounded by what the data can hold, as the importer bounds it
// before it makes the buffer. The decoder either fills exactly that many values from no more
// bytes than it was given, every value costing at least one bit, or refuses with one of its
// texts; AddressSanitizer watches that it writes only its output and reads only its data.

#include "base/text/ReadableException.h"
#include "base/text/String.h"
#include "formats/documents/import/ImpulseSampleDecompression.h"
#include "fuzz/support/FuzzSupport.h"
#include "tests/formats/import/ModuleWriter.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace fuzz {

inline constexpr std::size_t kImpulseSampleFuzzHeader = 3;

// Seeds: fixed-width blocks of a ramp (one block, two blocks and a short last one), once for
// each integration, and a block that changes its width.
inline void WriteImpulseSampleSeeds(const std::string& folder, bool wide) {
  const std::size_t blockValues = wide ? kImpulseBlockValues16 : kImpulseBlockValues8;
  const int span = wide ? 65536 : 256;
  for (const std::size_t count : {std::size_t{40}, blockValues + 9}) {
    std::vector<int> values;
    for (std::size_t i = 0; i < count; ++i) {
      values.push_back(static_cast<int>((i * 37) % static_cast<std::size_t>(span)) - span / 2);
    }
    for (const uint8_t it215 : {uint8_t{0}, uint8_t{1}}) {
      TBytes bytes{it215, static_cast<uint8_t>(count & 0xFF), static_cast<uint8_t>(count >> 8)};
      const TBytes data = ImpulseCompressedBytes(values, wide);
      bytes.insert(bytes.end(), data.begin(), data.end());
      WriteSeed(folder, "ramp-" + std::to_string(count) + (it215 ? "-it215" : "-it214"), bytes);
    }
  }
  TImpulseBitWriter changes;
  if (wide) {
    changes.Bits(0x10002, 17).Bits(3, 3).Bits(4, 3).Bits(15, 4).Bits(0x1000F, 17).Bits(40000, 16).Bits(1000, 11);
  } else {
    changes.Bits(0x102, 9).Bits(3, 3).Bits(4, 3).Bits(0x107, 9).Bits(200, 8).Bits(123, 8).Bits(5, 7);
  }
  TBytes bytes{0, 5, 0};
  const TBytes block = changes.Block();
  bytes.insert(bytes.end(), block.begin(), block.end());
  WriteSeed(folder, "widths", bytes);
}

template <class TValue>
void FuzzImpulseSample(const uint8_t* data, std::size_t size) {
  if (size < kImpulseSampleFuzzHeader) {
    return;
  }
  const TAllocationBound bound(size);
  const bool it215 = (data[0] & 1) != 0;
  const std::span<const uint8_t> compressed(data + kImpulseSampleFuzzHeader, size - kImpulseSampleFuzzHeader);
  const std::size_t wanted = static_cast<std::size_t>(data[1] | (data[2] << 8));
  std::vector<TValue> output(std::min(wanted, compressed.size() * 8));
  try {
    std::size_t used = 0;
    if constexpr (sizeof(TValue) == 1) {
      used = DecompressImpulseSample8(compressed, output, it215);
    } else {
      used = DecompressImpulseSample16(compressed, output, it215);
    }
    Require(used <= compressed.size(), "the blocks lie inside the data");
    Require(output.size() <= used * 8, "every value costs at least one bit of the blocks");
  } catch (const TReadableException& exception) {
    const std::string text = exception.Message().ToStdString(TString::kEncodingUtf8);
    Require(text == "Unexpected end of file!" || text == "Error while decompressing a sample!" ||
                text == "Error while decompressing a sample (illegal width)!",
            "a refusal names its cause");
  }
}

}  // namespace fuzz
