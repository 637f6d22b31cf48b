#pragma once

// TFlacDecoderFile: one libFLAC decoder over a FLAC file, with the samples it decoded
// buffered for the stream that reads it (TFlacFileStream).
//
// Opening reads the metadata: STREAMINFO and every APPLICATION block with the id "riff" (the
// loop record is kept in one). A stream whose STREAMINFO states no length (written to a pipe)
// is decoded once at opening to count its frames.
//
// The length STREAMINFO states is believed only as far as the file's bytes can hold it: a
// frame takes at least 12 bytes for 65536 samples per channel (a header of 8 bytes with the
// block size in 16 bits, one constant subframe of 16 bits, the 16-bit CRC), or 10 bytes for
// 32768 samples, so no file holds more than 65536 frames per 12 bytes behind its metadata. A
// stream whose frames end before the length it states (a damaged header, a file cut short)
// ends there: the first read that meets the end lowers the total to the frames decoded, and
// the log names the file. Callers that read block after block (TSample's decoding) thus
// learn the real length from TotalSamples as they go.
//
// Reads follow two positions: the requested one, where the next read must start, and the
// decoder's, where the next decoded block starts. The frames of the last decoded block that
// the last read did not take are kept (never more than one block), so a read that starts
// anywhere in them, or where the decoder stands, decodes on; any other asks the library to
// seek first. The library's decoded planes go straight into the caller's buffer, as stored
// samples or as floats, in one pass. Whatever cannot be decoded (past the end, a failed seek,
// a damaged frame) is read as zeros.
//
// Belongs to the thread that reads its stream. Detach, when its file closes, leaves a
// decoder that reads zeros: a stream may outlive its file without reaching a closed file.

#include "base/core/ReferenceCountable.h"
#include "base/text/String.h"
#include "formats/audio/CodecFileSource.h"

#include <FLAC++/decoder.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class TFile;

class TFlacDecoderFile : public FLAC::Decoder::Stream, public TReferenceCountable {
public:
  explicit TFlacDecoderFile(TFile& file);

  // Initialises the library, reads the metadata and counts the frames when STREAMINFO does
  // not. Throws TReadableException with a readable text when the file is refused.
  void Open();
  // Finishes the library and forgets the file.
  void Detach();

  // Frames per channel: STREAMINFO's length within what the file can hold, lowered to the
  // frames decoded once a read met the end of the stream before it. Any thread may ask.
  uint64_t TotalSamples() const { return mTotalSamples.load(std::memory_order_relaxed); }
  // The most frames that `bytes` of frame data can hold.
  static uint64_t MostFramesIn(uint64_t bytes);
  int MaxBlockSize() const { return mMaxBlockSize; }
  int SampleRate() const { return mSampleRate; }
  int BitsPerSample() const { return mBitsPerSample; }
  int Channels() const { return mChannels; }
  // The data of each APPLICATION block with the id "riff" (behind the id), in file order.
  const std::vector<std::vector<uint8_t>>& KeptBlocks() const { return mKeptBlocks; }

  // `frames` interleaved frames from the requested position, each sample in the stored width
  // (1 to 4 bytes, little-endian); zeros where nothing could be decoded. The requested
  // position moves by `frames`.
  void Read(void* buffer, int frames);
  // The same frames as floats at the program's full scale (SampleConversion.h), one buffer
  // per channel of the file.
  void ReadFloats(float* const* channels, int frames);
  // Makes `frame` the requested position. True when the kept frames reach it, else the
  // library's answer to the seek.
  bool Seek(int64_t frame);

  // How often the library was asked to seek (reads that continue decoding never ask).
  int64_t LibrarySeekCount() const { return mLibrarySeekCount; }
  // Bytes held for the kept frames (at most one block of every channel).
  std::size_t KeptFrameBytes() const { return mKept.capacity() * sizeof(int32_t); }

protected:
  ::FLAC__StreamDecoderReadStatus read_callback(FLAC__byte buffer[], size_t* bytes) override;
  ::FLAC__StreamDecoderSeekStatus seek_callback(FLAC__uint64 absoluteByteOffset) override;
  ::FLAC__StreamDecoderTellStatus tell_callback(FLAC__uint64* absoluteByteOffset) override;
  ::FLAC__StreamDecoderLengthStatus length_callback(FLAC__uint64* streamLength) override;
  bool eof_callback() override;
  ::FLAC__StreamDecoderWriteStatus write_callback(const ::FLAC__Frame* frame,
                                                  const FLAC__int32* const buffer[]) override;
  void metadata_callback(const ::FLAC__StreamMetadata* metadata) override;
  void error_callback(::FLAC__StreamDecoderErrorStatus status) override;

private:
  // Where a read puts its frames: interleaved stored samples or float planes.
  struct TSink {
    uint8_t* mRaw = nullptr;
    float* const* mFloats = nullptr;
    std::size_t mWanted = 0;
    std::size_t mDone = 0;
    bool IsFull() const { return mDone >= mWanted; }
  };

  // Decodes frame after frame while `more` answers true and the library can go on.
  template <class TMore>
  void DecodeWhile(TMore more);
  // Drops the kept frames and seeks the library; on failure the decoder's position is
  // unknown, so that the next read seeks again.
  bool SeekLibrary(int64_t frame);
  // The kept frames reach the requested position (or the decoder stands there).
  bool KeptFramesReach(int64_t frame) const;
  // Fills the sink from the requested position, zeros where nothing could be decoded.
  void ReadInto(TSink& sink);
  // Hands `count` frames of the planes (from `offset`) to the sink at its current end; the
  // channels beyond `planeCount` are silent.
  void Deliver(TSink& sink, const FLAC__int32* const planes[], std::size_t offset, std::size_t count,
               std::size_t planeCount);
  std::size_t BytesPerSample() const { return static_cast<std::size_t>(mBitsPerSample / 8); }
  // Lowers the stated length to what the bytes behind the metadata can hold.
  void BoundTotalByFileSize();
  // The stream ended at `frames`, before its stated length: that is its length now.
  void EndStreamAt(uint64_t frames);
  std::size_t KeptFrames() const { return mKeptFrames - mKeptOffset; }

  static constexpr int64_t kUnknownPosition = -1;

  TCodecFileSource mSource;
  // For the log.
  TString mPath;
  std::vector<std::vector<uint8_t>> mKeptBlocks;
  bool mHasStreamInfo = false;
  std::atomic<uint64_t> mTotalSamples = 0;
  // What STREAMINFO states, for the log.
  uint64_t mStatedSamples = 0;
  int mMaxBlockSize = 0;
  int mSampleRate = 0;
  int mBitsPerSample = 0;
  int mChannels = 0;
  // The frame the next decoded block starts at; the kept frames are the ones before it.
  int64_t mDecoderPosition = 0;
  int64_t mRequestedPosition = 0;
  // The surplus of the last decoded block, one plane per channel of mKeptStride samples;
  // frames [mKeptOffset, mKeptFrames) are still to be read.
  std::vector<int32_t> mKept;
  std::size_t mKeptStride = 0;
  std::size_t mKeptFrames = 0;
  std::size_t mKeptOffset = 0;
  // The read in progress; null between reads.
  TSink* mSink = nullptr;
  // While frames are only counted (at opening), nothing is kept.
  bool mCountingFrames = false;
  uint64_t mCountedFrames = 0;
  int64_t mLibrarySeekCount = 0;
};
