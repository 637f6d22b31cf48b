#pragma once

// Ogg Vorbis files made at run time with libvorbisenc and laid on pages with libogg, for the
// reader's tests and benchmarks: the packets an encoder hands to the Ogg layer, and pages of
// them either as encoders lay them out now (the headers on pages of their own) or with the
// first audio packets on the setup header's page, as libVorbis 1.0 did.

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct TVorbisPacket {
  std::vector<uint8_t> mBytes;
  int64_t mGranule = -1;
  bool mEnd = false;
};

// The three headers, then the audio packets of `frames` frames of `signal` (channel, frame →
// a sample of -1 to 1), at the given variable bit rate quality.
inline std::vector<TVorbisPacket> EncodeVorbisPackets(int rate, int channels, int64_t frames, float quality,
                                                      const std::function<float(int, int64_t)>& signal) {
  vorbis_info info;
  vorbis_info_init(&info);
  std::vector<TVorbisPacket> packets;
  if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
    vorbis_info_clear(&info);
    return packets;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  auto keep = [&](const ogg_packet& packet) {
    packets.push_back({std::vector<uint8_t>(packet.packet, packet.packet + packet.bytes), packet.granulepos,
                       packet.e_o_s != 0});
  };
  ogg_packet headers[3];
  vorbis_analysis_headerout(&dsp, &comment, &headers[0], &headers[1], &headers[2]);
  for (const ogg_packet& header : headers) {
    keep(header);
  }
  auto drain = [&] {
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        keep(packet);
      }
    }
  };
  for (int64_t start = 0; start < frames; start += 1024) {
    const int count = static_cast<int>(std::min<int64_t>(1024, frames - start));
    float** buffer = vorbis_analysis_buffer(&dsp, count);
    for (int c = 0; c < channels; ++c) {
      for (int f = 0; f < count; ++f) {
        buffer[c][f] = signal(c, start + f);
      }
    }
    vorbis_analysis_wrote(&dsp, count);
    drain();
  }
  vorbis_analysis_wrote(&dsp, 0);
  drain();
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return packets;
}

// The bytes of a file of the packets: the identification header alone on the first page, then
// the other two headers with the first `audioOnSetupPage` audio packets flushed onto one page
// (none: the headers alone), then pages as libogg fills them.
inline std::vector<uint8_t> PageVorbisPackets(const std::vector<TVorbisPacket>& packets, std::size_t audioOnSetupPage) {
  ogg_stream_state stream;
  ogg_stream_init(&stream, 0x4c756d62);
  std::vector<uint8_t> file;
  auto write = [&](bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush_fill(&stream, &page, 65536) : ogg_stream_pageout(&stream, &page)) {
      file.insert(file.end(), page.header, page.header + page.header_len);
      file.insert(file.end(), page.body, page.body + page.body_len);
    }
  };
  for (std::size_t i = 0; i < packets.size(); ++i) {
    ogg_packet packet{};
    packet.packet = const_cast<unsigned char*>(packets[i].mBytes.data());
    packet.bytes = static_cast<long>(packets[i].mBytes.size());
    packet.b_o_s = i == 0;
    packet.e_o_s = packets[i].mEnd;
    packet.granulepos = packets[i].mGranule;
    packet.packetno = static_cast<ogg_int64_t>(i);
    ogg_stream_packetin(&stream, &packet);
    const std::size_t audio = i < 3 ? 0 : i - 2;
    if (i == 0 || audio == audioOnSetupPage) {
      write(true);
    } else if (audio > audioOnSetupPage) {
      write(false);
    }
  }
  write(true);
  ogg_stream_clear(&stream);
  return file;
}
