/*
 * Checks the buffer helpers sample by sample against plain formulas, and also how they treat the
 * processor's floating-point modes. A table pairs a call with the formula for what one index of
 * the four buffers should hold afterwards, so buffers that a call must not touch are compared too.
 * Further tests cover a gain of exactly one, the flushing of denormals and the mid/side round
 * trip. The control word is set by the tests themselves, because its state on entry decides what
 * they can show.
 */
#include "dsp/audio/BufferArithmetic.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

// Nineteen samples: past the four-at-a-time threshold of the mid/side loops with a remainder.
constexpr int kArithmeticLength = 19;
using TArithmeticChannel = std::array<float, kArithmeticLength>;

// Together with the right channel this gives sums that cancel, such as 1.5 and -1.5 at index 1,
// and samples on both sides of the clamp limits used below.
const TArithmeticChannel kArithmeticLeft = {-0.5f, 1.5f, 0.3f, 0.0f, 1.0f,  2.25f, -3.5f, 0.125f, 7.0f, -7.0f,
                                            100.0f, -100.0f, 0.5f, 0.75f, -0.25f, 3.0f, 1e-3f, -1e-3f, 42.0f};
const TArithmeticChannel kArithmeticRight = {0.25f, -1.5f, 0.7f,  1.0f,  -1.0f, 4.5f,  3.5f,  -0.125f, 1.0f, 2.0f,
                                             3.0f,  4.0f,  5.0f, 6.0f, 7.0f,  8.0f, 9.0f, 10.0f, 0.1f};
// Index 6 adds -3.5 to 1e8, where neighbouring floats are 8 apart, so the sum rounds back to 1e8.
// Index 18 adds 42 to -42 and gives 0.
const TArithmeticChannel kArithmeticDestinationLeft = {2.0f,  -2.0f, 0.5f,  10.0f, 0.1f, -0.1f, 1e8f,
                                                       -1e-8f, 3.0f, 3.0f,  3.0f,  3.0f, 3.0f,  3.0f,
                                                       3.0f,  3.0f, 3.0f,  3.0f,  -42.0f};
const TArithmeticChannel kArithmeticDestinationRight = {-2.0f, 2.0f, -0.5f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f,
                                                        0.9f,  1.0f, 1.1f,  1.2f, 1.3f, 1.4f, 1.5f, 1.6f, 1.7f};

// The four buffers of a call: two sources (also the in-place buffers) and two destinations.
struct TArithmeticBuffers {
  // The defaults make a new object the untouched state, which the tests use as the reference to
  // compare with.
  TArithmeticChannel mLeft = kArithmeticLeft;
  TArithmeticChannel mRight = kArithmeticRight;
  TArithmeticChannel mDestinationLeft = kArithmeticDestinationLeft;
  TArithmeticChannel mDestinationRight = kArithmeticDestinationRight;
};

// What index i of the four buffers holds afterwards, from what it held before.
using TArithmeticValues = std::array<float, 4>;

struct TArithmeticCase {
  const char* mName;
  std::function<void(TArithmeticBuffers&, int count)> mRun;
  // Gets the old left, right, destination left and destination right of one index and gives the
  // new ones in the same order. This works because the result at an index depends on that index
  // alone.
  std::function<TArithmeticValues(const TArithmeticValues&)> mExpected;
};

// Below the smallest normal float, about 1.18e-38, so flush-to-zero or denormals-are-zero turns it
// into 0.
constexpr float kArithmeticDenormal = 1e-40f;
// Its square is a denormal.
constexpr float kArithmeticTiny = 1e-20f;

bool SameArithmeticBits(const TArithmeticBuffers& a, const TArithmeticBuffers& b) {
  // Comparing bytes tells -0.0 from 0.0. It is valid because the struct holds nothing but four
  // float arrays of the same size, with no padding between them.
  return std::memcmp(&a, &b, sizeof(TArithmeticBuffers)) == 0;
}

TEST(BufferArithmeticTest, EveryOperationOnKnownBuffers) {
  // Rounds to the float right after 1, so a helper that treats gains close to one as one would
  // fail.
  const float slightlyAboveOne = 1.0000001f;
  const TArithmeticCase cases[] = {
      {"copy", [](TArithmeticBuffers& b, int n) {
         CopyStereoBuffers(b.mLeft.data(), b.mRight.data(), b.mDestinationLeft.data(), b.mDestinationRight.data(), n);
       },
       [](const TArithmeticValues& v) { return TArithmeticValues{v[0], v[1], v[0], v[1]}; }},
      {"copy with gain 0.5", [](TArithmeticBuffers& b, int n) {
         CopyStereoBuffersWithGain(b.mLeft.data(), b.mRight.data(), b.mDestinationLeft.data(),
                                   b.mDestinationRight.data(), n, 0.5f);
       },
       [](const TArithmeticValues& v) { return TArithmeticValues{v[0], v[1], v[0] * 0.5f, v[1] * 0.5f}; }},
      {"mono mix with gain 2 is the plain sum", [](TArithmeticBuffers& b, int n) {
         // The helper halves the gain, so 2 gives the plain sum. The right destination is not
         // passed and must keep its value.
         MixToMonoBuffer(b.mLeft.data(), b.mRight.data(), b.mDestinationLeft.data(), n, 2.0f);
       },
       [](const TArithmeticValues& v) { return TArithmeticValues{v[0], v[1], v[0] + v[1], v[3]}; }},
      {"mono mix with gain 0.5", [](TArithmeticBuffers& b, int n) {
         // The sum is scaled by 0.5 / 2 = 0.25. Index 0 gives (-0.5 + 0.25) * 0.25 = -0.0625.
         MixToMonoBuffer(b.mLeft.data(), b.mRight.data(), b.mDestinationLeft.data(), n, 0.5f);
       },
       [](const TArithmeticValues& v) { return TArithmeticValues{v[0], v[1], (v[0] + v[1]) * 0.25f, v[3]}; }},
      {"clamp 0 .. 1", [](TArithmeticBuffers& b, int n) { ClampFloatBuffer(b.mLeft.data(), n, 0.0f, 1.0f); },
       [](const TArithmeticValues& v) {
         // The first three samples show the three branches: -0.5 becomes 0, 1.5 becomes 1 and 0.3
         // stays.
         return TArithmeticValues{v[0] < 0.0f ? 0.0f : (v[0] > 1.0f ? 1.0f : v[0]), v[1], v[2], v[3]};
       }},
      {"clamp with low above high ends at high",
       [](TArithmeticBuffers& b, int n) { ClampStereoBuffers(b.mLeft.data(), b.mRight.data(), n, 2.0f, 1.0f); },
       [](const TArithmeticValues& v) { return TArithmeticValues{1.0f, 1.0f, v[2], v[3]}; }},
      {"stereo clamp", [](TArithmeticBuffers& b, int n) { ClampStereoBuffers(b.mLeft.data(), b.mRight.data(), n, -1.0f, 2.0f); },
       [](const TArithmeticValues& v) {
         const auto limit = [](float x) { return x < -1.0f ? -1.0f : (x > 2.0f ? 2.0f : x); };
         return TArithmeticValues{limit(v[0]), limit(v[1]), v[2], v[3]};
       }},
      {"scale by 1.0000001 multiplies",
       [slightlyAboveOne](TArithmeticBuffers& b, int n) { ScaleFloatBuffer(b.mLeft.data(), n, slightlyAboveOne); },
       [slightlyAboveOne](const TArithmeticValues& v) {
         return TArithmeticValues{v[0] * slightlyAboveOne, v[1], v[2], v[3]};
       }},
      {"stereo scale by -3", [](TArithmeticBuffers& b, int n) { ScaleStereoBuffers(b.mLeft.data(), b.mRight.data(), n, -3.0f); },
       [](const TArithmeticValues& v) { return TArithmeticValues{v[0] * -3.0f, v[1] * -3.0f, v[2], v[3]}; }},
      {"mix with gain 1 is the plain sum", [](TArithmeticBuffers& b, int n) {
         MixStereoBuffers(b.mLeft.data(), b.mRight.data(), b.mDestinationLeft.data(), b.mDestinationRight.data(), n, 1.0f);
       },
       [](const TArithmeticValues& v) { return TArithmeticValues{v[0], v[1], v[2] + v[0], v[3] + v[1]}; }},
      {"mix with gain 0.3", [](TArithmeticBuffers& b, int n) {
         MixStereoBuffers(b.mLeft.data(), b.mRight.data(), b.mDestinationLeft.data(), b.mDestinationRight.data(), n, 0.3f);
       },
       [](const TArithmeticValues& v) {
         return TArithmeticValues{v[0], v[1], v[2] + v[0] * 0.3f, v[3] + v[1] * 0.3f};
       }},
      {"mix with a gain per channel", [](TArithmeticBuffers& b, int n) {
         // One channel has gain 1 and the other does not, so a shortcut for gain 1 must not spread
         // to the second channel. Index 0 on the right gives -2 + 0.25 * -0.7 = -2.175.
         MixStereoBuffersWithGains(b.mLeft.data(), b.mRight.data(), b.mDestinationLeft.data(),
                                   b.mDestinationRight.data(), n, 1.0f, -0.7f);
       },
       [](const TArithmeticValues& v) {
         return TArithmeticValues{v[0], v[1], v[2] + v[0], v[3] + v[1] * -0.7f};
       }},
      {"mix in place doubles", [](TArithmeticBuffers& b, int n) {
         // Source and destination are the same buffers, so a sample of 1.5 must become 3. Reading
         // a sample again after it was written would give more.
         MixStereoBuffers(b.mLeft.data(), b.mRight.data(), b.mLeft.data(), b.mRight.data(), n, 1.0f);
       },
       [](const TArithmeticValues& v) { return TArithmeticValues{v[0] + v[0], v[1] + v[1], v[2], v[3]}; }},
      {"clear", [](TArithmeticBuffers& b, int n) { ClearStereoBuffers(b.mDestinationLeft.data(), b.mDestinationRight.data(), n); },
       [](const TArithmeticValues& v) { return TArithmeticValues{v[0], v[1], 0.0f, 0.0f}; }},
      {"encode mid/side", [](TArithmeticBuffers& b, int n) {
         // Index 0 holds -0.5 and 0.25, which gives mid -0.125 and side -0.375.
         EncodeMidSide(b.mLeft.data(), b.mRight.data(), b.mDestinationLeft.data(), b.mDestinationRight.data(), n);
       },
       [](const TArithmeticValues& v) {
         return TArithmeticValues{v[0], v[1], (v[0] + v[1]) * 0.5f, (v[0] - v[1]) * 0.5f};
       }},
      {"decode mid/side", [](TArithmeticBuffers& b, int n) {
         // Decoding does not halve, which makes it the inverse of encoding: -0.125 + -0.375 = -0.5
         // and -0.125 - -0.375 = 0.25.
         DecodeMidSide(b.mLeft.data(), b.mRight.data(), b.mDestinationLeft.data(), b.mDestinationRight.data(), n);
       },
       [](const TArithmeticValues& v) { return TArithmeticValues{v[0], v[1], v[0] + v[1], v[0] - v[1]}; }},
      {"encode mid/side over its own inputs, crossed", [](TArithmeticBuffers& b, int n) {
         // Mid goes over the right input and side over the left one. Both inputs of an index must
         // therefore be read before either result is written, or the second result would use the
         // first.
         EncodeMidSide(b.mLeft.data(), b.mRight.data(), b.mRight.data(), b.mLeft.data(), n);
       },
       [](const TArithmeticValues& v) {
         return TArithmeticValues{(v[0] - v[1]) * 0.5f, (v[0] + v[1]) * 0.5f, v[2], v[3]};
       }},
  };
  for (const TArithmeticCase& c : cases) {
    SCOPED_TRACE(c.mName);
    // Counts of 0 or less touch nothing.
    for (int count : {0, -1}) {
      TArithmeticBuffers buffers;
      c.mRun(buffers, count);
      EXPECT_TRUE(SameArithmeticBits(buffers, TArithmeticBuffers{})) << "count " << count;
    }
    TArithmeticBuffers buffers;
    // Stays unchanged as the record of the inputs, since the in-place cases overwrite their
    // sources.
    const TArithmeticBuffers before;
    // The default word has both flush modes off and the status flags clear. The exact comparison
    // after the call therefore also demands that flags raised by rounding inside the helper are
    // gone.
    _mm_setcsr(0x1F80);
    c.mRun(buffers, kArithmeticLength);
    EXPECT_EQ(_mm_getcsr(), 0x1F80u);
    for (int i = 0; i < kArithmeticLength; ++i) {
      const TArithmeticValues expected = c.mExpected(
          {before.mLeft[i], before.mRight[i], before.mDestinationLeft[i], before.mDestinationRight[i]});
      const TArithmeticValues actual = {buffers.mLeft[i], buffers.mRight[i], buffers.mDestinationLeft[i],
                                        buffers.mDestinationRight[i]};
      // Compares for equality without a tolerance, so the formulas in the table must round in the
      // same steps as the helpers. The first mismatch ends the whole test, including the cases
      // after it.
      ASSERT_EQ(actual, expected) << "index " << i;
    }
  }
}

TEST(BufferArithmeticTest, AGainOfOneLeavesTheSamplesUntouched) {
  // A signalling NaN changes its bits under any arithmetic, so it shows a skipped multiplication.
  const float signalling = std::bit_cast<float>(uint32_t{0x7F800001});
  std::vector<float> left(20, signalling);
  // Negative zero is the second probe: adding 0.0 to it would give positive zero and change the
  // sign bit.
  std::vector<float> right(20, -0.0f);
  ScaleFloatBuffer(left.data(), 20, 1.0f);
  ScaleStereoBuffers(left.data(), right.data(), 20, 1.0f);
  std::vector<float> copyLeft(20, 5.0f);
  std::vector<float> copyRight(20, 5.0f);
  // The copy has to carry the signalling NaN over bit for bit, so a gain of one must act as a
  // plain copy here as well.
  CopyStereoBuffersWithGain(left.data(), right.data(), copyLeft.data(), copyRight.data(), 20, 1.0f);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(std::bit_cast<uint32_t>(left[i]), 0x7F800001u);
    EXPECT_EQ(std::bit_cast<uint32_t>(right[i]), 0x80000000u);
    EXPECT_EQ(std::bit_cast<uint32_t>(copyLeft[i]), 0x7F800001u);
  }
  // Any other gain multiplies, also one just above 1.
  ScaleFloatBuffer(left.data(), 20, 1.0000001f);
  // The multiplication turns the signalling NaN into a quiet one by setting a further bit, so the
  // pattern can no longer be the same.
  EXPECT_NE(std::bit_cast<uint32_t>(left[0]), 0x7F800001u);
}

TEST(BufferArithmeticTest, ArithmeticFlushesDenormalsInsideAndCopiesAndClampsKeepThem) {
  // Run from a caller without flush-to-zero: a result of 0 shows that the operation switched
  // the modes on for itself, a kept denormal that it left them alone.
  struct TDenormalCase {
    const char* mName;
    // Fills the sources and the destinations, runs, and answers the first result.
    std::function<float(float* a, float* b, float* c, float* d, int n)> mRun;
    float mExpected;
  };
  const TDenormalCase cases[] = {
      {"scale", [](float* a, float*, float*, float*, int n) { std::fill(a, a + n, kArithmeticTiny); ScaleFloatBuffer(a, n, kArithmeticTiny); return a[0]; }, 0.0f},
      {"stereo scale", [](float* a, float* b, float*, float*, int n) {
         // The left channel stays normal (1 * 1e-20) and only the right one underflows, to 1e-40.
         // Reading the last right sample shows that the modes hold for both channels and up to the
         // end.
         std::fill(a, a + n, 1.0f);
         std::fill(b, b + n, kArithmeticTiny);
         ScaleStereoBuffers(a, b, n, kArithmeticTiny);
         return b[n - 1];
       }, 0.0f},
      {"copy with gain", [](float* a, float* b, float* c, float* d, int n) {
         std::fill(b, b + n, kArithmeticTiny);
         CopyStereoBuffersWithGain(a, b, c, d, n, kArithmeticTiny);
         return d[0];
       }, 0.0f},
      {"mix, scaled path", [](float* a, float* b, float* c, float* d, int n) {
         std::fill(a, a + n, kArithmeticTiny);
         std::fill(c, c + n, 0.0f);
         // The product 1e-40 is flushed before or while it is added to 0, so the destination stays
         // 0.
         MixStereoBuffers(a, b, c, d, n, kArithmeticTiny);
         return c[0];
       }, 0.0f},
      {"mix, plain path", [](float* a, float* b, float* c, float* d, int n) {
         std::fill(b, b + n, kArithmeticDenormal);
         std::fill(d, d + n, 0.0f);
         // Gain 1 needs no multiplication, so this shows that the plain addition runs with the
         // modes on too.
         MixStereoBuffers(a, b, c, d, n, 1.0f);
         return d[0];
       }, 0.0f},
      {"mix with gains", [](float* a, float* b, float* c, float* d, int n) {
         std::fill(b, b + n, kArithmeticTiny);
         std::fill(d, d + n, 0.0f);
         // The left gain is 1 and the right one is tiny, and the result is read from the right
         // channel, where the product underflows.
         MixStereoBuffersWithGains(a, b, c, d, n, 1.0f, kArithmeticTiny);
         return d[0];
       }, 0.0f},
      {"mono mix", [](float* a, float* b, float* c, float*, int n) {
         std::fill(a, a + n, kArithmeticDenormal);
         std::fill(b, b + n, 0.0f);
         // With gain 2 the mix is the plain sum, here 1e-40 + 0, so the 0 comes from flushing and
         // not from the scaling.
         MixToMonoBuffer(a, b, c, n, 2.0f);
         return c[0];
       }, 0.0f},
      {"mid/side encode", [](float* a, float* b, float* c, float* d, int n) {
         std::fill(a, a + n, kArithmeticDenormal);
         std::fill(b, b + n, 0.0f);
         EncodeMidSide(a, b, c, d, n);
         return c[0];
       }, 0.0f},
      {"mid/side decode", [](float* a, float* b, float* c, float* d, int n) {
         std::fill(a, a + n, kArithmeticDenormal);
         std::fill(b, b + n, 0.0f);
         DecodeMidSide(a, b, c, d, n);
         return d[n - 1];
       }, 0.0f},
      {"copy", [](float* a, float* b, float* c, float* d, int n) {
         std::fill(a, a + n, kArithmeticDenormal);
         // Moving samples is no arithmetic, so the denormal must arrive with its bits unchanged.
         CopyStereoBuffers(a, b, c, d, n);
         return c[0];
       }, kArithmeticDenormal},
      {"clamp", [](float* a, float*, float*, float*, int n) {
         std::fill(a, a + n, kArithmeticDenormal);
         // The sample lies within the limits, so it must pass through. Denormals-are-zero would
         // change it to 0 here.
         ClampFloatBuffer(a, n, -1.0f, 1.0f);
         return a[0];
       }, kArithmeticDenormal},
  };
  for (const TDenormalCase& c : cases) {
    // All buffers start at 1, and a case fills only those that matter to it. They are made anew
    // for each case, so nothing carries over.
    std::vector<float> a(20, 1.0f), b(20, 1.0f), cBuffer(20, 1.0f), d(20, 1.0f);
    _mm_setcsr(0x1F80);
    const float result = c.mRun(a.data(), b.data(), cBuffer.data(), d.data(), 20);
    // The control bits come back; a comparison of a denormal may raise the denormal status
    // flag (bit 1), which is the processor's report, not a mode.
    EXPECT_EQ(_mm_getcsr() & ~0x3Fu, 0x1F80u) << c.mName;
    // Compares bits, so neither the sign of zero nor the floating-point mode of the comparison can
    // hide a difference.
    EXPECT_EQ(std::bit_cast<uint32_t>(result), std::bit_cast<uint32_t>(c.mExpected)) << c.mName;
  }
}

TEST(BufferArithmeticTest, MidSideThereAndBackReturnsTheInputInPlaceToo) {
  // The counts cover a buffer shorter than a group of four (3), whole groups (16 and 64) and
  // groups with three samples left over (19 = 4 * 4 + 3).
  for (int count : {3, 16, 19, 64}) {
    std::vector<float> left(count), right(count);
    for (int i = 0; i < count; ++i) {
      left[i] = 0.37f * static_cast<float>(i) - 3.1f;
      // The offset of 2 keeps the divisor away from zero: index 0 gives 0.5.
      right[i] = 1.0f / static_cast<float>(i + 2);
    }
    std::vector<float> mid(count), side(count), backLeft(count), backRight(count);
    EncodeMidSide(left.data(), right.data(), mid.data(), side.data(), count);
    DecodeMidSide(mid.data(), side.data(), backLeft.data(), backRight.data(), count);
    // Works on copies, because the originals are still needed for the comparison below.
    std::vector<float> inPlaceLeft = left, inPlaceRight = right;
    EncodeMidSide(inPlaceLeft.data(), inPlaceRight.data(), inPlaceLeft.data(), inPlaceRight.data(), count);
    DecodeMidSide(inPlaceLeft.data(), inPlaceRight.data(), inPlaceLeft.data(), inPlaceRight.data(), count);
    for (int i = 0; i < count; ++i) {
      // The way there and back rounds several times, so the result is only close to the input. The
      // tolerance grows with the sample: about 4.1e-6 for -3.1.
      EXPECT_NEAR(backLeft[i], left[i], 1e-6f * (1.0f + std::fabs(left[i]))) << count << ", " << i;
      EXPECT_NEAR(backRight[i], right[i], 1e-6f * (1.0f + std::fabs(right[i]))) << count << ", " << i;
      // In place must give exactly the same floats as separate buffers, since overlapping the
      // buffers may not change the calculation.
      EXPECT_EQ(inPlaceLeft[i], backLeft[i]);
      EXPECT_EQ(inPlaceRight[i], backRight[i]);
    }
  }
}

}  // namespace
