/*
 * Maps a whole Ogg Vorbis file in one pass over its pages, without decoding audio. Scan picks out
 * the pages of one logical stream at a time and hands them to a TOggVorbisLinkScan, which counts
 * samples per packet, appends seek entries and gaps to the layout's shared lists, and in Finish
 * turns granule positions into trim and length. Links are scanned one after another, so each owns
 * a contiguous range of those lists. The lookups at the end search the finished lists by frame,
 * sample or hole number. The decoder repeats this packet and hole counting, so a change to one
 * side has to be made on the other.
 */
#include "formats/audio/OggVorbisFileLayout.h"

#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "formats/audio/OggVorbisFilePages.h"

#include <vorbis/codec.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace {

[[noreturn]] void RefuseOggVorbisFile(const char16_t* text) { throw TReadableException(ExpandProductPlaceholders(TString(text))); }

// A packet takes at least one byte and one lacing value and gives at most 4,096 samples: what
// a hole may have lost is bounded by the bytes that went missing with it.
constexpr int64_t kMaxSamplesPerLostByte = 2048;
// Pages that are simply not there (their sequence numbers jump) are reckoned at this size.
constexpr int64_t kLostPageBytes = 512;
constexpr int64_t kMaxLostPagesPerHole = 64;
// More links than any real chain has; later ones are not read.
constexpr std::size_t kMaxLinks = 65536;

// Granule positions are any 64-bit values the file holds, and a plain signed subtraction could
// overflow, which is undefined. The result sticks at the nearer limit instead.
int64_t SaturatingSub(int64_t a, int64_t b) {
  int64_t result = 0;
  if (__builtin_sub_overflow(a, b, &result)) {
    return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return result;
}

bool IsVorbisIdentificationPage(const ogg_page& page) {
  static const unsigned char kSignature[7] = {1, 'v', 'o', 'r', 'b', 'i', 's'};
  // The length is tested first, so that the comparison stays inside the page body.
  return page.body_len >= 7 && std::memcmp(page.body, kSignature, sizeof kSignature) == 0;
}

}  // namespace

// One link while its pages go by.
class TOggVorbisLinkScan {
public:
  TOggVorbisLinkScan(TOggVorbisFileLayout& layout, uint32_t serial, int64_t offset) : mLayout(layout) {
    vorbis_info_init(&mInfo);
    vorbis_comment_init(&mComment);
    mStream.Reset(serial);
    mLink.mSerial = serial;
    mLink.mOffset = offset;
    mLink.mFirstEntry = layout.mEntries.size();
    mLink.mFirstGap = layout.mGaps.size();
  }
  ~TOggVorbisLinkScan() {
    vorbis_comment_clear(&mComment);
    vorbis_info_clear(&mInfo);
  }
  TOggVorbisLinkScan(const TOggVorbisLinkScan&) = delete;
  TOggVorbisLinkScan& operator=(const TOggVorbisLinkScan&) = delete;

  uint32_t Serial() const { return mLink.mSerial; }
  // Whether a page that starts a stream now starts the next link rather than one beside this.
  bool Ended() const { return mEnded || mSawLaterPage; }
  // Called for pages of every stream. Streams that run side by side all begin before any of them
  // continues, so once a continuing page has gone by, a beginning page belongs to the next link.
  void SawPage(bool beginsStream) { mSawLaterPage = mSawLaterPage || !beginsStream; }

  // Takes pages of this link's serial in file order. The order inside matters: a seek entry is
  // opened before the page's packets are counted, and the granule position is applied after them,
  // because it speaks of the last packet that ends on the page.
  void TakePage(ogg_page& page, int64_t offset, int64_t skippedBytes) {
    if (mEnded) {
      return;
    }
    const long pageNumber = ogg_page_pageno(&page);
    // Page 9 after page 5 means 3 lost pages. The first page has no predecessor and counts none.
    if (mPageNumber >= 0 && pageNumber > mPageNumber + 1) {
      mLostPages = std::min(mLostPages + (pageNumber - mPageNumber - 1), kMaxLostPagesPerHole);
    }
    mPageNumber = pageNumber;
    // mLastEntryOffset starts far below zero, though not so far that the subtraction overflows, so
    // the first page after the headers' pages already opens an entry.
    if (mHeaders == 3 && !mPending && offset - mLastEntryOffset >= TOggVorbisFileLayout::kSeekEntrySpacing) {
      // Decoding from here after a reset drops the packet that began on an earlier page.
      mPending = true;
      mPendingOffset = offset;
      mPendingSkip = ogg_page_continued(&page) ? 1 : 0;
    }
    if (!mStream.PageIn(page)) {
      // A packet beyond every bound: the link ends here.
      mEnded = true;
      mPending = false;
      return;
    }
    int audioPackets = 0;
    ogg_packet packet;
    for (int result = 0; (result = mStream.PacketOut(packet)) != 0;) {
      if (result < 0) {
        if (mHeaders < 3) {
          RefuseOggVorbisFile(u"File does not appear to be an OGG bitstream.");
        }
        ++mHoles;
        mResync = true;
        // The pending entry is given up: the gap becomes known only at a later granule position,
        // so the sample number noted now could be too low.
        mPending = false;
        continue;
      }
      if (mHeaders < 3) {
        if (vorbis_synthesis_headerin(&mInfo, &mComment, &packet) != 0) {
          RefuseOggVorbisFile(u"File does not appear to be an OGG bitstream.");
        }
        ++mHeaders;
        continue;
      }
      // A packet continued from an earlier page still counts towards the samples, but cannot be
      // the one decoding restarts with.
      const bool skipped = mPending && mPendingSkip > 0;
      if (skipped) {
        --mPendingSkip;
      }
      const long block = vorbis_packet_blocksize(&mInfo, &packet);
      if (block <= 0) {
        continue;  // not audio, or damaged: decoding passes over it the same way
      }
      // Has to match DecodeNext. Blocks of 2048, 2048 and 256 add 0, 1024 and 576.
      mSamples += mPreviousBlock < 0 ? 0 : (mPreviousBlock + block) / 4;
      mPreviousBlock = block;
      ++audioPackets;
      if (mPending && !skipped) {
        // Noted after this packet's samples were added, because after a restart it gives none and
        // only prepares the next. If 5000 samples went before and it adds 1024, the entry says
        // 6024.
        mLayout.mEntries.push_back({mPendingOffset, mSamples, mHoles});
        mLastEntryOffset = mPendingOffset;
        mPending = false;
      }
    }
    const int64_t granule = ogg_page_granulepos(&page);
    // A granule position of -1 means that no packet ends on the page. Pages holding headers alone
    // are left out, as they place no audio.
    if (granule >= 0 && audioPackets > 0) {
      TakeGranule(granule, skippedBytes);
    }
    if (ogg_page_eos(&page)) {
      mEnded = true;
    }
  }

  // Throws when the headers are incomplete; otherwise the link as it is placed.
  TOggVorbisLink Finish(int64_t endOffset, int64_t firstFrame) {
    if (mHeaders < 3) {
      RefuseOggVorbisFile(u"File does not appear to be an OGG bitstream.");
    }
    const int64_t decoded = mSamples;
    int64_t end = decoded;
    int64_t trim = 0;
    if (mGranulePages > 0) {
      // The offset is what the granule positions run ahead of the counted samples. If the first is
      // 1000 at 1448 samples, the offset is -448 and 448 samples are trimmed; with a last one of
      // 50000 the end is sample 50448, leaving 50000 frames. A positive offset, as in a recording
      // cut from a longer stream, trims nothing.
      int64_t offset = SaturatingSub(mFirstGranule, mFirstGranuleSamples);
      // A stream of one audio page that ends it: its end is cut, not its beginning.
      if (offset < 0 && mGranulePages == 1 && mSawEndOfStream) {
        // With granule position 300 over 1024 samples, the first 300 are kept; otherwise 724 would
        // be trimmed from the front.
        offset = 0;
      }
      end = std::clamp<int64_t>(SaturatingSub(mLastGranule, offset), 0, decoded);
      // Bounding the offset by -decoded first keeps the negation from overflowing, and bounding
      // the trim by the end keeps the frame count from going negative.
      trim = offset < 0 ? std::min<int64_t>(-std::max<int64_t>(offset, -decoded), end) : 0;
    }
    mLink.mEndOffset = endOffset;
    mLink.mChannels = mInfo.channels;
    mLink.mSampleRate = static_cast<int>(std::clamp<long>(mInfo.rate, 0, std::numeric_limits<int>::max()));
    mLink.mFirstFrame = firstFrame;
    mLink.mTrim = trim;
    mLink.mFrameCount = end - trim;
    mLink.mEntryCount = mLayout.mEntries.size() - mLink.mFirstEntry;
    mLink.mGapCount = mLayout.mGaps.size() - mLink.mFirstGap;
    return mLink;
  }

  // Kept apart from mEnded, which an oversized packet sets as well.
  void NoteEndOfStream() { mSawEndOfStream = true; }

private:
  void TakeGranule(int64_t granule, int64_t skippedBytes) {
    // The first granule position is the anchor the later ones are measured against, so a hole in
    // front of it gets no gap.
    if (mGranulePages == 0) {
      mFirstGranule = granule;
      mFirstGranuleSamples = mSamples;
    } else if (mResync) {
      // Where the packets behind the hole belong, as far as the lost bytes can account for.
      const int64_t target = SaturatingSub(granule, SaturatingSub(mFirstGranule, mFirstGranuleSamples));
      const int64_t lostBytes = (skippedBytes - mSkippedAtGranule) + mLostPages * kLostPageBytes;
      // With the anchor's offset at 0, granule position 20000 and 15000 samples counted, 5000 are
      // missing. 4000 lost bytes could account for 8,192,000, so the gap is 5000; with no lost
      // bytes it would be 0.
      const int64_t gap = std::min(SaturatingSub(target, mSamples), lostBytes * kMaxSamplesPerLostByte);
      if (gap > 0) {
        // Several holes since the last granule position share one gap, filed under the latest.
        // Numbers therefore rise strictly within a link, which GapOfHole's search relies on.
        mLayout.mGaps.push_back({mHoles - 1, gap});
        mSamples += gap;
      }
    }
    mResync = false;
    mLostPages = 0;
    mSkippedAtGranule = skippedBytes;
    ++mGranulePages;
    mLastGranule = granule;
  }

  TOggVorbisFileLayout& mLayout;
  TOggVorbisLink mLink;
  TOggPacketStream mStream;
  vorbis_info mInfo;
  vorbis_comment mComment;
  int mHeaders = 0;
  bool mEnded = false;
  bool mSawLaterPage = false;
  bool mSawEndOfStream = false;
  long mPageNumber = -1;
  int64_t mLostPages = 0;
  // Samples so far, the silences of holes included.
  int64_t mSamples = 0;
  long mPreviousBlock = -1;
  uint32_t mHoles = 0;
  bool mResync = false;
  int64_t mSkippedAtGranule = 0;
  int64_t mGranulePages = 0;
  int64_t mFirstGranule = 0;
  int64_t mFirstGranuleSamples = 0;
  int64_t mLastGranule = 0;
  // The seek entry waiting for its first packet.
  bool mPending = false;
  int64_t mPendingOffset = 0;
  int mPendingSkip = 0;
  int64_t mLastEntryOffset = std::numeric_limits<int64_t>::min() / 2;
};

void TOggVorbisFileLayout::Scan(TCodecFileSource& source) {
  mLinks.clear();
  mEntries.clear();
  mGaps.clear();
  mFrameCount = 0;
  TOggPageReader pages(source);
  if (!pages.SeekTo(0)) {
    RefuseOggVorbisFile(u"File does not appear to be an OGG bitstream.");
  }
  std::unique_ptr<TOggVorbisLinkScan> link;
  auto finish = [&](int64_t endOffset) {
    // The running total is the link's first file frame, so it has to be passed before this link's
    // frames are added.
    const TOggVorbisLink finished = link->Finish(endOffset, mFrameCount);
    mFrameCount += finished.mFrameCount;
    mLinks.push_back(finished);
    link.reset();
  };
  ogg_page page;
  int64_t offset = 0;
  while (pages.NextPage(page, offset)) {
    const bool begins = ogg_page_bos(&page) != 0;
    const uint32_t serial = static_cast<uint32_t>(ogg_page_serialno(&page));
    // A Vorbis stream that begins while the current link is still among beginning pages runs
    // beside it and is passed over.
    if (begins && (!link || link->Ended()) && IsVorbisIdentificationPage(page)) {
      if (link) {
        finish(offset);
      }
      if (mLinks.size() >= kMaxLinks) {
        break;
      }
      link = std::make_unique<TOggVorbisLinkScan>(*this, serial, offset);
    }
    if (!link) {
      continue;
    }
    // Must come after the test for a new link and before pages of other serials are dropped, since
    // those too show that the beginning pages are over.
    link->SawPage(begins);
    if (serial == link->Serial()) {
      // Noted here because TakePage returns early once the link has ended.
      if (ogg_page_eos(&page)) {
        link->NoteEndOfStream();
      }
      link->TakePage(page, offset, pages.SkippedBytes());
    }
  }
  if (link) {
    finish(source.Size());
  }
  if (mLinks.empty()) {
    RefuseOggVorbisFile(u"File does not appear to be an OGG bitstream.");
  }
  if (mLinks.front().mChannels <= 0 || mLinks.front().mSampleRate <= 0) {
    RefuseOggVorbisFile(u"There was an unknown error while opening the OGG file.");
  }
}

// Finds the first link that ends behind the frame, which passes over empty ones: with links of
// 100, 0 and 50 frames, frame 100 is in the third. There must be at least one link.
std::size_t TOggVorbisFileLayout::LinkOf(int64_t frame) const {
  const auto after = std::upper_bound(mLinks.begin(), mLinks.end(), frame,
                                      [](int64_t f, const TOggVorbisLink& link) { return f < link.mFirstFrame + link.mFrameCount; });
  return after == mLinks.end() ? mLinks.size() - 1 : static_cast<std::size_t>(after - mLinks.begin());
}

// With entries at samples 1000, 5000 and 9000, sample 5000 gives the second and 999 gives null.
// The pointer leads into mEntries and holds until the next Scan.
const TOggVorbisSeekEntry* TOggVorbisFileLayout::EntryBefore(const TOggVorbisLink& link, int64_t sample) const {
  const auto first = mEntries.begin() + static_cast<std::ptrdiff_t>(link.mFirstEntry);
  const auto last = first + static_cast<std::ptrdiff_t>(link.mEntryCount);
  const auto after =
      std::upper_bound(first, last, sample, [](int64_t s, const TOggVorbisSeekEntry& entry) { return s < entry.mSample; });
  return after == first ? nullptr : &*(after - 1);
}

// Holes without a listed gap give 0.
int64_t TOggVorbisFileLayout::GapOfHole(const TOggVorbisLink& link, uint32_t hole) const {
  const auto first = mGaps.begin() + static_cast<std::ptrdiff_t>(link.mFirstGap);
  const auto last = first + static_cast<std::ptrdiff_t>(link.mGapCount);
  const auto found =
      std::lower_bound(first, last, hole, [](const TOggVorbisGap& gap, uint32_t h) { return gap.mHole < h; });
  return found != last && found->mHole == hole ? found->mSamples : 0;
}
