#pragma once

// TDecoderPair: the decoders, streams and file handles of a file read through a decoding
// library (FLAC, Ogg Vorbis). The main decoder reads one handle; the second stream's decoder
// is made on first use on a handle of its own, so that the two streams of a file can be read
// at once from two threads. Releasing detaches the decoders from the handles first: streams
// that callers still hold read silence instead of reaching a closed or dead file.
//
// TDecoder: a counted decoder made on a TFile, with Open (throws when it refuses the file) and
// Detach. TStream: the stream made on a decoder.

#include "base/core/Ptr.h"
#include "base/files/File.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"

#include <cstdint>
#include <vector>

class TAudioStream;

template <class TDecoder, class TStream>
class TDecoderPair {
public:
  TDecoderPair() : mFile(TString()), mSecondFile(TString()) {}
  ~TDecoderPair() { Release(); }
  TDecoderPair(const TDecoderPair&) = delete;
  TDecoderPair& operator=(const TDecoderPair&) = delete;

  // Opens both handles, then the main decoder and its stream. Throws "Failed to open the file
  // for reading." when a handle cannot be opened, and the decoder's refusal. With `memory`, both
  // handles read those bytes (TFile::SetMemory) and the path only names the file.
  void Open(const TString& path, const TFileMemory& memory = {}) {
    mFile.SetPath(path);
    mSecondFile.SetPath(path);
    mFile.SetMemory(memory);
    mSecondFile.SetMemory(memory);
    if (!mFile.Open(TFile::kModeRead) || !mSecondFile.Open(TFile::kModeRead)) {
      throw TReadableException(ExpandProductPlaceholders(TString(u"Failed to open the file for reading.")));
    }
    mDecoder = OpenDecoder(mFile);
    mStream = new TStream(mDecoder);
  }

  const TPtr<TDecoder>& Decoder() const { return mDecoder; }
  TPtr<TAudioStream> Stream() const { return mStream; }
  // Made on first use, then kept; none while nothing is open for reading.
  TPtr<TAudioStream> SecondStream() const {
    if (!mSecondStream && mDecoder && mSecondFile.IsOpen()) {
      mSecondDecoder = OpenDecoder(mSecondFile);
      mSecondStream = new TStream(mSecondDecoder);
    }
    return mSecondStream;
  }

  // Detaches and drops both decoders and streams.
  void Release() {
    mStream = nullptr;
    mSecondStream = nullptr;
    for (TPtr<TDecoder>* decoder : {&mDecoder, &mSecondDecoder}) {
      if (*decoder) {
        (*decoder)->Detach();
        *decoder = nullptr;
      }
    }
  }
  // Release, then both handles closed; the first handle's close result.
  int Close() {
    Release();
    const int result = mFile.Close();
    mSecondFile.Close();
    return result;
  }

  // The first handle, for a writer of the same format.
  TFile& File() { return mFile; }

private:
  static TPtr<TDecoder> OpenDecoder(TFile& file) {
    TPtr<TDecoder> decoder(new TDecoder(file));
    decoder->Open();
    return decoder;
  }

  TPtr<TDecoder> mDecoder;
  mutable TPtr<TDecoder> mSecondDecoder;
  TPtr<TStream> mStream;
  mutable TPtr<TStream> mSecondStream;
  TFile mFile;
  mutable TFile mSecondFile;
};
