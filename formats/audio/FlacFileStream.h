#pragma once

// TFlacFileStream: the frames of a FLAC file, read through its decoder or written through its
// encoder. Raw frames are interleaved signed integers of the stored width: sample format 1,
// 2, 3 or 4 for 8, 16, 24 and 32 bits. The frame count is the decoder's, also once a read
// found the stream shorter than stated.

#include "base/core/Ptr.h"
#include "formats/audio/AudioStream.h"

#include <cstdint>

class TFlacDecoderFile;
class TFlacEncoderFile;

// Sample format code of FLAC samples of the given depth: 8 -> 1, 16 -> 2, 24 -> 3, else 4.
ESampleFormat FlacSampleFormat(int bitsPerSample);

class TFlacFileStream : public TAudioStream {
public:
  // Reading: the decoder's frame count, channels and depth.
  explicit TFlacFileStream(const TPtr<TFlacDecoderFile>& decoder);
  // Writing: 0 frames, the encoder's channels and depth.
  explicit TFlacFileStream(const TPtr<TFlacEncoderFile>& encoder);

  // The encoder's block size, or the largest block of the file; 4096 when it states none.
  int PreferredBlockSize() const override;
  // Frames.
  int64_t WrittenCount() const override { return mFramesWritten; }
  // Zeros where nothing can be decoded; a stream being written reads nothing.
  void ReadRaw(void* buffer, int frames) override;
  // Throws the readable save failure when the encoder cannot write; a stream being read
  // writes nothing.
  void WriteRaw(const void* buffer, int frames) override;
  bool Seek(int64_t frame) override;

  const TPtr<TFlacDecoderFile>& Decoder() const { return mDecoder; }

protected:
  // The decoder's planes go straight into the floats; a stream being written reads nothing.
  bool ReadFloatPlanes(float* const* buffers, int frames) override;

private:
  // A read that met the end of a stream shorter than its STREAMINFO shortens this stream too.
  void FollowDecoderLength();

  TPtr<TFlacDecoderFile> mDecoder;
  TPtr<TFlacEncoderFile> mEncoder;
  int64_t mFramesWritten = 0;
};
