/*
 * Turns an AIFF or uncompressed AIFC header into what the sample streams need: where the frames
 * start, how many there are, their format and their byte order. OpenForReading scans the chunks,
 * reads and checks the format fields, and only then works out the data range and makes two streams
 * over it. SampleFormat and IsLittleEndian derive their answers from the stored bit width and
 * compression type, so they describe a file only once those fields have been read.
 */
#include "formats/audio/AifFile.h"

#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "formats/audio/AudioFileStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr const char16_t* kNotAnAiffFileText = u"This is not a valid AIFF file!";
constexpr const char16_t* kUnsupportedTypeText = u"Unsupported AIFF file type.";

[[noreturn]] void RefuseAifFile(const char16_t* text) { throw TReadableException(ExpandProductPlaceholders(TString(text))); }

// The AIFC compression types of uncompressed data, as their four bytes stand in the file.
constexpr const char* kAcceptedCompressionTypes[] = {"NONE", "none", "raw ", "RAW ", "twos", "TWOS", "sowt", "SOWT",
                                                     "42ni", "42NI", "23ni", "23NI", "fl32", "FL32", "fl64", "FL64"};
// Those whose samples are little-endian.
constexpr const char* kLittleEndianCompressionTypes[] = {"sowt", "SOWT", "42ni", "42NI", "23ni", "23NI"};

uint32_t BigEndian32(const uint8_t* bytes) {
  // Each byte is widened to uint32_t first: as an int, a byte of 0x80 or more shifted by 24 would
  // reach the sign bit.
  return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

}  // namespace

TAifFile::TAifFile() : TRiffFile(TString(u"FORM")) {}

TString TAifFile::FormatName() const { return TString(u"AIFF"); }

bool TAifFile::IsFormType(const TString& id) const { return id == u"AIFF" || id == u"AIFC"; }

TPtr<TAudioStream> TAifFile::Stream() const { return mStream; }

TPtr<TAudioStream> TAifFile::SecondStream() const { return mSecondStream; }

void TAifFile::OpenForWriting(const TString&, int, ESampleFormat, int) {
  RefuseAifFile(u"Writing AIF files is currently not supported");
}

void TAifFile::Close() { CloseChunkFile(); }

bool TAifFile::IsCompressionType(const char* type) const {
  return std::memcmp(mCompressionType.data(), type, 4) == 0;
}

bool TAifFile::IsLittleEndian() const {
  // The four zeros of a plain AIFF file match no entry, so it counts as big-endian.
  for (const char* type : kLittleEndianCompressionTypes) {
    if (IsCompressionType(type)) {
      return true;
    }
  }
  return false;
}

ESampleFormat TAifFile::SampleFormat() const {
  // The width settles the format except at 32 bits, float or integer by type, and at 8 bits,
  // signed unless the type is "raw ". OpenForReading lets no width but 8 through to the default
  // case.
  switch (mBitsPerSample) {
    case 16:
      return kSampleFormatInt16;
    case 24:
      return kSampleFormatInt24;
    case 32:
      return IsCompressionType("fl32") || IsCompressionType("FL32") ? kSampleFormatFloat32 : kSampleFormatInt32;
    case 64:
      return kSampleFormatFloat64;
    default:
      return IsCompressionType("raw ") || IsCompressionType("RAW ") ? kSampleFormatUnsigned8 : kSampleFormatSigned8;
  }
}

bool TAifFile::DecodeSampleRate(const uint8_t bytes[10], int& rate) {
  const bool negative = (bytes[0] & 0x80) != 0;
  const int exponent = ((bytes[0] & 0x7F) << 8) | bytes[1];
  // 44100 Hz is stored as exponent 0x400E (16398) and high word 0xAC440000: scaled by 2 to the
  // power 16398 - 16414 = -16, that word gives 0xAC44, which is 44100.
  const uint32_t high = BigEndian32(bytes + 2);
  const uint32_t low = BigEndian32(bytes + 6);
  if (exponent == 0 && high == 0 && low == 0) {
    rate = 0;
    return true;
  }
  // The largest exponent is kept for infinities and NaNs.
  if (exponent == 0x7FFF) {
    return false;
  }
  // 16414 = bias 16383 + 31 for the high word, 16446 = 16383 + 63 for the low one.
  double value = std::ldexp(static_cast<double>(high), exponent - 16414) + std::ldexp(static_cast<double>(low), exponent - 16446);
  if (negative) {
    value = -value;
  }
  const double truncated = std::trunc(value);
  // Checked while still a double, since casting a value outside the range of an int is undefined.
  // A very large exponent arrives here as infinity.
  if (!std::isfinite(truncated) || truncated > std::numeric_limits<int>::max() ||
      truncated < std::numeric_limits<int>::min()) {
    return false;
  }
  rate = static_cast<int>(truncated);
  return true;
}

void TAifFile::OpenForReading(const TString& path) {
  OpenChunkFile(path, TFile::kModeRead, TFile::kBigEndianByteOrder);
  ScanChunks();
  const bool isAifc = !FindChunk(TString(u"AIFF")) && FindChunk(TString(u"AIFC"));
  const TRiffChunkHeaderInfo* common = FindChunk(TString(u"COMM"));
  const TRiffChunkHeaderInfo* sound = FindChunk(TString(u"SSND"));
  if ((!isAifc && !FindChunk(TString(u"AIFF"))) || !common || !sound) {
    RefuseAifFile(kNotAnAiffFileText);
  }

  mFile.Seek(common->mDataPosition);
  mFile.ReadInt16(mChannels);
  mFile.ReadUInt32(mStoredFrameCount);
  mFile.ReadInt16(mBitsPerSample);
  uint8_t rate[10];
  mFile.ReadExactly(rate, sizeof rate);
  const int bits = mBitsPerSample;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32 && bits != 64) {
    RefuseAifFile(kUnsupportedTypeText);
  }
  // Without channels there are no frames to count.
  if (mChannels <= 0) {
    // Zero channels would also make frameBytes, the divisor of the frame count below, zero.
    RefuseAifFile(kUnsupportedTypeText);
  }
  // A rate that is no number, or one that truncates to 0 or less (a denormal, a fraction of
  // one, a negative number), cannot time a single frame.
  if (!DecodeSampleRate(rate, mSampleRate) || mSampleRate < 1) {
    RefuseSampleRate(kUnsupportedTypeText, path);
  }

  // Cleared so that a file opened earlier with this object leaves no type behind for a plain AIFF
  // file.
  mCompressionType = {0, 0, 0, 0};
  if (isAifc) {
    // Directly behind the rate, whatever size the chunk claims.
    mFile.ReadExactly(mCompressionType.data(), mCompressionType.size());
    uint8_t nameLength = 0;
    // A length byte reaches at most 255, the size of the buffer. The name is read but not kept.
    mFile.ReadByte(nameLength);
    uint8_t name[255];
    mFile.ReadExactly(name, nameLength);
    bool accepted = false;
    for (const char* type : kAcceptedCompressionTypes) {
      accepted = accepted || IsCompressionType(type);
    }
    if (!accepted) {
      RefuseAifFile(u"Unsupported compressed AIFC file type.");
    }
  }

  mFile.Seek(sound->mDataPosition);
  mFile.ReadUInt32(mDataOffset);
  mFile.ReadUInt32(mBlockSize);
  // The 8 bytes are the two fields just read: with the chunk's data at 54 and an offset of 0, the
  // frames start at 62.
  mDataStart = static_cast<int64_t>(sound->mDataPosition) + mDataOffset + 8;
  // A file cut short holds fewer frames than "COMM" says: only its whole frames are read.
  const int64_t frameBytes = int64_t(bits / 8) * mChannels;
  // An offset that points past the end of the file gives a negative difference, which counts as no
  // data.
  const int64_t available = std::max<int64_t>(static_cast<int64_t>(mFile.Size()) - mDataStart, 0);
  // A 16-bit stereo frame has 4 bytes, so 1002 available bytes hold 250 whole frames, and a stored
  // count of 300 drops to 250.
  mFrameCount = std::min<int64_t>(mStoredFrameCount, available / frameBytes);

  const int byteOrder = IsLittleEndian() ? TFile::kNativeByteOrder : TFile::kBigEndianByteOrder;
  mStream = new TAudioFileStream(mFile, mDataStart, static_cast<uint64_t>(mFrameCount), mChannels, SampleFormat(),
                                 byteOrder);
  mSecondStream = new TAudioFileStream(mFile, mDataStart, static_cast<uint64_t>(mFrameCount), mChannels,
                                       SampleFormat(), byteOrder);
}
