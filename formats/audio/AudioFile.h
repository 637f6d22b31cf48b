#pragma once

// TAudioFile: every single-sample audio file the program reads or writes. A class per format
// parses the header when the file is opened, answers the questions about its format and hands
// out streams (TAudioStream) that read or write the sample frames in blocks.
//
// Readers are chosen by file name: OpenAudioFileForReading offers the file to the readers
// whose patterns match, in a fixed order, and the first whose parser accepts it wins. Each
// reader validates the content itself and refuses with a readable message.
//
// Writing goes in this order: construct the concrete class, SetLoop and SetMarkers, Create,
// then Stream()->WriteFloatFrames in blocks of PreferredBlockSize frames, then Close.
//
// An audio file and its streams belong to one user at a time; the streams use the file's
// handles, so a stream must not be used once its file was closed.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/files/File.h"
#include "base/text/String.h"
#include "formats/audio/SampleFormat.h"

#include <cstdint>
#include <span>
#include <vector>

class TAudioStream;

// A reader's refusal of a file whose sample rate it cannot answer as a positive int (0, below
// one, negative, not a number, too large): every length in time, pitch and resampling ratio
// divides by the rate. Throws TReadableException with the reader's own refusal text followed
// by the file's path.
[[noreturn]] void RefuseSampleRate(const char16_t* refusalText, const TString& path);

// Loop modes (one loop per file). Loop ends are the last frame inside the loop.
enum EAudioLoopMode : int {
  kAudioLoopNone = 0,
  kAudioLoopForward = 1,
  kAudioLoopBackward = 2,
  kAudioLoopPingPong = 3,
};

class TAudioFile : public TReferenceCountable {
public:
  TAudioFile();
  ~TAudioFile() override;

  // "WAV", "AIFF", "FLAC", "OGG", "MF".
  virtual TString FormatName() const = 0;
  // Opens the file, parses the header and makes the main stream; throws TReadableException
  // when the file is refused.
  virtual void OpenForReading(const TString& path) = 0;
  // Creates the file and writes its header; readers that cannot write throw.
  virtual void OpenForWriting(const TString& path, int sampleRate, ESampleFormat sampleFormat, int channels) = 0;
  // Finishes a written file and closes every handle.
  virtual void Close() = 0;
  virtual TPtr<TAudioStream> Stream() const = 0;
  // A second stream over the same file for a second reader.
  virtual TPtr<TAudioStream> SecondStream() const = 0;
  virtual int SampleRate() const = 0;
  virtual int BitsPerSample() const = 0;
  // The sample format code of the frames the streams deliver.
  virtual ESampleFormat SampleFormat() const = 0;
  virtual int Channels() const = 0;
  virtual int64_t FrameCount() const = 0;
  // kAudioLoopNone when there is no usable loop. A format without loops keeps these defaults.
  virtual EAudioLoopMode LoopMode() const { return kAudioLoopNone; }
  // -1 for formats without loops.
  virtual int32_t LoopStart() const { return -1; }
  virtual int32_t LoopEnd() const { return -1; }
  // The loop to be written: 1 when a loop is set, 0 when cleared (always 0 without loops).
  virtual int SetLoop(EAudioLoopMode, int32_t, int32_t) { return 0; }
  virtual std::vector<int64_t> Markers() const;
  virtual void SetMarkers(const std::vector<int64_t>& positions);

  // OpenForReading framed by the open flag and the path: both are set only on success.
  void Open(const TString& path);
  // OpenForWriting framed the same way.
  void Create(const TString& path, int sampleRate, ESampleFormat sampleFormat, int channels);
  // Before Create: the file is written into `bytes` instead of to disk (TFile::SetMemory); the
  // path only names it then. Before Open, for the readers that AudioFileReadsFromMemory names:
  // the file is read from `bytes`, which outlive the file's streams.
  void SetMemory(std::vector<uint8_t>* bytes) { mMemory = TFileMemory{bytes, {}, false}; }
  // Before Open, the same from bytes read in place, never copied or changed.
  void SetReadOnlyMemory(std::span<const uint8_t> bytes) { mMemory = TFileMemory{nullptr, bytes, true}; }
  std::vector<uint8_t>* Memory() const { return mMemory.mBytes; }
  const TFileMemory& FileMemory() const { return mMemory; }

  // Set by a successful Open or Create; the framework never clears it, callers do after
  // closing.
  bool IsOpen() const { return mIsOpen; }
  void SetOpen(bool open) { mIsOpen = open; }
  const TString& Path() const { return mPath; }

private:
  bool mIsOpen = false;
  TString mPath;
  TFileMemory mMemory;
};
