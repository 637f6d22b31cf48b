#pragma once

// TFlacEncoderFile: one libFLAC encoder writing a FLAC file, fed with raw interleaved frames
// by the stream that writes it (TFlacFileStream).
//
// Settings before Initialise: the metadata blocks to write behind STREAMINFO (the loop record
// as an APPLICATION block "riff"). Finish writes the last block and has the library rewrite
// STREAMINFO (length, checksum) at the start of the file through the seek callback.
//
// Belongs to the thread that writes the file. Detach forgets the file: a stream that outlives
// its audio file then fails to write instead of reaching a closed file.

#include "base/core/ReferenceCountable.h"
#include "formats/audio/CodecFileSource.h"

#include <FLAC++/encoder.h>
#include <FLAC++/metadata.h>

#include <cstdint>
#include <memory>
#include <vector>

class TFile;
class TString;

class TFlacEncoderFile : public FLAC::Encoder::Stream, public TReferenceCountable {
public:
  static constexpr int kBlockSize = 4096;
  static constexpr int kCompressionLevel = 5;

  TFlacEncoderFile(TFile& file, int channels, int sampleRate, int bitsPerSample);

  // An APPLICATION block to write with the metadata; call before Initialise.
  void AddApplicationBlock(const char id[4], const uint8_t* data, uint32_t size);
  // Sets the encoding up and writes the metadata. Throws TReadableException when the library
  // refuses the settings or cannot write.
  void Initialise();
  // Encodes `frames` interleaved frames, each sample in the stored width (1 to 4 bytes,
  // little-endian). Throws the readable save failure when the library cannot write.
  void Write(const void* buffer, int frames);
  // Writes what is left and the final STREAMINFO. False when that failed and the failure was
  // not reported by an earlier Write already; true for an encoder never initialised.
  bool Finish();
  void Detach() { mSource.Detach(); }

  int Channels() const { return mChannels; }
  int SampleRate() const { return mSampleRate; }
  int BitsPerSample() const { return mBitsPerSample; }
  int64_t FramesEncoded() const { return mFramesEncoded; }

protected:
  ::FLAC__StreamEncoderWriteStatus write_callback(const FLAC__byte buffer[], size_t bytes, uint32_t samples,
                                                  uint32_t currentFrame) override;
  ::FLAC__StreamEncoderSeekStatus seek_callback(FLAC__uint64 absoluteByteOffset) override;
  ::FLAC__StreamEncoderTellStatus tell_callback(FLAC__uint64* absoluteByteOffset) override;
  void metadata_callback(const ::FLAC__StreamMetadata* metadata) override;

private:
  TCodecFileSource mSource;
  int mChannels;
  int mSampleRate;
  int mBitsPerSample;
  int64_t mFramesEncoded = 0;
  bool mInitialised = false;
  bool mWriteFailed = false;
  std::vector<FLAC__int32> mSamples;
  std::vector<std::unique_ptr<FLAC::Metadata::Application>> mBlocks;
};

// The text with which a failed FLAC write is reported (placeholders expanded).
TString FlacSaveFailedText();
