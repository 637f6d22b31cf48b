/*
 * Checks the 8-byte header of a chunk, four identifier bytes and a 32-bit size, and the packing of
 * identifiers from text. Headers are read and written through a TFile in a temporary folder. The
 * size follows the byte order set on the file while the identifier does not, and a header that is
 * cut short raises an exception.
 */
#include "formats/chunks/ChunkHeader.h"

#include "base/files/File.h"

#include "tests/formats/FormatsTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The first character lands in the lowest byte, so "data" becomes 0x61746164, the value its four
// bytes have when read little-endian.
uint32_t CodeOfBytes(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return uint32_t(a) | (uint32_t(b) << 8) | (uint32_t(c) << 16) | (uint32_t(d) << 24);
}

TEST(FourCharCode, PacksTheFirstFourUnitsPaddedWithBlanks) {
  struct TCase {
    const char16_t* mText;
    uint32_t mExpected;
  };
  // The last case shows that only the low byte of a unit is kept: U+0141 packs as 0x41.
  const TCase cases[] = {
      {u"", 0x20202020u},
      {u"RIFF", CodeOfBytes('R', 'I', 'F', 'F')},
      {u"fmt", CodeOfBytes('f', 'm', 't', ' ')},
      {u"fmt ", CodeOfBytes('f', 'm', 't', ' ')},
      {u"WAVEfmt ", CodeOfBytes('W', 'A', 'V', 'E')},
      {u"\u0141ab", CodeOfBytes(0x41, 'a', 'b', ' ')},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(FourCharCode(TString(c.mText)), c.mExpected) << Utf8(TString(c.mText));
  }
}

TEST(ChunkHeader, ReadsAndWritesInTheFilesByteOrder) {
  TTempFolder folder;
  const TBytes bytes = {'d', 'a', 't', 'a', 0x10, 0x20, 0x30, 0x40};
  folder.WriteBytes("le.bin", bytes);
  TChunkHeader header;
  {
    TFile file(folder.Path("le.bin"));
    ASSERT_TRUE(file.Open(TFile::kModeRead));
    ReadChunkHeader(header, file);
  }
  EXPECT_EQ(header.mId, FourCharCode(TString(u"data")));
  EXPECT_EQ(header.mSize, 0x40302010u);
  {
    TFile file(folder.Path("copy.bin"));
    ASSERT_TRUE(file.Open(TFile::kModeWrite));
    WriteChunkHeader(header, file);
  }
  EXPECT_EQ(folder.ReadBytes("copy.bin"), bytes);

  // Big-endian files (AIFF) keep the identifier bytes and reverse the size.
  {
    TFile file(folder.Path("le.bin"));
    ASSERT_TRUE(file.Open(TFile::kModeRead));
    file.SetByteOrder(TFile::kBigEndianByteOrder);
    ReadChunkHeader(header, file);
  }
  EXPECT_EQ(header.mId, FourCharCode(TString(u"data")));
  EXPECT_EQ(header.mSize, 0x10203040u);
}

TEST(ChunkHeader, AHeaderCutOffByTheEndOfTheFileIsAShortRead) {
  TTempFolder folder;
  // One header ends inside the identifier, the other after two of the four size bytes.
  for (const TBytes& bytes : {TBytes{'d', 'a', 't'}, TBytes{'d', 'a', 't', 'a', 1, 2}}) {
    folder.WriteBytes("short.bin", bytes);
    TFile file(folder.Path("short.bin"));
    ASSERT_TRUE(file.Open(TFile::kModeRead));
    TChunkHeader header;
    EXPECT_EQ(ExceptionText([&] { ReadChunkHeader(header, file); }), "Unexpected end of file!");
  }
}

}  // namespace
