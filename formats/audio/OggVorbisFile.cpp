/*
 * Presents an Ogg Vorbis file as a read-only audio file: opening, closing and both streams go to
 * one decoder pair, and rate, channels and length are asked of its decoder on each call.
 */
#include "formats/audio/OggVorbisFile.h"

#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "formats/audio/OggVorbisFileDecoder.h"
#include "formats/audio/OggVorbisFileStream.h"

TOggVorbisFile::TOggVorbisFile() = default;

TString TOggVorbisFile::FormatName() const { return TString(u"OGG"); }

const TPtr<TOggVorbisFileDecoder>& TOggVorbisFile::Decoder() const { return mReader.Decoder(); }

TPtr<TAudioStream> TOggVorbisFile::Stream() const { return mReader.Stream(); }

TPtr<TAudioStream> TOggVorbisFile::SecondStream() const { return mReader.SecondStream(); }

// Without a decoder the rate is 0, as are the channels and frame count below.
int TOggVorbisFile::SampleRate() const { return Decoder() ? Decoder()->SampleRate() : 0; }

int TOggVorbisFile::Channels() const { return Decoder() ? Decoder()->Channels() : 0; }

int64_t TOggVorbisFile::FrameCount() const { return Decoder() ? Decoder()->FrameCount() : 0; }

void TOggVorbisFile::OpenForReading(const TString& path) { mReader.Open(path); }

// Throws without touching mReader, so a file already open for reading stays open.
void TOggVorbisFile::OpenForWriting(const TString&, int, ESampleFormat, int) {
  throw TReadableException(ExpandProductPlaceholders(TString(u"Encoding OGG vorbis files is currently not supported.")));
}

void TOggVorbisFile::Close() { mReader.Close(); }
