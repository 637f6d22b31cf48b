#include "formats/audio/WaveFile.h"

#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "formats/audio/AudioFileStream.h"
#include "formats/chunks/ChunkHeader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace {

constexpr const char16_t* kNotAWaveFileText = u"Not a valid WAV file.";
constexpr const char16_t* kUnsupportedFormatText = u"Unsupported file format.";
constexpr const char16_t* kNoFramesText = u"Unsupported file format or corrupt file.";

// The extensible layout's extension: cbSize, valid bits, channel mask and the sub-format,
// a GUID whose first two bytes are the format tag of the data and whose other fourteen are
// fixed for the tags defined that way.
constexpr uint32_t kExtensibleFormatChunkSize = 40;
constexpr uint16_t kExtensionSize = 22;
constexpr uint8_t kSubFormatGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                            0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// A GUID's first three groups (4, 2 and 2 bytes) are numbers in the file's byte order, the
// last eight bytes are bytes: a big-endian file's GUID, turned into the little-endian layout.
void GuidToLittleEndian(uint8_t (&guid)[16]) {
  std::swap(guid[0], guid[3]);
  std::swap(guid[1], guid[2]);
  std::swap(guid[4], guid[5]);
  std::swap(guid[6], guid[7]);
}

// The float tag's layout: the plain one and the (empty) extension size.
constexpr uint32_t kFloatFormatChunkSize = 18;

constexpr std::size_t kCuePointSize = 24;

// Mono is the front centre speaker and stereo front left and right; other counts name no
// speakers, which tells readers that the channels have no fixed places.
uint32_t SpeakerMaskOfChannels(int channels) {
  constexpr uint32_t kFrontLeft = 0x1;
  constexpr uint32_t kFrontRight = 0x2;
  constexpr uint32_t kFrontCentre = 0x4;
  if (channels == 1) {
    return kFrontCentre;
  }
  return channels == 2 ? kFrontLeft | kFrontRight : 0;
}

[[noreturn]] void RefuseWaveFile(const char16_t* text) { throw TReadableException(ExpandProductPlaceholders(TString(text))); }

uint16_t ReadUInt16(TFile& file) {
  int16_t value = 0;
  file.ReadInt16(value);
  return static_cast<uint16_t>(value);
}

uint32_t ReadUInt32(TFile& file) {
  uint32_t value = 0;
  file.ReadUInt32(value);
  return value;
}

void WriteUInt16(TFile& file, uint16_t value) { file.WriteInt16(static_cast<int16_t>(value)); }
void WriteUInt32(TFile& file, uint32_t value) { file.WriteInt32(static_cast<int32_t>(value)); }

void SeekForWriting(TFile& file, int64_t position) {
  if (!file.Seek(position)) {
    throw TReadableException(FileWriteFailedText());
  }
}

}  // namespace

TWaveFile::TWaveFile() : TRiffFile(TString(u"RIFF")) {}

TString TWaveFile::FormatName() const { return TString(u"WAV"); }

bool TWaveFile::IsFormType(const TString& id) const { return id == u"WAVE"; }

TPtr<TAudioStream> TWaveFile::Stream() const { return mStream; }

TPtr<TAudioStream> TWaveFile::SecondStream() const { return mSecondStream; }

ESampleFormat TWaveFile::SampleFormat() const {
  switch (mFormat.mBitsPerSample) {
    case 8:
      return kSampleFormatUnsigned8;
    case 16:
      return kSampleFormatInt16;
    case 24:
      return kSampleFormatInt24;
    case 32:
      return mIsFloat ? kSampleFormatFloat32 : kSampleFormatInt32;
    case 64:
      return kSampleFormatFloat64;
    default:
      return kSampleFormatUnsigned8;
  }
}

// ---- reading

void TWaveFile::OpenForReading(const TString& path) {
  mFile.SetMemory(FileMemory());
  OpenChunkFile(path, TFile::kModeRead, TFile::kNativeByteOrder);
  // The big-endian container: the same chunks, every number in them big-endian.
  mByteOrder = ContainerId() == FourCharCode(TString(u"RIFX")) ? TFile::kBigEndianByteOrder : TFile::kNativeByteOrder;
  mFile.SetByteOrder(mByteOrder);
  ScanChunks();
  const TRiffChunkHeaderInfo* format = FindChunk(TString(u"fmt "));
  const TRiffChunkHeaderInfo* data = FindChunk(TString(u"data"));
  if (!FindChunk(TString(u"WAVE")) || !format || !data) {
    RefuseWaveFile(kNotAWaveFileText);
  }
  ReadFormatChunk(*format);
  // Every length in time and every pitch divides by the rate; SampleRate answers an int.
  if (mFormat.mSampleRate == 0 || mFormat.mSampleRate > uint32_t(std::numeric_limits<int>::max())) {
    RefuseSampleRate(kUnsupportedFormatText, path);
  }

  mDataPosition = data->mDataPosition;
  mDataSize = data->mSize;
  // A file cut short (an interrupted recording or copy) holds fewer bytes than its header
  // claims: only the whole frames really present are read.
  const uint64_t fileSize = mFile.Size();
  const uint64_t present = fileSize > uint64_t(mDataPosition) ? fileSize - uint64_t(mDataPosition) : 0;
  const uint64_t frameSize = uint64_t(mFormat.mChannels) * (uint32_t(mFormat.mBitsPerSample) / 8);
  mFrameCount = std::min<uint64_t>(mDataSize, present) / frameSize;
  if (mFrameCount == 0) {
    RefuseWaveFile(kNoFramesText);
  }
  ReadSamplerChunk();
  ReadCueChunk();

  mStream = new TAudioFileStream(mFile, mDataPosition, mFrameCount, Channels(), SampleFormat(), mByteOrder);
  mSecondStream = new TAudioFileStream(mFile, mDataPosition, mFrameCount, Channels(), SampleFormat(), mByteOrder);
}

void TWaveFile::ReadFormatChunk(const TRiffChunkHeaderInfo& chunk) {
  mFile.Seek(chunk.mDataPosition);
  mFormat.mFormatTag = ReadUInt16(mFile);
  mFormat.mChannels = ReadUInt16(mFile);
  mFormat.mSampleRate = ReadUInt32(mFile);
  mFormat.mByteRate = ReadUInt32(mFile);
  mFormat.mBlockAlign = ReadUInt16(mFile);
  mFormat.mBitsPerSample = ReadUInt16(mFile);

  const uint16_t tag = mFormat.mFormatTag;
  const uint16_t bits = mFormat.mBitsPerSample;
  bool validForTag = tag == kFormatTagPcm || tag == kFormatTagFloat || tag == kFormatTagExtensible;
  // Without a sub-format the bits decide: 32-bit data of the float and extensible tags is
  // float, every 64-bit file is (64-bit data of the plain PCM tag is how such files were
  // written before), and the float tag's 8, 16 and 24 bits are integers.
  mIsFloat = tag != kFormatTagPcm;
  if (tag == kFormatTagExtensible && chunk.mSize >= kExtensibleFormatChunkSize) {
    const uint16_t extensionSize = ReadUInt16(mFile);
    ReadUInt16(mFile);  // valid bits per sample: the container's bits are what is stored
    ReadUInt32(mFile);  // channel mask
    uint8_t subFormat[16];
    mFile.ReadExactly(subFormat, sizeof subFormat);
    // Big-endian files come in two forms: the GUID's number groups big-endian (scipy,
    // libsndfile), or the data's tag as a big-endian 16-bit value in front of the
    // little-endian rest (sox).
    if (IsBigEndian()) {
      if (std::memcmp(subFormat + 2, kSubFormatGuidTail, sizeof kSubFormatGuidTail) == 0) {
        std::swap(subFormat[0], subFormat[1]);
      } else {
        GuidToLittleEndian(subFormat);
      }
    }
    // A shorter extension holds no sub-format: the bits decide as above.
    if (extensionSize >= kExtensionSize) {
      if (std::memcmp(subFormat + 2, kSubFormatGuidTail, sizeof kSubFormatGuidTail) != 0) {
        RefuseWaveFile(kUnsupportedFormatText);
      }
      // The data's own format tag. No sample format holds 64-bit integers: read as floats
      // they would be noise.
      const uint16_t dataFormatTag = static_cast<uint16_t>(subFormat[0] | (subFormat[1] << 8));
      mIsFloat = dataFormatTag == kFormatTagFloat;
      validForTag = dataFormatTag == kFormatTagPcm ? bits != 64 : mIsFloat && (bits == 32 || bits == 64);
    }
  }

  const bool knownBits = bits == 8 || bits == 16 || bits == 24 || bits == 32 || bits == 64;
  const uint32_t expectedByteRate = (uint32_t(mFormat.mChannels) * mFormat.mSampleRate * bits) >> 3;
  if (!knownBits || !validForTag || mFormat.mChannels == 0 || mFormat.mByteRate != expectedByteRate) {
    RefuseWaveFile(kUnsupportedFormatText);
  }
}

void TWaveFile::ReadSamplerChunk() {
  mSampler = TSampler();
  const TRiffChunkHeaderInfo* chunk = FindChunk(TString(u"smpl"));
  if (!chunk) {
    return;
  }
  try {
    mFile.Seek(chunk->mDataPosition);
    TSampler sampler;
    for (uint32_t* field : {&sampler.mManufacturer, &sampler.mProduct, &sampler.mSamplePeriod,
                            &sampler.mMidiUnityNote, &sampler.mMidiPitchFraction, &sampler.mSmpteFormat,
                            &sampler.mSmpteOffset, &sampler.mLoopCount, &sampler.mSamplerDataSize}) {
      *field = ReadUInt32(mFile);
    }
    if (static_cast<int32_t>(sampler.mLoopCount) > 0) {
      TSamplerLoop& loop = sampler.mLoop;
      mFile.ReadExactly(loop.mCuePointId, sizeof loop.mCuePointId);
      for (uint32_t* field : {&loop.mType, &loop.mStart, &loop.mEnd, &loop.mFraction, &loop.mPlayCount}) {
        *field = ReadUInt32(mFile);
      }
    }
    mSampler = sampler;
  } catch (const TReadableException&) {
    // A cut-off sampler chunk costs the loop, not the file.
    mSampler = TSampler();
  }
}

void TWaveFile::ReadCueChunk() {
  mCuePoints.clear();
  const TRiffChunkHeaderInfo* chunk = FindChunk(TString(u"cue "));
  if (!chunk) {
    return;
  }
  try {
    mFile.Seek(chunk->mDataPosition);
    const uint32_t count = ReadUInt32(mFile);
    // The count sizes the list: it may not promise more points than the chunk, or the file
    // behind the chunk's start, can hold.
    const uint64_t fileSize = mFile.Size();
    const uint64_t available = std::min<uint64_t>(
        chunk->mSize, fileSize > chunk->mDataPosition ? fileSize - chunk->mDataPosition : 0);
    if (available < 4 || count > (available - 4) / kCuePointSize) {
      throw TReadableException(UnexpectedEndOfFileText());
    }
    mCuePoints.resize(count);
    for (TCuePoint& point : mCuePoints) {
      point.mId = ReadUInt32(mFile);
      point.mPosition = ReadUInt32(mFile);
      mFile.ReadExactly(point.mChunkId, sizeof point.mChunkId);
      point.mChunkStart = ReadUInt32(mFile);
      point.mBlockStart = ReadUInt32(mFile);
      point.mSampleOffset = ReadUInt32(mFile);
    }
  } catch (const TReadableException&) {
    // A damaged cue chunk costs the markers, not the file.
    mCuePoints.clear();
  }
}

// ---- loops and markers

EAudioLoopMode TWaveFile::LoopMode() const { return SamplerLoopMode(mSampler); }

int TWaveFile::SetLoop(EAudioLoopMode mode, int32_t start, int32_t end) { return SetSamplerLoop(mSampler, mode, start, end); }

std::vector<int64_t> TWaveFile::Markers() const {
  std::vector<int64_t> markers;
  markers.reserve(mCuePoints.size());
  for (const TCuePoint& point : mCuePoints) {
    markers.push_back(point.mPosition != 0 ? point.mPosition : point.mSampleOffset);
  }
  return markers;
}

void TWaveFile::SetMarkers(const std::vector<int64_t>& positions) {
  mCuePoints.assign(positions.size(), TCuePoint());
  for (std::size_t i = 0; i < positions.size(); ++i) {
    TCuePoint& point = mCuePoints[i];
    point.mId = static_cast<uint32_t>(i);
    point.mPosition = static_cast<uint32_t>(positions[i]);
    point.mSampleOffset = point.mPosition;
  }
}

// ---- writing

void TWaveFile::OpenForWriting(const TString& path, int sampleRate, ESampleFormat sampleFormat, int channels) {
  // Refused before the file exists: no reader (ours included) takes a file without a rate.
  if (sampleRate <= 0) {
    RefuseSampleRate(kUnsupportedFormatText, path);
  }
  const uint32_t bits = static_cast<uint32_t>(BitsPerSampleOfFormat(sampleFormat));
  mIsFloat = sampleFormat == kSampleFormatFloat32 || sampleFormat == kSampleFormatFloat64;
  // The WAV rules: integers wider than 16 bits and more than two channels take the extensible
  // layout (readers take a plain tag 1 as at most 16-bit stereo); every format but plain PCM
  // carries the extension size, and its data length in frames in a "fact" chunk.
  const bool extensible = channels > 2 || (!mIsFloat && bits > 16);
  const uint16_t dataTag = mIsFloat ? kFormatTagFloat : kFormatTagPcm;
  mFormat.mFormatTag = extensible ? kFormatTagExtensible : dataTag;
  mFormat.mChannels = static_cast<uint16_t>(channels);
  mFormat.mSampleRate = static_cast<uint32_t>(sampleRate);
  mFormat.mBitsPerSample = static_cast<uint16_t>(bits);
  mFormat.mBlockAlign = static_cast<uint16_t>(uint32_t(channels) * bits / 8);
  mFormat.mByteRate = (uint32_t(channels) * bits * uint32_t(sampleRate)) >> 3;

  mFile.SetMemory(Memory());
  mByteOrder = TFile::kNativeByteOrder;
  OpenChunkFile(path, TFile::kModeWrite, TFile::kNativeByteOrder);
  SeekForWriting(mFile, 8);
  mFile.WriteExactly("WAVE", 4);
  const uint32_t formatSize = extensible ? kExtensibleFormatChunkSize : (mIsFloat ? kFloatFormatChunkSize : 16);
  WriteChunkHeader(TChunkHeader{FourCharCode(TString(u"fmt ")), formatSize}, mFile);
  WriteUInt16(mFile, mFormat.mFormatTag);
  WriteUInt16(mFile, mFormat.mChannels);
  WriteUInt32(mFile, mFormat.mSampleRate);
  WriteUInt32(mFile, mFormat.mByteRate);
  WriteUInt16(mFile, mFormat.mBlockAlign);
  WriteUInt16(mFile, mFormat.mBitsPerSample);
  if (extensible) {
    WriteUInt16(mFile, kExtensionSize);
    WriteUInt16(mFile, mFormat.mBitsPerSample);  // every bit of the container is valid
    WriteUInt32(mFile, SpeakerMaskOfChannels(channels));
    WriteUInt16(mFile, dataTag);
    mFile.WriteExactly(kSubFormatGuidTail, sizeof kSubFormatGuidTail);
  } else if (mIsFloat) {
    WriteUInt16(mFile, 0);
  }
  mFactPosition = 0;
  if (mIsFloat) {
    WriteChunkHeader(TChunkHeader{FourCharCode(TString(u"fact")), 4}, mFile);
    mFactPosition = mFile.Position();
    WriteUInt32(mFile, 0);
  }
  WriteChunkHeader(TChunkHeader{FourCharCode(TString(u"data")), 0}, mFile);
  mDataSize = 0;
  mDataPosition = mFile.Position();
  mFrameCount = 0;
  // The stream takes frames in the format SampleFormat reports: signed 8-bit and unknown
  // codes are written as unsigned 8-bit.
  mStream = new TAudioFileStream(mFile, mDataPosition, 0, channels, SampleFormat(), TFile::kNativeByteOrder);
}

void TWaveFile::Close() {
  if (mFile.IsOpen() && mFile.Mode() == TFile::kModeWrite) {
    WriteTrailingChunks();
  }
  CloseChunkFile();
}

void TWaveFile::WriteTrailingChunks() {
  mDataSize = static_cast<uint32_t>(mStream ? mStream->WrittenCount() : 0);
  SeekForWriting(mFile, mDataPosition - 4);
  WriteUInt32(mFile, mDataSize);
  if (mFactPosition != 0 && mFormat.mBlockAlign != 0) {
    SeekForWriting(mFile, mFactPosition);
    WriteUInt32(mFile, mDataSize / mFormat.mBlockAlign);
  }
  SeekForWriting(mFile, static_cast<int64_t>(mFile.Size()));
  if (mDataSize & 1) {
    mFile.WriteByte(0);
  }
  if (!mCuePoints.empty()) {
    const uint32_t size = static_cast<uint32_t>(4 + kCuePointSize * mCuePoints.size());
    WriteChunkHeader(TChunkHeader{FourCharCode(TString(u"cue ")), size}, mFile);
    WriteUInt32(mFile, static_cast<uint32_t>(mCuePoints.size()));
    for (const TCuePoint& point : mCuePoints) {
      WriteUInt32(mFile, point.mId);
      WriteUInt32(mFile, point.mPosition);
      mFile.WriteExactly(point.mChunkId, sizeof point.mChunkId);
      WriteUInt32(mFile, point.mChunkStart);
      WriteUInt32(mFile, point.mBlockStart);
      WriteUInt32(mFile, point.mSampleOffset);
    }
  }
  if (static_cast<int32_t>(mSampler.mLoopCount) > 0) {
    const uint32_t size = 36 + 24 * mSampler.mLoopCount + mSampler.mSamplerDataSize;
    WriteChunkHeader(TChunkHeader{FourCharCode(TString(u"smpl")), size}, mFile);
    for (uint32_t field : {mSampler.mManufacturer, mSampler.mProduct, mSampler.mSamplePeriod,
                           mSampler.mMidiUnityNote, mSampler.mMidiPitchFraction, mSampler.mSmpteFormat,
                           mSampler.mSmpteOffset, mSampler.mLoopCount, mSampler.mSamplerDataSize}) {
      WriteUInt32(mFile, field);
    }
    const TSamplerLoop& loop = mSampler.mLoop;
    mFile.WriteExactly(loop.mCuePointId, sizeof loop.mCuePointId);
    for (uint32_t field : {loop.mType, loop.mStart, loop.mEnd, loop.mFraction, loop.mPlayCount}) {
      WriteUInt32(mFile, field);
    }
    if (size & 1) {
      mFile.WriteByte(0);
    }
  }
}
