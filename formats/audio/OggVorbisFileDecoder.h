#pragma once

// TOggVorbisFileDecoder: one decoder over an Ogg Vorbis file, on libogg and libvorbis,
// delivering 16-bit signed little-endian frames. Opening reads the file's layout
// (TOggVorbisFileLayout): the frame count is the total of all links, and it is exactly the
// frames that decoding gives, in order, the audio packets on the headers' pages included.
// Rate and channels are the first link's; a later link of another channel count gives its
// first channels, and silence for those it lacks.
//
// Reads go on from where the previous read ended, decoding packet after packet; only a Seek
// elsewhere (or the first read after a failed one) starts decoding anew, at the nearest seek
// entry in front of the frame. Whatever cannot be decoded (past the end, a failed seek,
// damaged packets) is read as zeros, and the position still moves by the frames asked for.
//
// Belongs to the thread that reads its stream. Detach, when its file closes, leaves a
// decoder that reads zeros.

#include "base/core/ReferenceCountable.h"
#include "formats/audio/CodecFileSource.h"
#include "formats/audio/OggVorbisFileLayout.h"
#include "formats/audio/OggVorbisFilePages.h"

#include <vorbis/codec.h>

#include <cstdint>

class TFile;

class TOggVorbisFileDecoder : public TReferenceCountable {
public:
  explicit TOggVorbisFileDecoder(TFile& file);
  ~TOggVorbisFileDecoder() override;
  TOggVorbisFileDecoder(const TOggVorbisFileDecoder&) = delete;
  TOggVorbisFileDecoder& operator=(const TOggVorbisFileDecoder&) = delete;

  // Throws TReadableException when the file holds no readable Vorbis stream.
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
  // True when the position is the frame already or decoding could be placed there (any frame
  // up to the frame count); a failed seek leaves the position.
  bool Seek(int64_t frame);

  // How often decoding was placed anew for a Seek.
  int64_t PcmSeekCount() const { return mPcmSeekCount; }

private:
  // Decoding placed at the file frame; false when the file could not be read there.
  bool PlaceAt(int64_t frame);
  // Starts the link from its first page (its headers); false when its pages cannot be reached.
  // A link whose headers do not come back decodes as silence.
  bool EnterLink(std::size_t link);
  // Starts again at a seek entry of the current link.
  bool RestartAt(const TOggVorbisSeekEntry& entry);
  // Up to `frames` frames of the file into `out` (or dropped, with null), link after link;
  // fewer only at the end of the last link.
  int64_t Produce(int16_t* out, int64_t frames);
  // The next packet's samples (or a hole's silence) made pending; false at the end of the
  // link's pages.
  bool DecodeNext();
  bool NextLinkPage();
  int64_t CurrentFrame() const;
  void DropDecoded();
  void ClearVorbis();

  TCodecFileSource mSource;
  TOggVorbisFileLayout mLayout;
  TOggPageReader mPages;
  TOggPacketStream mPackets;
  vorbis_info mInfo;
  vorbis_comment mComment;
  vorbis_dsp_state mDsp;
  vorbis_block mBlock;
  bool mHeadersRead = false;
  bool mSynthesis = false;

  bool mOpened = false;
  int64_t mFrameCount = 0;
  int mSampleRate = 0;
  int mChannels = 0;
  int64_t mPosition = 0;
  int64_t mPcmSeekCount = 0;

  // The link being decoded (none while decoding is not placed), the number within it of the
  // next sample to come, and what is pending in front of the next packet: samples of the
  // current packet from libvorbis, then silence.
  static constexpr std::size_t kNoLink = static_cast<std::size_t>(-1);
  std::size_t mLink = kNoLink;
  int64_t mSample = 0;
  int64_t mPendingDecoded = 0;
  int64_t mPendingSilence = 0;
  long mPreviousBlock = -1;
  uint32_t mHoles = 0;
  bool mLinkPagesEnded = false;
};
