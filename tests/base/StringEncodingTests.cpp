/*
 * Pins down how TString turns bytes into UTF-16 units and back, for the built-in encodings, for
 * named character sets and through the raw converter calls. Tables pair an input with its exact
 * output, and DecodedUnits and FromBytes bring both sides to a comparable form. The CString tests
 * depend on one piece of shared state, the calling thread's ring of narrow buffers, so the test
 * that compares buffer addresses resets it first. The last tests take a converter handle through
 * its error results and through closing.
 */
#include "base/text/ReadableException.h"
#include "base/text/String.h"
#include "base/text/StringEncoding.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

std::u16string DecodedUnits(const TString& text) { return std::u16string(text.Chars()); }

TString FromBytes(const TBytes& bytes, TString::TEncoding encoding) {
  TString text;
  text.AssignBytes(bytes.data(), static_cast<int>(bytes.size()), encoding);
  return text;
}

struct TDecodeCase {
  const char* mName;
  TBytes mBytes;
  TString::TEncoding mEncoding;
  std::u16string mExpected;
};

TEST(StringEncodingTest, DecodesBytesOfEveryEncoding) {
  // Malformed UTF-8 gives one U+FFFD for a prefix that could still have become a character, and
  // one for each byte that cannot continue: E2 82 at the end gives one, while ED A0 80 gives
  // three, as A0 may not follow ED. In the four-byte case F0 9F 98 80 is U+1F600; less 0x10000
  // that is 0xF600, whose upper ten bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
  const TDecodeCase cases[] = {
      {"ascii text", {'a', 'b'}, TString::kEncodingUtf8, u"ab"},
      {"two-byte form", {0xC3, 0xA9}, TString::kEncodingUtf8, u"\u00E9"},
      {"three-byte form", {0xE2, 0x82, 0xAC}, TString::kEncodingUtf8, u"\u20AC"},
      {"four-byte form becomes a surrogate pair",
       {0xF0, 0x9F, 0x98, 0x80},
       TString::kEncodingUtf8,
       u"\xD83D\xDE00"},
      {"highest code point", {0xF4, 0x8F, 0xBF, 0xBF}, TString::kEncodingUtf8, u"\xDBFF\xDFFF"},
      {"lone continuation byte", {'a', 0x80, 'b'}, TString::kEncodingUtf8, u"a\uFFFDb"},
      {"truncated sequence at the end", {'a', 0xE2, 0x82}, TString::kEncodingUtf8, u"a\uFFFD"},
      {"truncated sequence before ascii", {0xE2, 'x'}, TString::kEncodingUtf8, u"\uFFFDx"},
      {"overlong form", {0xC0, 0xAF}, TString::kEncodingUtf8, u"\uFFFD\uFFFD"},
      {"overlong three-byte form", {0xE0, 0x80, 0xAF}, TString::kEncodingUtf8, u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", {0xED, 0xA0, 0x80}, TString::kEncodingUtf8, u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, TString::kEncodingUtf8, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"invalid lead byte", {0xFF, 'z'}, TString::kEncodingUtf8, u"\uFFFDz"},
      {"system code page is UTF-8", {0xC3, 0xA9}, TString::kEncodingSystem, u"\u00E9"},
      {"unknown codes mean the system code page", {0xC3, 0xA9}, 7, u"\u00E9"},
      {"ascii keeps 7-bit bytes", {'a', '~'}, TString::kEncodingAscii, u"a~"},
      {"ascii turns bytes above 126 into '?'", {'a', 0x7F, 0xE9}, TString::kEncodingAscii, u"a??"},
  };
  for (const TDecodeCase& c : cases) {
    EXPECT_EQ(DecodedUnits(FromBytes(c.mBytes, c.mEncoding)), c.mExpected) << c.mName;
    // The same bytes go through the constructor that stops at a zero byte; this works because no
    // case contains one.
    const std::string terminated(c.mBytes.begin(), c.mBytes.end());
    EXPECT_EQ(DecodedUnits(TString(terminated.c_str(), c.mEncoding)), c.mExpected) << c.mName << " (C string)";
  }
}

struct TEncodeCase {
  const char* mName;
  std::u16string mUnits;
  TString::TEncoding mEncoding;
  TBytes mExpected;
  // Decoding the bytes gives the units back (not for lone surrogates and ASCII's '?').
  bool mRoundTrips;
};

TEST(StringEncodingTest, EncodesUnitsInEveryEncoding) {
  // A surrogate without its partner is written as EF BF BD, the UTF-8 form of U+FFFD, so a
  // reversed pair gives it twice. ASCII works per unit, which turns a surrogate pair into two '?'.
  // The literal for the lone high surrogate is split in two, since a directly following b would be
  // read as a further hex digit.
  const TEncodeCase cases[] = {
      {"ascii text", u"ab", TString::kEncodingUtf8, {'a', 'b'}, true},
      {"two-byte form", u"\u00E9", TString::kEncodingUtf8, {0xC3, 0xA9}, true},
      {"three-byte form", u"\u20AC", TString::kEncodingUtf8, {0xE2, 0x82, 0xAC}, true},
      {"surrogate pair", u"\xD83D\xDE00", TString::kEncodingUtf8, {0xF0, 0x9F, 0x98, 0x80}, true},
      {"lone high surrogate",
       u"a\xD83D"
       u"b",
       TString::kEncodingUtf8,
       {'a', 0xEF, 0xBF, 0xBD, 'b'},
       false},
      {"lone low surrogate", u"\xDE00", TString::kEncodingUtf8, {0xEF, 0xBF, 0xBD}, false},
      {"pair in the wrong order",
       u"\xDE00\xD83D",
       TString::kEncodingUtf8,
       {0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD},
       false},
      {"system code page is UTF-8", u"\u00E9", TString::kEncodingSystem, {0xC3, 0xA9}, true},
      {"ascii", u"a~", TString::kEncodingAscii, {'a', '~'}, true},
      {"ascii turns units above 126 into '?'",
       u"\u00E9\x7F\xD83D\xDE00",
       TString::kEncodingAscii,
       {'?', '?', '?', '?'},
       false},
  };
  for (const TEncodeCase& c : cases) {
    const TString text(c.mUnits.c_str());
    EXPECT_EQ(text.ToBytes(c.mEncoding), c.mExpected) << c.mName;
    EXPECT_EQ(text.ToStdString(c.mEncoding), std::string(c.mExpected.begin(), c.mExpected.end())) << c.mName;
    if (c.mRoundTrips) {
      EXPECT_EQ(DecodedUnits(FromBytes(c.mExpected, c.mEncoding)), c.mUnits) << c.mName << " (round trip)";
    }
  }
}

TEST(StringEncodingTest, EmptyInputsGiveTheSharedEmptyString) {
  EXPECT_TRUE(TString(static_cast<const char*>(nullptr), TString::kEncodingUtf8).IsSharedEmptyBuffer());
  EXPECT_TRUE(TString("", TString::kEncodingUtf8).IsSharedEmptyBuffer());
  TString text(u"abc");
  // A count of 0 wins over the non-empty pointer, and the text gives up its own buffer for the
  // shared one.
  text.AssignBytes("xyz", 0, TString::kEncodingUtf8);
  EXPECT_TRUE(text.IsSharedEmptyBuffer());
  EXPECT_TRUE(TString().ToBytes(TString::kEncodingUtf8).empty());
  EXPECT_TRUE(TString().ToStdString(TString::kEncodingAscii).empty());
}

TEST(StringEncodingTest, CStringConvertsToUtf8AndTheSystemCodePage) {
  const TString text(u"caf\u00E9 \xD83D\xDE00");
  EXPECT_STREQ(text.CString(TString::kEncodingUtf8), "caf\xC3\xA9 \xF0\x9F\x98\x80");
  EXPECT_STREQ(text.CString(TString::kEncodingSystem), "caf\xC3\xA9 \xF0\x9F\x98\x80");
  // ASCII asks for the system code page as well.
  EXPECT_STREQ(text.CString(TString::kEncodingAscii), "caf\xC3\xA9 \xF0\x9F\x98\x80");
}

TEST(StringEncodingTest, CStringHandsOutAThreadsRingOfFourBuffers) {
  // Earlier conversions on this thread may have moved the ring on; the reset makes the first call
  // below use the first buffer.
  ResetNarrowStringRing();
  const TString texts[5] = {TString(u"one"), TString(u"two"), TString(u"three"), TString(u"four"),
                            TString(u"five")};
  const char* pointers[5];
  for (int i = 0; i < 5; ++i) {
    pointers[i] = texts[i].CString();
  }
  for (int i = 0; i < 4; ++i) {
    for (int k = i + 1; k < 4; ++k) {
      EXPECT_NE(pointers[i], pointers[k]);
    }
  }
  // The fifth call comes round to the first buffer, so pointers[0] now reads "five": a pointer
  // lasts through three further conversions on its thread.
  EXPECT_EQ(pointers[4], pointers[0]);
  EXPECT_STREQ(pointers[4], "five");
  // The three newer pointers are still intact.
  EXPECT_STREQ(pointers[1], "two");
  EXPECT_STREQ(pointers[2], "three");
  EXPECT_STREQ(pointers[3], "four");

  // The empty string leaves the ring alone.
  const char* empty = TString().CString();
  EXPECT_STREQ(empty, "");
  EXPECT_EQ(empty, TString::Empty().CString());
  // "five" took the first buffer and the empty string took none, so this call lands in the second
  // one and overwrites "two".
  EXPECT_EQ(texts[0].CString(), pointers[1]);

  ResetNarrowStringRing();
  EXPECT_EQ(texts[0].CString(), pointers[0]);
}

TEST(StringEncodingTest, CStringBuffersGrowForLongTexts) {
  ResetNarrowStringRing();
  const TString shortText(u"x");
  const char* first = shortText.CString();
  EXPECT_STREQ(first, "x");
  const TString longText = RepeatString(TString(u"\u00E9"), 1000);
  // Aims the long text at the buffer that just held "x", which must grow from one byte of text to
  // 1000 times two bytes. From here on first may dangle and is not read again.
  ResetNarrowStringRing();
  const char* grown = longText.CString();
  EXPECT_EQ(std::strlen(grown), 2000u);
  EXPECT_EQ(TString(grown, TString::kEncodingUtf8), longText);
}

struct TCharacterSetCase {
  const char* mName;
  std::u16string mUnits;
  const char16_t* mCharacterSet;
  TBytes mExpected;
};

TEST(StringEncodingTest, EncodesInNamedCharacterSets) {
  // The text passes through UTF-8 on its way, so a character the set lacks costs one '?' per UTF-8
  // byte: the euro sign is E2 82 AC and gives three. ISO-2022-JP switches sets by escape
  // sequences, and ESC ( B at the end brings the output back to ASCII; without that final step,
  // text appended later would be misread.
  const TCharacterSetCase cases[] = {
      {"UTF-8 is taken as it is", u"caf\u00E9", u"UTF-8", {'c', 'a', 'f', 0xC3, 0xA9}},
      {"latin-1", u"caf\u00E9", u"ISO-8859-1", {'c', 'a', 'f', 0xE9}},
      {"latin-1 cannot hold the euro sign: one '?' per UTF-8 byte",
       u"a\u20ACb",
       u"ISO-8859-1",
       {'a', '?', '?', '?', 'b'}},
      {"latin-1 cannot hold a surrogate pair's character",
       u"\xD83D\xDE00",
       u"ISO-8859-1",
       {'?', '?', '?', '?'}},
      {"windows-1252 holds the euro sign", u"\u20AC5", u"CP1252", {0x80, '5'}},
      {"ascii", u"na\u00EFve", u"ASCII", {'n', 'a', '?', '?', 'v', 'e'}},
      {"UTF-16LE writes the surrogate pair", u"a\xD83D\xDE00", u"UTF-16LE", {'a', 0, 0x3D, 0xD8, 0x00, 0xDE}},
      {"empty text", u"", u"ISO-8859-1", {}},
      {"a stateful set ends in its initial state", u"\u65E5", u"ISO-2022-JP",
       {0x1B, '$', 'B', 'F', '|', 0x1B, '(', 'B'}},
  };
  for (const TCharacterSetCase& c : cases) {
    EXPECT_EQ(TString(c.mUnits.c_str()).ToEncodedBytes(TString(c.mCharacterSet)), c.mExpected) << c.mName;
  }
}

TEST(StringEncodingTest, LongTextsConvertInChunks) {
  // Many unmappable characters: every one ends a chunk.
  const TString text = RepeatString(TString(u"\u00E9\u20AC"), 300);
  const TBytes bytes = text.ToEncodedBytes(TString(u"ISO-8859-1"));
  // Each repeat gives E9 for the first character and three '?' for the euro sign, 4 bytes
  // together. The size is asserted first because the loop indexes up to i + 3.
  ASSERT_EQ(bytes.size(), 300u * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    ASSERT_EQ(bytes[i], 0xE9);
    ASSERT_EQ(bytes[i + 1], '?');
    ASSERT_EQ(bytes[i + 3], '?');
  }
}

TEST(StringEncodingTest, UnknownCharacterSetsThrowWithBothNames) {
  try {
    TString(u"abc").ToEncodedBytes(TString(u"NO-SUCH-SET"));
    FAIL() << "no exception";
  } catch (const TReadableException& e) {
    EXPECT_EQ(e.Message(), TString(u"Unable to convert a string from encoding 'UTF-8' to 'NO-SUCH-SET'"));
  }
  try {
    OpenCharsetConverter(TString(u"KLINGON"), TString(u"UTF-8"));
    FAIL() << "no exception";
  } catch (const TReadableException& e) {
    EXPECT_EQ(e.Message(), TString(u"Unable to convert a string from encoding 'KLINGON' to 'UTF-8'"));
  }
}

TString DecodeNamed(const TBytes& bytes, const char16_t* characterSet) {
  return DecodeCharsetBytes(bytes.data(), bytes.size(), TString(characterSet));
}

// Here a bad byte reads as '?', not as U+FFFD: a cut-off C3 under the name UTF-8 gives "a?",
// whereas the built-in UTF-8 decoder above marks a truncated sequence with U+FFFD.
TEST(StringEncodingTest, DecodesNamedCharacterSetsThroughAConverter) {
  EXPECT_EQ(DecodedUnits(DecodeNamed({'c', 'a', 'f', 0xE9}, u"ISO-8859-1")), u"caf\u00E9");
  EXPECT_EQ(DecodedUnits(DecodeNamed({0x80, 0x9F, 0xA9}, u"CP1252")), u"\u20AC\u0178\u00A9");
  EXPECT_EQ(DecodedUnits(DecodeNamed({0x3D, 0xD8, 0x00, 0xDE}, u"UTF-16LE")), u"\xD83D\xDE00");
  // A byte the set leaves undefined, and a sequence cut off at the end, each read as one '?'.
  EXPECT_EQ(DecodedUnits(DecodeNamed({'a', 0x81, 'b'}, u"CP1252")), u"a?b");
  EXPECT_EQ(DecodedUnits(DecodeNamed({'a', 0xC3}, u"UTF-8")), u"a?");
  EXPECT_EQ(DecodedUnits(DecodeNamed({}, u"CP1252")), u"");
}

TEST(StringEncodingTest, ConvertReportsInvalidAndIncompleteInput) {
  const TScopedCharsetConverter converter{TString(u"UTF-8"), TString(u"ISO-8859-1")};
  char output[16];
  const char invalid[] = "\xE2\x82\xAC";
  const char* input = invalid;
  std::size_t inputLeft = 3;
  char* out = output;
  std::size_t outputLeft = sizeof(output);
  // E2 82 AC is well-formed UTF-8, but Latin-1 has no euro sign; that too counts as an invalid
  // sequence. The input pointer stays on the offending bytes, so the caller can skip or replace
  // them.
  EXPECT_EQ(ConvertCharset(converter.Handle(), &input, &inputLeft, &out, &outputLeft),
            ECharsetConversionResult::kInvalidSequence);
  EXPECT_EQ(input, invalid);

  const char truncated[] = "a\xC3";
  input = truncated;
  inputLeft = 2;
  EXPECT_EQ(ConvertCharset(converter.Handle(), &input, &inputLeft, &out, &outputLeft),
            ECharsetConversionResult::kIncompleteSequence);
  EXPECT_EQ(inputLeft, 1u);

  const char wide[] = "abcdefgh";
  input = wide;
  inputLeft = 8;
  out = output;
  // Room for three of the eight bytes: the call stops without losing input and leaves 8 - 3 = 5
  // bytes.
  outputLeft = 3;
  EXPECT_EQ(ConvertCharset(converter.Handle(), &input, &inputLeft, &out, &outputLeft),
            ECharsetConversionResult::kOutputFull);
  EXPECT_EQ(inputLeft, 5u);
}

TEST(StringEncodingTest, ClosingAConverterKeepsErrnoAndInvalidatesTheHandle) {
  TCharsetConverterHandle handle = OpenCharsetConverter(TString(u"UTF-8"), TString(u"ISO-8859-1"));
  ASSERT_NE(handle, kInvalidCharsetConverter);
  // A marker: closing must leave it alone, so that code cleaning up after a failed call can still
  // report that call's errno.
  errno = ERANGE;
  EXPECT_TRUE(CloseCharsetConverter(handle));
  EXPECT_EQ(errno, ERANGE);
  EXPECT_EQ(handle, kInvalidCharsetConverter);
  // Closing again does nothing.
  EXPECT_TRUE(CloseCharsetConverter(handle));
  EXPECT_EQ(errno, ERANGE);
}

}  // namespace
