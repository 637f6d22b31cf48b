/*
 * Presents a compressed audio file as up to two streams, each reading through a decoder of its
 * own. Opening creates the first pair; the second is made on demand from the remembered path. The
 * format getters ask the first decoder and fall back to fixed values while there is none.
 */
#include "formats/audio/FfmpegAudioFile.h"

#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "formats/audio/FfmpegAudioFileDecoder.h"
#include "formats/audio/FfmpegAudioFileStream.h"

namespace {

TPtr<TFfmpegAudioFileDecoder> OpenDecoder(const TString& path, const TFileMemory& memory) {
  TPtr<TFfmpegAudioFileDecoder> decoder(new TFfmpegAudioFileDecoder(path, memory));
  // Should this throw, the caller's member is not assigned and keeps its former value.
  decoder->Open();
  return decoder;
}

}  // namespace

TFfmpegAudioFile::TFfmpegAudioFile() = default;

TFfmpegAudioFile::~TFfmpegAudioFile() = default;

TString TFfmpegAudioFile::FormatName() const { return TString(u"MF"); }

const TPtr<TFfmpegAudioFileDecoder>& TFfmpegAudioFile::Decoder() const { return mDecoder; }

void TFfmpegAudioFile::OpenForReading(const TString& path) {
  mSourcePath = path;
  mDecoder = OpenDecoder(path, FileMemory());
  mStream = new TFfmpegAudioFileStream(mDecoder);
}

void TFfmpegAudioFile::OpenForWriting(const TString&, int, ESampleFormat, int) {
  throw TReadableException(ExpandProductPlaceholders(TString(u"Writing MediaFoundation files currently is not supported.")));
}

void TFfmpegAudioFile::Close() {
  // A stream handed out earlier holds its own reference to its decoder, so dropping ours need not
  // end it. The explicit shutdown does: such a stream reads zeros from then on.
  for (TPtr<TFfmpegAudioFileDecoder>* decoder : {&mDecoder, &mSecondDecoder}) {
    if (*decoder) {
      (*decoder)->Shutdown();
    }
  }
  mStream = nullptr;
  mSecondStream = nullptr;
  mDecoder = nullptr;
  mSecondDecoder = nullptr;
}

TPtr<TAudioStream> TFfmpegAudioFile::Stream() const { return mStream; }

TPtr<TAudioStream> TFfmpegAudioFile::SecondStream() const {
  // Null before opening and after Close. Later calls return the same stream, whose separate
  // decoder keeps its reads from moving the position of the first.
  if (!mSecondStream && mDecoder) {
    mSecondDecoder = OpenDecoder(mSourcePath, FileMemory());
    mSecondStream = new TFfmpegAudioFileStream(mSecondDecoder);
  }
  return mSecondStream;
}

int TFfmpegAudioFile::SampleRate() const {
  return mDecoder ? static_cast<int>(mDecoder->WaveFormat().mSamplesPerSecond) : 0;
}

int TFfmpegAudioFile::BitsPerSample() const { return mDecoder ? mDecoder->WaveFormat().mBitsPerSample : 0; }

// Without a decoder this still names 16-bit integers, while BitsPerSample gives 0.
ESampleFormat TFfmpegAudioFile::SampleFormat() const { return mDecoder ? mDecoder->SampleFormat() : kSampleFormatInt16; }

int TFfmpegAudioFile::Channels() const { return mDecoder ? mDecoder->WaveFormat().mChannels : 0; }

int64_t TFfmpegAudioFile::FrameCount() const { return mDecoder ? mDecoder->FrameCount() : 0; }
