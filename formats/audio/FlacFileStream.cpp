/*
 * Adapts a FLAC decoder or encoder to the general audio stream interface. Each constructor sets
 * one of the two pointers, and that choice decides which calls do any work: reads and seeks need
 * the decoder, writes the encoder.
 */
#include "formats/audio/FlacFileStream.h"

#include "formats/audio/AudioFile.h"
#include "formats/audio/FlacDecoderFile.h"
#include "formats/audio/FlacEncoderFile.h"

namespace {

constexpr int kDefaultBlockSize = 4096;

}  // namespace

ESampleFormat FlacSampleFormat(int bitsPerSample) {
  switch (bitsPerSample) {
    case 8:
      return kSampleFormatSigned8;
    case 16:
      return kSampleFormatInt16;
    case 24:
      return kSampleFormatInt24;
    default:
      return kSampleFormatInt32;
  }
}

// The base class is built before mDecoder, so its arguments come from the parameter.
TFlacFileStream::TFlacFileStream(const TPtr<TFlacDecoderFile>& decoder)
    : TAudioStream(decoder->TotalSamples(), decoder->Channels(), FlacSampleFormat(decoder->BitsPerSample())),
      mDecoder(decoder) {}

TFlacFileStream::TFlacFileStream(const TPtr<TFlacEncoderFile>& encoder)
    : TAudioStream(0, encoder->Channels(), FlacSampleFormat(encoder->BitsPerSample())), mEncoder(encoder) {}

int TFlacFileStream::PreferredBlockSize() const {
  const int size = mEncoder ? TFlacEncoderFile::kBlockSize : mDecoder->MaxBlockSize();
  return size > 0 ? size : kDefaultBlockSize;
}

// For a stream being written the buffer is left as it was.
void TFlacFileStream::ReadRaw(void* buffer, int frames) {
  if (mDecoder) {
    mDecoder->Read(buffer, frames);
    FollowDecoderLength();
  }
}

void TFlacFileStream::FollowDecoderLength() {
  // The length only ever shrinks: if 10000 frames were stated and the decoder found 9000, the
  // count becomes 9000. It is checked after reading because decoding is what reveals the
  // shortfall.
  if (mDecoder->TotalSamples() < FrameCount()) {
    SetFrameCount(mDecoder->TotalSamples());
  }
}

void TFlacFileStream::WriteRaw(const void* buffer, int frames) {
  if (!mEncoder || frames <= 0) {
    return;
  }
  mEncoder->Write(buffer, frames);
  // Counted only once Write has returned; a throw leaves the count at the frames stored before.
  mFramesWritten += frames;
}

bool TFlacFileStream::ReadFloatPlanes(float* const* buffers, int frames) {
  if (!mDecoder) {
    return false;
  }
  mDecoder->ReadFloats(buffers, frames);
  FollowDecoderLength();
  return true;
}

bool TFlacFileStream::Seek(int64_t frame) { return mDecoder && mDecoder->Seek(frame); }
