#pragma once

// TWaveFile: the WAV reader and writer. Reads PCM and IEEE-float files of 8, 16, 24, 32 and
// 64 bits with any channel count, also in the extensible layout, whose sub-format (where the
// chunk holds one) decides between integer and float; the first loop comes from the "smpl"
// chunk and the markers from the "cue " chunk. A file cut short reads the whole frames it
// holds. Writes PCM and float files (integers of 8 to 32 bits, floats of 32 and
// 64) with the same two chunks behind the data, in the layout the WAV rules ask for: the
// extensible one for integers above 16 bits and for more than two channels, the float tag with
// its extension size and a "fact" chunk for floats, the plain PCM tag otherwise.
//
// The big-endian container ("RIFX" in place of "RIFF", as sox -B, scipy and libsndfile write
// it) is read as its bytes mean: every chunk size, every field and every sample big-endian,
// the extensible sub-format's GUID with its first three groups big-endian. Files are always
// written little-endian.
//
// The streams of a file share its one handle (TAudioFileStream).

#include "formats/audio/AudioFile.h"
#include "formats/audio/RiffFile.h"
#include "formats/audio/SamplerLoop.h"

#include <cstdint>
#include <vector>

class TAudioFileStream;

class TWaveFile : public TAudioFile, public TRiffFile {
public:
  static constexpr uint16_t kFormatTagPcm = 1;
  static constexpr uint16_t kFormatTagFloat = 3;
  static constexpr uint16_t kFormatTagExtensible = 0xFFFE;

  TWaveFile();

  TString FormatName() const override;
  void OpenForReading(const TString& path) override;
  void OpenForWriting(const TString& path, int sampleRate, ESampleFormat sampleFormat, int channels) override;
  void Close() override;
  TPtr<TAudioStream> Stream() const override;
  // None for a file being written.
  TPtr<TAudioStream> SecondStream() const override;
  int SampleRate() const override { return static_cast<int>(mFormat.mSampleRate); }
  int BitsPerSample() const override { return mFormat.mBitsPerSample; }
  ESampleFormat SampleFormat() const override;
  int Channels() const override { return mFormat.mChannels; }
  int64_t FrameCount() const override { return static_cast<int64_t>(mFrameCount); }
  EAudioLoopMode LoopMode() const override;
  int32_t LoopStart() const override { return static_cast<int32_t>(mSampler.mLoop.mStart); }
  int32_t LoopEnd() const override { return static_cast<int32_t>(mSampler.mLoop.mEnd); }
  int SetLoop(EAudioLoopMode mode, int32_t start, int32_t end) override;
  // Each cue point's position, or its sample offset when the position is 0.
  std::vector<int64_t> Markers() const override;
  void SetMarkers(const std::vector<int64_t>& positions) override;

  bool IsFormType(const TString& id) const override;

  // The "fmt " chunk as read or to be written (an extensible file keeps its tag 0xFFFE here;
  // its sub-format decides between integer and float).
  struct TFormat {
    uint16_t mFormatTag = kFormatTagPcm;
    uint16_t mChannels = 2;
    uint32_t mSampleRate = 44100;
    uint32_t mByteRate = 44100 * 4;
    uint16_t mBlockAlign = 4;
    uint16_t mBitsPerSample = 16;
  };
  // The "smpl" chunk's body with its first loop (SamplerLoop.h).
  using TSamplerLoop = TSamplerRecordLoop;
  using TSampler = TSamplerRecord;
  // One record of the "cue " chunk.
  struct TCuePoint {
    uint32_t mId = 0;
    uint32_t mPosition = 0;
    uint8_t mChunkId[4] = {'d', 'a', 't', 'a'};
    uint32_t mChunkStart = 0;
    uint32_t mBlockStart = 0;
    uint32_t mSampleOffset = 0;
  };

  const TFormat& Format() const { return mFormat; }
  const TSampler& Sampler() const { return mSampler; }
  const std::vector<TCuePoint>& CuePoints() const { return mCuePoints; }
  // True for a file read from the big-endian container.
  bool IsBigEndian() const { return mByteOrder != TFile::kNativeByteOrder; }

private:
  void ReadFormatChunk(const TRiffChunkHeaderInfo& chunk);
  void ReadSamplerChunk();
  void ReadCueChunk();
  void WriteTrailingChunks();

  TFormat mFormat;
  // True when 32-bit data is IEEE float: by the extensible sub-format where the chunk holds
  // one, else by the format tag (float or extensible).
  bool mIsFloat = false;
  uint32_t mDataSize = 0;
  int64_t mDataPosition = 0;
  // Where the "fact" chunk's frame count goes; 0 for a file without one.
  int64_t mFactPosition = 0;
  uint64_t mFrameCount = 0;
  // Of the fields and samples: TFile::kNativeByteOrder (RIFF) or kBigEndianByteOrder (RIFX).
  int mByteOrder = TFile::kNativeByteOrder;
  TSampler mSampler;
  std::vector<TCuePoint> mCuePoints;
  TPtr<TAudioFileStream> mStream;
  TPtr<TAudioFileStream> mSecondStream;
};
