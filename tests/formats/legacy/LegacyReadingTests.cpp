/*
 * Drives the reading primitives for old files with small byte images and checks the values they
 * give, where they leave the file and how they refuse. TLegacyWriter builds most images,
 * TLegacyMemoryFile opens them as a TFile, and ReadingRefusal turns a thrown TReadableException
 * into text that can be compared. The table tests open a new file for each row, so no position
 * carries over from one row to the next. The last two tests go through the record in
 * LegacyValuesLoader.h, where a field read at the wrong width would shift those after it.
 */
#include "base/text/ReadableException.h"
#include "formats/legacy/LegacyChunkName.h"
#include "formats/legacy/LegacyReading.h"
#include "tests/formats/legacy/LegacyLoaderCase.h"
#include "tests/formats/legacy/LegacyValuesLoader.h"
#include "tests/formats/legacy/LegacyWriter.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// With a single value the permitted range is 0 to 0, so both of its ends meet: a stored 3 has to
// come out as 0.
enum ELegacyLoneValue : int { kLegacyLoneValue };

}  // namespace

// A specialization has to stand in the namespace of its template, so the unnamed namespace closes
// before it and opens again after. The enum stays visible here because both are in the same source
// file.
template <>
struct TEnumValueNames<ELegacyLoneValue> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Only"};
    return kNames;
  }
};

namespace {

std::string ReadingUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// The refusal's text of a read, or "" when it did not throw.
std::string ReadingRefusal(const std::function<void()>& read) {
  // Only TReadableException counts as a refusal; any other exception passes through and fails the
  // test. A refusal with an empty message would look like success, so the expected texts must not
  // be empty.
  try {
    read();
  } catch (const TReadableException& exception) {
    return ReadingUtf8(exception.Message());
  }
  return std::string();
}

// Compared letter for letter, so rewording the message in the readers breaks these tests.
constexpr const char* kEndOfFile = "Unexpected end of file!";

TEST(LegacyReadingTest, ChunkMarkersMatchOnlyWithTheirNul) {
  struct TCase {
    const char* mLabel;
    std::vector<uint8_t> mBytes;
    bool mMatches;
    int64_t mPositionAfter;
    const char* mRefusal;
  };
  // The name has 12 characters and its NUL makes 13 bytes, hence position 13 with the int after it
  // still unread. A mismatch puts the file back at 0, even when all 12 characters agree and only
  // the NUL differs. Bytes that run out while they still agree with the marker are a refusal,
  // whereas three unrelated bytes or an empty file merely do not match.
  const std::vector<TCase> cases = {
      {"whole marker", TLegacyWriter().ChunkName("Instrument01").Int32(5).Data(), true, 13, ""},
      {"another digit instead of the NUL", TLegacyWriter().Bytes({'I', 'n', 's', 't', 'r', 'u', 'm', 'e', 'n', 't', '0', '1', '2', 0}).Data(),
       false, 0, ""},
      {"other data", TLegacyWriter().Int32(5).Int32(6).Int32(7).Int32(8).Data(), false, 0, ""},
      {"file ends inside the marker", TLegacyWriter().Bytes({'I', 'n', 's', 't'}).Data(), false, 0, kEndOfFile},
      {"file ends after the name", TLegacyWriter().Bytes({'I', 'n', 's', 't', 'r', 'u', 'm', 'e', 'n', 't', '0', '1'}).Data(),
       false, 0, kEndOfFile},
      {"fewer bytes of other data", TLegacyWriter().Bytes({1, 2, 3}).Data(), false, 0, ""},
      {"nothing left", {}, false, 0, ""},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.mLabel);
    TLegacyMemoryFile memory(test.mBytes);
    bool matched = false;
    EXPECT_EQ(ReadingRefusal([&] { matched = ReadChunkName(TString(u"Instrument01"), memory.File()); }),
              test.mRefusal);
    // After a refusal neither the result nor the position is checked, so callers can't count on
    // the file being put back.
    if (*test.mRefusal == '\0') {
      EXPECT_EQ(matched, test.mMatches);
      EXPECT_EQ(memory.File().Position(), test.mPositionAfter);
    }
  }
}

TEST(LegacyReadingTest, StoredValuesTakeTheWidthAndRangeOfTheirTarget) {
  struct TCase {
    const char* mLabel;
    std::vector<uint8_t> mBytes;
    std::function<int64_t(TFile&)> mRead;
    int64_t mExpected;
  };
  // Starts at Saw, which is 2, a value no row expects, so a read that left the target alone would
  // fail.
  const auto intoShape = [](TFile& file) {
    TObservableEnum<ELegacyTestShape> shape(kLegacyShapeSaw);
    ReadLegacyValue(file, shape);
    return static_cast<int64_t>(shape.Value());
  };
  // Enum numbers outside the names go to the nearest end: with five names, 7 becomes 4 and -3
  // becomes 0. The other rows fix width and sign: 0xFFFF in a short is -1, while 0xFFFFFFF0 in an
  // unsigned int stays positive. The int row spells out its bytes instead of using the writer,
  // which pins the low byte first, and any nonzero byte makes a bool true.
  const std::vector<TCase> cases = {
      {"i32 7 into five names", TLegacyWriter().Int32(7).Data(), intoShape, 4},
      {"i32 -3 into five names", TLegacyWriter().Int32(-3).Data(), intoShape, 0},
      {"i32 3 into five names", TLegacyWriter().Int32(3).Data(), intoShape, 3},
      {"one name", TLegacyWriter().Int32(3).Data(),
       [](TFile& file) {
         TObservableEnum<ELegacyLoneValue> lone;
         ReadLegacyValue(file, lone);
         return static_cast<int64_t>(lone.Value());
       },
       0},
      {"u16 0xFFFF into a short", TLegacyWriter().UInt16(0xFFFF).Data(),
       [](TFile& file) {
         TObservableBaseType<short> value{0};
         ReadLegacyValue(file, value);
         return static_cast<int64_t>(value.Value());
       },
       -1},
      {"bytes 01 00 00 00 into an int", {1, 0, 0, 0},
       [](TFile& file) {
         TObservableBaseType<int> value{0};
         ReadLegacyValue(file, value);
         return static_cast<int64_t>(value.Value());
       },
       1},
      {"u32 into unsigned", TLegacyWriter().UInt32(0xFFFFFFF0u).Data(),
       [](TFile& file) {
         TObservableBaseType<unsigned int> value{0};
         ReadLegacyValue(file, value);
         return static_cast<int64_t>(value.Value());
       },
       0xFFFFFFF0ll},
      {"byte 2 into a bool", {2},
       [](TFile& file) {
         TObservableBaseType<bool> value{false};
         ReadLegacyValue(file, value);
         return static_cast<int64_t>(value.Value());
       },
       1},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.mLabel);
    TLegacyMemoryFile memory(test.mBytes);
    EXPECT_EQ(test.mRead(memory.File()), test.mExpected);
    // Nothing may be left over, which shows that the read took the target's full width: two bytes
    // for the short, one for the bool.
    EXPECT_EQ(LegacyBytesLeft(memory.File()), 0);
  }
}

TEST(LegacyReadingTest, ValueReadsOfAShortFieldRefuseAndLeaveTheValue) {
  // Two bytes are half of the int's four. The read has to fail before it assigns, so that 42
  // survives.
  TLegacyMemoryFile memory({1, 0});
  TObservableBaseType<int> value{42};
  EXPECT_EQ(ReadingRefusal([&] { ReadLegacyValue(memory.File(), value); }), kEndOfFile);
  EXPECT_EQ(value.Value(), 42);
}

TEST(LegacyReadingTest, TextsDecodeInTheirEncodingAndStopAtTheirEnd) {
  struct TCase {
    const char* mLabel;
    std::vector<uint8_t> mBytes;
    std::function<TString(TFile&)> mRead;
    const char* mExpected;
  };
  const auto ansi = [](TFile& file) { return ReadLegacyAnsiString(file); };
  const auto text8 = [](TFile& file) { return ReadLegacyText(file, 8); };
  const std::vector<TCase> cases = {
      {"UTF-8 string", TLegacyWriter().Utf8String("Gr\xC3\xBC\xC3\x9F").Data(),
       [](TFile& file) { return ReadLegacyUtf8String(file); }, "Gr\xC3\xBC\xC3\x9F"},
      {"ANSI string", TLegacyWriter().AnsiString("Caf\xE9 \x80").Data(), ansi, "Caf\xC3\xA9 \xE2\x82\xAC"},
      {"ANSI string that does not convert", TLegacyWriter().AnsiString("A\x81" "B").Data(), ansi, "???"},
      {"empty ANSI string", TLegacyWriter().AnsiString("").Data(), ansi, ""},
      {"text up to its NUL", TLegacyWriter().Text(8, std::string_view("Kick\0xyz", 8)).Data(), text8, "Kick"},
      {"text filling its field", TLegacyWriter().Text(8, "Snare-01").Data(), text8, "Snare-01"},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.mLabel);
    TLegacyMemoryFile memory(test.mBytes);
    EXPECT_EQ(ReadingUtf8(test.mRead(memory.File())), test.mExpected);
    // A fixed text uses up its whole field: "Kick" ends at the NUL, yet the three bytes behind it
    // are consumed too.
    EXPECT_EQ(LegacyBytesLeft(memory.File()), 0);
  }
}

TEST(LegacyReadingTest, DamagedCountsRefuseBeforeAnythingIsSizedByThem) {
  const auto refusalAllocations = [](int32_t count) {
    // The file is built before the counter is read, so its own allocations stay out of the
    // difference.
    TLegacyMemoryFile memory(TLegacyWriter().StringWithCount(count, "abcdef").Data());
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    EXPECT_EQ(ReadingRefusal([&] { ReadLegacyUtf8String(memory.File()); }), kEndOfFile);
    return AllocationTrap::ThreadAllocationCount() - before;
  };
  // A count one past the bytes and one of 2^31 - 1 cost the same: the refusal only. The first
  // refusal of the process may make what every later one reuses, whichever test ran before.
  refusalAllocations(7);
  EXPECT_EQ(refusalAllocations(0x7FFFFFFF), refusalAllocations(7));
  // Four bytes follow the count, enough for one int, while 7 would need 28. The largest count
  // times four no longer fits in 32 bits, so a length check done in that width could be fooled.
  for (const int32_t count : {-1, 7, 0x7FFFFFFF}) {
    SCOPED_TRACE(count);
    TLegacyMemoryFile list(TLegacyWriter().Int32(count).Int32(1).Data());
    std::vector<int32_t> values = {9};
    EXPECT_EQ(ReadingRefusal([&] { ReadInt32List(list.File(), values); }), kEndOfFile);
    // The 9 put in beforehand must be gone: a refused list read leaves the vector empty, not with
    // its old contents.
    EXPECT_TRUE(values.empty());
    TLegacyMemoryFile text(TLegacyWriter().Int32(1).Data());
    EXPECT_EQ(ReadingRefusal([&] { ReadLegacyText(text.File(), count); }), kEndOfFile);
  }
}

TEST(LegacyReadingTest, ArraysAndListsReadInOrder) {
  // The counts passed to the readers are elements, not bytes: two shorts take four bytes. 0xFFFE
  // and 0x80000000 have their top bit set, which would expose a detour through a signed type.
  TLegacyMemoryFile memory(
      TLegacyWriter().Bytes({7, 8}).UInt16(0xFFFE).UInt16(3).UInt32(0x80000000u).Int32List({4, -5}).Data());
  uint8_t bytes[2] = {};
  uint16_t shorts[2] = {};
  uint32_t words[1] = {};
  std::vector<int32_t> list;
  ReadByteArray(memory.File(), bytes, 2);
  ReadUInt16Array(memory.File(), shorts, 2);
  ReadUInt32Array(memory.File(), words, 1);
  ReadInt32List(memory.File(), list);
  EXPECT_EQ(std::vector<int>(bytes, bytes + 2), (std::vector<int>{7, 8}));
  EXPECT_EQ(std::vector<int>(shorts, shorts + 2), (std::vector<int>{0xFFFE, 3}));
  EXPECT_EQ(words[0], 0x80000000u);
  EXPECT_EQ(list, (std::vector<int32_t>{4, -5}));
}

TEST(LegacyReadingTest, SectionNamesCompareWhole) {
  TLegacyMemoryFile memory(TLegacyWriter().SectionName("Header V02").SectionName("Header V0").Data());
  const std::string first = ReadLegacySectionName(memory.File());
  // The name comes back with its padding spaces and closing NUL, and LegacySectionName builds the
  // same form. Without the padding "Header V0" would be a mere prefix of "Header V02"; with it the
  // two differ at the tenth character.
  EXPECT_EQ(first, LegacySectionName("Header V02"));
  EXPECT_EQ(first, std::string("Header V02         ") + '\0');
  EXPECT_NE(ReadLegacySectionName(memory.File()), LegacySectionName("Header V02"));
  EXPECT_EQ(ReadingRefusal([&] { ReadLegacySectionName(memory.File()); }), kEndOfFile);
}

TEST(LegacyReadingTest, SizedBlocksEndWhereTheirCountSays) {
  struct TCase {
    const char* mLabel;
    int32_t mPadding;
    bool mEndedElsewhere;
  };
  // The list takes 12 bytes, its count and two ints. With 5 bytes of padding behind it, Finish has
  // to move on to the block's end; otherwise the final int would be read from the padding and 5
  // bytes would remain.
  for (const TCase& test : {TCase{"read whole", 0, false}, TCase{"read short", 5, true}}) {
    SCOPED_TRACE(test.mLabel);
    TLegacyMemoryFile memory(LegacyValuesRecordBytes(true, test.mPadding).Data());
    TLegacyValuesRecord record;
    ReadLegacyValuesRecord(memory.File(), record);
    EXPECT_EQ(record.mBlockEndedElsewhere, test.mEndedElsewhere);
    EXPECT_EQ(record.mBlockList, (std::vector<int32_t>{11, 12}));
    EXPECT_EQ(LegacyBytesLeft(memory.File()), 0);
  }
  // A block that reaches past the end of the file.
  TLegacyWriter cut;
  cut.UInt32(100).Int32(1);
  TLegacyMemoryFile memory(cut.Data());
  // Constructed outside ReadingRefusal on purpose: a block of 100 bytes with 4 present is accepted
  // here, and only Finish refuses it.
  TLegacySizedBlock block(memory.File());
  EXPECT_EQ(ReadingRefusal([&] { block.Finish(); }), kEndOfFile);
}

TEST(LegacyReadingTest, ARecordOfEveryFieldKindReadsIntoItsValues) {
  for (const bool marked : {true, false}) {
    SCOPED_TRACE(marked);
    TLegacyMemoryFile memory(LegacyValuesRecordBytes(marked, 0).Data());
    TLegacyValuesRecord record;
    ReadLegacyValuesRecord(memory.File(), record);
    // Without the marker the list is never read and keeps its initial empty state, while every
    // later field must come out the same in both layouts.
    EXPECT_EQ(record.mList, marked ? (std::vector<int32_t>{3, -4, 5}) : std::vector<int32_t>{});
    EXPECT_EQ(record.mInt.Value(), -7);
    EXPECT_EQ(record.mUnsigned.Value(), 0xFFFFFFF0u);
    EXPECT_EQ(record.mFloat.Value(), 0.75f);
    EXPECT_TRUE(record.mBool.Value());
    EXPECT_EQ(record.mChar.Value(), 'A');
    EXPECT_EQ(record.mShort.Value(), -1);
    EXPECT_EQ(record.mShape.EnumValue(), kLegacyShapeNoise);
    EXPECT_EQ(ReadingUtf8(record.mUtf8Name.Value()), "Gr\xC3\xBC\xC3\x9F");
    EXPECT_EQ(ReadingUtf8(record.mAnsiName.Value()), "Caf\xC3\xA9");
    EXPECT_EQ(ReadingUtf8(record.mText), "Bass");
  }
}

}  // namespace
