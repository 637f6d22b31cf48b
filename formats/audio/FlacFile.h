#pragma once

// TFlacFile: the FLAC reader and writer, the program's compressed format for sample data
// (document files keep their samples as FLAC or WAV). Reads and writes signed integers of 8,
// 16, 24 and 32 bits with any channel count the format allows.
//
// The one loop travels in the layout of the WAV "smpl" chunk, inside an APPLICATION metadata
// block with the id "riff": 4 bytes of id, then "smpl", 60 and the sampler record with one
// loop, all little-endian, 72 bytes in the block's length. Writers set the loop before
// Create: the block is written with the metadata at creation. Reading takes the last "riff"
// block that holds a "smpl" chunk; markers are neither read nor written.
//
// The second stream has a decoder and a file handle of its own, made on first use, so the two
// streams of a file can be read at once from two threads.

#include "formats/audio/AudioFile.h"
#include "formats/audio/DecoderPair.h"
#include "formats/audio/WaveFile.h"

#include <array>
#include <cstdint>

class TFlacDecoderFile;
class TFlacEncoderFile;
class TFlacFileStream;

class TFlacFile : public TAudioFile {
public:
  // The "smpl" chunk of the "riff" block: header and body with one loop.
  static constexpr std::size_t kSamplerChunkSize = 68;

  TFlacFile();
  ~TFlacFile() override;

  TString FormatName() const override;
  void OpenForReading(const TString& path) override;
  // Format codes 1 to 4 (signed integers) at 1 to 655350 Hz.
  void OpenForWriting(const TString& path, int sampleRate, ESampleFormat sampleFormat, int channels) override;
  // Finishes a written file (its last block and the final STREAMINFO) and closes every
  // handle. Throws the readable save failure when the end of a written file could not be
  // stored.
  void Close() override;
  TPtr<TAudioStream> Stream() const override;
  // Made on first use, then kept; none for a file being written. Throws like opening when the
  // second decoder refuses the file.
  TPtr<TAudioStream> SecondStream() const override;
  int SampleRate() const override;
  int BitsPerSample() const override;
  ESampleFormat SampleFormat() const override;
  int Channels() const override;
  int64_t FrameCount() const override;
  EAudioLoopMode LoopMode() const override;
  int32_t LoopStart() const override { return static_cast<int32_t>(mSampler.mLoop.mStart); }
  int32_t LoopEnd() const override { return static_cast<int32_t>(mSampler.mLoop.mEnd); }
  int SetLoop(EAudioLoopMode mode, int32_t start, int32_t end) override;

  const TWaveFile::TSampler& Sampler() const { return mSampler; }
  const TPtr<TFlacDecoderFile>& Decoder() const;

  // The chunk as it is written, from a sampler record.
  static std::array<uint8_t, kSamplerChunkSize> SamplerChunk(const TWaveFile::TSampler& sampler);

private:
  void ReadSamplerRecord();
  void ReleaseEncoder();

  TDecoderPair<TFlacDecoderFile, TFlacFileStream> mReader;
  // Writing: the encoder on the reader's first handle, and its stream.
  TPtr<TFlacEncoderFile> mEncoder;
  TPtr<TFlacFileStream> mWriteStream;
  TWaveFile::TSampler mSampler;
};
