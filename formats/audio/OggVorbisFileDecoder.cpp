/*
 * Delivers 16-bit frames at any position of a chained Ogg Vorbis file, filling with zeros what
 * cannot be decoded. Open lets the layout count every link first; Read and Seek then bring
 * libvorbis to a frame through PlaceAt, and Produce moves samples out while DecodeNext feeds it
 * packet by packet. mLink and mSample say where decoding stands, mPosition where the caller
 * stands, and Read places decoding anew when the two differ. Sample counts follow the layout and
 * not libvorbis, so DecodeNext has to count packets and holes exactly as the scan did.
 */
#include "formats/audio/OggVorbisFileDecoder.h"

#include <algorithm>
#include <cstring>

#include <xmmintrin.h>

namespace {

// As vorbisfile rounds (to the nearest, ties to even) and clips, so that the frames are those
// of the other decoders. Clipping first gives the same values and lets the conversion be the
// one instruction (lrintf is a call where it may set errno).
int16_t SampleValue(float sample) {
  const float scaled = sample * 32768.0f;
  // A NaN fails every comparison, so the clamp would hand it on unchanged; it becomes silence
  // here.
  if (scaled != scaled) {
    return 0;
  }
  // 0.5 gives 16384, while 1.0 scales to 32768 and is clipped to 32767.
  return static_cast<int16_t>(_mm_cvtss_si32(_mm_set_ss(std::clamp(scaled, -32768.0f, 32767.0f))));
}

}  // namespace

// mPages reads through mSource, so mSource has to stay declared before it. mDsp and mBlock stay
// uninitialised until EnterLink, and mSynthesis tells whether they may be touched.
TOggVorbisFileDecoder::TOggVorbisFileDecoder(TFile& file) : mSource(file), mPages(mSource) {
  vorbis_info_init(&mInfo);
  vorbis_comment_init(&mComment);
}

TOggVorbisFileDecoder::~TOggVorbisFileDecoder() {
  Detach();
  vorbis_comment_clear(&mComment);
  vorbis_info_clear(&mInfo);
}

void TOggVorbisFileDecoder::Open() {
  mLayout.Scan(mSource);
  mFrameCount = mLayout.FrameCount();
  mSampleRate = mLayout.SampleRate();
  mChannels = mLayout.Channels();
  mPosition = 0;
  // Set last: a scan that throws leaves the flag as it was.
  mOpened = true;
}

void TOggVorbisFileDecoder::ClearVorbis() {
  // Torn down in the reverse order of building, since the block hangs on the synthesis state and
  // that on the info. The info and comment are initialised again at once, so that EnterLink and
  // the destructor find them ready.
  if (mSynthesis) {
    vorbis_block_clear(&mBlock);
    vorbis_dsp_clear(&mDsp);
    mSynthesis = false;
  }
  if (mHeadersRead) {
    vorbis_comment_clear(&mComment);
    vorbis_info_clear(&mInfo);
    vorbis_info_init(&mInfo);
    vorbis_comment_init(&mComment);
    mHeadersRead = false;
  }
  mLink = kNoLink;
}

void TOggVorbisFileDecoder::Detach() {
  ClearVorbis();
  mOpened = false;
  mSource.Detach();
}

// The file frame that comes out next; it needs a current link. Samples still inside the trim count
// as the link's first frame: with first frame 1000 and trim 448, samples 100 and 448 both give
// 1000, and sample 500 gives 1052.
int64_t TOggVorbisFileDecoder::CurrentFrame() const {
  const TOggVorbisLink& link = mLayout.Links()[mLink];
  return link.mFirstFrame + std::max<int64_t>(mSample - link.mTrim, 0);
}

bool TOggVorbisFileDecoder::EnterLink(std::size_t index) {
  ClearVorbis();
  const TOggVorbisLink& link = mLayout.Links()[index];
  if (!mPages.SeekTo(link.mOffset)) {
    return false;
  }
  mPackets.Reset(link.mSerial);
  mLink = index;
  mSample = 0;
  mPendingDecoded = 0;
  mPendingSilence = 0;
  mPreviousBlock = -1;
  mHoles = 0;
  mLinkPagesEnded = false;
  // Set before the first header is parsed, so that a half-filled info is cleared as well.
  mHeadersRead = true;
  ogg_packet packet;
  for (int headers = 0; headers < 3;) {
    const int result = mPackets.PacketOut(packet);
    if (result == 0 && NextLinkPage()) {
      continue;
    }
    if (result <= 0 || vorbis_synthesis_headerin(&mInfo, &mComment, &packet) != 0) {
      mLinkPagesEnded = true;  // the scan took these headers: the file changed, or cannot be read
      return true;
    }
    ++headers;
  }
  if (vorbis_synthesis_init(&mDsp, &mInfo) != 0) {
    // As with lost headers, the link stays current without synthesis, and Produce fills its frames
    // with silence so that the frame count still holds.
    mLinkPagesEnded = true;
    return true;
  }
  vorbis_block_init(&mDsp, &mBlock);
  mSynthesis = true;
  return true;
}

bool TOggVorbisFileDecoder::RestartAt(const TOggVorbisSeekEntry& entry) {
  const TOggVorbisLink& link = mLayout.Links()[mLink];
  if (!mPages.SeekTo(entry.mOffset)) {
    return false;
  }
  mPackets.Reset(link.mSerial);
  vorbis_synthesis_restart(&mDsp);
  mSample = entry.mSample;
  mPendingDecoded = 0;
  mPendingSilence = 0;
  mPreviousBlock = -1;
  mHoles = entry.mHoles;
  mLinkPagesEnded = false;
  return true;
}

bool TOggVorbisFileDecoder::PlaceAt(int64_t frame) {
  const std::size_t index = mLayout.LinkOf(frame);
  const TOggVorbisLink& link = mLayout.Links()[index];
  const int64_t sample = frame - link.mFirstFrame + link.mTrim;
  const TOggVorbisSeekEntry* entry = mLayout.EntryBefore(link, sample);
  // Decoding simply runs on when the target lies ahead in the same link and no entry would shorten
  // the way. An entry between the current sample and the target is worth a jump.
  const bool onward = mLink == index && mSample <= sample && (!entry || entry->mSample <= mSample);
  if (!onward) {
    // Within the link decoding starts again at the entry; elsewhere the link's headers come first.
    const bool entered = (mLink == index && mSynthesis && entry) || EnterLink(index);
    if (!entered || (entry && mSynthesis && !RestartAt(*entry))) {
      ClearVorbis();
      return false;
    }
  }
  // Decodes and drops the frames in front of the target. With first frame 10000 and trim 100,
  // frame 10500 is sample 600; from an entry at sample 400 (frame 10300), 200 frames are dropped.
  // The target lies before the link's end, so this does not run into the next link.
  Produce(nullptr, frame - CurrentFrame());
  return CurrentFrame() == frame;
}

bool TOggVorbisFileDecoder::NextLinkPage() {
  const TOggVorbisLink& link = mLayout.Links()[mLink];
  ogg_page page;
  int64_t offset = 0;
  // The offset bounds the link besides the serial, because a later link may carry the same serial
  // number.
  while (mPages.NextPage(page, offset) && offset < link.mEndOffset) {
    if (static_cast<uint32_t>(ogg_page_serialno(&page)) == link.mSerial) {
      return mPackets.PageIn(page);
    }
  }
  return false;
}

// libvorbis refuses a new block while samples of the last one are unread, so whatever it holds
// beyond the layout's count is read off here.
void TOggVorbisFileDecoder::DropDecoded() {
  float** pcm = nullptr;
  const int left = vorbis_synthesis_pcmout(&mDsp, &pcm);
  if (left > 0) {
    vorbis_synthesis_read(&mDsp, left);
  }
  mPendingDecoded = 0;
}

bool TOggVorbisFileDecoder::DecodeNext() {
  if (!mSynthesis) {
    return false;
  }
  const TOggVorbisLink& link = mLayout.Links()[mLink];
  ogg_packet packet;
  for (;;) {
    const int result = mPackets.PacketOut(packet);
    if (result == 0) {
      if (!NextLinkPage()) {
        return false;
      }
      continue;
    }
    if (result < 0) {
      // The packet behind a hole would be laid over one that is not its neighbour: it starts
      // decoding anew and its samples are silence like the lost ones.
      vorbis_synthesis_restart(&mDsp);
      // Holes are numbered from 0 in the order met, as the scan numbered them, so the counter
      // moves on even when the hole left no gap.
      mPendingSilence = mLayout.GapOfHole(link, mHoles++);
      if (mPendingSilence > 0) {
        return true;
      }
      continue;
    }
    // Counted as the layout counted it, whatever libvorbis makes of the packet.
    const long block = vorbis_packet_blocksize(&mInfo, &packet);
    if (block <= 0) {
      continue;
    }
    // A block of 256 after one of 2048 gives (2048 + 256) / 4 = 576 samples; the link's first
    // gives none.
    const int64_t samples = mPreviousBlock < 0 ? 0 : (mPreviousBlock + block) / 4;
    mPreviousBlock = block;
    // Without granule positions libvorbis trims nothing: the layout says what to drop.
    ogg_packet plain = packet;
    plain.granulepos = -1;
    plain.e_o_s = 0;
    int64_t decoded = 0;
    if (vorbis_synthesis(&mBlock, &plain) == 0 && vorbis_synthesis_blockin(&mDsp, &mBlock) == 0) {
      decoded = vorbis_synthesis_pcmout(&mDsp, nullptr);
    }
    // Whatever libvorbis falls short of the count becomes silence: right after a hole it gives 0
    // of 576, so 576 zeros are pending. A surplus is cut off.
    mPendingDecoded = std::min(decoded, samples);
    mPendingSilence = samples - mPendingDecoded;
    if (mPendingDecoded == 0) {
      DropDecoded();
    }
    if (samples > 0) {
      return true;
    }
  }
}

// Each pass does one thing: enters the next link, makes samples pending, or takes from what is
// pending. mSample moves on for dropped samples too, but only those behind the trim count as
// produced.
int64_t TOggVorbisFileDecoder::Produce(int16_t* out, int64_t frames) {
  int64_t produced = 0;
  while (produced < frames && mLink != kNoLink) {
    const TOggVorbisLink& link = mLayout.Links()[mLink];
    const int64_t end = link.mTrim + link.mFrameCount;
    // The end counts from the first decoded sample, trim included; what is pending beyond it is
    // discarded with the link.
    if (mSample >= end) {
      if (mLink + 1 >= mLayout.Links().size()) {
        break;
      }
      if (!EnterLink(mLink + 1)) {
        ClearVorbis();
        break;
      }
      continue;
    }
    if (mPendingDecoded == 0 && mPendingSilence == 0) {
      if (mLinkPagesEnded || !DecodeNext()) {
        // The link's packets ended early: the rest of it is silence.
        mLinkPagesEnded = true;
        mPendingSilence = end - mSample;
      }
      continue;
    }
    // Samples in front of the link's start are dropped without counting.
    const bool trimming = mSample < link.mTrim;
    // With trim 448 and 576 samples pending, the first pass drops 448 and the next has 128 to
    // deliver.
    const int64_t room = trimming ? link.mTrim - mSample : std::min(frames - produced, end - mSample);
    int16_t* target = trimming ? nullptr : out;
    int64_t taken = 0;
    if (mPendingDecoded > 0) {
      taken = std::min(room, mPendingDecoded);
      if (target) {
        float** pcm = nullptr;
        vorbis_synthesis_pcmout(&mDsp, &pcm);
        for (int c = 0; c < mChannels; ++c) {
          const float* samples = c < mInfo.channels ? pcm[c] : nullptr;
          // libvorbis gives one array per channel; stepping by mChannels interleaves them, so
          // channel 1 of a stereo file lands in values 1, 3, 5.
          int16_t* values = target + c;
          for (int64_t f = 0; f < taken; ++f, values += mChannels) {
            *values = samples ? SampleValue(samples[f]) : int16_t{0};
          }
        }
      }
      // Dropped samples have to be read off as well, or libvorbis would hand them out again.
      vorbis_synthesis_read(&mDsp, static_cast<int>(taken));
      mPendingDecoded -= taken;
      if (mPendingDecoded == 0) {
        DropDecoded();
      }
    } else {
      taken = std::min(room, mPendingSilence);
      if (target) {
        std::fill(target, target + taken * mChannels, int16_t{0});
      }
      mPendingSilence -= taken;
    }
    mSample += taken;
    if (!trimming) {
      produced += taken;
      if (out) {
        out += taken * mChannels;
      }
    }
  }
  return produced;
}

void TOggVorbisFileDecoder::Read(void* buffer, int frames) {
  if (frames <= 0 || mChannels <= 0) {
    return;
  }
  int16_t* out = static_cast<int16_t*>(buffer);
  int64_t filled = 0;
  if (mOpened && mPosition < mFrameCount) {
    // Consecutive reads pass the first test and decode straight on; after a failed seek or read
    // the frames differ or no link is set, and decoding is placed again.
    const bool placed = (mLink != kNoLink && CurrentFrame() == mPosition) || PlaceAt(mPosition);
    if (placed) {
      filled = Produce(out, std::min<int64_t>(frames, mFrameCount - mPosition));
    }
  }
  // In a file of 1000 frames, a read of 256 at 900 decodes 100 and zeroes 156; the position
  // becomes 1156.
  std::memset(out + filled * mChannels, 0, static_cast<std::size_t>(frames - filled) * mChannels * sizeof(int16_t));
  mPosition += frames;
}

bool TOggVorbisFileDecoder::Seek(int64_t frame) {
  if (frame == mPosition) {
    return true;
  }
  if (!mOpened || frame < 0 || frame > mFrameCount) {
    return false;
  }
  // Counted before the attempt, so failed seeks and seeks to the frame count are included.
  ++mPcmSeekCount;
  // The frame count itself is a valid target with nothing to decode there. On failure mPosition
  // stays, and the next Read finds its way back to it.
  if (frame < mFrameCount && !PlaceAt(frame)) {
    return false;
  }
  mPosition = frame;
  return true;
}
