/*
 * Moves blocks of interleaved samples between a caller's buffer and the shared file, changing at
 * most their byte order. Transfers start at the file's current position, which the constructor or
 * Seek sets, and follow on from one another. The sample format picks the file call, and writes
 * also add up their bytes.
 */
#include "formats/audio/AudioFileStream.h"

#include "base/files/File.h"
#include "formats/audio/AudioFile.h"

TAudioFileStream::TAudioFileStream(TFile& file, int64_t dataStart, uint64_t frameCount, int channels,
                                   ESampleFormat sampleFormat, int byteOrder)
    : TAudioStream(frameCount, channels, sampleFormat), mFile(file), mDataStart(dataStart), mByteOrder(byteOrder) {
  // A first transfer without a Seek therefore begins at frame 0.
  mFile.Seek(mDataStart);
}

// With data at byte 44 and 16-bit stereo, frame 1000 lies at 44 + 1000 * 2 * 2 = 4044. The frame
// is not checked against FrameCount.
bool TAudioFileStream::Seek(int64_t frame) {
  return mFile.Seek(mDataStart + frame * Channels() * BytesPerSampleOfFormat(SampleFormat()));
}

void TAudioFileStream::ReadRaw(void* buffer, int frames) {
  if (frames <= 0 || Channels() <= 0) {
    return;
  }
  const TFileByteOrderScope byteOrder(mFile, mByteOrder);
  const std::size_t count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(Channels());
  switch (SampleFormat()) {
    case kSampleFormatUnsigned8:
    case kSampleFormatSigned8:
      mFile.ReadExactly(buffer, count);
      break;
    case kSampleFormatInt16:
      mFile.ReadInt16Array(static_cast<int16_t*>(buffer), count);
      break;
    case kSampleFormatInt24:
      mFile.ReadInt24Array(static_cast<uint8_t*>(buffer), count);
      break;
    // Floats travel as 32-bit words, their bits unchanged in value.
    case kSampleFormatInt32:
    case kSampleFormatFloat32:
      mFile.ReadInt32Array(static_cast<int32_t*>(buffer), count);
      break;
    case kSampleFormatFloat64:
      mFile.ReadInt64Array(static_cast<int64_t*>(buffer), count);
      break;
    default:
      break;
  }
}

void TAudioFileStream::WriteRaw(const void* buffer, int frames) {
  if (frames <= 0 || Channels() <= 0) {
    return;
  }
  const TFileByteOrderScope byteOrder(mFile, mByteOrder);
  const std::size_t count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(Channels());
  switch (SampleFormat()) {
    case kSampleFormatUnsigned8:
    case kSampleFormatSigned8:
      mFile.WriteExactly(buffer, count);
      break;
    case kSampleFormatInt16:
      mFile.WriteInt16Array(static_cast<const int16_t*>(buffer), count);
      break;
    case kSampleFormatInt24:
      mFile.WriteInt24Array(static_cast<const uint8_t*>(buffer), count);
      break;
    case kSampleFormatInt32:
    case kSampleFormatFloat32:
      mFile.WriteInt32Array(static_cast<const int32_t*>(buffer), count);
      break;
    case kSampleFormatFloat64:
      mFile.WriteInt64Array(static_cast<const int64_t*>(buffer), count);
      break;
    // Returns instead of breaking, so that a block that was not written is not counted.
    default:
      return;
  }
  // Reached only when the write did not throw: 1024 stereo frames of 24 bits add 2048 * 3 = 6144.
  // Seek leaves the total alone, so frames written twice count twice.
  mBytesWritten += static_cast<int64_t>(count) * BytesPerSampleOfFormat(SampleFormat());
}
