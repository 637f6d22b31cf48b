/*
 * Checks the decoder of Impulse Tracker compressed samples, 8-bit and 16-bit, plain and with the
 * IT215 second summation. Test data come either from whole value lists packed by a shared encoder
 * or from hand-written bit fields that force one width change after another. Both go through one
 * helper that turns a decode into its values or its error text, so tests compare either outcome in
 * the same way. IT215 expectations are computed from the plain result by summing it once more.
 */
#include "base/text/ReadableException.h"
#include "formats/documents/import/ImpulseSampleDecompression.h"
#include "tests/formats/import/ModuleWriter.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Bits of (value, width) in a block.
using TImpulseBits = std::vector<std::pair<uint32_t, int>>;

// Packs the fields in list order into one block. The writer knows nothing of the decoder's current
// width, so a case must give each field the width the decoder will have reached by then.
std::vector<uint8_t> ImpulseBlock(const TImpulseBits& bits) {
  TImpulseBitWriter writer;
  for (const auto& [value, width] : bits) {
    writer.Bits(value, width);
  }
  return writer.Block();
}

// The decoded values, or the refusal's text.
template <class TValue>
std::pair<std::vector<int>, std::optional<std::string>> Decoded(const std::vector<uint8_t>& data, std::size_t count,
                                                                bool it215) {
  // Prefilled with 7, so an element the decoder leaves unwritten does not pass for a decoded zero.
  std::vector<TValue> output(count, TValue{7});
  try {
    if constexpr (sizeof(TValue) == 1) {
      DecompressImpulseSample8(data, output, it215);
    } else {
      DecompressImpulseSample16(data, output, it215);
    }
  } catch (const TReadableException& exception) {
    // Values decoded before the refusal are dropped. Other exception types pass through and fail
    // the test.
    return {{}, Utf8(exception.Message())};
  }
  return {std::vector<int>(output.begin(), output.end()), std::nullopt};
}

// Models the second summation of IT215 over one block, since the sum starts at 0 on each call.
// Callers must split longer data at the block borders.
std::vector<int> RunningSum(const std::vector<int>& values, bool wide) {
  std::vector<int> sums;
  int sum = 0;
  for (const int value : values) {
    sum += value;
    // The sum wraps to the sample width as the decoder's does: 100 + 100 in 8 bits gives -56.
    sums.push_back(wide ? static_cast<int16_t>(sum) : static_cast<int8_t>(sum));
  }
  return sums;
}

TEST(ImpulseSampleDecompressionTest, FixedWidthBlocksDecodeToTheValuesAndAsIt215ToTheirRunningSum) {
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "16-bit" : "8-bit");
    // Over three blocks, the values crossing both ends of the range.
    const std::size_t count = (wide ? kImpulseBlockValues16 : kImpulseBlockValues8) * 2 + 17;
    std::vector<int> values;
    for (std::size_t i = 0; i < count; ++i) {
      const int span = wide ? 65536 : 256;
      // 7919 is odd and so shares no factor with the span: values repeat only after the whole
      // range. In 8 bits the first two are -128 and 111, a jump that wraps when stored as a
      // difference.
      const int value = static_cast<int>((i * 7919) % static_cast<std::size_t>(span));
      values.push_back(value - span / 2);
    }
    // The same bytes serve both decodes below; only the flag differs.
    const std::vector<uint8_t> data = ImpulseCompressedBytes(values, wide);
    const auto once = wide ? Decoded<int16_t>(data, count, false) : Decoded<int8_t>(data, count, false);
    ASSERT_FALSE(once.second) << *once.second;
    EXPECT_EQ(once.first, values);
    // The second sum restarts with every block, as the first does.
    const auto twice = wide ? Decoded<int16_t>(data, count, true) : Decoded<int8_t>(data, count, true);
    ASSERT_FALSE(twice.second) << *twice.second;
    const std::size_t block = wide ? kImpulseBlockValues16 : kImpulseBlockValues8;
    // The last part holds just the 17 values left over, hence the minimum with the count.
    for (std::size_t start = 0; start < count; start += block) {
      const std::vector<int> part(values.begin() + static_cast<std::ptrdiff_t>(start),
                                  values.begin() + static_cast<std::ptrdiff_t>(std::min(count, start + block)));
      EXPECT_EQ(std::vector<int>(twice.first.begin() + static_cast<std::ptrdiff_t>(start),
                                 twice.first.begin() + static_cast<std::ptrdiff_t>(start + part.size())),
                RunningSum(part, wide));
    }
  }
}

// Two streams lie back to back, and the returned byte count is the only way to find where the
// second begins.
TEST(ImpulseSampleDecompressionTest, TheDecoderReportsTheBytesItsBlocksTook) {
  const std::vector<uint8_t> first = ImpulseCompressedBytes({1, 2, 3}, false);
  std::vector<uint8_t> data = first;
  const std::vector<uint8_t> second = ImpulseCompressedBytes({-4, -5}, false);
  data.insert(data.end(), second.begin(), second.end());
  std::vector<int8_t> left(3);
  const std::size_t used = DecompressImpulseSample8(data, left, false);
  EXPECT_EQ(used, first.size());
  std::vector<int8_t> right(2);
  EXPECT_EQ(DecompressImpulseSample8(std::span<const uint8_t>(data).subspan(used), right, false), second.size());
  EXPECT_EQ(right, (std::vector<int8_t>{-4, -5}));
}

TEST(ImpulseSampleDecompressionTest, EveryWidthChangeRuleGivesItsValues) {
  // Fields are read at the current width, starting at 9 or 17 bits, and width changes yield no
  // value. In the first case 0x102 sets width 3; 3 gives 3, and 7 is -1, giving 2. Then 4 is the
  // marker, and the 3-bit 0 after it means width 1. There 1 is the marker, and 4 + 1 = 5 is not
  // below the current width, so it steps to 6. In the second case, 130 at 8 bits lies 7 above 123
  // and sets width 7.
  const struct {
    const char* mRule;
    bool mWide;
    TImpulseBits mBits;
    std::vector<int> mValues;  // IT214: the once-integrated values
  } kCases[] = {
      // 8-bit. At 9 bits, bit 8 set: the width becomes the low byte + 1.
      {"9 bits: width 3; below 7: 1 << (w - 1) reads a 3-bit width, smaller or one above",
       false,
       {{0x102, 9}, {3, 3}, {7, 3}, {4, 3}, {0, 3}, {0, 1}, {1, 1}, {4, 3}, {0x3F, 6}, {32, 6}, {7, 3}, {0x80, 8}},
       {3, 2, 2, 1, -127}},
      {"border at 8 bits (124..131) and 7 bits (60..67); values around it sign-extended",
       false,
       {{0x107, 9}, {200, 8}, {123, 8}, {130, 8}, {5, 7}, {100, 7}, {59, 7}, {67, 7}, {0x0FF, 9}, {0x108, 9}, {2, 9}},
       {-56, 67, 72, 44, 103, 102, 104}},
      {"9 bits: a width change to 9 stays", false, {{0x108, 9}, {0x7F, 9}}, {127}},
      // 16-bit.
      {"17 bits: width 3; below 7 a 4-bit width, 16 stepping over to 17",
       true,
       {{0x10002, 17}, {3, 3}, {4, 3}, {15, 4}, {0xFFFF, 17}, {0x10001, 17}, {2, 2}, {3, 4}, {15, 5}},
       {3, 2, 17}},
      {"border at 16 bits (32760..32775) and 11 bits (1016..1031)",
       true,
       {{0x1000F, 17}, {40000, 16}, {32770, 16}, {1000, 11}, {1500, 11}, {1031, 11}, {5, 17}},
       {-25536, -24536, -25084, -25079}},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.mRule);
    const std::vector<uint8_t> data = ImpulseBlock(test.mBits);
    const auto once = test.mWide ? Decoded<int16_t>(data, test.mValues.size(), false)
                                 : Decoded<int8_t>(data, test.mValues.size(), false);
    ASSERT_FALSE(once.second) << *once.second;
    EXPECT_EQ(once.first, test.mValues);
    const auto twice = test.mWide ? Decoded<int16_t>(data, test.mValues.size(), true)
                                  : Decoded<int8_t>(data, test.mValues.size(), true);
    // The cases fit in one block, so a single running sum covers them.
    EXPECT_EQ(twice.first, RunningSum(test.mValues, test.mWide));
  }
}

TEST(ImpulseSampleDecompressionTest, IllegalWidthsAndTruncatedBlocksAreRefused) {
  // Widths above 9 and 17 are illegal: 0x109 asks for 9 + 1 = 10, and 0x10011 for 17 + 1 = 18. The
  // other cases run out of input, in a block's length, in its bits, or where a further block
  // should start.
  const struct {
    const char* mCase;
    bool mWide;
    std::vector<uint8_t> mData;
    std::size_t mCount;
    const char* mError;
  } kCases[] = {
      {"8-bit width 10", false, ImpulseBlock({{1, 9}, {0x109, 9}, {0, 10}}), 2, "Error while decompressing a sample!"},
      {"16-bit width 18", true, ImpulseBlock({{0x10011, 17}, {0, 18}}), 1,
       "Error while decompressing a sample (illegal width)!"},
      {"a block longer than the data", false, TImpulseBitWriter().Bits(1, 9).Bits(2, 9).Block(40), 2,
       "Unexpected end of file!"},
      {"values beyond the block's bits", false, ImpulseBlock({{1, 9}, {2, 9}}), 3, "Unexpected end of file!"},
      {"a second block missing", true, ImpulseCompressedBytes(std::vector<int>(kImpulseBlockValues16, 3), true),
       kImpulseBlockValues16 + 1, "Unexpected end of file!"},
      {"half a length", false, {4}, 1, "Unexpected end of file!"},
      {"no data", true, {}, 1, "Unexpected end of file!"},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.mCase);
    const auto decoded = test.mWide ? Decoded<int16_t>(test.mData, test.mCount, false)
                                    : Decoded<int8_t>(test.mData, test.mCount, false);
    // A decode that wrongly succeeds shows up as "decoded" in the failure message.
    EXPECT_EQ(decoded.second.value_or("decoded"), test.mError);
  }
  // No values need no data.
  EXPECT_FALSE(Decoded<int8_t>({}, 0, false).second);
}

}  // namespace
