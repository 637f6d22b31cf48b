#pragma once

// TAudioFileStream: the frames of an uncompressed file (WAV, AIFF) read and written straight
// through the file stream. The file belongs to the audio file that made the stream; several
// streams over one file share its handle and its position, so each reader seeks before it
// reads when two take turns.

#include "formats/audio/AudioStream.h"

#include <cstdint>

class TFile;

class TAudioFileStream : public TAudioStream {
public:
  static constexpr int kPreferredBlockSize = 8192;

  // Seeks the file to the data start. The byte order is TFile's: kNativeByteOrder
  // (little-endian) or kBigEndianByteOrder.
  TAudioFileStream(TFile& file, int64_t dataStart, uint64_t frameCount, int channels, ESampleFormat sampleFormat,
                   int byteOrder);

  int PreferredBlockSize() const override { return kPreferredBlockSize; }
  // Bytes.
  int64_t WrittenCount() const override { return mBytesWritten; }
  // Sample formats outside 0 to 6 transfer nothing. Short reads throw "Unexpected end of
  // file!", short writes the file's write failure text; the caller's buffer is never changed
  // by a write.
  void ReadRaw(void* buffer, int frames) override;
  void WriteRaw(const void* buffer, int frames) override;
  bool Seek(int64_t frame) override;

private:
  TFile& mFile;
  int64_t mDataStart;
  int64_t mBytesWritten = 0;
  int mByteOrder;
};
