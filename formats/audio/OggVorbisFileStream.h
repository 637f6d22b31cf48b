#pragma once

// TOggVorbisFileStream: the frames of an Ogg Vorbis file as 16-bit signed integers (sample
// format 2), decoded by its decoder. Nothing is written.

#include "base/core/Ptr.h"
#include "formats/audio/AudioStream.h"

#include <cstdint>

class TOggVorbisFileDecoder;

class TOggVorbisFileStream : public TAudioStream {
public:
  static constexpr int kPreferredBlockSize = 4096;

  explicit TOggVorbisFileStream(const TPtr<TOggVorbisFileDecoder>& decoder);

  int PreferredBlockSize() const override { return kPreferredBlockSize; }
  int64_t WrittenCount() const override { return 0; }
  void ReadRaw(void* buffer, int frames) override;
  void WriteRaw(const void*, int) override {}
  bool Seek(int64_t frame) override;

  const TPtr<TOggVorbisFileDecoder>& Decoder() const { return mDecoder; }

private:
  TPtr<TOggVorbisFileDecoder> mDecoder;
};
