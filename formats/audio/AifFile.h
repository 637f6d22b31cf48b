#pragma once

// TAifFile: the AIFF reader, for AIFF files and uncompressed AIFC files: integers of 8, 16,
// 24 and 32 bits and floats of 32 and 64 bits, big-endian or (AIFC "sowt", "42ni", "23ni")
// little-endian. The IFF chunks are walked by TRiffFile in big-endian order and the frames read
// straight through the file (TAudioFileStream). AIFF files are not written; their loops and
// markers are not read.
//
// The two streams share the file's one handle, as for WAV.

#include "formats/audio/AudioFile.h"
#include "formats/audio/RiffFile.h"

#include <array>
#include <cstdint>

class TAudioFileStream;

class TAifFile : public TAudioFile, public TRiffFile {
public:
  TAifFile();

  TString FormatName() const override;
  void OpenForReading(const TString& path) override;
  // Always throws "Writing AIF files is currently not supported".
  void OpenForWriting(const TString& path, int sampleRate, ESampleFormat sampleFormat, int channels) override;
  void Close() override;
  TPtr<TAudioStream> Stream() const override;
  TPtr<TAudioStream> SecondStream() const override;
  int SampleRate() const override { return mSampleRate; }
  int BitsPerSample() const override { return mBitsPerSample; }
  ESampleFormat SampleFormat() const override;
  int Channels() const override { return mChannels; }
  int64_t FrameCount() const override { return mFrameCount; }

  bool IsFormType(const TString& id) const override;

  // The big-endian 80-bit extended-precision number of the "COMM" chunk, truncated toward
  // zero. False for infinities and NaNs and for rates outside the range of an int.
  static bool DecodeSampleRate(const uint8_t bytes[10], int& rate);

  // The AIFC compression type as its four bytes stand in the file; zeros for plain AIFF.
  const std::array<uint8_t, 4>& CompressionType() const { return mCompressionType; }
  bool IsLittleEndian() const;

private:
  bool IsCompressionType(const char* type) const;

  int16_t mChannels = 0;
  uint32_t mStoredFrameCount = 0;
  int16_t mBitsPerSample = 0;
  int mSampleRate = 0;
  std::array<uint8_t, 4> mCompressionType = {0, 0, 0, 0};
  uint32_t mDataOffset = 0;
  uint32_t mBlockSize = 0;
  int64_t mDataStart = 0;
  int64_t mFrameCount = 0;
  TPtr<TAudioFileStream> mStream;
  TPtr<TAudioFileStream> mSecondStream;
};
