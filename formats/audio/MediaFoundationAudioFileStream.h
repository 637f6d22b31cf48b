#pragma once

// TMediaFoundationAudioFileStream: the frames of a compressed audio file, decoded by its decoder.
// Frame count, channels and sample format are the decoder's when the stream is made. Nothing
// is written.

#include "base/core/Ptr.h"
#include "formats/audio/AudioStream.h"

#include <cstdint>

class TMediaFoundationAudioFileDecoder;

class TMediaFoundationAudioFileStream : public TAudioStream {
public:
  static constexpr int kDefaultBlockSize = 8192;

  explicit TMediaFoundationAudioFileStream(const TPtr<TMediaFoundationAudioFileDecoder>& decoder);

  // The codec's frame size, else 8192; 0 once the decoder has no format.
  int PreferredBlockSize() const override;
  int64_t WrittenCount() const override { return 0; }
  // Zeros after the end, after errors and once the decoder was shut down.
  void ReadRaw(void* buffer, int frames) override;
  void WriteRaw(const void*, int) override {}
  bool Seek(int64_t frame) override;

  const TPtr<TMediaFoundationAudioFileDecoder>& Decoder() const { return mDecoder; }

private:
  TPtr<TMediaFoundationAudioFileDecoder> mDecoder;
};
