#include "formats/audio/FlacDecoderFile.h"

#include "base/core/LogEntry.h"
#include "base/files/File.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/ReadableException.h"
#include "formats/audio/SampleConversion.h"

#include <algorithm>
#include <cstring>

namespace {

[[noreturn]] void RefuseFlacDecoding(const char16_t* text) { throw TReadableException(ExpandProductPlaceholders(TString(text))); }

bool IsSupportedBitDepth(int bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// The densest frame the format allows: 65536 samples per channel behind the longest header
// that states such a block (2 bytes of sync, 2 of codes, a 1-byte frame number, the block
// size in 16 bits, the CRC-8), a single constant subframe (8 bits of subframe header and a
// value of at least 8 bits: a frame may give itself 8 bits per sample; wasted bits are counted
// in unary and add as many bits as they take from the value) and the CRC-16. A header without
// the extra size bytes is 6 bytes, but holds at most 32768 samples: 10 bytes for them, less
// dense. 65536 samples per 12 bytes thus bound every file.
constexpr uint64_t kDensestFrameBytes = 12;
constexpr uint64_t kDensestFrameSamples = 65536;

void LogFlacStream(const TString& text) {
  try {
    WriteLogEntry(TString(u"FLAC"), text);
  } catch (...) {
  }
}

// Stored samples of `Width` bytes, little-endian, channel after channel of each frame.
template <std::size_t Width>
void InterleaveFlacPlanes(uint8_t* out, const FLAC__int32* const planes[], std::size_t offset, std::size_t count,
                          std::size_t planeCount, std::size_t channels) {
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t c = 0; c < channels; ++c) {
      const uint32_t value = c < planeCount ? static_cast<uint32_t>(planes[c][offset + i]) : 0;
      if constexpr (Width == 2) {
        const uint16_t half = static_cast<uint16_t>(value);
        std::memcpy(out, &half, 2);
      } else if constexpr (Width == 4) {
        std::memcpy(out, &value, 4);
      } else {
        for (std::size_t b = 0; b < Width; ++b) {
          out[b] = static_cast<uint8_t>(value >> (8 * b));
        }
      }
      out += Width;
    }
  }
}

// Floats exactly as the stored samples of that width convert (the low bytes of each value).
void ConvertFlacPlane(float* out, const FLAC__int32* plane, std::size_t count, int bits) {
  switch (bits) {
    case 8:
      for (std::size_t i = 0; i < count; ++i) {
        out[i] = Signed8ToSample(static_cast<uint8_t>(plane[i]));
      }
      break;
    case 16:
      for (std::size_t i = 0; i < count; ++i) {
        out[i] = Int16ToSample(static_cast<int16_t>(plane[i]));
      }
      break;
    case 24:
      for (std::size_t i = 0; i < count; ++i) {
        const uint32_t value = static_cast<uint32_t>(plane[i]);
        const uint8_t bytes[3] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                  static_cast<uint8_t>(value >> 16)};
        out[i] = Int24ToSample(bytes);
      }
      break;
    default:
      for (std::size_t i = 0; i < count; ++i) {
        out[i] = Int32ToSample(plane[i]);
      }
      break;
  }
}

}  // namespace

TFlacDecoderFile::TFlacDecoderFile(TFile& file) : mSource(file), mPath(file.Path()) {}

uint64_t TFlacDecoderFile::MostFramesIn(uint64_t bytes) {
  // A rest of fewer than 12 bytes holds one frame at most, of fewer samples than 65536.
  return (bytes / kDensestFrameBytes + 1) * kDensestFrameSamples;
}

void TFlacDecoderFile::BoundTotalByFileSize() {
  uint64_t size = 0;
  uint64_t firstFrame = 0;
  if (!mSource.SizeUnsigned(size)) {
    return;
  }
  // Where the frames begin; without the position the whole file bounds them.
  if (!get_decode_position(&firstFrame) || firstFrame > size) {
    firstFrame = 0;
  }
  const uint64_t most = size - firstFrame == 0 ? 0 : MostFramesIn(size - firstFrame);
  const uint64_t stated = TotalSamples();
  if (stated > most) {
    LogFlacStream(TString(u"The STREAMINFO length of ") + UInt64ToString(stated) +
                  TString(u" frames is more than the file can hold (at most ") + UInt64ToString(most) +
                  TString(u"): ") + mPath);
    mTotalSamples = most;
  }
}

void TFlacDecoderFile::EndStreamAt(uint64_t frames) {
  if (frames >= TotalSamples()) {
    return;
  }
  LogFlacStream(TString(u"The stream ends after ") + UInt64ToString(frames) + TString(u" of the ") +
                UInt64ToString(mStatedSamples) + TString(u" frames its STREAMINFO states: ") + mPath);
  mTotalSamples = frames;
}

void TFlacDecoderFile::Open() {
  set_metadata_respond_all();
  const ::FLAC__StreamDecoderInitStatus status = init();
  if (status != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
    throw TReadableException(FormatWithArguments(TString(u"Failed to open the FLAC file (Error: %s)."),
                                                 ::FLAC__StreamDecoderInitStatusString[status]));
  }
  // Without STREAMINFO nothing about the samples is known: that is no usable metadata.
  if (!process_until_end_of_metadata() || !mHasStreamInfo) {
    RefuseFlacDecoding(u"Failed to open the FLAC file (Failed to read the meta data).");
  }
  if (!IsSupportedBitDepth(mBitsPerSample)) {
    RefuseFlacDecoding(u"Failed to open the FLAC file (Only 8, 16, 24 or 32 bit samples are currently supported).");
  }
  BoundTotalByFileSize();
  if (TotalSamples() != 0) {
    return;
  }
  // No length stated (the stream was written where the encoder could not seek back): count
  // the frames by decoding everything once, then start again at the metadata.
  mCountingFrames = true;
  mCountedFrames = 0;
  DecodeWhile([] { return true; });
  mCountingFrames = false;
  const uint64_t frames = mCountedFrames;
  if (frames == 0) {
    RefuseFlacDecoding(u"Failed to open the FLAC file (file cannot be accessed or is no valid FLAC file).");
  }
  reset();
  mKeptBlocks.clear();
  mDecoderPosition = 0;
  mRequestedPosition = 0;
  mKeptFrames = 0;
  mKeptOffset = 0;
  if (!process_until_end_of_metadata()) {
    RefuseFlacDecoding(u"Failed to open the FLAC file (Failed to read the meta data).");
  }
  mTotalSamples = frames;
}

void TFlacDecoderFile::Detach() {
  finish();
  mSource.Detach();
  mKeptFrames = 0;
  mKeptOffset = 0;
  mDecoderPosition = kUnknownPosition;
}

template <class TMore>
void TFlacDecoderFile::DecodeWhile(TMore more) {
  while (more()) {
    const ::FLAC__StreamDecoderState state = get_state();
    if (state == FLAC__STREAM_DECODER_SEARCH_FOR_FRAME_SYNC || state == FLAC__STREAM_DECODER_READ_FRAME) {
      if (!process_single()) {
        return;
      }
    } else if (state == FLAC__STREAM_DECODER_SEEK_ERROR) {
      if (!flush()) {
        return;
      }
    } else {
      return;  // the end of the stream, or an error the library cannot go on from
    }
  }
}

bool TFlacDecoderFile::KeptFramesReach(int64_t frame) const {
  return mDecoderPosition != kUnknownPosition && frame <= mDecoderPosition &&
         frame >= mDecoderPosition - static_cast<int64_t>(KeptFrames());
}

bool TFlacDecoderFile::SeekLibrary(int64_t frame) {
  mKeptFrames = 0;
  mKeptOffset = 0;
  mDecoderPosition = kUnknownPosition;
  // Past the end there is nothing to seek to; the library would search the whole file for a
  // stream that stated no length.
  if (frame < 0 || static_cast<uint64_t>(frame) >= TotalSamples() || !mSource.IsOpen()) {
    return false;
  }
  ++mLibrarySeekCount;
  // The library decodes the frame holding the target and hands it over from the target on:
  // the write callback counts those samples on from here.
  mDecoderPosition = frame;
  if (seek_absolute(static_cast<FLAC__uint64>(frame))) {
    return true;
  }
  mKeptFrames = 0;
  mKeptOffset = 0;
  mDecoderPosition = kUnknownPosition;
  if (get_state() == FLAC__STREAM_DECODER_SEEK_ERROR) {
    flush();
  }
  return false;
}

bool TFlacDecoderFile::Seek(int64_t frame) {
  mRequestedPosition = frame;
  return KeptFramesReach(frame) || SeekLibrary(frame);
}

void TFlacDecoderFile::Deliver(TSink& sink, const FLAC__int32* const planes[], std::size_t offset,
                               std::size_t count, std::size_t planeCount) {
  const std::size_t channels = static_cast<std::size_t>(mChannels);
  if (sink.mFloats) {
    for (std::size_t c = 0; c < channels; ++c) {
      float* out = sink.mFloats[c] + sink.mDone;
      if (c < planeCount) {
        ConvertFlacPlane(out, planes[c] + offset, count, mBitsPerSample);
      } else {
        std::fill(out, out + count, 0.0f);
      }
    }
  } else {
    uint8_t* out = sink.mRaw + sink.mDone * channels * BytesPerSample();
    switch (BytesPerSample()) {
      case 1:
        InterleaveFlacPlanes<1>(out, planes, offset, count, planeCount, channels);
        break;
      case 2:
        InterleaveFlacPlanes<2>(out, planes, offset, count, planeCount, channels);
        break;
      case 3:
        InterleaveFlacPlanes<3>(out, planes, offset, count, planeCount, channels);
        break;
      default:
        InterleaveFlacPlanes<4>(out, planes, offset, count, planeCount, channels);
        break;
    }
  }
  sink.mDone += count;
}

void TFlacDecoderFile::ReadInto(TSink& sink) {
  const std::size_t channels = static_cast<std::size_t>(mChannels);
  mSink = &sink;
  if (KeptFramesReach(mRequestedPosition)) {
    // Skip the kept frames before the requested position, then hand over what is kept.
    mKeptOffset = mKeptFrames - static_cast<std::size_t>(mDecoderPosition - mRequestedPosition);
    const std::size_t count = std::min(KeptFrames(), sink.mWanted);
    if (count > 0) {
      const FLAC__int32* planes[FLAC__MAX_CHANNELS];
      for (std::size_t c = 0; c < channels; ++c) {
        planes[c] = mKept.data() + c * mKeptStride;
      }
      Deliver(sink, planes, mKeptOffset, count, channels);
      mKeptOffset += count;
    }
    DecodeWhile([&] { return !sink.IsFull(); });
  } else if (SeekLibrary(mRequestedPosition)) {
    DecodeWhile([&] { return !sink.IsFull(); });
  }
  mSink = nullptr;
  // Decoding on from where the stream stands, the library met its end: the frames stop here.
  if (!sink.IsFull() && mDecoderPosition != kUnknownPosition && get_state() == FLAC__STREAM_DECODER_END_OF_STREAM) {
    EndStreamAt(static_cast<uint64_t>(mDecoderPosition));
  }
  const std::size_t missing = sink.mWanted - std::min(sink.mDone, sink.mWanted);
  if (missing > 0) {
    if (sink.mFloats) {
      for (std::size_t c = 0; c < channels; ++c) {
        std::fill(sink.mFloats[c] + sink.mDone, sink.mFloats[c] + sink.mWanted, 0.0f);
      }
    } else {
      const std::size_t frameBytes = channels * BytesPerSample();
      std::memset(sink.mRaw + sink.mDone * frameBytes, 0, missing * frameBytes);
    }
  }
  mRequestedPosition += static_cast<int64_t>(sink.mWanted);
}

void TFlacDecoderFile::Read(void* buffer, int frames) {
  if (frames <= 0 || mChannels <= 0) {
    return;
  }
  TSink sink;
  sink.mRaw = static_cast<uint8_t*>(buffer);
  sink.mWanted = static_cast<std::size_t>(frames);
  ReadInto(sink);
}

void TFlacDecoderFile::ReadFloats(float* const* channels, int frames) {
  if (frames <= 0 || mChannels <= 0) {
    return;
  }
  TSink sink;
  sink.mFloats = channels;
  sink.mWanted = static_cast<std::size_t>(frames);
  ReadInto(sink);
}

// ---- library callbacks: nothing may be thrown through the library

::FLAC__StreamDecoderReadStatus TFlacDecoderFile::read_callback(FLAC__byte buffer[], size_t* bytes) {
  *bytes = mSource.Read(buffer, *bytes);
  return *bytes > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

::FLAC__StreamDecoderSeekStatus TFlacDecoderFile::seek_callback(FLAC__uint64 absoluteByteOffset) {
  return mSource.SeekUnsigned(absoluteByteOffset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                  : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
}

::FLAC__StreamDecoderTellStatus TFlacDecoderFile::tell_callback(FLAC__uint64* absoluteByteOffset) {
  return mSource.PositionUnsigned(*absoluteByteOffset) ? FLAC__STREAM_DECODER_TELL_STATUS_OK
                                                       : FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
}

::FLAC__StreamDecoderLengthStatus TFlacDecoderFile::length_callback(FLAC__uint64* streamLength) {
  return mSource.SizeUnsigned(*streamLength) ? FLAC__STREAM_DECODER_LENGTH_STATUS_OK
                                             : FLAC__STREAM_DECODER_LENGTH_STATUS_ERROR;
}

// The read callback reports the end; the library asks this only to tell a short read from
// the end, which the read callback never produces before it.
bool TFlacDecoderFile::eof_callback() { return false; }

::FLAC__StreamDecoderWriteStatus TFlacDecoderFile::write_callback(const ::FLAC__Frame* frame,
                                                                  const FLAC__int32* const buffer[]) {
  const std::size_t frames = frame->header.blocksize;
  if (mCountingFrames) {
    mCountedFrames += frames;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
  }
  const std::size_t channels = static_cast<std::size_t>(mChannels);
  // A frame carries the channels that STREAMINFO announced; should a damaged one carry fewer,
  // the missing ones are silent, and extra ones are dropped.
  const std::size_t frameChannels = std::min<std::size_t>(frame->header.channels, channels);
  std::size_t taken = 0;
  if (mSink && !mSink->IsFull()) {
    taken = std::min(frames, mSink->mWanted - mSink->mDone);
    Deliver(*mSink, buffer, 0, taken, frameChannels);
  }
  // What the read did not take is kept for the next one: one block at most.
  mKeptFrames = 0;
  mKeptOffset = 0;
  const std::size_t surplus = frames - taken;
  if (surplus > 0) {
    try {
      if (mKept.size() < surplus * channels) {
        // Exactly what this block leaves, never a growth step beyond it.
        mKept.reserve(surplus * channels);
        mKept.resize(surplus * channels);
      }
    } catch (...) {
      return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    mKeptStride = surplus;
    for (std::size_t c = 0; c < channels; ++c) {
      int32_t* plane = mKept.data() + c * surplus;
      if (c < frameChannels) {
        std::copy(buffer[c] + taken, buffer[c] + frames, plane);
      } else {
        std::fill(plane, plane + surplus, 0);
      }
    }
    mKeptFrames = surplus;
  }
  mDecoderPosition += static_cast<int64_t>(frames);
  return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void TFlacDecoderFile::metadata_callback(const ::FLAC__StreamMetadata* metadata) {
  if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO) {
    const ::FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
    mHasStreamInfo = true;
    mTotalSamples = info.total_samples;
    mStatedSamples = info.total_samples;
    mMaxBlockSize = static_cast<int>(info.max_blocksize);
    mSampleRate = static_cast<int>(info.sample_rate);
    mChannels = static_cast<int>(info.channels);
    mBitsPerSample = static_cast<int>(info.bits_per_sample);
  } else if (metadata->type == FLAC__METADATA_TYPE_APPLICATION &&
             std::memcmp(metadata->data.application.id, "riff", 4) == 0 && metadata->length >= 4 &&
             metadata->data.application.data) {
    const FLAC__byte* data = metadata->data.application.data;
    try {
      mKeptBlocks.emplace_back(data, data + (metadata->length - 4));
    } catch (...) {
      // Out of memory for a loop record: the samples are still readable.
    }
  }
}

void TFlacDecoderFile::error_callback(::FLAC__StreamDecoderErrorStatus status) {
  static constexpr const char16_t* kTexts[] = {
      u"Decoder Error: LOST_SYNC", u"Decoder Error: BAD_HEADER", u"Decoder Error: FRAME_CRC_MISMATCH",
      u"Decoder Error: UNPARSEABLE_STREAM", u"Decoder Error: BAD_METADATA"};
  const std::size_t index = static_cast<std::size_t>(status);
  try {
    WriteLogEntry(TString(u"FLAC"), index < std::size(kTexts)
                                        ? TString(kTexts[index])
                                        : TString(::FLAC__StreamDecoderErrorStatusString[status]));
  } catch (...) {
  }
}
