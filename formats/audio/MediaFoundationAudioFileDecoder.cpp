#include "formats/audio/MediaFoundationAudioFileDecoder.h"

#include "base/core/LogEntry.h"
#include "base/core/Memory.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/ReadableException.h"
#include "formats/audio/AudioFile.h"
#include "formats/audio/FfmpegLibraries.h"

extern "C" {
#include <libavutil/intreadwrite.h>
}

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <mutex>

namespace {

constexpr const char16_t* kLogCategory = u"Media Foundation";

// Opened at the first decode (see FfmpegLibraries.h). Every call below runs after Open found
// them loaded: a decoder whose libraries are missing never gets a stream to read or free.
const TFfmpegLibraries& Ffmpeg() { return TFfmpegLibraries::Process(); }

// The demuxers of the compressed audio files: nothing that reads playlists, scripts or other
// files on behalf of the file.
constexpr const char* kContainerFormats = "aac,ac3,eac3,mp3,mov,asf,wav";
constexpr int kIoBufferSize = 32768;
constexpr int64_t kHundredNanosecondsPerSecond = 10000000;
// How far before a seek target decoding starts again, in seconds: several frames of every
// codec here, so that overlaps and the MP3 bit reservoir are filled again at the target.
constexpr int kSeekPrerollDivisor = 5;

// What a container's header may make FFmpeg allocate follows the bytes the file holds: the
// demuxers take sizes and counts from the file and allocate them before they read, so a few
// bytes could ask for gigabytes. FFmpeg's largest allocation is one setting for the whole
// process: opens take turns, each under the bound of its own file, and decoding runs under
// FFmpeg's default.
constexpr std::size_t kOpenAllocationFloor = std::size_t(8) << 20;
constexpr std::size_t kOpenAllocationPerFileByte = 16;
constexpr std::size_t kDefaultAllocationLimit = INT_MAX;
// The probe reads at most this much of the file, and the stream analysis at most this long a
// stretch of it (microseconds).
constexpr int64_t kProbeBytes = 1 << 20;
constexpr int64_t kAnalyseMicroseconds = 2000000;
std::mutex gOpenAllocationLock;

class TOpenAllocationLimit {
public:
  explicit TOpenAllocationLimit(int64_t fileBytes) : mLock(gOpenAllocationLock) {
    const auto bytes = static_cast<std::size_t>(std::max<int64_t>(fileBytes, 0));
    const std::size_t proportional =
        bytes <= kDefaultAllocationLimit / kOpenAllocationPerFileByte ? bytes * kOpenAllocationPerFileByte
                                                                       : kDefaultAllocationLimit;
    Ffmpeg().av_max_alloc(std::clamp(proportional, kOpenAllocationFloor, kDefaultAllocationLimit));
  }
  ~TOpenAllocationLimit() { Ffmpeg().av_max_alloc(kDefaultAllocationLimit); }
  TOpenAllocationLimit(const TOpenAllocationLimit&) = delete;
  TOpenAllocationLimit& operator=(const TOpenAllocationLimit&) = delete;

private:
  std::lock_guard<std::mutex> mLock;
};

// FFmpeg's errors are negated system error numbers or negated four-character tags; the text
// shows the low 16 bits of the positive code in hexadecimal.
TString ErrorCodeText(int code) { return IntToString(static_cast<int32_t>((-static_cast<int64_t>(code)) & 0xFFFF), TString(u"%x")); }

void Log(const TString& text) { WriteLogEntry(TString(kLogCategory), text); }

// A log template with one "%x" for the error's code.
void LogError(const char16_t* textTemplate, int code) {
  Log(IntToString(static_cast<int32_t>((-static_cast<int64_t>(code)) & 0xFFFF), TString(textTemplate)));
}

// The interleaved form of the decoder's sample format and what it is as a wave format, or
// false for formats that have none here.
bool OutputFormat(AVSampleFormat decoded, AVSampleFormat& output, uint16_t& tag, uint16_t& bits) {
  switch (Ffmpeg().av_get_packed_sample_fmt(decoded)) {
    case AV_SAMPLE_FMT_U8:
      output = AV_SAMPLE_FMT_U8, tag = 1, bits = 8;
      return true;
    case AV_SAMPLE_FMT_S16:
      output = AV_SAMPLE_FMT_S16, tag = 1, bits = 16;
      return true;
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S64:
      output = AV_SAMPLE_FMT_S32, tag = 1, bits = 32;
      return true;
    case AV_SAMPLE_FMT_FLT:
      output = AV_SAMPLE_FMT_FLT, tag = 3, bits = 32;
      return true;
    case AV_SAMPLE_FMT_DBL:
      output = AV_SAMPLE_FMT_DBL, tag = 3, bits = 64;
      return true;
    default:
      return false;
  }
}

int ReadPacket(void* opaque, uint8_t* buffer, int size) {
  const std::size_t got = static_cast<TCodecFileSource*>(opaque)->Read(buffer, static_cast<std::size_t>(std::max(size, 0)));
  return got > 0 ? static_cast<int>(got) : AVERROR_EOF;
}

int64_t SeekPacket(void* opaque, int64_t offset, int whence) {
  TCodecFileSource& source = *static_cast<TCodecFileSource*>(opaque);
  if (whence & AVSEEK_SIZE) {
    return source.Size();
  }
  int64_t base = 0;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
      break;
    case SEEK_CUR:
      base = source.Position();
      break;
    case SEEK_END:
      base = source.Size();
      break;
    default:
      return AVERROR(EINVAL);
  }
  if (base < 0 || !source.Seek(base + offset)) {
    return AVERROR(EIO);
  }
  return base + offset;
}

void FreeIo(AVIOContext*& io) {
  if (io) {
    Ffmpeg().av_freep(&io->buffer);
    Ffmpeg().avio_context_free(&io);
  }
}

// The wav demuxer takes the integer samples of the big-endian container ("RIFX") for
// little-endian ones and hands them over byte-swapped: noise. Such files are the WAV reader's
// alone, which reads every one that can be read.
constexpr int kBigEndianWaveRefused = -0x58464952;

bool StartsBigEndianWave(TCodecFileSource& source) {
  uint8_t id[4] = {0, 0, 0, 0};
  const bool isRifx = source.Read(id, sizeof id) == sizeof id && std::memcmp(id, "RIFX", 4) == 0;
  source.Seek(0);
  return isRifx;
}

int FirstAudioStream(const AVFormatContext& format) {
  for (unsigned i = 0; i < format.nb_streams; ++i) {
    if (format.streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace

TMediaFoundationAudioFileDecoder::TMediaFoundationAudioFileDecoder(const TString& path,
                                                                   const TFileMemory& memory)
    : mPath(path), mFile(path), mMemory(memory) {
  mFile.SetMemory(memory);
}

TMediaFoundationAudioFileDecoder::~TMediaFoundationAudioFileDecoder() { Shutdown(); }

int64_t TMediaFoundationAudioFileDecoder::SeekTime(int64_t frame, int sampleRate) {
  if (sampleRate <= 0) {
    return 0;
  }
  const double time = static_cast<double>(frame) / sampleRate * kHundredNanosecondsPerSecond;
  // A damaged file can claim a frame count whose time no 64-bit tick count holds.
  constexpr double kLastTime = 9.2e18;
  if (!(time < kLastTime)) {
    return static_cast<int64_t>(kLastTime);
  }
  return std::max<int64_t>(static_cast<int64_t>(time) - 1, 0);
}

ESampleFormat TMediaFoundationAudioFileDecoder::SampleFormat() const {
  if (!mHasWaveFormat) {
    return kSampleFormatInt16;
  }
  switch (mWaveFormat.mBitsPerSample) {
    case 16:
      return kSampleFormatInt16;
    case 24:
      return kSampleFormatInt24;
    case 32:
      return mWaveFormat.mFormatTag == kFormatTagFloat || mWaveFormat.mFormatTag == 0xFFFE ? kSampleFormatFloat32
                                                                                           : kSampleFormatInt32;
    case 64:
      return kSampleFormatFloat64;
    default:
      return kSampleFormatUnsigned8;
  }
}

std::size_t TMediaFoundationAudioFileDecoder::BytesPerFrame() const {
  return static_cast<std::size_t>((mWaveFormat.mBitsPerSample + 7) / 8) * mWaveFormat.mChannels;
}

// ---- opening

[[noreturn]] void TMediaFoundationAudioFileDecoder::Fail(const char16_t* errorTemplate, int code) {
  const TString error = code != 0 ? FormatWithString(TString(errorTemplate), ErrorCodeText(code))
                                  : ExpandProductPlaceholders(TString(errorTemplate));
  Shutdown();
  throw TReadableException(FormatWithString(
      TString(u"Media Foundation Error: no decoder installed which can handle the given file, or decoding failed "
              u"(Internal Error: '%s')."),
      error));
}

int TMediaFoundationAudioFileDecoder::OpenInput(TFile& file, TCodecFileSource& source,
                                                AVFormatContext*& format, AVIOContext*& io) {
  errno = 0;
  if (!file.Open(TFile::kModeRead)) {
    return AVERROR(errno != 0 ? errno : EIO);
  }
  source.Attach(file);
  if (StartsBigEndianWave(source)) {
    return kBigEndianWaveRefused;
  }
  auto* buffer = static_cast<uint8_t*>(Ffmpeg().av_malloc(kIoBufferSize));
  io = buffer ? Ffmpeg().avio_alloc_context(buffer, kIoBufferSize, 0, &source, &ReadPacket, nullptr, &SeekPacket) : nullptr;
  format = io ? Ffmpeg().avformat_alloc_context() : nullptr;
  if (!format) {
    if (!io) {
      Ffmpeg().av_free(buffer);
    }
    FreeIo(io);
    return AVERROR(ENOMEM);
  }
  format->pb = io;
  format->flags |= AVFMT_FLAG_CUSTOM_IO;
  AVDictionary* options = nullptr;
  Ffmpeg().av_dict_set(&options, "format_whitelist", kContainerFormats, 0);
  Ffmpeg().av_dict_set_int(&options, "probesize", kProbeBytes, 0);
  Ffmpeg().av_dict_set_int(&options, "analyzeduration", kAnalyseMicroseconds, 0);
  int code = 0;
  {
    const TOpenAllocationLimit limit(source.Size());
    // The name only helps the format probe; the bytes come through the file source.
    code = Ffmpeg().avformat_open_input(&format, mPath.ToStdString(TString::kEncodingUtf8).c_str(), nullptr, &options);
    if (code >= 0) {
      code = Ffmpeg().avformat_find_stream_info(format, nullptr);
    }
  }
  Ffmpeg().av_dict_free(&options);
  if (code < 0) {
    Ffmpeg().avformat_close_input(&format);
    FreeIo(io);
  }
  return code;
}

void TMediaFoundationAudioFileDecoder::Open() {
  mError = false;
  if (!Ffmpeg().IsLoaded()) {
    Log(u"Failed to load the decoder libraries: " + Ffmpeg().Failure());
    Fail(u"Error opening input file [%s]", AVERROR(ELIBACC));
  }
  const int opened = OpenInput(mFile, mSource, mFormat, mIo);
  if (opened == kBigEndianWaveRefused) {
    Shutdown();
    throw TReadableException(ExpandProductPlaceholders(TString(u"Unsupported big-endian (RIFX) WAV file.")));
  }
  if (opened < 0) {
    Fail(u"Error opening input file [%s]", opened);
  }
  const int configured = ConfigureStream();
  if (configured < 0) {
    Fail(u"Stream configuration failed [%s]", configured);
  }
  if (mHasWaveFormat) {
    CountFrames();
  }
  if (!mHasWaveFormat || mFrameCount <= 0) {
    Fail(u"Failed to get audio stream duration or stream is empty", 0);
  }
  // The demuxer stands at the start of the stream: no seek to frame 0 is needed.
  mNextFrame = 0;
  mNextFrameKnown = true;
}

int TMediaFoundationAudioFileDecoder::ConfigureStream() {
  mStreamIndex = FirstAudioStream(*mFormat);
  if (mStreamIndex < 0) {
    return 0;  // no audio: no format, and the stream counts as empty
  }
  // Only the first audio stream is demuxed.
  for (unsigned i = 0; i < mFormat->nb_streams; ++i) {
    mFormat->streams[i]->discard = static_cast<int>(i) == mStreamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  }
  const AVStream& stream = *mFormat->streams[mStreamIndex];
  const AVCodec* codec = Ffmpeg().avcodec_find_decoder(stream.codecpar->codec_id);
  if (!codec) {
    LogError(u"Failed to select media type (Error: %x)", AVERROR_DECODER_NOT_FOUND);
    return AVERROR_DECODER_NOT_FOUND;
  }
  mCodec = Ffmpeg().avcodec_alloc_context3(codec);
  mPacket = Ffmpeg().av_packet_alloc();
  mFrame = Ffmpeg().av_frame_alloc();
  if (!mCodec || !mPacket || !mFrame) {
    LogError(u"Failed to create media type (Error: %x)", AVERROR(ENOMEM));
    return AVERROR(ENOMEM);
  }
  int code = Ffmpeg().avcodec_parameters_to_context(mCodec, stream.codecpar);
  if (code < 0) {
    LogError(u"Failed to fetch the uncompressed format (Error: %x)", code);
    return code;
  }
  // Frame times in the stream's time base, with the encoder delay the decoder drops taken
  // out; one decoding thread, like every other codec here.
  mCodec->pkt_timebase = stream.time_base;
  mCodec->thread_count = 1;
  code = Ffmpeg().avcodec_open2(mCodec, codec, nullptr);
  if (code < 0) {
    LogError(u"Failed to select media type (Error: %x)", code);
    return code;
  }

  AVSampleFormat output = AV_SAMPLE_FMT_NONE;
  uint16_t tag = 0;
  uint16_t bits = 0;
  const int channels = mCodec->ch_layout.nb_channels;
  if (!OutputFormat(mCodec->sample_fmt, output, tag, bits) || channels <= 0 || channels > 0xFFFF ||
      mCodec->sample_rate <= 0) {
    LogError(u"Failed to convert audio format (Error: %x)", AVERROR(EINVAL));
    return AVERROR(EINVAL);
  }
  AVChannelLayout layout;
  if (mCodec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    Ffmpeg().av_channel_layout_default(&layout, channels);
  } else if (Ffmpeg().av_channel_layout_copy(&layout, &mCodec->ch_layout) < 0) {
    LogError(u"Failed to convert audio format (Error: %x)", AVERROR(ENOMEM));
    return AVERROR(ENOMEM);
  }
  code = Ffmpeg().swr_alloc_set_opts2(&mResampler, &layout, output, mCodec->sample_rate, &layout, mCodec->sample_fmt,
                             mCodec->sample_rate, 0, nullptr);
  Ffmpeg().av_channel_layout_uninit(&layout);
  if (code >= 0) {
    code = Ffmpeg().swr_init(mResampler);
  }
  if (code < 0) {
    LogError(u"Failed to convert audio format (Error: %x)", code);
    return code;
  }
  mDecoderSampleFormat = mCodec->sample_fmt;
  mOutputSampleFormat = output;
  mWaveFormat = TWaveFormat{tag, static_cast<uint16_t>(channels), static_cast<uint32_t>(mCodec->sample_rate), bits};
  mHasWaveFormat = true;
  mPreferredBlockSize = std::max(stream.codecpar->frame_size, 0);
  mStartTime = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
  return 0;
}

// The length is what the stream's packets last, less the delay and padding that the container
// marks for the decoder to drop; it is counted on a handle of its own, so that the stream to
// decode stays at its start. Streams whose packets do not all tell their duration fall back
// to the duration the container states.
void TMediaFoundationAudioFileDecoder::CountFrames() {
  const AVStream& stream = *mFormat->streams[mStreamIndex];
  const AVRational frameBase{1, static_cast<int>(mWaveFormat.mSamplesPerSecond)};
  int64_t stated = 0;
  if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0) {
    stated = Ffmpeg().av_rescale_q(stream.duration, stream.time_base, frameBase);
  } else if (mFormat->duration != AV_NOPTS_VALUE && mFormat->duration > 0) {
    stated = Ffmpeg().av_rescale_q(mFormat->duration, AV_TIME_BASE_Q, frameBase);
  }
  mFrameCount = stated;

  TFile file(mPath);
  file.SetMemory(mMemory);
  TCodecFileSource source;
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  if (OpenInput(file, source, format, io) < 0) {
    return;
  }
  if (mStreamIndex < static_cast<int>(format->nb_streams)) {
    for (unsigned i = 0; i < format->nb_streams; ++i) {
      format->streams[i]->discard = static_cast<int>(i) == mStreamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    AVPacket* packet = Ffmpeg().av_packet_alloc();
    int64_t duration = 0;
    int64_t dropped = 0;
    bool complete = packet != nullptr;
    while (complete && Ffmpeg().av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == mStreamIndex) {
        if (packet->duration <= 0 || packet->duration > std::numeric_limits<int64_t>::max() - duration) {
          complete = false;
        } else {
          duration += packet->duration;
        }
        std::size_t size = 0;
        if (const uint8_t* skip = Ffmpeg().av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &size); skip && size >= 8) {
          dropped += int64_t(AV_RL32(skip)) + int64_t(AV_RL32(skip + 4));
        }
      }
      Ffmpeg().av_packet_unref(packet);
    }
    Ffmpeg().av_packet_free(&packet);
    if (complete && duration > 0) {
      mFrameCount = std::max<int64_t>(Ffmpeg().av_rescale_q(duration, format->streams[mStreamIndex]->time_base, frameBase) - dropped, 0);
    }
  }
  Ffmpeg().avformat_close_input(&format);
  FreeIo(io);
}

void TMediaFoundationAudioFileDecoder::Shutdown() {
  FreeMemory(mBuffer);
  mBuffer = nullptr;
  mCapacity = 0;
  mFill = 0;
  mPreferredBlockSize = 0;
  mFrameCount = 0;
  mHasWaveFormat = false;
  mWaveFormat = TWaveFormat();
  if (Ffmpeg().IsLoaded()) {
    Ffmpeg().swr_free(&mResampler);
    Ffmpeg().avcodec_free_context(&mCodec);
    Ffmpeg().av_packet_free(&mPacket);
    Ffmpeg().av_frame_free(&mFrame);
    Ffmpeg().avformat_close_input(&mFormat);
    FreeIo(mIo);
  }
  mSource.Detach();
  mFile.Close();
  mStreamIndex = -1;
  mError = true;
}

// ---- reading

void TMediaFoundationAudioFileDecoder::GrowBuffer(std::size_t bytes) {
  if (mCapacity >= mFill + bytes) {
    return;
  }
  // Grown far ahead, so that a stream read in blocks grows its buffer only once or twice.
  std::size_t capacity = mFill + bytes;
  if (mCapacity + bytes <= std::numeric_limits<std::size_t>::max() / 128) {
    capacity = std::max(capacity, std::bit_ceil((mCapacity + bytes) * 64));
  }
  mBuffer = static_cast<uint8_t*>(mBuffer ? ReallocateMemory(mBuffer, capacity) : AllocateMemory(capacity));
  mCapacity = capacity;
}

bool TMediaFoundationAudioFileDecoder::AppendFrame() {
  const int channels = mFrame->ch_layout.nb_channels;
  if (mFrame->format != mDecoderSampleFormat || mFrame->sample_rate != static_cast<int>(mWaveFormat.mSamplesPerSecond) ||
      channels != mWaveFormat.mChannels) {
    Log(TString(u"Type change in stream - not supported"));
    Ffmpeg().av_frame_unref(mFrame);
    return false;
  }
  const int samples = mFrame->nb_samples;
  // Where this frame's first sample lies: from its time when it has one, else behind the
  // frame before it.
  bool known = mNextFrameKnown;
  int64_t start = mNextFrame;
  if (mFrame->pts != AV_NOPTS_VALUE) {
    start = Ffmpeg().av_rescale_q(mFrame->pts - mStartTime, mFormat->streams[mStreamIndex]->time_base,
                         AVRational{1, static_cast<int>(mWaveFormat.mSamplesPerSecond)});
    known = true;
  }
  const std::size_t frameBytes = BytesPerFrame();
  const int room = Ffmpeg().swr_get_out_samples(mResampler, samples);
  if (room < 0) {
    LogError(u"ConvertToContiguousBuffer failed - Error: %x", room);
    Ffmpeg().av_frame_unref(mFrame);
    return false;
  }
  GrowBuffer(static_cast<std::size_t>(room) * frameBytes);
  uint8_t* out = mBuffer + mFill;
  const int converted =
      Ffmpeg().swr_convert(mResampler, &out, room, const_cast<const uint8_t**>(mFrame->extended_data), samples);
  Ffmpeg().av_frame_unref(mFrame);
  if (converted < 0) {
    LogError(u"ConvertToContiguousBuffer failed - Error: %x", converted);
    return false;
  }
  // A frame without a time after a seek is taken to start where the seek asked to land.
  if (!known && mSkipUntil >= 0) {
    start = mSeekLanding;
    known = true;
  }
  // Kept: from the seek's target on (frames decoded before it are dropped), and not beyond
  // the stream's length (behind it comes the encoder's padding).
  int64_t keepFrom = 0;
  int64_t keepTo = converted;
  if (known) {
    if (mSkipUntil >= 0) {
      keepFrom = std::clamp<int64_t>(mSkipUntil - start, 0, converted);
      if (start + converted > mSkipUntil) {
        mSkipUntil = -1;
      }
    }
    keepTo = std::clamp<int64_t>(mFrameCount - start, keepFrom, converted);
  }
  const std::size_t kept = static_cast<std::size_t>(keepTo - keepFrom);
  if (keepFrom > 0 && kept > 0) {
    std::memmove(out, out + static_cast<std::size_t>(keepFrom) * frameBytes, kept * frameBytes);
  }
  mFill += kept * frameBytes;
  mNextFrame = start + converted;
  mNextFrameKnown = known;
  return true;
}

void TMediaFoundationAudioFileDecoder::Read(void* buffer, int frames) {
  if (frames <= 0 || !mHasWaveFormat) {
    return;
  }
  const std::size_t needed = static_cast<std::size_t>(frames) * BytesPerFrame();
  while (!mError && mFill < needed) {
    const int received = Ffmpeg().avcodec_receive_frame(mCodec, mFrame);
    if (received == 0) {
      if (!AppendFrame()) {
        break;
      }
      continue;
    }
    if (received == AVERROR_EOF) {
      break;  // the end of the stream
    }
    if (received != AVERROR(EAGAIN) && received != AVERROR_INVALIDDATA) {
      Log(TString(u"ReadSample set ERROR, SourceReader is now dead"));
      mError = true;
      break;
    }
    if (mDraining) {
      break;
    }
    const int read = Ffmpeg().av_read_frame(mFormat, mPacket);
    if (read == AVERROR_EOF) {
      // The decoder still holds frames: drain them.
      Ffmpeg().avcodec_send_packet(mCodec, nullptr);
      mDraining = true;
      continue;
    }
    if (read < 0) {
      LogError(u"ReadSample failed - Error: %x", read);
      break;
    }
    if (mPacket->stream_index != mStreamIndex) {
      Ffmpeg().av_packet_unref(mPacket);
      continue;
    }
    const int sent = Ffmpeg().avcodec_send_packet(mCodec, mPacket);
    Ffmpeg().av_packet_unref(mPacket);
    if (sent == AVERROR_INVALIDDATA) {
      // A damaged packet: it gives no samples, the next one may.
      Log(TString(u"No sample present at current position"));
    } else if (sent < 0 && sent != AVERROR(EAGAIN)) {
      Log(TString(u"ReadSample set ERROR, SourceReader is now dead"));
      mError = true;
    }
  }

  uint8_t* out = static_cast<uint8_t*>(buffer);
  if (mFill < needed) {
    if (mFill > 0) {
      std::memcpy(out, mBuffer, mFill);
    }
    std::memset(out + mFill, 0, needed - mFill);
    mFill = 0;
  } else {
    std::memcpy(out, mBuffer, needed);
    std::memmove(mBuffer, mBuffer + needed, mFill - needed);
    mFill -= needed;
  }
}

bool TMediaFoundationAudioFileDecoder::Seek(int64_t frame) {
  if (!mFormat || !mHasWaveFormat || mError || frame < 0) {
    return false;
  }
  Ffmpeg().avcodec_flush_buffers(mCodec);
  Ffmpeg().swr_init(mResampler);
  mFill = 0;
  mDraining = false;
  const int rate = static_cast<int>(mWaveFormat.mSamplesPerSecond);
  const AVStream& stream = *mFormat->streams[mStreamIndex];
  const AVRational hundredNanoseconds{1, int(kHundredNanosecondsPerSecond)};
  const int64_t preroll = rate / kSeekPrerollDivisor;
  const int64_t landing = std::max<int64_t>(frame - preroll, 0);
  int code = 0;
  if (frame - preroll < 0) {
    // Near the start: the very first packet, which may lie before the stream's time 0 (the
    // encoder's delay that primes the decoder). Demuxers that refuse a time before their
    // first packet are asked for the start itself.
    code = Ffmpeg().av_seek_frame(mFormat, mStreamIndex, mStartTime - Ffmpeg().av_rescale_q(preroll, AVRational{1, rate}, stream.time_base) - 1,
                         AVSEEK_FLAG_BACKWARD);
    if (code < 0) {
      code = Ffmpeg().av_seek_frame(mFormat, mStreamIndex, mStartTime, AVSEEK_FLAG_BACKWARD);
    }
  } else {
    code = Ffmpeg().av_seek_frame(mFormat, mStreamIndex, mStartTime + Ffmpeg().av_rescale_q(SeekTime(landing, rate), hundredNanoseconds, stream.time_base),
                         AVSEEK_FLAG_BACKWARD);
  }
  if (code < 0) {
    Log(FormatWithString(TString(u"Failed to seek %s"), TString()));
    mNextFrameKnown = false;
    mSkipUntil = -1;
    return false;
  }
  mSkipUntil = frame;
  mSeekLanding = landing;
  mNextFrameKnown = false;
  return true;
}
