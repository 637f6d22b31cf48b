#pragma once

// The Ogg layer under the Ogg Vorbis reader, on libogg: whole pages with a correct checksum
// from a file, each with its offset, and the packets of one logical stream out of them.
//
// Both keep what they hold bounded: the page reader asks the file for small pieces and libogg
// never holds more than a page and a piece, and the packet stream refuses to gather a packet
// (a stream's unreturned bytes) past kMaxOggPacketBytes, so that a file of one endless packet
// cannot make it hold the whole file.
//
// Each belongs to the thread that reads through it.

#include <ogg/ogg.h>

#include <cstddef>
#include <cstdint>

class TCodecFileSource;

// Larger than any Vorbis packet (an audio packet holds at most a few kilobytes per channel),
// roomy enough for comment headers that carry pictures.
inline constexpr std::size_t kMaxOggPacketBytes = std::size_t{64} << 20;

class TOggPageReader {
public:
  explicit TOggPageReader(TCodecFileSource& source);
  ~TOggPageReader();
  TOggPageReader(const TOggPageReader&) = delete;
  TOggPageReader& operator=(const TOggPageReader&) = delete;

  // Reads on from `offset`, dropping whatever was buffered. False when the file cannot go there.
  bool SeekTo(int64_t offset);
  // The next whole page behind the bytes read so far and the file offset of its first byte;
  // false at the end of the file (or when it cannot be read). Bytes that are no page (a
  // damaged page, a gap of garbage) are passed over and counted in SkippedBytes.
  bool NextPage(ogg_page& page, int64_t& offset);
  int64_t SkippedBytes() const { return mSkipped; }

private:
  TCodecFileSource& mSource;
  ogg_sync_state mSync;
  // The file offset of the first byte libogg holds and has not given out yet.
  int64_t mOffset = 0;
  int64_t mSkipped = 0;
};

class TOggPacketStream {
public:
  TOggPacketStream();
  ~TOggPacketStream();
  TOggPacketStream(const TOggPacketStream&) = delete;
  TOggPacketStream& operator=(const TOggPacketStream&) = delete;

  // Forgets everything gathered and takes the pages of `serial` from now on. A page taken
  // after a reset never reports a hole, and the part of a packet begun on earlier pages is
  // dropped.
  void Reset(uint32_t serial);
  // False when the page is not of the stream (or not a page libogg takes), or when the
  // stream would hold more than kMaxOggPacketBytes; then the stream holds nothing more.
  bool PageIn(ogg_page& page);
  // 1 and a packet, 0 when the pages taken hold no whole packet more, -1 once for each hole
  // (pages missing or damaged) in front of the next packet. The packet's bytes stay valid
  // until the next call of any of these.
  int PacketOut(ogg_packet& packet);

private:
  ogg_stream_state mState;
};
