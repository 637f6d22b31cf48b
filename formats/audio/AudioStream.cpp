/*
 * Converts between the raw blocks that a derived stream transfers and one float buffer per
 * channel. A read first offers the buffers to ReadFloatPlanes; if that declines, ReadRaw fills
 * scratch memory and a converter picked by sample format and channel layout spreads it over the
 * buffers. A write runs the other way: it checks layout and format, converts into scratch memory
 * and ends with WriteRaw. The format is resolved once per block, so the sample loops are compiled
 * separately for each format.
 */
#include "formats/audio/AudioStream.h"

#include "base/core/Memory.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "formats/audio/AudioFile.h"
#include "formats/audio/SampleConversion.h"

#include <cstring>
#include <type_traits>

namespace {

constexpr const char16_t* kChannelSetupText =
    u"Invalid src/dest channel setup. Supporting mono<>stereo conversions only, else channel layouts must be read "
    u"as they are present in the file.";
constexpr const char16_t* kChannelLayoutText = u"Unsupported audio file channel layout: src: %s dest: %s, sample-format: %s";
constexpr const char16_t* kSampleFormatText = u"Unknown or unsupported audio file format: %s";

[[noreturn]] void FailChannelSetup() { throw TReadableException(ExpandProductPlaceholders(TString(kChannelSetupText))); }

// The source is the stream for a read and the buffers for a write. The format appears in the text
// as its numeric code.
[[noreturn]] void FailChannelLayout(int source, int destination, ESampleFormat sampleFormat) {
  throw TReadableException(FormatWithArguments(TString(kChannelLayoutText), IntToString(source),
                                               IntToString(destination), IntToString(sampleFormat)));
}

[[noreturn]] void FailSampleFormat(ESampleFormat sampleFormat) {
  throw TReadableException(FormatWithString(TString(kSampleFormatText), IntToString(sampleFormat)));
}

// One stored sample of each format code: its size and the two per-sample rules.
template <int Format>
struct TStoredSample;

// A sample stored as a value of its own type, copied in and out byte by byte, since the raw
// bytes need not be aligned for it.
template <class TValue, float (*ToSample)(TValue), TValue (*FromSample)(float)>
struct TCopiedSample {
  static constexpr int kBytes = sizeof(TValue);
  static float Read(const uint8_t* at) {
    TValue value;
    std::memcpy(&value, at, sizeof value);
    return ToSample(value);
  }
  static void Write(float sample, uint8_t* at) {
    const TValue value = FromSample(sample);
    std::memcpy(at, &value, sizeof value);
  }
};

template <>
struct TStoredSample<kSampleFormatUnsigned8> {
  static constexpr int kBytes = 1;
  static float Read(const uint8_t* at) { return Unsigned8ToSample(*at); }
  static void Write(float sample, uint8_t* at) { *at = SampleToUnsigned8(sample); }
};

template <>
struct TStoredSample<kSampleFormatSigned8> {
  static constexpr int kBytes = 1;
  static float Read(const uint8_t* at) { return Signed8ToSample(*at); }
  static void Write(float sample, uint8_t* at) { *at = SampleToSigned8(sample); }
};

template <>
struct TStoredSample<kSampleFormatInt16> : TCopiedSample<int16_t, Int16ToSample, SampleToInt16> {};

template <>
struct TStoredSample<kSampleFormatInt24> {
  static constexpr int kBytes = 3;
  static float Read(const uint8_t* at) { return Int24ToSample(at); }
  static void Write(float sample, uint8_t* at) { SampleToInt24(sample, at); }
};

template <>
struct TStoredSample<kSampleFormatInt32> : TCopiedSample<int32_t, Int32ToSample, SampleToInt32> {};

template <>
struct TStoredSample<kSampleFormatFloat32> : TCopiedSample<float, Float32ToSample, SampleToFloat32> {};

// Has no Write, so a writer template instantiated for this format would not compile.
// WriteFloatFrames keeps it out at compile time.
template <>
struct TStoredSample<kSampleFormatFloat64> {
  static constexpr int kBytes = 8;
  static float Read(const uint8_t* at) {
    double value;
    std::memcpy(&value, at, sizeof value);
    return Float64ToSample(value);
  }
};

template <int Format>
using TFormatTag = std::integral_constant<int, Format>;

// Calls `convert` with the format code as a compile-time constant; unknown codes throw.
template <class TConvert>
void WithSampleFormat(ESampleFormat sampleFormat, TConvert convert) {
  // The body of `convert` is compiled for all seven formats whatever the stream holds, so it must
  // be valid for each of them or exclude some with `if constexpr`.
  switch (sampleFormat) {
    case kSampleFormatUnsigned8:
      return convert(TFormatTag<kSampleFormatUnsigned8>{});
    case kSampleFormatSigned8:
      return convert(TFormatTag<kSampleFormatSigned8>{});
    case kSampleFormatInt16:
      return convert(TFormatTag<kSampleFormatInt16>{});
    case kSampleFormatInt24:
      return convert(TFormatTag<kSampleFormatInt24>{});
    case kSampleFormatInt32:
      return convert(TFormatTag<kSampleFormatInt32>{});
    case kSampleFormatFloat32:
      return convert(TFormatTag<kSampleFormatFloat32>{});
    case kSampleFormatFloat64:
      return convert(TFormatTag<kSampleFormatFloat64>{});
    default:
      FailSampleFormat(sampleFormat);
  }
}

// 24-bit and wider formats go to routines that convert the whole block; the 8-bit and 16-bit ones
// are converted sample by sample.
template <int Format>
void ReadMono(const uint8_t* raw, float* destination, int frames) {
  if constexpr (Format == kSampleFormatInt24) {
    Int24ToFloat(raw, destination, frames);
  } else if constexpr (Format == kSampleFormatInt32) {
    Int32ToFloat(reinterpret_cast<const int32_t*>(raw), destination, frames);
  } else if constexpr (Format == kSampleFormatFloat32) {
    Float32ToFloat(reinterpret_cast<const float*>(raw), destination, frames);
  } else if constexpr (Format == kSampleFormatFloat64) {
    Float64ToFloat(reinterpret_cast<const double*>(raw), destination, frames);
  } else {
    for (int i = 0; i < frames; ++i) {
      destination[i] = TStoredSample<Format>::Read(raw + i * TStoredSample<Format>::kBytes);
    }
  }
}

template <int Format>
void ReadStereo(const uint8_t* raw, float* left, float* right, int frames) {
  constexpr int kBytes = TStoredSample<Format>::kBytes;
  if constexpr (Format == kSampleFormatInt24) {
    DeinterleaveInt24(raw, left, right, frames);
  } else if constexpr (Format == kSampleFormatInt32) {
    DeinterleaveInt32(reinterpret_cast<const int32_t*>(raw), left, right, frames);
  } else if constexpr (Format == kSampleFormatFloat32) {
    DeinterleaveFloat32(reinterpret_cast<const float*>(raw), left, right, frames);
  } else {
    // Takes the 8-bit, 16-bit and 64-bit float formats. In 16-bit stereo, frame 3 has its left
    // sample at byte 6 * 2 = 12 and its right one at byte 14.
    for (int i = 0; i < frames; ++i) {
      left[i] = TStoredSample<Format>::Read(raw + (2 * i) * kBytes);
      right[i] = TStoredSample<Format>::Read(raw + (2 * i + 1) * kBytes);
    }
  }
}

// Both sides converted (and clamped) first, then averaged in float.
template <int Format>
void ReadStereoAsMono(const uint8_t* raw, float* destination, int frames) {
  constexpr int kBytes = TStoredSample<Format>::kBytes;
  for (int i = 0; i < frames; ++i) {
    const float left = TStoredSample<Format>::Read(raw + (2 * i) * kBytes);
    const float right = TStoredSample<Format>::Read(raw + (2 * i + 1) * kBytes);
    // Left 1000 and right -500 give 250. Halving the sum keeps the mix between the two inputs, so
    // it needs no clamping of its own.
    destination[i] = (left + right) * 0.5f;
  }
}

// Goes through the block once per channel, stepping over the other channels' samples. The buffer
// count doubles as the stride, so it must equal the stream's channel count. With six 16-bit
// channels, channel 3 of frame 2 is at byte (2 * 6 + 3) * 2 = 30.
template <int Format>
void ReadChannels(const uint8_t* raw, const TChannelBufferSet& buffers, int frames) {
  constexpr int kBytes = TStoredSample<Format>::kBytes;
  const int channels = buffers.mChannelCount;
  for (int c = 0; c < channels; ++c) {
    float* destination = buffers.mBuffers[c];
    for (int i = 0; i < frames; ++i) {
      destination[i] = TStoredSample<Format>::Read(raw + (i * channels + c) * kBytes);
    }
  }
}

template <int Format>
void WriteMono(const float* source, uint8_t* raw, int frames) {
  for (int i = 0; i < frames; ++i) {
    TStoredSample<Format>::Write(source[i], raw + i * TStoredSample<Format>::kBytes);
  }
}

// Both sides may be the same buffer, which is how mono becomes stereo. The sources are only read.
template <int Format>
void WriteStereo(const float* left, const float* right, uint8_t* raw, int frames) {
  if constexpr (Format == kSampleFormatUnsigned8) {
    InterleaveToUnsigned8(left, right, raw, frames, false);
  } else if constexpr (Format == kSampleFormatInt16) {
    InterleaveToInt16(left, right, reinterpret_cast<int16_t*>(raw), frames, false);
  } else if constexpr (Format == kSampleFormatInt24) {
    InterleaveToInt24(left, right, raw, frames);
  } else if constexpr (Format == kSampleFormatInt32) {
    InterleaveToInt32(left, right, reinterpret_cast<int32_t*>(raw), frames);
  } else if constexpr (Format == kSampleFormatFloat32) {
    InterleaveToFloat32(left, right, reinterpret_cast<float*>(raw), frames);
  } else {
    // Only signed 8-bit samples get here, so the sample index is also the byte offset: frame 3
    // fills bytes 6 and 7. The offsets hold for one-byte samples only.
    for (int i = 0; i < frames; ++i) {
      TStoredSample<Format>::Write(left[i], raw + 2 * i);
      TStoredSample<Format>::Write(right[i], raw + 2 * i + 1);
    }
  }
}

}  // namespace

TAudioStream::TAudioStream(uint64_t frameCount, int channels, ESampleFormat sampleFormat)
    : mFrameCount(frameCount), mChannels(channels), mSampleFormat(sampleFormat) {}

// The stream alone owns its scratch buffers; they came from ReallocateMemory and go back through
// FreeMemory.
TAudioStream::~TAudioStream() {
  for (TScratch& scratch : mScratch) {
    FreeMemory(scratch.mBytes);
  }
}

// The pointer holds until the same slot is asked for more, since growing may move the block.
// Earlier contents are not cleared, and a first request for 0 bytes returns null.
uint8_t* TAudioStream::Scratch(std::size_t size) {
  const EThreadRole role = CurrentThreadRole();
  TScratch& scratch = mScratch[IsThreadRole(role) ? role : kScratchCount - 1];
  if (size > scratch.mSize) {
    scratch.mBytes = static_cast<uint8_t*>(ReallocateMemory(scratch.mBytes, size));
    // Clears only the new tail, which is why mSize is updated last: growing from 4096 to 6144
    // bytes clears the final 2048.
    std::memset(scratch.mBytes + scratch.mSize, 0, size - scratch.mSize);
    scratch.mSize = size;
  }
  return scratch.mBytes;
}

bool TAudioStream::ReadFloatPlanes(float* const*, int) { return false; }

void TAudioStream::ReadFloatFrames(const TChannelBufferSet& buffers, int frames) {
  // A negative count would turn into a huge size in the casts below.
  if (frames < 0) {
    frames = 0;
  }
  // ReadFloatPlanes fills one buffer per stream channel, so there must be at least that many.
  // Stereo mixed into one buffer has no place for the right side and takes the raw path.
  const bool planesMatch = mChannels > 0 && (buffers.mChannelCount == mChannels ||
                                             (mChannels == 1 && buffers.mChannelCount > 1));
  // After a false answer the same block is read again through ReadRaw, so an override must decline
  // before it consumes any frames.
  if (planesMatch && ReadFloatPlanes(buffers.mBuffers, frames)) {
    // Does nothing when the counts match; for a mono stream it copies buffer 0 into buffers 1 and
    // up.
    for (int c = mChannels; c < buffers.mChannelCount; ++c) {
      std::memcpy(buffers.mBuffers[c], buffers.mBuffers[0], static_cast<std::size_t>(frames) * sizeof(float));
    }
    return;
  }
  // 1024 stereo frames of 24 bits need 2 * 3 * 1024 = 6144 bytes. A negative channel count is
  // taken as 0.
  const std::size_t size = static_cast<std::size_t>(mChannels > 0 ? mChannels : 0) *
                           static_cast<std::size_t>(BytesPerSampleOfFormat(mSampleFormat)) *
                           static_cast<std::size_t>(frames);
  const uint8_t* raw = Scratch(size);
  // Comes before the layout is checked, so a call that throws below has already read its block; a
  // caller that retries has to seek back.
  ReadRaw(const_cast<uint8_t*>(raw), frames);

  const int source = mChannels;
  const int destination = buffers.mChannelCount;
  if (source == 1) {
    WithSampleFormat(mSampleFormat, [&](auto format) {
      // With no buffers the block is read and dropped, though an unknown format still throws.
      if (destination > 0) {
        ReadMono<decltype(format)::value>(raw, buffers.mBuffers[0], frames);
        // Converting once and copying gives every buffer identical samples.
        for (int c = 1; c < destination; ++c) {
          std::memcpy(buffers.mBuffers[c], buffers.mBuffers[0], static_cast<std::size_t>(frames) * sizeof(float));
        }
      }
    });
  } else if (source == 2) {
    if (destination == 2) {
      WithSampleFormat(mSampleFormat, [&](auto format) {
        ReadStereo<decltype(format)::value>(raw, buffers.mBuffers[0], buffers.mBuffers[1], frames);
      });
    } else if (destination == 1) {
      WithSampleFormat(mSampleFormat,
                       [&](auto format) { ReadStereoAsMono<decltype(format)::value>(raw, buffers.mBuffers[0], frames); });
    } else {
      FailChannelSetup();
    }
  } else if (destination == source) {
    WithSampleFormat(mSampleFormat, [&](auto format) { ReadChannels<decltype(format)::value>(raw, buffers, frames); });
  } else {
    FailChannelLayout(source, destination, mSampleFormat);
  }
}

void TAudioStream::WriteFloatFrames(const TChannelBufferSet& buffers, int frames) {
  const int source = buffers.mChannelCount;
  const int destination = mChannels;
  if (source == 1 || source == 2) {
    // Lets through mono to mono, mono to stereo and stereo to stereo. Stereo is not mixed down on
    // writing, although reading does so.
    if (destination != 2 && !(source == 1 && destination == 1)) {
      FailChannelSetup();
    }
  } else {
    FailChannelLayout(source, destination, mSampleFormat);
  }
  // 64-bit floats are read, never written through the float conversion.
  if (mSampleFormat < kSampleFormatUnsigned8 || mSampleFormat > kSampleFormatFloat32) {
    FailSampleFormat(mSampleFormat);
  }
  if (frames < 0) {
    frames = 0;
  }
  const std::size_t size = static_cast<std::size_t>(destination) *
                           static_cast<std::size_t>(BytesPerSampleOfFormat(mSampleFormat)) *
                           static_cast<std::size_t>(frames);
  uint8_t* raw = Scratch(size);
  WithSampleFormat(mSampleFormat, [&](auto format) {
    constexpr int kFormat = decltype(format)::value;
    // The range check above already stops 64-bit floats at run time; this keeps the missing Write
    // from being compiled.
    if constexpr (kFormat != kSampleFormatFloat64) {
      if (destination == 1) {
        WriteMono<kFormat>(buffers.mBuffers[0], raw, frames);
      } else {
        // A single source buffer serves as both left and right.
        WriteStereo<kFormat>(buffers.mBuffers[0], buffers.mBuffers[source == 2 ? 1 : 0], raw, frames);
      }
    }
  });
  // Runs last, so a refused layout or format leaves the file untouched. It is called for 0 frames
  // too.
  WriteRaw(raw, frames);
}
