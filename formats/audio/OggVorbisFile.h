#pragma once

// TOggVorbisFile: the Ogg Vorbis reader, decoding with libogg and libvorbis
// (TOggVorbisFileDecoder). Frames come as 16-bit signed integers; the files are not written,
// and neither loops nor markers are read.
//
// The second stream has a decoder and a file handle of its own, made on first use, so the two
// streams of a file can be read at once from two threads.

#include "formats/audio/AudioFile.h"
#include "formats/audio/DecoderPair.h"

#include <cstdint>

class TOggVorbisFileDecoder;
class TOggVorbisFileStream;

class TOggVorbisFile : public TAudioFile {
public:
  TOggVorbisFile();

  TString FormatName() const override;
  void OpenForReading(const TString& path) override;
  // Always throws "Encoding OGG vorbis files is currently not supported.".
  void OpenForWriting(const TString& path, int sampleRate, ESampleFormat sampleFormat, int channels) override;
  void Close() override;
  TPtr<TAudioStream> Stream() const override;
  // Made on first use, then kept. Throws like opening when the second decoder refuses the
  // file.
  TPtr<TAudioStream> SecondStream() const override;
  int SampleRate() const override;
  int BitsPerSample() const override { return 16; }
  ESampleFormat SampleFormat() const override { return kSampleFormatInt16; }
  int Channels() const override;
  int64_t FrameCount() const override;

  const TPtr<TOggVorbisFileDecoder>& Decoder() const;

private:
  TDecoderPair<TOggVorbisFileDecoder, TOggVorbisFileStream> mReader;
};
