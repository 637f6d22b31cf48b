/*
 * Presents a decoder as an audio stream: reads and seeks are forwarded, so the position is the
 * decoder's own.
 */
#include "formats/audio/MediaFoundationAudioFileStream.h"

#include "formats/audio/AudioFile.h"
#include "formats/audio/MediaFoundationAudioFileDecoder.h"

#include <cstring>

// The decoder must not be null, and its frame count, 0 without a format, is read only here.
TMediaFoundationAudioFileStream::TMediaFoundationAudioFileStream(
    const TPtr<TMediaFoundationAudioFileDecoder>& decoder)
    : TAudioStream(static_cast<uint64_t>(decoder->FrameCount()), decoder->WaveFormat().mChannels,
                   decoder->SampleFormat()),
      mDecoder(decoder) {}

int TMediaFoundationAudioFileStream::PreferredBlockSize() const {
  if (!mDecoder->HasWaveFormat()) {
    return 0;
  }
  const int size = mDecoder->PreferredBlockSize();
  return size > 0 ? size : kDefaultBlockSize;
}

void TMediaFoundationAudioFileStream::ReadRaw(void* buffer, int frames) {
  // A negative count would turn into a huge size in the casts below.
  if (frames <= 0) {
    return;
  }
  if (!mDecoder->HasWaveFormat()) {
    // Sized by the stream's own format: 100 stereo 16-bit frames clear 100 * 2 * 2 = 400 bytes.
    std::memset(buffer, 0,
                static_cast<std::size_t>(frames) * static_cast<std::size_t>(Channels()) *
                    static_cast<std::size_t>(BytesPerSampleOfFormat(SampleFormat())));
    return;
  }
  mDecoder->Read(buffer, frames);
}

bool TMediaFoundationAudioFileStream::Seek(int64_t frame) { return mDecoder->Seek(frame); }
