#include "formats/audio/OggVorbisFile.h"

#include "base/core/ReadableException.h"
#include "base/text/Placeholders.h"
#include "formats/audio/OggVorbisFileDecoder.h"
#include "formats/audio/OggVorbisFileStream.h"

namespace {

[[noreturn]] void Refuse(const char16_t* text) { throw TReadableException(ExpandProductPlaceholders(TString(text))); }

TPtr<TOggVorbisFileDecoder> OpenDecoder(TFile& file) {
  TPtr<TOggVorbisFileDecoder> decoder(new TOggVorbisFileDecoder(file));
  decoder->Open();
  return decoder;
}

}  // namespace

TOggVorbisFile::TOggVorbisFile() : mFile(TString()), mSecondFile(TString()) {}

TOggVorbisFile::~TOggVorbisFile() {
  // Streams that callers still hold must not reach the files that die with this object.
  ReleaseDecoders();
}

TString TOggVorbisFile::FormatName() const { return TString(u"OGG"); }

const TPtr<TOggVorbisFileDecoder>& TOggVorbisFile::Decoder() const { return mDecoder; }

TPtr<TAudioStream> TOggVorbisFile::Stream() const { return mStream; }

TPtr<TAudioStream> TOggVorbisFile::SecondStream() const {
  if (!mSecondStream && mDecoder && mSecondFile.IsOpen()) {
    mSecondDecoder = OpenDecoder(mSecondFile);
    mSecondStream = new TOggVorbisFileStream(mSecondDecoder);
  }
  return mSecondStream;
}

int TOggVorbisFile::SampleRate() const { return mDecoder ? mDecoder->SampleRate() : 0; }

int TOggVorbisFile::Channels() const { return mDecoder ? mDecoder->Channels() : 0; }

int64_t TOggVorbisFile::FrameCount() const { return mDecoder ? mDecoder->FrameCount() : 0; }

void TOggVorbisFile::OpenForReading(const TString& path) {
  mFile.SetPath(path);
  mSecondFile.SetPath(path);
  if (!mFile.Open(TFile::kModeRead) || !mSecondFile.Open(TFile::kModeRead)) {
    Refuse(u"Failed to open the file for reading.");
  }
  mDecoder = OpenDecoder(mFile);
  mStream = new TOggVorbisFileStream(mDecoder);
}

void TOggVorbisFile::OpenForWriting(const TString&, int, int, int) {
  Refuse(u"Encoding OGG vorbis files is currently not supported.");
}

void TOggVorbisFile::ReleaseDecoders() {
  mStream = nullptr;
  mSecondStream = nullptr;
  for (TPtr<TOggVorbisFileDecoder>* decoder : {&mDecoder, &mSecondDecoder}) {
    if (*decoder) {
      (*decoder)->Detach();
      *decoder = nullptr;
    }
  }
}

void TOggVorbisFile::Close() {
  ReleaseDecoders();
  mFile.Close();
  mSecondFile.Close();
}
