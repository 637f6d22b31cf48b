/*
 * Unpacks delta-coded bit streams into 8-bit or 16-bit sample values. One template serves both
 * sizes, steered by a table of constants: it asks the bit reader for a block, reads codes of a
 * changing width from it and adds the decoded differences up into the output. The reader keeps its
 * place across the blocks of one call, so ReadBlock has to come before the first ReadBits, and the
 * end of the last block becomes the returned byte count.
 */
#include "formats/documents/import/ImpulseSampleDecompression.h"

#include "base/text/ReadableException.h"
#include "formats/legacy/LegacyReading.h"

#include <algorithm>

namespace {

// What sets the two decoders apart.
struct TImpulseCodec {
  int mWidestWidth;           // the width every block starts with: 9 or 17
  std::size_t mBlockValues;   // the values of a full block
  int mWidthBits;             // the bits of a width change below 7
  uint32_t mBorderMask;       // the widest border: 0xFF or 0xFFFF
  uint32_t mBorderOffset;     // 4 or 8
  uint32_t mBorderSpan;       // 8 or 16
  const char16_t* mWidthError;
};

constexpr TImpulseCodec kImpulseCodec8{9, kImpulseBlockValues8, 3, 0xFF, 4, 8,
                                       u"Error while decompressing a sample!"};
constexpr TImpulseCodec kImpulseCodec16{17, kImpulseBlockValues16, 4, 0xFFFF, 8, 16,
                                        u"Error while decompressing a sample (illegal width)!"};

// Flipping the sign bit and subtracting it again maps the upper half to negatives: at width 4, 0xF
// gives 7 - 8 = -1 and 0x7 gives 15 - 8 = 7.
int32_t SignExtendImpulseValue(uint32_t value, int width) {
  const uint32_t sign = 1u << (width - 1);
  return static_cast<int32_t>(value ^ sign) - static_cast<int32_t>(sign);
}

// A width change to m: a smaller width is m, the others skip the current one.
int NextImpulseWidth(uint32_t m, int width) { return static_cast<int>(m) < width ? static_cast<int>(m) : static_cast<int>(m) + 1; }

template <class TValue>
std::size_t DecompressImpulseSample(std::span<const uint8_t> data, std::span<TValue> output, bool it215,
                                    const TImpulseCodec& codec) {
  std::fill(output.begin(), output.end(), TValue{0});
  TImpulseBitReader reader(data);
  std::size_t at = 0;
  // An empty output reads no block and returns 0.
  while (at < output.size()) {
    reader.ReadBlock();
    const std::size_t blockEnd = std::min(output.size(), at + codec.mBlockValues);
    int width = codec.mWidestWidth;
    // The width and both sums start afresh in each block; nothing carries over from the block
    // before.
    TValue d1 = 0;
    TValue d2 = 0;
    while (at < blockEnd) {
      // Tested ahead of the read because a width change from the widest codes can ask for as much
      // as 256.
      if (width > codec.mWidestWidth) {
        throw TReadableException(TString(codec.mWidthError));
      }
      const uint32_t v = reader.ReadBits(width);
      int32_t value = 0;
      if (width < 7) {
        if (v == 1u << (width - 1)) {
          // The field holds m - 1, so 3 bits name 1 to 8. At width 5 a field of 4 gives m = 5,
          // which skips the current width and becomes 6.
          width = NextImpulseWidth(reader.ReadBits(codec.mWidthBits) + 1, width);
          continue;
        }
        value = SignExtendImpulseValue(v, width);
      } else if (width < codec.mWidestWidth) {
        // A band of codes in the middle of the range means a width change. For 8-bit data at width
        // 8 the border is 127 - 4 = 123, so 124 to 131 give m = 1 to 8, and 131 leads to width 9.
        const uint32_t border = (codec.mBorderMask >> (codec.mWidestWidth - width)) - codec.mBorderOffset;
        if (v > border && v <= border + codec.mBorderSpan) {
          width = NextImpulseWidth(v - border, width);
          continue;
        }
        value = SignExtendImpulseValue(v, width);
      } else {
        if (v & (1u << (codec.mWidestWidth - 1))) {
          width = static_cast<int>(v & 0xFF) + 1;
          continue;
        }
        value = static_cast<int32_t>(v & codec.mBorderMask);
      }
      // Both sums wrap around at the value's width.
      d1 = static_cast<TValue>(d1 + static_cast<TValue>(value));
      d2 = static_cast<TValue>(d2 + d1);
      output[at++] = it215 ? d2 : d1;
    }
  }
  return reader.Position();
}

}  // namespace

void TImpulseBitReader::ReadBlock() {
  // The block end never passes the data's size, so this subtraction cannot wrap around.
  if (mData.size() - mBlockEnd < 2) {
    ThrowLegacyEndOfFile();
  }
  const std::size_t length = mData[mBlockEnd] | (static_cast<std::size_t>(mData[mBlockEnd + 1]) << 8);
  if (mData.size() - mBlockEnd - 2 < length) {
    ThrowLegacyEndOfFile();
  }
  // Starting from the block's own offset drops bits the previous block left unread.
  mBit = (mBlockEnd + 2) * 8;
  mBlockEnd += 2 + length;
}

uint32_t TImpulseBitReader::ReadBits(int count) {
  if (count <= 0 || count > 32 || mBlockEnd * 8 - mBit < static_cast<std::size_t>(count)) {
    ThrowLegacyEndOfFile();
  }
  uint32_t result = 0;
  int got = 0;
  while (got < count) {
    const int shift = static_cast<int>(mBit & 7);
    // A step stays within one byte: 9 bits wanted from bit 6 on are taken as 2 and then 7.
    const int take = std::min(8 - shift, count - got);
    const uint32_t bits = (static_cast<uint32_t>(mData[mBit >> 3]) >> shift) & ((1u << take) - 1);
    result |= bits << got;
    got += take;
    mBit += static_cast<std::size_t>(take);
  }
  return result;
}

std::size_t DecompressImpulseSample8(std::span<const uint8_t> data, std::span<int8_t> output, bool it215) {
  return DecompressImpulseSample(data, output, it215, kImpulseCodec8);
}

std::size_t DecompressImpulseSample16(std::span<const uint8_t> data, std::span<int16_t> output, bool it215) {
  return DecompressImpulseSample(data, output, it215, kImpulseCodec16);
}
