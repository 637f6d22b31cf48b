/*
 * Joins a pair of FLAC decoders and one encoder behind a single audio file object. Reading opens
 * mReader and then takes the loop from the metadata blocks its decoder kept; writing borrows the
 * reader's file handle for an encoder and hands out a stream on it. The property getters ask the
 * decoder first, then the encoder where it can answer, and otherwise fall back to a default. The
 * loop lives in mSampler in both directions, so it has to be set before OpenForWriting stores it.
 */
#include "formats/audio/FlacFile.h"

#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "formats/audio/FlacDecoderFile.h"
#include "formats/audio/FlacEncoderFile.h"
#include "formats/audio/FlacFileStream.h"
#include "formats/audio/SamplerLoop.h"

#include <cstring>

namespace {

[[noreturn]] void RefuseFlacFile(const char16_t* text) { throw TReadableException(ExpandProductPlaceholders(TString(text))); }

// The rates the library takes.
constexpr int kHighestSampleRate = 655350;

// The bytes are widened to unsigned before shifting, so a top byte of 0x80 or more does not shift
// into the sign bit of an int.
uint32_t Get32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
}

// The pointer is taken by reference and ends 4 bytes further on, so calls in a row lay fields side
// by side. The value 60 becomes 0x3C 0 0 0.
void Put32(uint8_t*& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    *bytes++ = static_cast<uint8_t>(value >> (8 * i));
  }
}

}  // namespace

TFlacFile::TFlacFile() = default;

// Finish is not called here: a written file gets its last block and final STREAMINFO only when
// Close ran before.
TFlacFile::~TFlacFile() {
  // A write stream that a caller still holds must not reach the file that dies with this
  // object; the reader detaches its decoders itself.
  ReleaseEncoder();
}

TString TFlacFile::FormatName() const { return TString(u"FLAC"); }

const TPtr<TFlacDecoderFile>& TFlacFile::Decoder() const { return mReader.Decoder(); }

TPtr<TAudioStream> TFlacFile::Stream() const { return mWriteStream ? TPtr<TAudioStream>(mWriteStream) : mReader.Stream(); }

TPtr<TAudioStream> TFlacFile::SecondStream() const { return mReader.SecondStream(); }

int TFlacFile::SampleRate() const {
  return Decoder() ? Decoder()->SampleRate() : (mEncoder ? mEncoder->SampleRate() : 0);
}

int TFlacFile::BitsPerSample() const {
  return Decoder() ? Decoder()->BitsPerSample() : (mEncoder ? mEncoder->BitsPerSample() : 0);
}

// With nothing open the depth is 0, which FlacSampleFormat maps to the 32-bit integer format.
ESampleFormat TFlacFile::SampleFormat() const { return FlacSampleFormat(BitsPerSample()); }

int TFlacFile::Channels() const { return Decoder() ? Decoder()->Channels() : (mEncoder ? mEncoder->Channels() : 0); }

// Stays 0 while writing; the write stream's WrittenCount tells the progress.
int64_t TFlacFile::FrameCount() const { return Decoder() ? static_cast<int64_t>(Decoder()->TotalSamples()) : 0; }

EAudioLoopMode TFlacFile::LoopMode() const { return SamplerLoopMode(mSampler); }

int TFlacFile::SetLoop(EAudioLoopMode mode, int32_t start, int32_t end) { return SetSamplerLoop(mSampler, mode, start, end); }

// ---- reading

void TFlacFile::OpenForReading(const TString& path) {
  mReader.Open(path, FileMemory());
  // A STREAMINFO block may state a rate of 0, which nothing can play.
  if (SampleRate() < 1) {
    RefuseSampleRate(u"Failed to open the FLAC file (file cannot be accessed or is no valid FLAC file).", path);
  }
  ReadSamplerRecord();
}

void TFlacFile::ReadSamplerRecord() {
  // Starts from an empty record, so that no loop of an earlier file or SetLoop call survives when
  // this file has none.
  mSampler = TWaveFile::TSampler();
  for (const std::vector<uint8_t>& block : Decoder()->KeptBlocks()) {
    // The chunk's own size field (bytes 4 to 7) is not trusted: the record is what counts.
    if (block.size() < kSamplerChunkSize || std::memcmp(block.data(), "smpl", 4) != 0) {
      continue;
    }
    // Behind the 8 header bytes come 9 fields of 4 bytes and a loop of 24, which ends at byte 68.
    // The size check above therefore covers every read below.
    const uint8_t* at = block.data() + 8;
    TWaveFile::TSampler& s = mSampler;
    // The order of this list is the layout in the file. SamplerChunk lists the same fields, and
    // the two have to change together.
    for (uint32_t* field : {&s.mManufacturer, &s.mProduct, &s.mSamplePeriod, &s.mMidiUnityNote,
                            &s.mMidiPitchFraction, &s.mSmpteFormat, &s.mSmpteOffset, &s.mLoopCount,
                            &s.mSamplerDataSize}) {
      *field = Get32(at);
      at += 4;
    }
    std::memcpy(s.mLoop.mCuePointId, at, 4);
    at += 4;
    for (uint32_t* field : {&s.mLoop.mType, &s.mLoop.mStart, &s.mLoop.mEnd, &s.mLoop.mFraction, &s.mLoop.mPlayCount}) {
      *field = Get32(at);
      at += 4;
    }
  }
}

// ---- writing

std::array<uint8_t, TFlacFile::kSamplerChunkSize> TFlacFile::SamplerChunk(const TWaveFile::TSampler& s) {
  // The writes below fill the array exactly: 4 + 4 + 9 * 4 + 4 + 5 * 4 = 68. A further field needs
  // a larger kSamplerChunkSize, or Put32 runs past the end.
  std::array<uint8_t, kSamplerChunkSize> chunk{};
  uint8_t* at = chunk.data();
  std::memcpy(at, "smpl", 4);
  at += 4;
  Put32(at, kSamplerChunkSize - 8);
  for (uint32_t field : {s.mManufacturer, s.mProduct, s.mSamplePeriod, s.mMidiUnityNote, s.mMidiPitchFraction,
                         s.mSmpteFormat, s.mSmpteOffset, s.mLoopCount, s.mSamplerDataSize}) {
    Put32(at, field);
  }
  std::memcpy(at, s.mLoop.mCuePointId, 4);
  at += 4;
  for (uint32_t field : {s.mLoop.mType, s.mLoop.mStart, s.mLoop.mEnd, s.mLoop.mFraction, s.mLoop.mPlayCount}) {
    Put32(at, field);
  }
  return chunk;
}

void TFlacFile::OpenForWriting(const TString& path, int sampleRate, ESampleFormat sampleFormat, int channels) {
  // Format and rate are checked before the file is opened, so a refused setting leaves the path
  // untouched.
  if (sampleFormat < kSampleFormatSigned8 || sampleFormat > kSampleFormatInt32) {
    RefuseFlacFile(u"FLAC only supports 8, 16, 24 or 32 bit integer formats.");
  }
  if (sampleRate < 1 || sampleRate > kHighestSampleRate) {
    RefuseFlacFile(u"FLAC only supports sample rates 8, 16, 22.05, 24, 32, 44.1, 48 or 96 kHz.");
  }
  TFile& file = mReader.File();
  file.SetPath(path);
  file.SetMemory(Memory());
  if (!file.Open(TFile::kModeWrite)) {
    RefuseFlacFile(u"Failed to open the file for writing.");
  }
  mEncoder = new TFlacEncoderFile(file, channels, sampleRate, BitsPerSampleOfFormat(sampleFormat));
  // Read as signed, a damaged count such as 0xFFFFFFFF is -1 and writes no loop.
  if (static_cast<int32_t>(mSampler.mLoopCount) >= 1) {
    // One loop is written whatever the record counts.
    TWaveFile::TSampler sampler = mSampler;
    sampler.mLoopCount = 1;
    // Nothing follows the loop in the fixed-size chunk, so the record must not announce extra
    // data.
    sampler.mSamplerDataSize = 0;
    const std::array<uint8_t, kSamplerChunkSize> chunk = SamplerChunk(sampler);
    mEncoder->AddApplicationBlock("riff", chunk.data(), static_cast<uint32_t>(chunk.size()));
  }
  // When this throws, mEncoder stays set without a write stream. Close then still closes the file,
  // and Finish reports nothing for an encoder that was never initialised.
  mEncoder->Initialise();
  mWriteStream = new TFlacFileStream(mEncoder);
}

// ---- closing

void TFlacFile::ReleaseEncoder() {
  // Dropping these pointers need not destroy the objects, since a stream held by a caller keeps
  // its encoder alive. That is why Detach comes before the encoder is let go. Without an encoder a
  // repeated call changes nothing.
  mWriteStream = nullptr;
  if (mEncoder) {
    mEncoder->Detach();
    mEncoder = nullptr;
  }
}

void TFlacFile::Close() {
  // Noted first because ReleaseEncoder clears mEncoder. Finish has to run while the encoder is
  // still attached, as it writes through the file, and the handle closes after that. The throw
  // comes last, so everything is released even on failure; a failed close of a file that was only
  // read is ignored.
  const bool writing = mEncoder != nullptr;
  const bool stored = !writing || mEncoder->Finish();
  ReleaseEncoder();
  const bool closed = mReader.Close() == 0;
  if (writing && (!stored || !closed)) {
    throw TReadableException(FlacSaveFailedText());
  }
}
