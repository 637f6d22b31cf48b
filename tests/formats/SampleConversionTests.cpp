/*
 * Pins down how audio samples are converted between stored byte formats and float buffers that run
 * on a 16-bit scale, -32768 to 32767. One group of tests drives an in-memory stream through
 * ReadFloatFrames and WriteFloatFrames, by way of two helpers that build the channel pointers and
 * hand back floats or bytes. A second group calls the interleaving and de-interleaving block
 * converters directly. Dithered writes advance the seed behind SetRandomSeed, so a test that
 * expects repeatable output sets it right before the conversion. Refused conversions are compared
 * by their exact exception text.
 */
#include "formats/audio/SampleConversion.h"

#include "base/core/Ptr.h"
#include "base/system/RandomSeed.h"
#include "formats/audio/AudioStream.h"

#include "tests/formats/FormatsTestSupport.h"
#include "tests/formats/MemoryAudioStream.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Used by the refusal tables for reading and for writing alike. The tests compare whole texts, so
// a change of a single character in the converter's message has to be made here too.
constexpr const char* kChannelSetupText =
    "Invalid src/dest channel setup. Supporting mono<>stereo conversions only, else channel layouts must be read "
    "as they are present in the file.";

// Reads `frames` frames of the raw bytes into `channels` buffers.
std::vector<std::vector<float>> ReadFloats(int streamChannels, ESampleFormat format, const TBytes& raw, int bufferChannels,
                                           int frames) {
  TPtr<TMemoryAudioStream> stream(new TMemoryAudioStream(streamChannels, format, raw));
  // The filler -1.0 is none of the values the read tests expect, so a frame that is never filled
  // shows up as a mismatch.
  std::vector<std::vector<float>> buffers(static_cast<std::size_t>(bufferChannels),
                                          std::vector<float>(static_cast<std::size_t>(frames), -1.0f));
  std::vector<float*> pointers;
  for (auto& buffer : buffers) {
    // The pointers stay valid because no buffer is resized between here and the read. With zero
    // buffers the list is empty and its data() may be null, which a mono read has to accept.
    pointers.push_back(buffer.data());
  }
  stream->ReadFloatFrames(TChannelBufferSet{pointers.data(), bufferChannels}, frames);
  return buffers;
}

// Feeds float buffers to a stream that starts empty and returns the bytes it collected. The frame
// count comes from the first buffer alone, so the others must be at least as long; an empty list
// means zero frames.
TBytes WriteFloats(int streamChannels, ESampleFormat format, const std::vector<std::vector<float>>& buffers) {
  TPtr<TMemoryAudioStream> stream(new TMemoryAudioStream(streamChannels, format));
  std::vector<float*> pointers;
  for (const auto& buffer : buffers) {
    // TChannelBufferSet takes non-const float pointers for both directions, so the const has to be
    // cast away even where the buffers are only the source.
    pointers.push_back(const_cast<float*>(buffer.data()));
  }
  stream->WriteFloatFrames(TChannelBufferSet{pointers.data(), static_cast<int>(buffers.size())},
                           buffers.empty() ? 0 : static_cast<int>(buffers[0].size()));
  return stream->Written();
}

// A layout or format that a conversion refuses, and the text it refuses with.
struct TRefusalCase {
  int mStreamChannels;
  ESampleFormat mFormat;
  int mBufferChannels;
  std::string mText;
};

// ---- one sample each way

TEST(SampleConversion, StoredSamplesReadAtTheFloatScale) {
  struct TCase {
    ESampleFormat mFormat;
    TBytes mRaw;
    float mExpected;
  };
  // Integers are scaled by their width: 8-bit values count 256 each, so unsigned 255 gives (255 -
  // 128) * 256 = 32512, and 24-bit values are divided by 256, so 0x7FFFFF gives 32767.99609375.
  // The largest 32-bit value divided by 65536 rounds to 32768.0 as a float and is clipped to
  // 32767. Floating-point samples are multiplied by 32768 and clipped, so 1.0 gives 32767 and -7.5
  // gives -32768. The expected values are exact floats, which is why plain equality works.
  const TCase cases[] = {
      {kSampleFormatUnsigned8, {0}, -32768.0f},
      {kSampleFormatUnsigned8, {128}, 0.0f},
      {kSampleFormatUnsigned8, {255}, 32512.0f},
      {kSampleFormatSigned8, {0x80}, -32768.0f},
      {kSampleFormatSigned8, {0x7F}, 32512.0f},
      {kSampleFormatInt16, BytesOf<int16_t>({-32768}), -32768.0f},
      {kSampleFormatInt16, BytesOf<int16_t>({1234}), 1234.0f},
      {kSampleFormatInt24, {0xFF, 0xFF, 0x7F}, 32767.99609375f},
      {kSampleFormatInt24, {0x00, 0x00, 0x80}, -32768.0f},
      {kSampleFormatInt24, {0x80, 0x00, 0x00}, 0.5f},
      {kSampleFormatInt32, BytesOf<int32_t>({2147483647}), 32767.0f},
      {kSampleFormatInt32, BytesOf<int32_t>({INT32_MIN}), -32768.0f},
      {kSampleFormatInt32, BytesOf<int32_t>({65536 * 100 + 32768}), 100.5f},
      {kSampleFormatFloat32, BytesOf<float>({1.0f}), 32767.0f},
      {kSampleFormatFloat32, BytesOf<float>({-1.0f}), -32768.0f},
      {kSampleFormatFloat32, BytesOf<float>({0.25f}), 8192.0f},
      {kSampleFormatFloat32, BytesOf<float>({-7.5f}), -32768.0f},
      {kSampleFormatFloat64, BytesOf<double>({1.0}), 32767.0f},
      {kSampleFormatFloat64, BytesOf<double>({-0.5}), -16384.0f},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.mFormat << " expected " << c.mExpected);
    EXPECT_EQ(ReadFloats(1, c.mFormat, c.mRaw, 1, 1)[0][0], c.mExpected);
    // The stereo loops follow the same rules.
    TBytes stereo = c.mRaw;
    // Repeating the bytes of one sample makes one stereo frame with equal sides, whatever the
    // sample width.
    stereo.insert(stereo.end(), c.mRaw.begin(), c.mRaw.end());
    const auto both = ReadFloats(2, c.mFormat, stereo, 2, 1);
    EXPECT_EQ(both[0][0], c.mExpected);
    EXPECT_EQ(both[1][0], c.mExpected);
  }
}

TEST(SampleConversion, FloatSamplesAreTruncatedAndClippedWhenWritten) {
  struct TCase {
    ESampleFormat mFormat;
    float mSample;
    TBytes mExpected;
  };
  // Truncation comes before the shift to 8 bits: -1.5 becomes -1, an arithmetic shift by 8 leaves
  // -1, and adding 128 stores 127. The wider formats keep the fraction, so 0.5 is stored as 128 in
  // 24 bits, low byte first. At 24 bits 32768 * 256 would be 0x800000, one above the largest
  // value, hence FF FF 7F. Floats are divided by 32768 and stop at 1.0.
  const TCase cases[] = {
      // 8 and 16 bits clip at full scale: +32768 stays the largest value.
      {kSampleFormatUnsigned8, 32768.0f, {255}},
      {kSampleFormatUnsigned8, 32767.0f, {255}},
      {kSampleFormatUnsigned8, -32768.0f, {0}},
      {kSampleFormatUnsigned8, -40000.0f, {0}},
      {kSampleFormatUnsigned8, 0.0f, {128}},
      {kSampleFormatUnsigned8, -1.5f, {127}},
      {kSampleFormatSigned8, 32768.0f, {0x7F}},
      {kSampleFormatSigned8, -32769.0f, {0x80}},
      {kSampleFormatSigned8, 256.9f, {0x01}},
      {kSampleFormatInt16, 32768.0f, BytesOf<int16_t>({32767})},
      {kSampleFormatInt16, 1e9f, BytesOf<int16_t>({32767})},
      {kSampleFormatInt16, -40000.0f, BytesOf<int16_t>({-32768})},
      {kSampleFormatInt16, 1.9f, BytesOf<int16_t>({1})},
      {kSampleFormatInt16, -1.9f, BytesOf<int16_t>({-1})},
      {kSampleFormatInt24, 32768.0f, {0xFF, 0xFF, 0x7F}},
      {kSampleFormatInt24, -32768.0f, {0x00, 0x00, 0x80}},
      {kSampleFormatInt24, 0.5f, {0x80, 0x00, 0x00}},
      {kSampleFormatInt32, 32768.0f, BytesOf<int32_t>({INT32_MAX})},
      {kSampleFormatInt32, -32768.0f, BytesOf<int32_t>({INT32_MIN})},
      {kSampleFormatInt32, 1.0f, BytesOf<int32_t>({65536})},
      {kSampleFormatFloat32, 32768.0f, BytesOf<float>({1.0f})},
      {kSampleFormatFloat32, 40000.0f, BytesOf<float>({1.0f})},
      {kSampleFormatFloat32, -16384.0f, BytesOf<float>({-0.5f})},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.mFormat << " sample " << c.mSample);
    EXPECT_EQ(WriteFloats(1, c.mFormat, {{c.mSample}}), c.mExpected);
    TBytes stereo = c.mExpected;
    stereo.insert(stereo.end(), c.mExpected.begin(), c.mExpected.end());
    EXPECT_EQ(WriteFloats(2, c.mFormat, {{c.mSample}, {c.mSample}}), stereo);
  }
}

// ---- channel layouts

TEST(SampleConversion, ChannelLayoutsWhenReading) {
  // A stereo stream read into one buffer averages the sides.
  EXPECT_EQ(ReadFloats(2, kSampleFormatInt16, BytesOf<int16_t>({1000, 3000, -32768, -32768}), 1, 2)[0],
            (std::vector<float>{2000.0f, -32768.0f}));
  // Clamped first, then averaged: 1.0 reads as 32767.
  EXPECT_EQ(ReadFloats(2, kSampleFormatFloat32, BytesOf<float>({1.0f, 1.0f}), 1, 1)[0][0], 32767.0f);
  // A mono stream fills every buffer, and no buffer at all is no error.
  const auto three = ReadFloats(1, kSampleFormatUnsigned8, {0, 255}, 3, 2);
  for (const auto& buffer : three) {
    EXPECT_EQ(buffer, (std::vector<float>{-32768.0f, 32512.0f}));
  }
  EXPECT_TRUE(ReadFloats(1, kSampleFormatInt16, BytesOf<int16_t>({1}), 0, 1).empty());
  // Other channel counts are read as they are.
  const auto four = ReadFloats(4, kSampleFormatInt16, BytesOf<int16_t>({1, 2, 3, 4, 5, 6, 7, 8}), 4, 2);
  // Frames lie one after another in the raw data, so the first buffer takes values 1 and 5 and the
  // last one 4 and 8.
  EXPECT_EQ(four[0], (std::vector<float>{1.0f, 5.0f}));
  EXPECT_EQ(four[3], (std::vector<float>{4.0f, 8.0f}));
  // The bytes 0, 0, 1 are the 24-bit value 65536, which is 256 on the float scale. Different sides
  // show that left and right are not swapped.
  const auto stereo = ReadFloats(2, kSampleFormatInt24, {0, 0, 1, 0, 0, 2}, 2, 1);
  EXPECT_EQ(stereo[0][0], 256.0f);
  EXPECT_EQ(stereo[1][0], 512.0f);
}

TEST(SampleConversion, UnsupportedLayoutsAndFormatsRaiseTheirTexts) {
  // When reading, "src" is the stream and "dest" the buffers. A stereo stream with a buffer count
  // other than one or two gets the setup text, while three or four channels that don't match get
  // the layout text. The unknown formats come with channel counts that are otherwise accepted, so
  // only the format can be the reason. The texts print the format as a number, which ties them to
  // the enum values: 2 for Int16, 5 for Float32.
  const TRefusalCase cases[] = {
      {4, kSampleFormatInt16, 2, "Unsupported audio file channel layout: src: 4 dest: 2, sample-format: 2"},
      {3, kSampleFormatFloat32, 1, "Unsupported audio file channel layout: src: 3 dest: 1, sample-format: 5"},
      {2, kSampleFormatInt16, 3, kChannelSetupText},
      {2, kSampleFormatInt16, 0, kChannelSetupText},
      {1, static_cast<ESampleFormat>(7), 1, "Unknown or unsupported audio file format: 7"},
      {2, static_cast<ESampleFormat>(-1), 2, "Unknown or unsupported audio file format: -1"},
  };
  for (const TRefusalCase& c : cases) {
    SCOPED_TRACE(c.mText);
    // A failed read leaves the buffers as they were.
    std::vector<float> buffers[4] = {{-5.0f, -5.0f}, {-5.0f, -5.0f}, {-5.0f, -5.0f}, {-5.0f, -5.0f}};
    // Four real buffers cover the largest buffer count in the table, so a converter that wrongly
    // went ahead would change them instead of writing through a bad pointer.
    float* pointers[4] = {buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data()};
    // 64 bytes are more than two frames of the widest known layout here need (3 channels * 4 bytes
    // * 2 = 24), so a refusal can't come from running out of data.
    TPtr<TMemoryAudioStream> stream(new TMemoryAudioStream(c.mStreamChannels, c.mFormat, TBytes(64, 0x11)));
    EXPECT_EQ(ExceptionText([&] { stream->ReadFloatFrames(TChannelBufferSet{pointers, c.mBufferChannels}, 2); }),
              c.mText);
    for (const auto& buffer : buffers) {
      EXPECT_EQ(buffer, (std::vector<float>{-5.0f, -5.0f}));
    }
  }
}

TEST(SampleConversion, ChannelLayoutsWhenWriting) {
  // A single buffer is copied to both sides of a stereo stream, so frames 1 and 2 are stored as 1,
  // 1, 2, 2.
  EXPECT_EQ(WriteFloats(2, kSampleFormatInt16, {{1.0f, 2.0f}}), BytesOf<int16_t>({1, 1, 2, 2}));
  EXPECT_EQ(WriteFloats(2, kSampleFormatInt16, {{1.0f, 2.0f}, {3.0f, 4.0f}}), BytesOf<int16_t>({1, 3, 2, 4}));
  // 512 / 256 is 2 and -512 / 256 is -2, stored as 0xFE. The same two bytes stand for two mono
  // frames here and for one stereo frame in the next check.
  EXPECT_EQ(WriteFloats(1, kSampleFormatSigned8, {{512.0f, -512.0f}}), (TBytes{2, 0xFE}));
  EXPECT_EQ(WriteFloats(2, kSampleFormatSigned8, {{512.0f}, {-512.0f}}), (TBytes{2, 0xFE}));

  // Writing swaps the roles in the text: "src" counts the buffers and "dest" the stream's
  // channels. It also accepts less than reading does. Two buffers are not mixed down into a mono
  // stream, three buffers for three channels are refused although equal counts can be read, and
  // Float64 can be read but not written.
  const TRefusalCase cases[] = {
      {1, kSampleFormatInt16, 2, kChannelSetupText},
      {3, kSampleFormatInt16, 1, kChannelSetupText},
      {4, kSampleFormatInt16, 2, kChannelSetupText},
      {3, kSampleFormatInt24, 3, "Unsupported audio file channel layout: src: 3 dest: 3, sample-format: 3"},
      {2, kSampleFormatInt16, 0, "Unsupported audio file channel layout: src: 0 dest: 2, sample-format: 2"},
      {1, kSampleFormatFloat64, 1, "Unknown or unsupported audio file format: 6"},
      {2, static_cast<ESampleFormat>(9), 2, "Unknown or unsupported audio file format: 9"},
  };
  for (const TRefusalCase& c : cases) {
    SCOPED_TRACE(c.mText);
    std::vector<float> buffer(4, 100.0f);
    // The three pointers may share one buffer because a refused write must fail before the samples
    // matter.
    float* pointers[3] = {buffer.data(), buffer.data(), buffer.data()};
    TPtr<TMemoryAudioStream> stream(new TMemoryAudioStream(c.mStreamChannels, c.mFormat));
    EXPECT_EQ(ExceptionText([&] { stream->WriteFloatFrames(TChannelBufferSet{pointers, c.mBufferChannels}, 4); }),
              c.mText);
    // Nothing reached the stream.
    EXPECT_EQ(stream->WrittenCount(), 0);
  }
}

// ---- the block converters

TEST(SampleConversion, BlockConvertersDoNothingForCountsOfZeroOrLess) {
  // The outputs hold 7 beforehand, so a converter that handled even one frame would overwrite it.
  // Zero and negative counts are both tried, since a loop that tests for "not equal to zero" would
  // run away on -3.
  float left[1] = {1000.0f};
  int16_t out16[2] = {7, 7};
  uint8_t out8[6] = {7, 7, 7, 7, 7, 7};
  float outFloat[2] = {7.0f, 7.0f};
  InterleaveToInt16(left, left, out16, 0, true);
  InterleaveToUnsigned8(left, left, out8, -3, false);
  InterleaveToInt24(left, left, out8, 0);
  DeinterleaveInt24(out8, outFloat, outFloat, -1);
  EXPECT_EQ(out16[0], 7);
  EXPECT_EQ(out8[0], 7);
  EXPECT_EQ(outFloat[0], 7.0f);
}

TEST(SampleConversion, DitherAddsAtMostOneStepAndRepeatsFromTheSameSeed) {
  constexpr int kFrames = 2000;
  std::vector<float> left(kFrames);
  std::vector<float> right(kFrames);
  for (int i = 0; i < kFrames; ++i) {
    // The peaks near 20000 and 12000 stay well inside the 16-bit range, so clipping can't hide or
    // cause a difference between the plain and the dithered output.
    left[i] = static_cast<float>(20000.0 * std::sin(i * 0.01)) + 0.37f;
    right[i] = static_cast<float>(-12000.0 * std::cos(i * 0.013)) - 0.61f;
  }
  std::vector<int16_t> plain(2 * kFrames);
  std::vector<int16_t> first(2 * kFrames);
  std::vector<int16_t> second(2 * kFrames);
  const uint32_t seed = 0x1234567;
  SetRandomSeed(seed);
  InterleaveToInt16(left.data(), right.data(), plain.data(), kFrames, false);
  // A write without dither must not draw any random numbers. The dithered call below relies on
  // this too, because it starts from the seed set above.
  EXPECT_EQ(RandomSeed(), seed);
  InterleaveToInt16(left.data(), right.data(), first.data(), kFrames, true);
  // Two steps per frame, left then right.
  uint32_t expectedSeed = seed;
  for (int i = 0; i < 2 * kFrames; ++i) {
    expectedSeed = NextRandomSeed(expectedSeed);
  }
  EXPECT_EQ(RandomSeed(), expectedSeed);
  SetRandomSeed(seed);
  InterleaveToInt16(left.data(), right.data(), second.data(), kFrames, true);
  EXPECT_EQ(first, second);
  int changed = 0;
  for (int i = 0; i < 2 * kFrames; ++i) {
    // The dither shifts a sample by at most half a step before truncation, so the stored value can
    // move to a neighbour but no further.
    EXPECT_LE(std::abs(first[i] - plain[i]), 1) << i;
    changed += first[i] != plain[i];
  }
  // Guards against dither that draws numbers but has no effect. With evenly spread fractions about
  // a quarter of the 4000 samples should change, roughly 1000, and the test asks for more than
  // 500.
  EXPECT_GT(changed, kFrames / 4);

  std::vector<uint8_t> plain8(2 * kFrames);
  std::vector<uint8_t> dithered8(2 * kFrames);
  InterleaveToUnsigned8(left.data(), right.data(), plain8.data(), kFrames, false);
  InterleaveToUnsigned8(left.data(), right.data(), dithered8.data(), kFrames, true);
  for (int i = 0; i < 2 * kFrames; ++i) {
    // The seed is not reset for the 8-bit pass; the bound of one step has to hold for whatever
    // draws follow.
    EXPECT_LE(std::abs(dithered8[i] - plain8[i]), 1) << i;
  }
  // Dither never wraps full scale either.
  const float loud[1] = {32767.9f};
  int16_t loudOut[2];
  // 32767.9 plus almost half a step passes 32768, which would wrap to -32768 in 16 bits if it were
  // not clipped after the dither. With the lowest draw, 32767.4 still truncates to 32767.
  InterleaveToInt16(loud, loud, loudOut, 1, true);
  EXPECT_GE(loudOut[0], 32766);
}

// ---- the interleaving writers and de-interleaving readers the device drivers call

TEST(SampleConversion, InterleavedBlocksKeepFullScaleAndClipOverflowBothWays) {
  // Left and right carry the same value; each frame of a block is one case.
  const std::vector<float> samples = {32768.0f, -32768.0f, 0.0f, 40000.0f, -40000.0f, 1.0f, -1.9f};
  const int frames = static_cast<int>(samples.size());
  std::vector<uint8_t> unsigned8(2 * frames);
  std::vector<int16_t> int16(2 * frames);
  // One stereo frame takes six bytes, three for each side, with no padding to four.
  std::vector<uint8_t> int24(6 * frames);
  std::vector<int32_t> int32(2 * frames);
  std::vector<float> float32(2 * frames);
  InterleaveToUnsigned8(samples.data(), samples.data(), unsigned8.data(), frames, false);
  InterleaveToInt16(samples.data(), samples.data(), int16.data(), frames, false);
  InterleaveToInt24(samples.data(), samples.data(), int24.data(), frames);
  InterleaveToInt32(samples.data(), samples.data(), int32.data(), frames);
  InterleaveToFloat32(samples.data(), samples.data(), float32.data(), frames);

  struct TWrittenCase {
    uint8_t mUnsigned8;
    int16_t mInt16;
    // Holds the sign-extended value rather than the three stored bytes, so the table can be read
    // as plain numbers.
    int32_t mInt24;
    int32_t mInt32;
    float mFloat32;
  };
  // The 24-bit value equals the upper three bytes of the 32-bit one. For -1.9 the product
  // -124518.4 is truncated to -124518, and shifting that right by 8 rounds down to -487, where
  // truncating -486.4 directly would give -486.
  const TWrittenCase expected[] = {
      {255, 32767, 0x7FFFFF, INT32_MAX, 1.0f},
      {0, -32768, -0x800000, INT32_MIN, -1.0f},
      {128, 0, 0, 0, 0.0f},
      {255, 32767, 0x7FFFFF, INT32_MAX, 1.0f},
      {0, -32768, -0x800000, INT32_MIN, -1.0f},
      // 65536 is one step of the 16-bit scale in 32 bits; the upper three bytes keep 256 of it.
      {128, 1, 256, 65536, 1.0f / 32768.0f},
      // Truncated toward zero, then shifted (arithmetically) for 8 bits.
      {127, -1, -487, -124518, -1.9f / 32768.0f},
  };
  for (int frame = 0; frame < frames; ++frame) {
    SCOPED_TRACE(testing::Message() << "sample " << samples[frame]);
    const TWrittenCase& c = expected[frame];
    for (int channel = 0; channel < 2; ++channel) {
      EXPECT_EQ(unsigned8[2 * frame + channel], c.mUnsigned8);
      EXPECT_EQ(int16[2 * frame + channel], c.mInt16);
      const uint8_t* bytes = int24.data() + 6 * frame + 3 * channel;
      // The three bytes go into the upper part of a 32-bit word so that the shift back by 8
      // carries the sign: 00 00 80 becomes 0x80000000 and then -0x800000.
      const int32_t packed = static_cast<int32_t>((static_cast<uint32_t>(bytes[0]) << 8) |
                                                  (static_cast<uint32_t>(bytes[1]) << 16) |
                                                  (static_cast<uint32_t>(bytes[2]) << 24)) >> 8;
      EXPECT_EQ(packed, c.mInt24);
      EXPECT_EQ(int32[2 * frame + channel], c.mInt32);
      // The division by 32768 may be rounded differently in the converter, so the floats are
      // compared with a small tolerance.
      EXPECT_FLOAT_EQ(float32[2 * frame + channel], c.mFloat32);
    }
  }

  // Read back: full scale, zero and the overflow beyond it, clipped to -32768 ... 32767.
  const uint8_t int24Frames[] = {0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00};
  float left[2];
  float right[2];
  // Two stereo frames are read from twelve bytes. The last sample, 00 01 00, is 256 and reads as
  // 1.0.
  DeinterleaveInt24(int24Frames, left, right, 2);
  EXPECT_EQ(left[0], 32767.99609375f);
  EXPECT_EQ(right[0], -32768.0f);
  EXPECT_EQ(left[1], 0.0f);
  EXPECT_EQ(right[1], 1.0f);
  // INT32_MAX again rounds up to 32768.0 as a float and has to be clipped to 32767, whereas the
  // largest 24-bit value above keeps its fraction.
  const int32_t int32Frames[] = {INT32_MAX, INT32_MIN, 0, 65536 * 3};
  DeinterleaveInt32(int32Frames, left, right, 2);
  EXPECT_EQ(left[0], 32767.0f);
  EXPECT_EQ(right[0], -32768.0f);
  EXPECT_EQ(left[1], 0.0f);
  EXPECT_EQ(right[1], 3.0f);
  const float floatFrames[] = {2.0f, -2.0f, 0.0f, -0.5f};
  // 2.0 and -2.0 scale to 65536 and -65536 and are clipped; -0.5 lies in range and gives -16384.
  DeinterleaveFloat32(floatFrames, left, right, 2);
  EXPECT_EQ(left[0], 32767.0f);
  EXPECT_EQ(right[0], -32768.0f);
  EXPECT_EQ(left[1], 0.0f);
  EXPECT_EQ(right[1], -16384.0f);
}

TEST(SampleConversion, DitherFromAFixedSeedGivesAFixedOutput) {
  // With the seed 0x1234 the six draws, left before right, are 0.6078, 0.5918, 0.1861,
  // 0.2863, 0.5118 and 0.5708 (seed / 2147483647 after each step); the sample plus the draw
  // less 0.5, truncated, is what the 16-bit writer stores, and its top byte plus 128 the 8-bit
  // one. Full scale stays full scale.
  const float left[3] = {255.95f, 0.7f, -1000.2f};
  const float right[3] = {-100.05f, -0.6f, 32767.5f};
  int16_t int16[6];
  uint8_t unsigned8[6];
  SetRandomSeed(0x1234);
  InterleaveToInt16(left, right, int16, 3, true);
  // Six draws, one for each sample, leave exactly this seed. An additional or missing draw would
  // change it even if the stored samples happened to agree.
  EXPECT_EQ(RandomSeed(), 1225817374u);
  // Traced for the first frame: 255.95 + 0.6078 - 0.5 = 256.06 gives 256, and -100.05 + 0.5918 -
  // 0.5 = -99.96 gives -99. In the second, -0.6 + 0.2863 - 0.5 = -0.81 is truncated toward zero to
  // 0, not down to -1.
  EXPECT_EQ(std::vector<int16_t>(int16, int16 + 6), (std::vector<int16_t>{256, -99, 0, 0, -1000, 32767}));
  SetRandomSeed(0x1234);
  // The same seed gives the same draws, so the bytes follow from the 16-bit results: 256 gives 1 +
  // 128 = 129, -99 shifts to -1 and gives 127, and -1000 shifts to -4 and gives 124.
  InterleaveToUnsigned8(left, right, unsigned8, 3, true);
  EXPECT_EQ(std::vector<uint8_t>(unsigned8, unsigned8 + 6), (std::vector<uint8_t>{129, 127, 128, 128, 124, 255}));
  // Without dither the same samples are only truncated.
  InterleaveToInt16(left, right, int16, 3, false);
  EXPECT_EQ(std::vector<int16_t>(int16, int16 + 6), (std::vector<int16_t>{255, -100, 0, 0, -1000, 32767}));
}

TEST(SampleConversion, AConversionAllocatesNothingOnceItsScratchIsLargeEnough) {
  TPtr<TMemoryAudioStream> stream(new TMemoryAudioStream(2, kSampleFormatInt24, TBytes(6 * 512, 0x40)));
  std::vector<float> left(512);
  std::vector<float> right(512);
  float* pointers[2] = {left.data(), right.data()};
  const TChannelBufferSet buffers{pointers, 2};
  // This first read, and the write further down, may allocate while the scratch grows to 512
  // frames. They run before the count is taken.
  stream->ReadFloatFrames(buffers, 512);
  TPtr<TMemoryAudioStream> output(new TMemoryAudioStream(1, kSampleFormatInt16));
  const TChannelBufferSet mono{pointers, 1};
  output->WriteFloatFrames(mono, 512);

  // Has to be read after both streams are built and used, as their own allocations would otherwise
  // be counted.
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  stream->ReadFloatFrames(buffers, 512);
  // A shorter read after a longer one must reuse the scratch as well, not replace it with one that
  // fits.
  stream->ReadFloatFrames(buffers, 100);
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
  // All bytes are 0x40, so every sample is 0x404040 / 256 = 16448.25. This shows that the reads
  // really converted data and did not just return early.
  EXPECT_EQ(left[0], Int24ToSample(TBytes(3, 0x40).data()));
}

}  // namespace
