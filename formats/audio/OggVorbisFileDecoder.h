#pragma once

// TOggVorbisFileDecoder: one vorbisfile decoder over an Ogg Vorbis file, delivering 16-bit
// signed little-endian frames. The length is the total of all logical streams of the file;
// rate and channels are the first stream's (later links of a chained file are read as they
// come).
//
// Reads start where the previous read ended (or where Seek put them): vorbisfile is asked to
// seek only when its own position is elsewhere. Whatever cannot be decoded (past the end, a
// failed seek, damaged pages) is read as zeros, and the position still moves by the frames
// asked for.
//
// Belongs to the thread that reads its stream. Detach, when its file closes, leaves a
// decoder that reads zeros.

#include "base/core/ReferenceCountable.h"
#include "formats/audio/CodecFileSource.h"

#include <cstdint>

class TFile;
struct OggVorbis_File;

class TOggVorbisFileDecoder : public TReferenceCountable {
public:
  explicit TOggVorbisFileDecoder(TFile& file);
  ~TOggVorbisFileDecoder() override;
  TOggVorbisFileDecoder(const TOggVorbisFileDecoder&) = delete;
  TOggVorbisFileDecoder& operator=(const TOggVorbisFileDecoder&) = delete;

  // Throws TReadableException when vorbisfile refuses the file.
  void Open();
  // Clears the decoder and forgets the file.
  void Detach();

  int64_t FrameCount() const { return mFrameCount; }
  int SampleRate() const { return mSampleRate; }
  int Channels() const { return mChannels; }
  static constexpr int kBitsPerSample = 16;

  // `frames` interleaved 16-bit frames from the position, zeros where nothing was decoded;
  // the position moves by `frames`.
  void Read(void* buffer, int frames);
  // True when the position is the frame already or vorbisfile's seek to it worked; a failed
  // seek leaves the position.
  bool Seek(int64_t frame);

  // How often vorbisfile was asked to seek.
  int64_t PcmSeekCount() const { return mPcmSeekCount; }

private:
  bool PcmSeek(int64_t frame);

  static std::size_t ReadCallback(void* buffer, std::size_t size, std::size_t count, void* source);
  static int SeekCallback(void* source, int64_t offset, int origin);
  static int CloseCallback(void* source);
  static long TellCallback(void* source);

  TCodecFileSource mSource;
  OggVorbis_File* mVorbis = nullptr;
  bool mOpened = false;
  int64_t mFrameCount = 0;
  int mSampleRate = 0;
  int mChannels = 0;
  int64_t mPosition = 0;
  int64_t mPcmSeekCount = 0;
};
