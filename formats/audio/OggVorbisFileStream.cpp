/*
 * Hands reads and seeks straight to the decoder, which also supplies the frame count and channels
 * at construction and so must not be null.
 */
#include "formats/audio/OggVorbisFileStream.h"

#include "formats/audio/AudioFile.h"
#include "formats/audio/OggVorbisFileDecoder.h"

TOggVorbisFileStream::TOggVorbisFileStream(const TPtr<TOggVorbisFileDecoder>& decoder)
    : TAudioStream(static_cast<uint64_t>(decoder->FrameCount()), decoder->Channels(), kSampleFormatInt16),
      mDecoder(decoder) {}

void TOggVorbisFileStream::ReadRaw(void* buffer, int frames) { mDecoder->Read(buffer, frames); }

bool TOggVorbisFileStream::Seek(int64_t frame) { return mDecoder->Seek(frame); }
