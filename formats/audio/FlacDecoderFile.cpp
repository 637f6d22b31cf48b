#include "formats/audio/FlacDecoderFile.h"

#include "base/core/ReadableException.h"
#include "base/log/LogEntry.h"
#include "base/text/Formatting.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

[[noreturn]] void RefuseFlacDecoding(const char16_t* text) { throw TReadableException(ExpandProductPlaceholders(TString(text))); }

bool IsSupportedBitDepth(int bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// Grown buffers never go below this many frames of one block, so that a read of a few blocks
// does not grow the buffer block by block.
constexpr std::size_t kBufferBlocks = 128;

}  // namespace

TFlacDecoderFile::TFlacDecoderFile(TFile& file) : mSource(file) {}

TFlacDecoderFile::~TFlacDecoderFile() = default;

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
  if (mTotalSamples != 0) {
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
  mBufferedSamples = 0;
  std::vector<uint8_t>().swap(mBuffer);
  if (!process_until_end_of_metadata()) {
    RefuseFlacDecoding(u"Failed to open the FLAC file (Failed to read the meta data).");
  }
  mTotalSamples = frames;
}

void TFlacDecoderFile::Detach() {
  finish();
  mSource.Detach();
  mBufferedSamples = 0;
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

int64_t TFlacDecoderFile::BufferedFrames() const {
  return mChannels > 0 ? static_cast<int64_t>(mBufferedSamples / static_cast<std::size_t>(mChannels)) : 0;
}

bool TFlacDecoderFile::SeekLibrary(int64_t frame) {
  mBufferedSamples = 0;
  mDecoderPosition = kUnknownPosition;
  // Past the end there is nothing to seek to; the library would search the whole file for a
  // stream that stated no length.
  if (frame < 0 || static_cast<uint64_t>(frame) >= mTotalSamples || !mSource.IsOpen()) {
    return false;
  }
  ++mLibrarySeekCount;
  // The library decodes the frame holding the target and hands it over from the target on:
  // the write callback counts those samples on from here.
  mDecoderPosition = frame;
  if (seek_absolute(static_cast<FLAC__uint64>(frame))) {
    return true;
  }
  mBufferedSamples = 0;
  mDecoderPosition = kUnknownPosition;
  if (get_state() == FLAC__STREAM_DECODER_SEEK_ERROR) {
    flush();
  }
  return false;
}

bool TFlacDecoderFile::Seek(int64_t frame) {
  const bool bufferStartsThere =
      mDecoderPosition != kUnknownPosition && mDecoderPosition - BufferedFrames() == frame;
  mRequestedPosition = frame;
  return bufferStartsThere || SeekLibrary(frame);
}

void TFlacDecoderFile::Read(void* buffer, int frames) {
  if (frames <= 0 || mChannels <= 0) {
    return;
  }
  const std::size_t frameBytes = static_cast<std::size_t>(mChannels) * BytesPerSample();
  const std::size_t wanted = static_cast<std::size_t>(frames);
  std::size_t got = 0;
  const bool bufferStartsThere =
      mDecoderPosition != kUnknownPosition && mDecoderPosition - BufferedFrames() == mRequestedPosition;
  if (bufferStartsThere || SeekLibrary(mRequestedPosition)) {
    DecodeWhile([&] { return BufferedFrames() < frames; });
    got = std::min(wanted, static_cast<std::size_t>(BufferedFrames()));
    std::memcpy(buffer, mBuffer.data(), got * frameBytes);
  }
  std::memset(static_cast<uint8_t*>(buffer) + got * frameBytes, 0, (wanted - got) * frameBytes);
  mRequestedPosition += frames;
  mBufferedSamples = 0;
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
  uint64_t position = 0;
  if (!mSource.PositionUnsigned(position)) {
    return FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
  }
  *absoluteByteOffset = position;
  return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

::FLAC__StreamDecoderLengthStatus TFlacDecoderFile::length_callback(FLAC__uint64* streamLength) {
  uint64_t size = 0;
  if (!mSource.SizeUnsigned(size)) {
    return FLAC__STREAM_DECODER_LENGTH_STATUS_ERROR;
  }
  *streamLength = size;
  return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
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
  const std::size_t width = BytesPerSample();
  const std::size_t needed = (mBufferedSamples + frames * channels) * width;
  if (needed > mBuffer.size()) {
    try {
      mBuffer.resize(std::bit_ceil(std::max(needed, kBufferBlocks * width * channels * frames)));
    } catch (...) {
      return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
  }
  // A frame carries the channels that STREAMINFO announced; should a damaged one carry fewer,
  // the missing ones are silent, and extra ones are dropped.
  const std::size_t frameChannels = std::min<std::size_t>(frame->header.channels, channels);
  uint8_t* out = mBuffer.data() + mBufferedSamples * width;
  for (std::size_t i = 0; i < frames; ++i) {
    for (std::size_t c = 0; c < channels; ++c) {
      const uint32_t value = c < frameChannels ? static_cast<uint32_t>(buffer[c][i]) : 0;
      for (std::size_t b = 0; b < width; ++b) {
        *out++ = static_cast<uint8_t>(value >> (8 * b));
      }
    }
  }
  mBufferedSamples += frames * channels;
  mDecoderPosition += static_cast<int64_t>(frames);
  return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void TFlacDecoderFile::metadata_callback(const ::FLAC__StreamMetadata* metadata) {
  if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO) {
    const ::FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
    mHasStreamInfo = true;
    mTotalSamples = info.total_samples;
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
