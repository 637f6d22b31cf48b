// The bounded reader over bytes in memory: each read on bytes that hold it, and on bytes one
// short of it, where the throwing form refuses with "Unexpected end of file!" and the Try form
// answers no and stays; the counts that no bytes hold; the 4-byte padded texts.

#include "base/files/BoundedReading.h"
#include "base/text/ReadableException.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// The text a read throws, empty when it returns.
std::string Thrown(const std::function<void()>& read) {
  try {
    read();
  } catch (const TReadableException& exception) {
    return exception.Message().ToStdString(TString::kEncodingUtf8);
  }
  return {};
}

// A Try read of a number as the table holds it.
template <class TValue>
std::function<bool(TBoundedByteReader&, uint64_t&)> TryNumber(bool (TBoundedByteReader::*read)(TValue&)) {
  return [read](TBoundedByteReader& reader, uint64_t& value) {
    TValue number = 0;
    const bool done = (reader.*read)(number);
    value = number;
    return done;
  };
}

const TBytes kNumbers = {0x81, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};

}  // namespace

TEST(BoundedByteReaderTest, EachReadTakesItsBytesAndRefusesBytesOneShortOfIt) {
  struct TCase {
    const char* mWhat;
    std::size_t mSize;
    // The value read, as a number.
    std::function<uint64_t(TBoundedByteReader&)> mThrowing;
    // False when refused.
    std::function<bool(TBoundedByteReader&, uint64_t&)> mTry;
    uint64_t mValue;
  };
  const TCase cases[] = {
      {"a byte", 1, [](auto& r) { return r.Byte(); }, nullptr, 0x81},
      {"a big-endian u16", 2, [](auto& r) { return r.BigUInt16(); }, nullptr, 0x8102},
      {"a big-endian u32", 4, [](auto& r) { return r.BigUInt32(); },
       TryNumber(&TBoundedByteReader::TryBigUInt32), 0x81020304},
      {"a big-endian i32", 4,
       [](auto& r) { return static_cast<uint64_t>(static_cast<int64_t>(r.BigInt32())); }, nullptr,
       static_cast<uint64_t>(static_cast<int64_t>(int32_t{-2130574588}))},
      {"a little-endian u32", 4, nullptr, TryNumber(&TBoundedByteReader::TryLittleUInt32), 0x04030281},
      {"a little-endian u64", 8, nullptr, TryNumber(&TBoundedByteReader::TryLittleUInt64),
       0x8807060504030281},
      {"5 bytes", 5, [](auto& r) { return r.Take(5)[4]; },
       [](auto& r, uint64_t& v) {
         const uint8_t* bytes = r.TryTake(5);
         v = bytes ? bytes[4] : 0;
         return bytes != nullptr;
       },
       0x05},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.mWhat);
    // Exact copies on the heap: a read past the bytes is a fault the sanitizer sees.
    for (const bool whole : {true, false}) {
      const std::size_t size = whole ? test.mSize : test.mSize - 1;
      const std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
      std::copy(kNumbers.begin(), kNumbers.begin() + static_cast<std::ptrdiff_t>(size), bytes.get());
      if (test.mThrowing) {
        TBoundedByteReader reader(bytes.get(), size);
        uint64_t value = 0;
        EXPECT_EQ(Thrown([&] { value = test.mThrowing(reader); }), whole ? "" : "Unexpected end of file!");
        EXPECT_EQ(value, whole ? test.mValue : 0);
        EXPECT_EQ(reader.Position(), whole ? test.mSize : 0);
      }
      if (test.mTry) {
        TBoundedByteReader reader(bytes.get(), size);
        uint64_t value = 0;
        EXPECT_EQ(test.mTry(reader, value), whole);
        EXPECT_EQ(value, whole ? test.mValue : 0);
        EXPECT_EQ(reader.Position(), whole ? test.mSize : 0) << "a refused read stays";
      }
    }
  }
  // A position past the end is refused, the end itself is not.
  TBoundedByteReader reader(kNumbers.data(), kNumbers.size());
  EXPECT_FALSE(reader.TrySeek(9));
  EXPECT_EQ(reader.Position(), 0u);
  EXPECT_TRUE(reader.TrySeek(8));
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(reader.Here(), kNumbers.data() + 8);
}

TEST(BoundedByteReaderTest, CountsOfItemsFitOnlyWhenTheBytesLeftHoldThem) {
  const TBytes bytes(12);
  TBoundedByteReader reader(bytes.data(), bytes.size());
  reader.Skip(4);
  const struct {
    int64_t mCount;
    std::size_t mItemSize;
    bool mFits;
  } cases[] = {
      {2, 4, true},
      {3, 4, false},
      {8, 1, true},
      {0, 4, true},
      {-1, 4, false},
      {-1, 0, false},
      {std::numeric_limits<int64_t>::max(), 0, true},
      {std::numeric_limits<int64_t>::max(), 4, false},
      // A count whose bytes would wrap a 64-bit product.
      {int64_t{1} << 62, 8, false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::to_string(test.mCount) + " of " + std::to_string(test.mItemSize));
    EXPECT_EQ(reader.FitsItems(test.mCount, test.mItemSize), test.mFits);
    EXPECT_EQ(Thrown([&] { reader.RequireItems(test.mCount, test.mItemSize); }),
              test.mFits ? "" : "Unexpected end of file!");
  }
}

TEST(BoundedByteReaderTest, APaddedTextEndsWithTheFirstGroupWhoseLastByteIsNul) {
  const struct {
    const char* mWhat;
    TBytes mBytes;
    // 0 when no text ends within the bytes.
    std::size_t mSize;
  } cases[] = {
      {"no bytes", {}, 0},
      {"one group", {'a', 'b', 'c', 0}, 4},
      {"padded with two NULs", {'a', 'b', 0, 0, 'x', 'y', 'z', 0}, 4},
      {"two groups", {'a', 'b', 'c', 'd', 'e', 0, 0, 0}, 8},
      {"a NUL inside a group that ends otherwise", {'a', 0, 'b', 'c', 'd', 0, 0, 0}, 8},
      {"an empty text", {0, 0, 0, 0, 'a', 0, 0, 0}, 4},
      {"a first NUL takes one group whatever follows", {0, 'a', 'b', 'c'}, 4},
      {"a first NUL in a cut group", {0, 0, 0}, 0},
      {"a cut group", {'a', 'b', 0}, 0},
      {"no group ends with NUL", {'a', 'b', 'c', 'd', 'e', 'f', 0, 'g'}, 0},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.mWhat);
    const std::unique_ptr<uint8_t[]> bytes(new uint8_t[test.mBytes.size() + 1]);
    std::copy(test.mBytes.begin(), test.mBytes.end(), bytes.get());
    TBoundedByteReader reader(bytes.get(), test.mBytes.size());
    const uint8_t* text = reader.TryTakePaddedText();
    EXPECT_EQ(text, test.mSize > 0 ? bytes.get() : nullptr);
    EXPECT_EQ(reader.Position(), test.mSize);
  }
}
