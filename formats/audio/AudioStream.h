#pragma once

// TAudioStream: the sample frames of an audio file, read or written in blocks.
//
// Raw frames (ReadRaw, WriteRaw) are interleaved, little-endian, in the stream's sample format
// code (AudioFile.h). ReadFloatFrames and WriteFloatFrames convert between them and one float
// buffer per channel at the program's full scale of +-32768, changing mono to stereo and back
// where that is allowed (SampleConversion.h has the per-sample rules).
//
// The conversions go through scratch memory of the stream: one buffer per thread role and one
// for threads without a role. Threads in different roles may therefore convert on the same
// stream at once; threads without a role must not. A buffer only grows, so once it is large
// enough for the block size a conversion allocates nothing (the file transfer itself is what
// the calling role allows).

#include "base/core/ReferenceCountable.h"
#include "formats/audio/SampleFormat.h"

#include <cstddef>
#include <cstdint>

// One float buffer per channel, each holding at least the block's frame count.
struct TChannelBufferSet {
  float* const* mBuffers = nullptr;
  int mChannelCount = 0;
};

class TAudioStream : public TReferenceCountable {
public:
  TAudioStream(uint64_t frameCount, int channels, ESampleFormat sampleFormat);
  ~TAudioStream() override;
  TAudioStream(const TAudioStream&) = delete;
  TAudioStream& operator=(const TAudioStream&) = delete;

  // 0 for a stream being written.
  uint64_t FrameCount() const { return mFrameCount; }
  int Channels() const { return mChannels; }
  ESampleFormat SampleFormat() const { return mSampleFormat; }

  // Frames per call that the stream handles best.
  virtual int PreferredBlockSize() const = 0;
  // What was written so far: bytes for the uncompressed formats, frames for FLAC.
  virtual int64_t WrittenCount() const = 0;
  virtual void ReadRaw(void* buffer, int frames) = 0;
  virtual void WriteRaw(const void* buffer, int frames) = 0;
  // Moves the read position to a frame; false when that failed.
  virtual bool Seek(int64_t frame) = 0;

  // Reads a block into the buffers. Stream and buffer channels must match, except that a
  // mono stream fills every buffer and a stereo stream may be mixed into one buffer; other
  // layouts and unknown sample formats throw (after the raw read).
  void ReadFloatFrames(const TChannelBufferSet& buffers, int frames);
  // Converts the buffers and writes the block. One buffer may be written to a stereo stream;
  // anything but mono and stereo, and 64-bit floats, throw before anything is written.
  void WriteFloatFrames(const TChannelBufferSet& buffers, int frames);

protected:
  void SetFrameCount(uint64_t frameCount) { mFrameCount = frameCount; }
  // Reads a block straight into one float buffer per channel of the stream, converted as
  // ReadFloatFrames converts; false when the stream has no such path, and ReadFloatFrames
  // converts a raw read instead.
  virtual bool ReadFloatPlanes(float* const* buffers, int frames);

private:
  // The calling role's scratch buffer, grown (with zeros) to at least `size` bytes.
  uint8_t* Scratch(std::size_t size);

  struct TScratch {
    uint8_t* mBytes = nullptr;
    std::size_t mSize = 0;
  };
  // Thread roles 0 to 6, then the threads without a role.
  static constexpr int kScratchCount = 8;

  uint64_t mFrameCount;
  int mChannels;
  ESampleFormat mSampleFormat;
  TScratch mScratch[kScratchCount];
};
