/*
 * Checks the decimator, which filters in place and turns four inputs into one output, against a
 * plain convolution and against its own visible state. The tests cover the shared coefficient
 * table, the history and write position, the split of a signal over several calls, copying,
 * clearing and allocation. Many comparisons are exact, so even a change in float rounding can make
 * them fail.
 */
#include "dsp/resampler/ResamplerDecimator.h"

#include "dsp/fir/KaiserFirDesign.h"
#include "tests/dsp/DspTestSignals.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The decimator's output g straight from its definition: the sum of c[k] times the input k
// values before input 4g (zeros before the first input).
std::vector<float> DecimatedReference(const std::vector<float>& input) {
  const float* c = ResamplerDecimatorCoefficients();
  std::vector<float> output;
  // Counts full groups alone: 7 inputs give one output, since g = 1 would need input 7.
  for (std::size_t g = 0; 4 * g + 3 < input.size(); ++g) {
    float sum = 0.0f;
    for (int k = 0; k < kDecimatorTaps; ++k) {
      // Signed, because the first outputs reach back before the input: g = 1 with k = 5 gives
      // index -1, which reads as zero.
      const auto index = static_cast<std::ptrdiff_t>(4 * g) - k;
      sum += c[k] * (index >= 0 ? input[static_cast<std::size_t>(index)] : 0.0f);
    }
    output.push_back(sum);
  }
  return output;
}

TEST(ResamplerDecimatorTest, TheSharedCoefficientsAreTheNormalisedKaiserLowPass) {
  const float* c = ResamplerDecimatorCoefficients();
  float design[63];
  DesignKaiserBandPass(design, 63, 1.0, 0.0, 0.115, 96.0);
  float designSum = 0.0f;
  for (float tap : design) {
    designSum += tap;
  }
  float sum = 0.0f;
  for (int k = 0; k < 63; ++k) {
    // Multiplies by the reciprocal of the sum rather than dividing by it; the two can round
    // differently and the comparison is exact.
    EXPECT_EQ(c[k], design[k] * (1.0f / designSum)) << k;
    sum += c[k];
  }
  // The design has 63 taps, so the last of the 64 entries is padding and must add nothing to the
  // sum.
  EXPECT_EQ(c[63], 0.0f);
  EXPECT_NEAR(sum, 1.0f, 1e-6f);
  // A new decimator points at the shared table instead of holding its own copy.
  EXPECT_EQ(TResamplerDecimator().Coefficients(), c);
  EXPECT_EQ(ResamplerDecimatorCoefficientBuilds(), 1);
}

TEST(ResamplerDecimatorTest, GroupsOfFourBecomeOneFrameAndTheRestWaits) {
  struct TDecimatorCountCase {
    int mCount;
    int mConsumed;
  };
  const TDecimatorCountCase cases[] = {{0, 0}, {-4, 0}, {1, 0}, {3, 0}, {4, 4}, {7, 4}, {8, 8}, {130, 128}};
  for (const TDecimatorCountCase& c : cases) {
    SCOPED_TRACE(c.mCount);
    TResamplerDecimator decimator;
    // The extra element keeps the buffer non-empty for the counts 0 and -4, and the ones let a
    // written history slot be told from a cleared one.
    std::vector<float> buffer(std::max(c.mCount, 0) + 1, 1.0f);
    decimator.ProcessMono(buffer.data(), c.mCount);
    EXPECT_EQ(decimator.WritePosition(), c.mConsumed % kDecimatorTaps);
    int written = 0;
    for (int i = 0; i < 128; ++i) {
      written += decimator.History(0)[i] != 0.0f ? 1 : 0;
    }
    // Each consumed input fills two history slots: 4 inputs leave 8 non-zero values, while 128
    // would need 256 and stop at the size of 128.
    EXPECT_EQ(written, std::min(2 * c.mConsumed, 128));
    // The values behind the outputs are untouched.
    for (int i = c.mConsumed / 4; i < c.mCount; ++i) {
      // With a count of 7, output 0 replaces the first value and indices 1 to 6 must still hold
      // their input, including the three that were not consumed.
      EXPECT_EQ(buffer[static_cast<std::size_t>(i)], 1.0f) << i;
    }
  }
}

TEST(ResamplerDecimatorTest, AUnitImpulseReachesSuccessiveOutputsThroughEveryFourthTap) {
  // The four offsets together reach all the taps: offset 0 meets taps 0, 4, 8 and so on, offset 1
  // meets 3, 7, 11, offset 2 meets 2, 6, 10 and offset 3 meets 1, 5, 9.
  for (const int offset : {0, 1, 2, 3}) {
    SCOPED_TRACE(offset);
    TResamplerDecimator decimator;
    std::vector<float> buffer(80, 0.0f);
    buffer[static_cast<std::size_t>(offset)] = 1.0f;
    decimator.ProcessMono(buffer.data(), 80);
    const float* c = decimator.Coefficients();
    for (int g = 0; g < 20; ++g) {
      // Input `offset` enters output g with the tap 4g - offset; before it was written, nothing.
      const int tap = 4 * g - offset;
      EXPECT_EQ(buffer[static_cast<std::size_t>(g)], tap >= 0 && tap < kDecimatorTaps ? c[tap] : 0.0f) << g;
    }
  }
}

TEST(ResamplerDecimatorTest, AConstantComesBackOnceTheHistoryIsFull) {
  TResamplerDecimator decimator;
  std::vector<float> buffer(400, 1000.0f);
  decimator.ProcessMono(buffer.data(), 400);
  // Output 16 is the first whose taps all fall on real input: it starts at input 64 and reaches
  // back 63 to input 1, whereas output 15 starts at 60 and still touches zeros.
  for (int g = 16; g < 100; ++g) {
    EXPECT_NEAR(buffer[static_cast<std::size_t>(g)], 1000.0f, 1000.0f * 1e-6f) << g;
  }
  EXPECT_LT(buffer[0], 1000.0f * 0.5f);
}

TEST(ResamplerDecimatorTest, CallsOfAnySizeContinueOneFilterAndMonoHandsOverToStereo) {
  const std::vector<float> left = MakeNoiseSignal(5, 1024, 32768.0f);
  const std::vector<float> right = MakeNoiseSignal(6, 1024, 32768.0f);
  // Mono for the first half, so both histories hold the left signal there.
  std::vector<float> monoThenStereoRight = left;
  std::copy(right.begin() + 512, right.end(), monoThenStereoRight.begin() + 512);

  TResamplerDecimator decimator;
  std::vector<float> outLeft = left;
  std::vector<float> outRight = right;
  std::vector<float> decimatedLeft;
  std::vector<float> decimatedRight;
  std::size_t start = 0;
  // These counts add up to the 512 mono inputs and are multiples of four, so no call leaves a
  // remainder that would shift the grouping of the next.
  for (const int count : {4, 8, 100, 400}) {
    decimator.ProcessMono(outLeft.data() + start, count);
    decimatedLeft.insert(decimatedLeft.end(), outLeft.begin() + start, outLeft.begin() + start + count / 4);
    // After a mono call the right channel's expected output is the left one, so the same values
    // are appended to both.
    decimatedRight.insert(decimatedRight.end(), outLeft.begin() + start, outLeft.begin() + start + count / 4);
    start += static_cast<std::size_t>(count);
  }
  ASSERT_EQ(start, 512u);
  for (const int count : {12, 500}) {
    // The first stereo outputs reach back into the mono part, so the right channel matches the
    // reference only if the mono calls also fed its history.
    decimator.ProcessStereo(outLeft.data() + start, outRight.data() + start, count);
    decimatedLeft.insert(decimatedLeft.end(), outLeft.begin() + start, outLeft.begin() + start + count / 4);
    decimatedRight.insert(decimatedRight.end(), outRight.begin() + start, outRight.begin() + start + count / 4);
    start += static_cast<std::size_t>(count);
  }
  EXPECT_EQ(decimatedLeft, DecimatedReference(left));
  EXPECT_EQ(decimatedRight, DecimatedReference(monoThenStereoRight));
}

TEST(ResamplerDecimatorTest, ACopyHasItsOwnAlignedHistoryAndClearingEmptiesIt) {
  TResamplerDecimator decimator;
  std::vector<float> buffer = MakeNoiseSignal(7, 40, 32768.0f);
  decimator.ProcessMono(buffer.data(), 40);
  const TResamplerDecimator copy(decimator);
  for (const TResamplerDecimator* d : {static_cast<const TResamplerDecimator*>(&decimator), &copy}) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(d->History(0)) % 32, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(d->History(1)) % 32, 0u);
  }
  // A copy that kept a pointer into the original's history would be changed by the original's
  // later calls.
  EXPECT_NE(copy.History(0), decimator.History(0));
  EXPECT_EQ(std::vector<float>(copy.History(1), copy.History(1) + 128),
            std::vector<float>(decimator.History(1), decimator.History(1) + 128));
  EXPECT_EQ(copy.WritePosition(), 40 % kDecimatorTaps);

  // The copy filters on as the original does.
  std::vector<float> more = MakeNoiseSignal(8, 64, 32768.0f);
  std::vector<float> moreCopy = more;
  decimator.ProcessMono(more.data(), 64);
  // The first copy is const, so a copy of it does the filtering. It runs after the original has
  // moved on, which would expose any shared state.
  TResamplerDecimator second(copy);
  second.ProcessMono(moreCopy.data(), 64);
  EXPECT_EQ(more, moreCopy);

  decimator.Clear();
  EXPECT_EQ(decimator.WritePosition(), 0);
  EXPECT_EQ(std::vector<float>(decimator.History(0), decimator.History(0) + 128), std::vector<float>(128, 0.0f));
  EXPECT_EQ(std::vector<float>(decimator.History(1), decimator.History(1) + 128), std::vector<float>(128, 0.0f));
}

TEST(ResamplerDecimatorTest, DecimatingAllocatesNothing) {
  TResamplerDecimator decimator;
  std::vector<float> left = MakeNoiseSignal(9, 256, 32768.0f);
  std::vector<float> right = left;
  // Starts after the decimator and both buffers exist, because building those vectors allocates.
  const AllocationTrap::TScopedRealtimeThread realtime;
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  decimator.ProcessMono(left.data(), 256);
  decimator.ProcessStereo(left.data(), right.data(), 256);
  decimator.Clear();
  // Read on the same thread as the first count, so the difference covers both processing paths and
  // the clearing.
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
}

}  // namespace
