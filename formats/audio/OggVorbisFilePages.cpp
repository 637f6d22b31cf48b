/*
 * Cuts a file into Ogg pages with their offsets and gathers one stream's pages into packets, with
 * libogg holding the buffered bytes for both classes.
 */
#include "formats/audio/OggVorbisFilePages.h"

#include "formats/audio/CodecFileSource.h"

namespace {

// What libogg is handed at a time: a page is at most 65,307 bytes, so one or two pieces.
constexpr long kPageReadBytes = 16384;

}  // namespace

TOggPageReader::TOggPageReader(TCodecFileSource& source) : mSource(source) { ogg_sync_init(&mSync); }

TOggPageReader::~TOggPageReader() { ogg_sync_clear(&mSync); }

// The skipped-byte count runs on across seeks; only differences between two readings tell what was
// lost.
bool TOggPageReader::SeekTo(int64_t offset) {
  ogg_sync_reset(&mSync);
  mOffset = offset;
  return offset >= 0 && mSource.Seek(offset);
}

bool TOggPageReader::NextPage(ogg_page& page, int64_t& offset) {
  for (;;) {
    const long taken = ogg_sync_pageseek(&mSync, &page);
    if (taken > 0) {
      offset = mOffset;
      mOffset += taken;
      return true;
    }
    // A negative result is the number of bytes libogg passed over to reach a possible page start:
    // -100 moves the offset on by 100. Zero means that it needs more data.
    if (taken < 0) {
      mOffset -= taken;
      mSkipped -= taken;
      continue;
    }
    char* buffer = ogg_sync_buffer(&mSync, kPageReadBytes);
    const std::size_t got = buffer ? mSource.Read(buffer, kPageReadBytes) : 0;
    if (got == 0 || ogg_sync_wrote(&mSync, static_cast<long>(got)) != 0) {
      return false;
    }
  }
}

TOggPacketStream::TOggPacketStream() { ogg_stream_init(&mState, 0); }

TOggPacketStream::~TOggPacketStream() { ogg_stream_clear(&mState); }

void TOggPacketStream::Reset(uint32_t serial) { ogg_stream_reset_serialno(&mState, static_cast<int>(serial)); }

bool TOggPacketStream::PageIn(ogg_page& page) {
  if (ogg_stream_pagein(&mState, &page) != 0) {
    return false;
  }
  if (mState.body_fill < 0 || static_cast<std::size_t>(mState.body_fill) > kMaxOggPacketBytes) {
    // Drops the oversized packet's bytes, so the stream is empty when the caller sees false.
    ogg_stream_reset(&mState);
    return false;
  }
  return true;
}

int TOggPacketStream::PacketOut(ogg_packet& packet) { return ogg_stream_packetout(&mState, &packet); }
