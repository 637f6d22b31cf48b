#pragma once

// TMediaFoundationAudioFile: the reader of the compressed audio formats that have no decoder of their
// own (AAC, AC-3, MP3, M4A, WMA, and WAV files whose data the WAV reader does not decode),
// through FFmpeg's demuxers, decoders and resampler. On Windows this reader is the one that
// decodes through the system's Media Foundation: it keeps that reader's place in the reader
// order, its format name "MF" and its texts, and it is last in the order, so that a WAV file
// reaches it only when the WAV reader refused it.
//
// Nothing is written; loops and markers are not read. Each stream has a decoder with a file
// handle of its own (the second made on first use), so the two can be read from two threads.

#include "formats/audio/AudioFile.h"

#include <cstdint>

class TMediaFoundationAudioFileDecoder;
class TMediaFoundationAudioFileStream;

class TMediaFoundationAudioFile : public TAudioFile {
public:
  TMediaFoundationAudioFile();
  ~TMediaFoundationAudioFile() override;

  TString FormatName() const override;
  void OpenForReading(const TString& path) override;
  // Always throws "Writing MediaFoundation files currently is not supported.".
  void OpenForWriting(const TString& path, int sampleRate, ESampleFormat sampleFormat, int channels) override;
  void Close() override;
  TPtr<TAudioStream> Stream() const override;
  // Made on first use, then kept. Throws like opening when the second decoder refuses the
  // file.
  TPtr<TAudioStream> SecondStream() const override;
  int SampleRate() const override;
  int BitsPerSample() const override;
  ESampleFormat SampleFormat() const override;
  int Channels() const override;
  int64_t FrameCount() const override;

  const TPtr<TMediaFoundationAudioFileDecoder>& Decoder() const;

private:
  TString mSourcePath;
  TPtr<TMediaFoundationAudioFileDecoder> mDecoder;
  TPtr<TMediaFoundationAudioFileStream> mStream;
  mutable TPtr<TMediaFoundationAudioFileDecoder> mSecondDecoder;
  mutable TPtr<TMediaFoundationAudioFileStream> mSecondStream;
};
