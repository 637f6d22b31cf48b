#pragma once

// TOggVorbisFileLayout: where the frames of an Ogg Vorbis file lie, taken at opening from one
// pass over its pages that counts the samples of every audio packet without decoding it.
//
// Every packet counts, those that share a page with the headers too (encoders of 2002 put the
// first audio packets on the setup header's page): a packet of block size b after one of block
// size a decodes to a/4 + b/4 samples, the first of a stream to none. The granule positions
// only place the samples: the first one that ends audio tells how much of the start is to be
// dropped, the last how much of the end, and one behind a hole (damaged or missing pages) how
// much silence the lost packets leave. So the frame count is what decoding the packets gives,
// never more; where granule positions claim more than the packets hold, they are not believed,
// and a hole's silence is bounded by the bytes that were lost.
//
// A chained file is a row of links, each a logical Vorbis stream with its own headers; its
// frames follow each other. Other logical streams (a second one beside the first, other
// codecs) are passed over. Every link notes a seek entry about every kSeekEntrySpacing bytes:
// where decoding may start again and which sample the packet after the first one there gives.

#include "formats/audio/CodecFileSource.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct TOggVorbisLink {
  uint32_t mSerial = 0;
  // The offset of its first page (the identification header's), and of the next link's first
  // page or the end of the file.
  int64_t mOffset = 0;
  int64_t mEndOffset = 0;
  int mChannels = 0;
  int mSampleRate = 0;
  // The file frame of its first frame, the samples its packets give that are dropped at its
  // start, and the frames it delivers behind them.
  int64_t mFirstFrame = 0;
  int64_t mTrim = 0;
  int64_t mFrameCount = 0;
  // Its seek entries and the silences of its holes, in the layout's lists.
  std::size_t mFirstEntry = 0;
  std::size_t mEntryCount = 0;
  std::size_t mFirstGap = 0;
  std::size_t mGapCount = 0;
};

// Decoding that starts at the page at mOffset, after a reset, gives its first sample at link
// sample mSample (counted from the link's first decoded sample, the trimmed ones included),
// with mHoles holes of the link behind it.
struct TOggVorbisSeekEntry {
  int64_t mOffset = 0;
  int64_t mSample = 0;
  uint32_t mHoles = 0;
};

// The silence that the hole with number mHole (counted from 0 in its link) leaves in front of
// the packets behind it.
struct TOggVorbisGap {
  uint32_t mHole = 0;
  int64_t mSamples = 0;
};

class TOggVorbisFileLayout {
public:
  static constexpr int64_t kSeekEntrySpacing = 32 * 1024;

  // Reads the whole file from its start. Throws TReadableException "File does not appear to
  // be an OGG bitstream." when it holds no Vorbis stream or a link whose headers are missing or
  // damaged, and "There was an unknown error while opening the OGG file." when the first
  // link's headers give no usable rate or channel count.
  void Scan(TCodecFileSource& source);

  const std::vector<TOggVorbisLink>& Links() const { return mLinks; }
  int64_t FrameCount() const { return mFrameCount; }
  // The first link's.
  int SampleRate() const { return mLinks.empty() ? 0 : mLinks.front().mSampleRate; }
  int Channels() const { return mLinks.empty() ? 0 : mLinks.front().mChannels; }

  // The index of the link holding the file frame (frames beyond the last belong to it too).
  std::size_t LinkOf(int64_t frame) const;
  // The last seek entry of the link whose sample lies at or before `sample`; null when none does.
  const TOggVorbisSeekEntry* EntryBefore(const TOggVorbisLink& link, int64_t sample) const;
  // The silence left by the link's hole `hole`: 0 for most.
  int64_t GapOfHole(const TOggVorbisLink& link, uint32_t hole) const;

private:
  std::vector<TOggVorbisLink> mLinks;
  std::vector<TOggVorbisSeekEntry> mEntries;
  std::vector<TOggVorbisGap> mGaps;
  int64_t mFrameCount = 0;

  friend class TOggVorbisLinkScan;
};
