/*
 * Pairs a decoder with a stream for reading, and builds a second such pair from the remembered
 * path when it is asked for. The getters answer from the first decoder, or with defaults when no
 * file is open.
 */
#include "formats/audio/MediaFoundationAudioFile.h"

#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "formats/audio/MediaFoundationAudioFileDecoder.h"
#include "formats/audio/MediaFoundationAudioFileStream.h"

namespace {

// Returns only a decoder that has opened. If Open throws, the local pointer lets go of the decoder
// and the caller's member is not assigned.
TPtr<TMediaFoundationAudioFileDecoder> OpenDecoder(const TString& path, const TFileMemory& memory) {
  TPtr<TMediaFoundationAudioFileDecoder> decoder(new TMediaFoundationAudioFileDecoder(path, memory));
  decoder->Open();
  return decoder;
}

}  // namespace

TMediaFoundationAudioFile::TMediaFoundationAudioFile() = default;

TMediaFoundationAudioFile::~TMediaFoundationAudioFile() = default;

TString TMediaFoundationAudioFile::FormatName() const { return TString(u"MF"); }

const TPtr<TMediaFoundationAudioFileDecoder>& TMediaFoundationAudioFile::Decoder() const { return mDecoder; }

void TMediaFoundationAudioFile::OpenForReading(const TString& path) {
  mSourcePath = path;
  mDecoder = OpenDecoder(path, FileMemory());
  mStream = new TMediaFoundationAudioFileStream(mDecoder);
}

void TMediaFoundationAudioFile::OpenForWriting(const TString&, int, ESampleFormat, int) {
  throw TReadableException(ExpandProductPlaceholders(TString(u"Writing MediaFoundation files currently is not supported.")));
}

void TMediaFoundationAudioFile::Close() {
  // Shut down explicitly, because a caller may still hold a decoder and dropping the pointers
  // alone would then leave its file open. The second one is null unless SecondStream made it.
  for (TPtr<TMediaFoundationAudioFileDecoder>* decoder : {&mDecoder, &mSecondDecoder}) {
    if (*decoder) {
      (*decoder)->Shutdown();
    }
  }
  mStream = nullptr;
  mSecondStream = nullptr;
  mDecoder = nullptr;
  mSecondDecoder = nullptr;
}

TPtr<TAudioStream> TMediaFoundationAudioFile::Stream() const { return mStream; }

TPtr<TAudioStream> TMediaFoundationAudioFile::SecondStream() const {
  // The check of mDecoder keeps a closed file from being opened again through the path that is
  // still stored. If opening throws, mSecondStream stays null and the next call tries afresh.
  if (!mSecondStream && mDecoder) {
    mSecondDecoder = OpenDecoder(mSourcePath, FileMemory());
    mSecondStream = new TMediaFoundationAudioFileStream(mSecondDecoder);
  }
  return mSecondStream;
}

int TMediaFoundationAudioFile::SampleRate() const {
  return mDecoder ? static_cast<int>(mDecoder->WaveFormat().mSamplesPerSecond) : 0;
}

int TMediaFoundationAudioFile::BitsPerSample() const {
  return mDecoder ? mDecoder->WaveFormat().mBitsPerSample : 0;
}

ESampleFormat TMediaFoundationAudioFile::SampleFormat() const {
  // The fallback matches what the decoder itself answers while it has no wave format.
  return mDecoder ? mDecoder->SampleFormat() : kSampleFormatInt16;
}

int TMediaFoundationAudioFile::Channels() const { return mDecoder ? mDecoder->WaveFormat().mChannels : 0; }

// Opening refuses a stream without a positive count, so 0 here means that no file is open.
int64_t TMediaFoundationAudioFile::FrameCount() const { return mDecoder ? mDecoder->FrameCount() : 0; }
