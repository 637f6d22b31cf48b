/*
 * Feeds interleaved little-endian samples to libFLAC's stream encoder and passes the encoded bytes
 * on to mSource. Metadata blocks gathered beforehand go to the library in Initialise, Write widens
 * the samples to 32 bits, and Finish ends the stream; during these calls the library calls back
 * into the write, seek and tell functions. Two flags, mInitialised and mWriteFailed, keep Finish
 * from reporting a failure that was already thrown.
 */
#include "formats/audio/FlacEncoderFile.h"

#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"

#include <limits>

namespace {

[[noreturn]] void RefuseFlacEncoding(const char16_t* text) { throw TReadableException(ExpandProductPlaceholders(TString(text))); }

}  // namespace

TString FlacSaveFailedText() {
  return ExpandProductPlaceholders(TString(
      u"File I/O error: Failed to save a FLAC file.\nPlease make sure that there is enough space available on the "
      u"device!"));
}

TFlacEncoderFile::TFlacEncoderFile(TFile& file, int channels, int sampleRate, int bitsPerSample)
    : mSource(file), mChannels(channels), mSampleRate(sampleRate), mBitsPerSample(bitsPerSample) {}

void TFlacEncoderFile::AddApplicationBlock(const char id[4], const uint8_t* data, uint32_t size) {
  auto block = std::make_unique<FLAC::Metadata::Application>();
  block->set_id(reinterpret_cast<const FLAC__byte*>(id));
  if (!block->is_valid() || !block->set_data(data, size)) {
    throw TOutOfMemoryException();
  }
  // mBlocks keeps the block alive because the library holds only pointers to metadata and uses
  // them until encoding is finished.
  mBlocks.push_back(std::move(block));
}

void TFlacEncoderFile::Initialise() {
  const int bits = mBitsPerSample;
  // Write unpacks 1, 2, 3 or 4 bytes a sample. A depth such as 20, which the library itself takes,
  // would land in its 4-byte branch and be read with the wrong stride, so it is refused here.
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    RefuseFlacEncoding(u"Failed to write the FLAC file (Only 8, 16, 24 or 32 bit samples are currently supported).");
  }
  // Channel counts and rates the library refuses make its initialisation fail below, with its
  // own status in the text.
  set_channels(static_cast<uint32_t>(mChannels));
  set_bits_per_sample(static_cast<uint32_t>(bits));
  set_sample_rate(static_cast<uint32_t>(mSampleRate));
  // With the streamable subset on, init would refuse rates that lie outside it.
  set_streamable_subset(false);
  set_blocksize(kBlockSize);
  set_compression_level(kCompressionLevel);
  if (!mBlocks.empty()) {
    std::vector<FLAC::Metadata::Prototype*> blocks;
    for (const auto& block : mBlocks) {
      blocks.push_back(block.get());
    }
    if (!set_metadata(blocks.data(), static_cast<uint32_t>(blocks.size()))) {
      RefuseFlacEncoding(u"Failed to write the FLAC file (Metadata could not be written).");
    }
  }
  // This already writes the stream marker and the metadata through write_callback, so the file has
  // to be open and the settings made by now.
  const ::FLAC__StreamEncoderInitStatus status = init();
  if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
    throw TReadableException(FormatWithArguments(TString(u"Failed to create a FLAC file (Error: %s)."),
                                                 ::FLAC__StreamEncoderInitStatusString[status]));
  }
  mInitialised = true;
}

void TFlacEncoderFile::Write(const void* buffer, int frames) {
  if (frames <= 0 || mChannels <= 0) {
    return;
  }
  // Widened before multiplying, so that a large block does not overflow int. The buffer only
  // grows, so count, not its size, bounds the loops.
  const std::size_t count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(mChannels);
  if (mSamples.size() < count) {
    mSamples.resize(count);
  }
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  FLAC__int32* out = mSamples.data();
  switch (mBitsPerSample) {
    case 8:
      for (std::size_t i = 0; i < count; ++i) {
        out[i] = static_cast<int8_t>(in[i]);
      }
      break;
    case 16:
      for (std::size_t i = 0; i < count; ++i, in += 2) {
        // The cast restores the sign: bytes 0x00 0x80 give 0x8000, which is stored as -32768.
        out[i] = static_cast<int16_t>(in[0] | (in[1] << 8));
      }
      break;
    case 24:
      // For example, bytes 0xFE 0xFF 0xFF become 0xFFFFFE00, and the shift by 8 leaves -2.
      for (std::size_t i = 0; i < count; ++i, in += 3) {
        // The three bytes in the top of a 32-bit value, shifted back down with their sign.
        out[i] = static_cast<int32_t>((uint32_t(in[0]) << 8) | (uint32_t(in[1]) << 16) | (uint32_t(in[2]) << 24)) >> 8;
      }
      break;
    default:
      for (std::size_t i = 0; i < count; ++i, in += 4) {
        const int32_t value =
            static_cast<int32_t>(uint32_t(in[0]) | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16) | (uint32_t(in[3]) << 24));
        // Stored samples stay symmetric around zero: the most negative value is one step higher.
        out[i] = value == std::numeric_limits<int32_t>::min() ? -std::numeric_limits<int32_t>::max() : value;
      }
      break;
  }
  if (!process_interleaved(mSamples.data(), static_cast<uint32_t>(frames))) {
    // Set before the throw, so that a later Finish returns true for this failure.
    mWriteFailed = true;
    throw TReadableException(FlacSaveFailedText());
  }
  mFramesEncoded += frames;
}

bool TFlacEncoderFile::Finish() {
  // The library is asked to finish whatever the flags say. False comes out only when that fails
  // for an encoder that was initialised and had no failed Write.
  const bool finished = finish();
  return finished || !mInitialised || mWriteFailed;
}

// ---- library callbacks: nothing may be thrown through the library

::FLAC__StreamEncoderWriteStatus TFlacEncoderFile::write_callback(const FLAC__byte buffer[], size_t bytes, uint32_t,
                                                                  uint32_t) {
  // A fatal status makes the library call in progress return false, which Write turns into an
  // exception once control is back outside the library.
  return mSource.Write(buffer, bytes) ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK
                                      : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
}

::FLAC__StreamEncoderSeekStatus TFlacEncoderFile::seek_callback(FLAC__uint64 absoluteByteOffset) {
  return mSource.SeekUnsigned(absoluteByteOffset) ? FLAC__STREAM_ENCODER_SEEK_STATUS_OK
                                                  : FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
}

::FLAC__StreamEncoderTellStatus TFlacEncoderFile::tell_callback(FLAC__uint64* absoluteByteOffset) {
  return mSource.PositionUnsigned(*absoluteByteOffset) ? FLAC__STREAM_ENCODER_TELL_STATUS_OK
                                                       : FLAC__STREAM_ENCODER_TELL_STATUS_ERROR;
}

// The library rewrites STREAMINFO itself through the seek callback.
void TFlacEncoderFile::metadata_callback(const ::FLAC__StreamMetadata*) {}
