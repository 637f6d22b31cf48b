#pragma once

// TFfmpegAudioFileStream: the frames of a compressed audio file, decoded by its decoder.
// Frame count, channels and sample format are the decoder's when the stream is made. Nothing
// is written.

#include "base/core/Ptr.h"
#include "formats/audio/AudioStream.h"

#include <cstdint>

class TFfmpegAudioFileDecoder;

class TFfmpegAudioFileStream : public TAudioStream {
public:
  static constexpr int kDefaultBlockSize = 8192;

  explicit TFfmpegAudioFileStream(const TPtr<TFfmpegAudioFileDecoder>& decoder);
  ~TFfmpegAudioFileStream() override;

  // The codec's frame size, else 8192; 0 once the decoder has no format.
  int PreferredBlockSize() const override;
  int64_t WrittenCount() const override { return 0; }
  // Zeros after the end, after errors and once the decoder was shut down.
  void ReadRaw(void* buffer, int frames) override;
  void WriteRaw(const void*, int) override {}
  bool Seek(int64_t frame) override;

  const TPtr<TFfmpegAudioFileDecoder>& Decoder() const { return mDecoder; }

private:
  TPtr<TFfmpegAudioFileDecoder> mDecoder;
};
