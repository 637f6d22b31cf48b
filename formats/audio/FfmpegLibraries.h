#pragma once

// TFfmpegLibraries: FFmpeg's demuxer, decoder, resampler and utility libraries, opened when a
// compressed file is first decoded rather than when the plug-in library is loaded. A host
// loads the plug-in at every scan; the decoder libraries and the dozens of libraries they
// bring in would otherwise be mapped, relocated and initialised at each of those loads, while
// most sessions never decode a compressed file.
//
// The libraries are the ones the headers were built against (their major version in the
// soname), so the records the headers lay out are those the libraries use. Each entry point
// is a pointer named for the function it reaches.

#include "base/text/String.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

#include <string>

// The entry points the decoder calls, by the library that exports them.
#define LUMBO_FFMPEG_UTIL_FUNCTIONS(X)                                                                       \
  X(av_channel_layout_copy) X(av_channel_layout_default) X(av_channel_layout_uninit) X(av_dict_free)         \
  X(av_dict_set) X(av_dict_set_int) X(av_frame_alloc) X(av_frame_free) X(av_frame_unref) X(av_free)          \
  X(av_freep) X(av_get_packed_sample_fmt) X(av_malloc) X(av_max_alloc) X(av_rescale_q)
#define LUMBO_FFMPEG_RESAMPLE_FUNCTIONS(X) \
  X(swr_alloc_set_opts2) X(swr_convert) X(swr_free) X(swr_get_out_samples) X(swr_init)
#define LUMBO_FFMPEG_CODEC_FUNCTIONS(X)                                                                      \
  X(av_packet_alloc) X(av_packet_free) X(av_packet_get_side_data) X(av_packet_unref)                         \
  X(avcodec_alloc_context3) X(avcodec_find_decoder) X(avcodec_flush_buffers) X(avcodec_free_context)         \
  X(avcodec_open2) X(avcodec_parameters_to_context) X(avcodec_receive_frame) X(avcodec_send_packet)
#define LUMBO_FFMPEG_FORMAT_FUNCTIONS(X)                                                                     \
  X(av_read_frame) X(av_seek_frame) X(avformat_alloc_context) X(avformat_close_input)                        \
  X(avformat_find_stream_info) X(avformat_open_input) X(avio_alloc_context) X(avio_context_free)

class TFfmpegLibraries {
public:
  // The sonames, in the order they are opened (each needs the ones before it).
  struct TNames {
    std::string mUtil;
    std::string mResample;
    std::string mCodec;
    std::string mFormat;
  };
  // The sonames of the libraries the headers describe.
  static TNames InstalledNames();

  // The process's libraries, opened by the first call (from any thread; later calls wait for
  // the first). Once opened, a library stays mapped for the rest of the process.
  static const TFfmpegLibraries& Process();

  // Opens the named libraries and looks up every entry point; on any failure, none is open.
  explicit TFfmpegLibraries(const TNames& names);
  ~TFfmpegLibraries();
  TFfmpegLibraries(const TFfmpegLibraries&) = delete;
  TFfmpegLibraries& operator=(const TFfmpegLibraries&) = delete;

  bool IsLoaded() const { return mLoaded; }
  // Why opening failed (the dynamic loader's text), empty when loaded.
  const TString& Failure() const { return mFailure; }

#define LUMBO_FFMPEG_ENTRY_POINT(name) decltype(&::name) name = nullptr;
  LUMBO_FFMPEG_UTIL_FUNCTIONS(LUMBO_FFMPEG_ENTRY_POINT)
  LUMBO_FFMPEG_RESAMPLE_FUNCTIONS(LUMBO_FFMPEG_ENTRY_POINT)
  LUMBO_FFMPEG_CODEC_FUNCTIONS(LUMBO_FFMPEG_ENTRY_POINT)
  LUMBO_FFMPEG_FORMAT_FUNCTIONS(LUMBO_FFMPEG_ENTRY_POINT)
#undef LUMBO_FFMPEG_ENTRY_POINT

private:
  void* OpenLibrary(const std::string& soname);
  void* EntryPoint(void* library, const char* name);
  void CloseAll();

  static constexpr int kLibraryCount = 4;
  void* mLibraries[kLibraryCount] = {};
  bool mLoaded = false;
  TString mFailure;
};
