/*
 * Builds AIFF and AIFC files byte by byte, or has sox make them, and checks what TAifFile reports
 * and decodes. The byte helpers nest: samples go into an SSND chunk, the format fields into a COMM
 * chunk, and Form wraps the chunks behind a size it works out itself. The finished bytes are
 * written to the fixture's temporary folder and opened from there. Raw reads are expected
 * little-endian whatever order the file has, and refusals are checked by their exact text.
 */
#include "formats/audio/AifFile.h"

#include "formats/audio/AudioFileReaders.h"
#include "formats/audio/AudioStream.h"

#include "tests/formats/AudioCodecTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// ---- building AIFF files byte by byte (big-endian)

void AppendBig16(TBytes& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value >> 8));
  bytes.push_back(static_cast<uint8_t>(value));
}

// The highest byte goes first: 44100, which is 0xAC44, is appended as 00 00 AC 44.
void AppendAifBig32(TBytes& bytes, uint32_t value) {
  for (int i = 3; i >= 0; --i) {
    bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
}

// The size field counts the body alone, neither the 8 header bytes nor the pad byte behind an odd
// body. A body of 13 bytes states 13 but takes 8 + 13 + 1 = 22 bytes, so the next chunk starts at
// an even position.
TBytes IffChunk(const char* id, const TBytes& body) {
  TBytes bytes(id, id + 4);
  AppendAifBig32(bytes, static_cast<uint32_t>(body.size()));
  bytes.insert(bytes.end(), body.begin(), body.end());
  if (body.size() & 1) {
    bytes.push_back(0);
  }
  return bytes;
}

// The FORM size covers the form type and the chunks with their pad bytes, but not the 8 bytes in
// front, so the body has to be complete before the size is appended. Exactly four characters of
// formType are read.
TBytes Form(const char* formType, const std::vector<TBytes>& chunks) {
  TBytes body(formType, formType + 4);
  for (const TBytes& chunk : chunks) {
    body.insert(body.end(), chunk.begin(), chunk.end());
  }
  TBytes bytes = {'F', 'O', 'R', 'M'};
  AppendAifBig32(bytes, static_cast<uint32_t>(body.size()));
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

// 44100 Hz as an 80-bit extended number.
const TBytes kRate44100 = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};

// The defaults describe a valid file of 3 stereo frames of 16 bits, which is 12 bytes of samples,
// so a test names only the fields it wants to differ. Channels and bits are signed so that a test
// can state a negative count.
struct TComm {
  int16_t mChannels = 2;
  uint32_t mFrames = 3;
  int16_t mBits = 16;
  TBytes mRate = kRate44100;
  const char* mCompression = nullptr;  // AIFC only
};

// Without a compression type the body is 2 + 4 + 2 + 10 = 18 bytes. With one, the type, a length
// byte of 14, the 14 characters of the name and a pad byte follow, 18 + 4 + 16 = 38 bytes in all.
TBytes CommChunk(const TComm& comm) {
  TBytes body;
  AppendBig16(body, static_cast<uint16_t>(comm.mChannels));
  AppendAifBig32(body, comm.mFrames);
  AppendBig16(body, static_cast<uint16_t>(comm.mBits));
  body.insert(body.end(), comm.mRate.begin(), comm.mRate.end());
  if (comm.mCompression) {
    body.insert(body.end(), comm.mCompression, comm.mCompression + 4);
    const std::string name = "not compressed";
    body.push_back(static_cast<uint8_t>(name.size()));
    body.insert(body.end(), name.begin(), name.end());
    body.push_back(0);  // the name padded to an even length
  }
  return IffChunk("COMM", body);
}

// The body opens with two 32-bit fields, the offset and a zero. As many filler bytes of 0xEE as
// the offset says stand before the samples, so a reader that ignored the offset would return the
// filler as sound.
TBytes SsndChunk(const TBytes& data, uint32_t offset = 0) {
  TBytes body;
  AppendAifBig32(body, offset);
  AppendAifBig32(body, 0);
  body.insert(body.end(), offset, 0xEE);
  body.insert(body.end(), data.begin(), data.end());
  return IffChunk("SSND", body);
}

// A FVER chunk stands in front, so COMM is not the first chunk in these files. The caller must set
// mCompression, since CommChunk otherwise writes a body without a type.
TBytes Aifc(const TComm& comm, const TBytes& data) {
  return Form("AIFC", {IffChunk("FVER", {0xA2, 0x80, 0x51, 0x40}), CommChunk(comm), SsndChunk(data)});
}

// Each sample's bytes in reverse order.
TBytes Swapped(const TBytes& bytes, std::size_t width) {
  TBytes swapped(bytes.size());
  // Stops when fewer than width bytes are left; such a rest stays zero in the result.
  for (std::size_t at = 0; at + width <= bytes.size(); at += width) {
    for (std::size_t i = 0; i < width; ++i) {
      swapped[at + i] = bytes[at + width - 1 - i];
    }
  }
  return swapped;
}

class AifFileTest : public ::testing::Test {
protected:
  TPtr<TAifFile> OpenAif(const std::string& name) { return OpenAudio<TAifFile>(mFolder, name); }
  // Overwrites the same file at each call, so a table of damaged files can run through it in a
  // loop. The helper it calls also checks that the reader is closed after the refusal.
  std::string OpenError(const TBytes& bytes) {
    mFolder.WriteBytes("refused.aif", bytes);
    return OpenAudioError<TAifFile>(mFolder, "refused.aif");
  }

  TTempFolder mFolder;
};

// sox makes each file and then turns the same file into little-endian raw samples, which the
// reader must match byte for byte. Dither is off (-D), so the conversion adds no noise of its own.
// A quarter of a second gives rate / 4 frames in whole numbers: 11025 / 4 is 2756.
TEST_F(AifFileTest, FilesMadeBySoxReadBackExactlyWithTheirRate) {
  SKIP_WITHOUT_TOOL("sox");
  struct TCase {
    const char* mName;
    const char* mOptions;
    int mRate;
    ESampleFormat mFormat;
  };
  const TCase cases[] = {
      {"s8.aiff", "-t aiff -c 1 -b 8", 8000, kSampleFormatSigned8},
      {"s16.aiff", "-t aiff -c 2 -b 16", 44100, kSampleFormatInt16},
      {"s24.aif", "-t aiff -c 2 -b 24", 96000, kSampleFormatInt24},
      {"s32.aiff", "-t aiff -c 1 -b 32", 11025, kSampleFormatInt32},
      {"none16.aifc", "-t aifc -c 2 -b 16", 22050, kSampleFormatInt16},
      {"fl32.aifc", "-t aifc -c 2 -b 32 -e floating-point", 48000, kSampleFormatFloat32},
      {"fl64.aifc", "-t aifc -c 1 -b 64 -e floating-point", 32000, kSampleFormatFloat64},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mName);
    ExpectCommand("sox -D -n -r " + std::to_string(c.mRate) + " " + c.mOptions + " " + mFolder.Quoted(c.mName) +
                  " synth 0.25 sine 300 sine 470 gain -1");
    // The same samples, little-endian, in the file's own encoding.
    ExpectCommand("sox -D " + mFolder.Quoted(c.mName) + " -t raw -L " + mFolder.Quoted("expected.raw"));
    const TBytes expected = mFolder.ReadBytes("expected.raw");

    TPtr<TAifFile> aif = OpenAif(c.mName);
    EXPECT_EQ(aif->FormatName(), TString(u"AIFF"));
    EXPECT_EQ(aif->SampleRate(), c.mRate);
    EXPECT_EQ(aif->SampleFormat(), c.mFormat);
    EXPECT_EQ(aif->BitsPerSample(), BitsPerSampleOfFormat(c.mFormat));
    EXPECT_EQ(aif->FrameCount(), c.mRate / 4);
    EXPECT_EQ(aif->LoopMode(), kAudioLoopNone);
    EXPECT_EQ(aif->LoopStart(), -1);
    EXPECT_EQ(aif->LoopEnd(), -1);
    EXPECT_EQ(aif->Markers(), std::vector<int64_t>());
    EXPECT_EQ(ReadAllRaw(*aif), expected);
    // The first stream has been read to its end by now; the second must still deliver the whole
    // file, here in blocks of 1000 frames.
    ASSERT_TRUE(aif->SecondStream()->Seek(0));
    EXPECT_EQ(ReadRawFrames(*aif->SecondStream(), aif->FrameCount(), 1000), expected);
  }
}

// The bytes spell the samples 1, -2, 300, -400, 4660 and -4660. The two bytes of each differ, so a
// reader with the wrong byte order cannot pass by luck.
TEST_F(AifFileTest, AHandMadeLittleEndianAifcReadsLikeTheBigEndianFile) {
  const TBytes little = {0x01, 0x00, 0xFE, 0xFF, 0x2C, 0x01, 0x70, 0xFE, 0x34, 0x12, 0xCC, 0xED};
  mFolder.WriteBytes("little.aifc", Aifc({.mCompression = "sowt"}, little));
  mFolder.WriteBytes("big.aiff", Form("AIFF", {CommChunk({}), SsndChunk(Swapped(little, 2))}));
  for (const char* name : {"little.aifc", "big.aiff"}) {
    SCOPED_TRACE(name);
    TPtr<TAifFile> aif = OpenAif(name);
    EXPECT_EQ(aif->SampleRate(), 44100);
    EXPECT_EQ(aif->Channels(), 2);
    EXPECT_EQ(aif->FrameCount(), 3);
    EXPECT_EQ(ReadAllRaw(*aif), little);
  }
  // sox is an optional second opinion on the hand-made file; the checks above do not depend on it.
  if (HasTool("sox")) {
    ExpectCommand("sox " + mFolder.Quoted("little.aifc") + " -t raw -L " + mFolder.Quoted("little.raw"));
    EXPECT_EQ(mFolder.ReadBytes("little.raw"), little);
  }
}

// The 24 bytes divide evenly by each sample width used, giving 24, 12, 8, 6 or 3 frames. COMM
// states 100 frames, more than any case holds, so the count must come from the size of the data.
// No two bytes are equal, so a wrong swap shows.
TEST_F(AifFileTest, CompressionTypesDecideTheByteOrderAndTheSampleFormat) {
  const TBytes bytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C,
                        0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18};
  struct TCase {
    const char* mType;  // null: plain AIFF
    int16_t mBits;
    ESampleFormat mFormat;
    bool mLittleEndian;
  };
  // The type decides more than the byte order: 8 bits are signed in a plain AIFF but unsigned
  // under "raw ", and 64 bits mean floating point even under "none". Several types appear in
  // capitals and in small letters, because both spellings must be known.
  const TCase cases[] = {
      {nullptr, 8, kSampleFormatSigned8, false},  {"raw ", 8, kSampleFormatUnsigned8, false},
      {"RAW ", 16, kSampleFormatInt16, false},    {"NONE", 32, kSampleFormatInt32, false},
      {"none", 64, kSampleFormatFloat64, false},  {"twos", 24, kSampleFormatInt24, false},
      {"TWOS", 16, kSampleFormatInt16, false},    {"sowt", 24, kSampleFormatInt24, true},
      {"SOWT", 32, kSampleFormatInt32, true},     {"42ni", 24, kSampleFormatInt24, true},
      {"42NI", 24, kSampleFormatInt24, true},     {"23ni", 32, kSampleFormatInt32, true},
      {"23NI", 32, kSampleFormatInt32, true},     {"fl32", 32, kSampleFormatFloat32, false},
      {"FL32", 32, kSampleFormatFloat32, false},  {"fl64", 64, kSampleFormatFloat64, false},
      {"FL64", 64, kSampleFormatFloat64, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mType ? c.mType : "AIFF");
    const TComm comm{.mChannels = 1, .mFrames = 100, .mBits = c.mBits, .mCompression = c.mType};
    mFolder.WriteBytes("type.aif",
                       c.mType ? Aifc(comm, bytes) : Form("AIFF", {CommChunk(comm), SsndChunk(bytes)}));
    TPtr<TAifFile> aif = OpenAif("type.aif");
    EXPECT_EQ(aif->SampleFormat(), c.mFormat);
    EXPECT_EQ(aif->IsLittleEndian(), c.mLittleEndian);
    const std::size_t width = static_cast<std::size_t>(c.mBits / 8);
    ASSERT_EQ(aif->FrameCount(), static_cast<int64_t>(bytes.size() / width));
    // Raw reads are little-endian, so little-endian files and one-byte samples come back as
    // stored, and the others come back with each sample reversed.
    EXPECT_EQ(ReadAllRaw(*aif), c.mLittleEndian || width == 1 ? bytes : Swapped(bytes, width));
  }
}

TEST_F(AifFileTest, OffsetsAndLengthsAsTheChunksGiveThem) {
  const TBytes data = {0, 1, 0, 2, 0, 3, 0, 4, 0, 5};
  // The "SSND" offset moves the data start behind it.
  mFolder.WriteBytes("offset.aiff",
                     Form("AIFF", {CommChunk({.mChannels = 1, .mFrames = 5}), SsndChunk(data, 4)}));
  TPtr<TAifFile> aif = OpenAif("offset.aiff");
  // The data holds 1 to 5 as big-endian pairs. Starting at the filler would put two samples of
  // 0xEEEE in front.
  EXPECT_EQ(Int16Samples(ReadAllRaw(*aif)), (std::vector<int16_t>{1, 2, 3, 4, 5}));

  // "COMM" promises more frames than the file holds: its whole frames are read (13 bytes and
  // the pad byte hold 3 stereo frames of 16 bits).
  mFolder.WriteBytes("short.aiff", Form("AIFF", {CommChunk({.mFrames = 1000}), SsndChunk(TBytes(13, 1))}));
  EXPECT_EQ(OpenAif("short.aiff")->FrameCount(), 3);

  // A "COMM" chunk that ends at the rate: the bytes behind it are taken as the type.
  TBytes comm = CommChunk({});
  // COMM is 18 bytes long here, so the four bytes taken as the type are SSND, the id of the next
  // chunk, and the refusal is the one for an unknown type.
  const TBytes truncatedAifc = Form("AIFC", {comm, SsndChunk(TBytes(12, 0))});
  EXPECT_EQ(OpenError(truncatedAifc), "Unsupported compressed AIFC file type.");
}

TEST_F(AifFileTest, DamagedAndUnsupportedFilesAreRefusedWithTheirTexts) {
  const TBytes data = TBytes(12, 0);
  TBytes cutName = CommChunk({.mCompression = "sowt"});
  cutName.resize(8 + 18 + 4 + 1);  // the name's length byte, then the end of the file
  // Byte 7 is the lowest byte of the chunk's big-endian size. The body keeps 18 + 4 + 1 = 23
  // bytes, so the size agrees with what is left, and only the name, whose length byte says 14,
  // runs past the end.
  cutName[7] = 23;
  struct TCase {
    const char* mWhat;
    TBytes mFile;
    std::string mText;
  };
  // In the two cut-off cases SSND comes first and the short COMM last: with anything behind it,
  // the reader would take those bytes for the missing ones instead of meeting the end of the file.
  const std::vector<TCase> cases = {
      {"other form type", Form("AIFX", {CommChunk({}), SsndChunk(data)}), "This is not a valid AIFF file!"},
      {"no COMM", Form("AIFF", {SsndChunk(data)}), "This is not a valid AIFF file!"},
      {"no SSND", Form("AIFF", {CommChunk({})}), "This is not a valid AIFF file!"},
      {"a WAV file", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "This is not a valid AIFF file!"},
      {"12 bits", Form("AIFF", {CommChunk({.mBits = 12}), SsndChunk(data)}), "Unsupported AIFF file type."},
      {"no channels", Form("AIFF", {CommChunk({.mChannels = 0}), SsndChunk(data)}), "Unsupported AIFF file type."},
      {"negative channels", Form("AIFF", {CommChunk({.mChannels = -2}), SsndChunk(data)}),
       "Unsupported AIFF file type."},
      {"in24", Aifc({.mBits = 24, .mCompression = "in24"}, data), "Unsupported compressed AIFC file type."},
      {"ima4", Aifc({.mCompression = "ima4"}, data), "Unsupported compressed AIFC file type."},
      {"rate cut off", Form("AIFF", {SsndChunk(data), IffChunk("COMM", {0, 2, 0, 0, 0, 3, 0, 16, 0x40, 0x0E})}),
       "Unexpected end of file!"},
      {"compression name cut off", Form("AIFC", {SsndChunk(data), cutName}), "Unexpected end of file!"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(OpenError(c.mFile), c.mText) << c.mWhat;
  }
  // One reader object goes through a missing file and then a request to write. It must stay closed
  // after both, and SetLoop answers 0.
  TPtr<TAifFile> aif(new TAifFile());
  EXPECT_EQ(ExceptionText([&] { aif->Open(mFolder.Path("missing.aif")); }),
            "Failed to open the file '" + Utf8(mFolder.Path("missing.aif")) + "'.");
  EXPECT_EQ(ExceptionText([&] { aif->Create(mFolder.Path("new.aif"), 44100, kSampleFormatInt16, 2); }),
            "Writing AIF files is currently not supported");
  EXPECT_FALSE(aif->IsOpen());
  EXPECT_EQ(aif->SetLoop(kAudioLoopForward, 1, 2), 0);
}

// Every length in time and every pitch divides by the rate: a rate that truncates to less
// than 1 Hz, one that is no number and one beyond an int refuse the file with a text naming it.
TEST_F(AifFileTest, UnusableSampleRatesAreRefusedNamingTheFile) {
  struct TRateCase {
    const char* mWhat;
    TBytes mRate;
    int mUsableRate;  // 0: refused
  };
  // The first two bytes less the bias of 16383 give the power of two: 0x4040 is 16448, so that
  // case is 2^65, and 0x3FFF gives 2^0 = 1, the lowest rate accepted here.
  const std::vector<TRateCase> cases = {
      {"0", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"-44100", {0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 0},
      {"a denormal", {0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0, 0, 0, 0}, 0},
      {"the smallest normal number", {0x00, 0x01, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"0.5", {0x3F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"-0.5", {0xBF, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"infinity", {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"NaN", {0x7F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"2^65", {0x40, 0x40, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"1", {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, 1},
      {"44100", kRate44100, 44100},
  };
  for (const TRateCase& c : cases) {
    SCOPED_TRACE(c.mWhat);
    const TBytes file = Form("AIFF", {CommChunk({.mRate = c.mRate}), SsndChunk(TBytes(12, 0))});
    if (c.mUsableRate > 0) {
      mFolder.WriteBytes("usable.aif", file);
      EXPECT_EQ(OpenAif("usable.aif")->SampleRate(), c.mUsableRate);
    } else {
      EXPECT_EQ(OpenError(file), SampleRateRefusalText("Unsupported AIFF file type.", mFolder.Path("refused.aif")));
    }
  }
  // Through the reader table the text is the same.
  mFolder.WriteBytes("silent.aif", Form("AIFF", {CommChunk({.mRate = TBytes(10, 0)}), SsndChunk(TBytes(12, 0))}));
  TPtr<TAudioFile> opened;
  TString error;
  // The table reports by its return value and the error string where the reader itself throws.
  EXPECT_FALSE(OpenAudioFileForReading(mFolder.Path("silent.aif"), opened, error));
  EXPECT_EQ(Utf8(error), SampleRateRefusalText("Unsupported AIFF file type.", mFolder.Path("silent.aif")));
}

// The first two bytes hold the sign and an exponent biased by 0x3FFF, the other eight a mantissa
// with its leading 1 written out. For 44100 the exponent is 0x400E - 0x3FFF = 15 and the top 16
// bits of the mantissa are 0xAC44, which is 44100 as it stands; 0x400D halves it to 22050.
TEST(AifSampleRate, TheExtendedNumberTruncatedTowardZero) {
  struct TCase {
    TBytes mBytes;
    bool mValid;
    int mRate;
  };
  const std::vector<TCase> cases = {
      {{0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, true, 44100},
      {{0x40, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, true, 22050},
      {{0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}, true, 48000},
      {{0x40, 0x0F, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}, true, 96000},
      {{0x40, 0x0B, 0xFA, 0, 0, 0, 0, 0, 0, 0}, true, 8000},
      {{0x40, 0x0E, 0xAC, 0x44, 0x80, 0, 0, 0, 0, 0}, true, 44100},    // 44100.5
      {{0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, true, -44100},      // the sign bit
      {{0x3F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}, true, 0},              // 0.5
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true, 0},
      {{0x40, 0x1D, 0x80, 0, 0, 0, 0, 0, 0, 0}, true, 1073741824},     // 2^30
      {{0x40, 0x1E, 0x80, 0, 0, 0, 0, 0, 0, 0}, false, 0},             // 2^31
      {{0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, false, 0},             // infinity
      {{0x7F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0}, false, 0},             // NaN
  };
  for (const TCase& c : cases) {
    int rate = 0;
    // The result tells only whether the number fits an int: 2^30 does, 2^31 does not. A negative
    // rate or 0 counts as valid here and is refused later, at opening.
    EXPECT_EQ(TAifFile::DecodeSampleRate(c.mBytes.data(), rate), c.mValid) << c.mRate;
    if (c.mValid) {
      EXPECT_EQ(rate, c.mRate);
    }
  }
}

TEST_F(AifFileTest, TheReaderTableOffersAiffNamesToTheAiffReader) {
  const TBytes file = Form("AIFF", {CommChunk({}), SsndChunk(TBytes(12, 0))});
  // The same bytes under four names: the extension picks the reader, and capitals make no
  // difference.
  for (const char* name : {"a.aif", "b.AIFF", "c.aifc", "d.snd"}) {
    mFolder.WriteBytes(name, file);
    TPtr<TAudioFile> opened;
    TString error;
    ASSERT_TRUE(OpenAudioFileForReading(mFolder.Path(name), opened, error)) << name << " " << Utf8(error);
    EXPECT_EQ(opened->FormatName(), TString(u"AIFF"));
    EXPECT_EQ(opened->FrameCount(), 3);
  }
  // A form without SSND shows that the AIFF reader's own text reaches the caller through the
  // table.
  mFolder.WriteBytes("broken.aif", Form("AIFF", {CommChunk({})}));
  TPtr<TAudioFile> opened;
  TString error;
  EXPECT_FALSE(OpenAudioFileForReading(mFolder.Path("broken.aif"), opened, error));
  EXPECT_EQ(Utf8(error), "This is not a valid AIFF file!");
  const TStringDeque patterns = SupportedAudioFilePatterns();
  for (const char16_t* pattern : {u"*.aif", u"*.aiff", u"*.aifc", u"*.snd"}) {
    // A count of exactly one also catches a pattern that is listed twice.
    EXPECT_EQ(std::count(patterns.begin(), patterns.end(), TString(pattern)), 1);
  }
}

}  // namespace
