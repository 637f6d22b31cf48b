#pragma once

// TMediaFoundationAudioFileDecoder: one FFmpeg demuxer and decoder over a compressed audio file (AAC,
// AC-3, MP3, M4A, WMA, and WAV data that the WAV reader does not decode itself), delivering
// interleaved uncompressed frames of the first audio stream.
//
// This is the decoder behind the reader of the formats that have no decoder of their own (on
// Windows: the system's source reader). Its failures, log texts ("Media Foundation") and
// silence-on-trouble reads are that reader's: opening throws a readable text after shutting
// everything down; reading logs what went wrong and delivers zeros; seeking logs and answers
// false. FFmpeg needs no start-up of its own (no COM apartment, no platform start), and its
// decoders belong to no thread: each decoder opens its own file handle, so the two streams
// of a file can be read from two threads.
//
// The frames come in the decoder's own sample format, made interleaved: 16- or 32-bit
// integers for integer codecs, 32-bit floats for the lossy codecs that decode to floats (no
// requantisation of what the decoder produced), 64-bit floats where the decoder gives those.
//
// The length is counted at opening from the packets of the stream, less the encoder delay and
// padding that the container marks (gapless MP3 and M4A files report the length that was
// encoded). Seeks are exact to the frame: the reader seeks a little before the target, so
// that the decoder's state is complete again, and drops the frames before the target.
//
// Only the container formats of the compressed audio files are demuxed: a file cannot make the
// reader open other files or addresses (playlists, concatenation scripts).

#include "base/core/ReferenceCountable.h"
#include "base/files/File.h"
#include "base/text/String.h"
#include "formats/audio/CodecFileSource.h"
#include "formats/audio/SampleFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct SwrContext;

class TMediaFoundationAudioFileDecoder : public TReferenceCountable {
public:
  // The wave-format record of the decoded frames.
  struct TWaveFormat {
    uint16_t mFormatTag = 0;  // 1 integer PCM, 3 IEEE float
    uint16_t mChannels = 0;
    uint32_t mSamplesPerSecond = 0;
    uint16_t mBitsPerSample = 0;
  };
  static constexpr uint16_t kFormatTagPcm = 1;
  static constexpr uint16_t kFormatTagFloat = 3;

  // With `memory`, the file's bytes are those, which outlive the decoder (the path only names
  // the file for the format probe and the texts).
  explicit TMediaFoundationAudioFileDecoder(const TString& path, const TFileMemory& memory = {});
  ~TMediaFoundationAudioFileDecoder() override;
  TMediaFoundationAudioFileDecoder(const TMediaFoundationAudioFileDecoder&) = delete;
  TMediaFoundationAudioFileDecoder& operator=(const TMediaFoundationAudioFileDecoder&) = delete;

  // Opens the file, configures the first audio stream and counts its frames. Throws
  // TReadableException "Media Foundation Error: ... (Internal Error: '...')." after a full
  // shutdown when the file cannot be decoded or holds no audio.
  void Open();
  // Releases the file, the demuxer and the decoder; the decoder is in error afterwards.
  void Shutdown();

  bool HasWaveFormat() const { return mHasWaveFormat; }
  // Zeros without a format.
  const TWaveFormat& WaveFormat() const { return mWaveFormat; }
  int64_t FrameCount() const { return mHasWaveFormat ? mFrameCount : 0; }
  // Sample format code of the frames: by bits, floats by tag; 2 without a format.
  ESampleFormat SampleFormat() const;
  // The codec's fixed frame size, 0 when it has none.
  int PreferredBlockSize() const { return mPreferredBlockSize; }
  // Set when the decoder reported an error it cannot go on from, and after Shutdown.
  bool HasFailed() const { return mError; }

  // `frames` frames, zeros after the end or an error.
  void Read(void* buffer, int frames);
  // False without a stream, after an error, or when the demuxer cannot seek.
  bool Seek(int64_t frame);

  // The time, in 100-nanosecond units, at which a seek to the frame asks the demuxer to land:
  // just before the frame, never below 0.
  static int64_t SeekTime(int64_t frame, int sampleRate);

private:
  int OpenInput(TFile& file, TCodecFileSource& source, AVFormatContext*& format, AVIOContext*& io);
  int ConfigureStream();
  void CountFrames();
  // Decodes, converts and appends one frame's samples; false when reading must stop.
  bool AppendFrame();
  void GrowBuffer(std::size_t bytes);
  std::size_t BytesPerFrame() const;
  [[noreturn]] void Fail(const char16_t* errorTemplate, int code);

  TString mPath;
  TFile mFile;
  TFileMemory mMemory;
  TCodecFileSource mSource;
  AVIOContext* mIo = nullptr;
  AVFormatContext* mFormat = nullptr;
  AVCodecContext* mCodec = nullptr;
  SwrContext* mResampler = nullptr;
  AVPacket* mPacket = nullptr;
  AVFrame* mFrame = nullptr;
  int mStreamIndex = -1;
  int mDecoderSampleFormat = -1;  // the codec's AVSampleFormat
  int mOutputSampleFormat = -1;   // its interleaved form

  bool mHasWaveFormat = false;
  TWaveFormat mWaveFormat;
  int mPreferredBlockSize = 0;
  int64_t mFrameCount = 0;
  // The stream's time of frame 0, in its time base.
  int64_t mStartTime = 0;

  // Decoded and converted bytes not yet read.
  uint8_t* mBuffer = nullptr;
  std::size_t mCapacity = 0;
  std::size_t mFill = 0;

  // The frame that the next decoded sample is, when known.
  int64_t mNextFrame = 0;
  bool mNextFrameKnown = true;
  // After a seek: samples before this frame are dropped (-1: none).
  int64_t mSkipUntil = -1;
  int64_t mSeekLanding = 0;
  bool mDraining = false;
  bool mError = false;
};
