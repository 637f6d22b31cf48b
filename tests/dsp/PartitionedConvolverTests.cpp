/*
 * Checks the partitioned convolver against a direct convolution, and the impulse response
 * resampler against a sine of known frequency. Load cuts a response into stages of growing
 * partition size, and Process then streams blocks of any tested length through them, keeping
 * history until Reset or another Load. The layout tests pin the stage table and the starting
 * phases, while the others look only at the output and at allocations. ConvolveInBlocks feeds a
 * convolver without resetting it, so the order of calls on one object matters.
 */
#include "dsp/fir/ImpulseResponseResampler.h"
#include "dsp/fir/PartitionedConvolver.h"

#include "tests/dsp/DspTestSignals.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// One stage covers the response samples from mOffset up to mOffset + mCount * mSize.
struct TConvolverStageSpan {
  int mCount;
  int mSize;
  int mOffset;
};

std::vector<double> DirectConvolution(const std::vector<float>& in, const std::vector<float>& response) {
  std::vector<double> out(in.size(), 0.0);
  for (std::size_t n = 0; n < in.size(); ++n) {
    // Input before the start counts as zero, so sample n uses at most n + 1 taps: n = 2 with five
    // taps sums k = 0 to 2. The output has the length of the input, and the tail after it is
    // dropped.
    const std::size_t reach = std::min(n + 1, response.size());
    double sum = 0.0;
    for (std::size_t k = 0; k < reach; ++k) {
      sum += static_cast<double>(response[k]) * in[n - k];
    }
    out[n] = sum;
  }
  return out;
}

// Runs the input through in blocks of `block` samples.
std::vector<float> ConvolveInBlocks(TPartitionedConvolver& convolver, const std::vector<float>& in, int block) {
  // `block` must be positive, or the loop never ends. The last block may be shorter.
  std::vector<float> out(in.size());
  for (std::size_t start = 0; start < in.size(); start += static_cast<std::size_t>(block)) {
    const int frames = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), in.size() - start));
    convolver.Process(in.data() + start, out.data() + start, frames);
  }
  return out;
}

// The first 64 response samples belong to no stage, so a response of up to 64 has none. A stage
// starts where the one before it ends, and the last stage takes the whole rest, rounded up: for
// 10000 samples, 64 + 3 * 64 = 256, 256 + 6 * 128 = 1024, and (10000 - 1024) / 512 gives 18
// partitions. The pair 6720 and 6721 marks the switch: 104 partitions of 64 still stay in one
// stage, while one more sample brings in a second.
TEST(PartitionedConvolverTest, TheStagesGrowAlongTheResponse) {
  struct TConvolverLayoutCase {
    int mLength;
    int mMaxPartition;
    std::vector<TConvolverStageSpan> mStages;
  };
  const TConvolverLayoutCase cases[] = {
      {0, 2048, {}},
      {64, 2048, {}},
      {1000, 64, {{15, 64, 64}}},
      {1000, 2048, {{15, 64, 64}}},
      {6720, 2048, {{104, 64, 64}}},
      {6721, 2048, {{3, 64, 64}, {51, 128, 256}}},
      {10000, 2048, {{3, 64, 64}, {6, 128, 256}, {18, 512, 1024}}},
      {100000, 2048, {{3, 64, 64}, {6, 128, 256}, {6, 512, 1024}, {47, 2048, 4096}}},
      {100000, 64, {{1562, 64, 64}}},
  };
  // Shorter cases load only the front of this response.
  const std::vector<float> response(100000, 0.001f);
  for (const TConvolverLayoutCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mLength << " " << c.mMaxPartition);
    TPartitionedConvolver convolver;
    convolver.Load(response.data(), c.mLength, c.mMaxPartition, 0, 1.0f);
    ASSERT_EQ(convolver.StageCount(), static_cast<int>(c.mStages.size()));
    for (std::size_t s = 0; s < c.mStages.size(); ++s) {
      EXPECT_EQ(convolver.Stage(static_cast<int>(s)).mPartitionCount, c.mStages[s].mCount) << s;
      EXPECT_EQ(convolver.Stage(static_cast<int>(s)).mPartitionSize, c.mStages[s].mSize) << s;
      EXPECT_EQ(convolver.Stage(static_cast<int>(s)).mIrOffset, c.mStages[s].mOffset) << s;
    }
    // The ring holds two of the largest partitions, or two blocks of 64 when there is no stage.
    const int largest = c.mStages.empty() ? 64 : c.mStages.back().mSize;
    EXPECT_EQ(convolver.mRingSize, 2 * largest);
  }
}

// Later stages start half a partition in, plus 64 samples for each step of stage and channel,
// wrapped at the partition size. Channel 0 gets the phases 0, 0, 384 and 1216, channel 1 gets 0,
// 64, 448 and 1280, so the large stages of the two channels are not in step.
TEST(PartitionedConvolverTest, TheStagePhasesSpreadOverBlocksAndChannels) {
  const std::vector<float> response(100000, 0.001f);
  for (int channel : {0, 1}) {
    TPartitionedConvolver convolver;
    convolver.Load(response.data(), 100000, 2048, channel, 1.0f);
    EXPECT_EQ(convolver.Stage(0).mPhase, 0);
    EXPECT_EQ(convolver.Stage(1).mPhase, (64 + 64 * (channel + 1)) % 128);
    EXPECT_EQ(convolver.Stage(2).mPhase, (256 + 64 * (channel + 2)) % 512);
    EXPECT_EQ(convolver.Stage(3).mPhase, (1024 + 64 * (channel + 3)) % 2048);
  }
}

TEST(PartitionedConvolverTest, AUnitImpulsePassesTheInputAndAnEmptyResponseIsSilent) {
  const std::vector<float> noise = DspTestNoise(700, 51u);
  const float unit = 1.0f;
  TPartitionedConvolver convolver;
  convolver.Load(&unit, 1, 2048, 0, 1.0f);
  // Exact equality also shows that the convolver adds no latency, even with blocks of 37.
  EXPECT_EQ(ConvolveInBlocks(convolver, noise, 37), noise);

  // Loading an empty response over the unit impulse must leave nothing of the old one behind.
  convolver.Load(nullptr, 0, 2048, 0, 1.0f);
  EXPECT_EQ(convolver.StageCount(), 0);
  EXPECT_EQ(ConvolveInBlocks(convolver, noise, 64), std::vector<float>(noise.size(), 0.0f));

  TPartitionedConvolver unloaded;
  EXPECT_EQ(ConvolveInBlocks(unloaded, noise, 64), std::vector<float>(noise.size(), 0.0f));
}

TEST(PartitionedConvolverTest, TheOutputIsTheDirectConvolutionOfTheWholeResponse) {
  const std::vector<float> noise = DspTestNoise(14000, 52u);
  // At a largest partition of 2048 these lengths give no stage, one, two and three stages. The
  // 14000 input samples outlast the longest response, so its last tap is reached too.
  for (int length : {64, 1000, 6721, 10000}) {
    const std::vector<float> response = DspTestNoise(length, 53u + static_cast<uint32_t>(length), 0.5f);
    const std::vector<double> expected = DirectConvolution(noise, response);
    double peak = 0.0;
    for (double y : expected) {
      peak = std::max(peak, std::abs(y));
    }
    for (int maxPartition : {64, 2048}) {
      for (int channel : {0, 1}) {
        // The blocks are smaller than the 64-sample partition, no divisor of it, equal to it and
        // several times as long.
        for (int block : {1, 37, 64, 512}) {
          SCOPED_TRACE(testing::Message() << length << " " << maxPartition << " " << channel << " " << block);
          TPartitionedConvolver convolver;
          convolver.Load(response.data(), length, maxPartition, channel, 1.0f);
          const std::vector<float> out = ConvolveInBlocks(convolver, noise, block);
          double worst = 0.0;
          for (std::size_t n = 0; n < out.size(); ++n) {
            worst = std::max(worst, std::abs(out[n] - expected[n]));
          }
          // The bound is relative to the largest output, because samples near zero could not meet
          // one relative to themselves.
          EXPECT_LE(worst, 1e-4 * peak);
        }
      }
    }
  }
}

TEST(PartitionedConvolverTest, TheGainScalesAndResetSilencesTheTailAtOnce) {
  const std::vector<float> response = DspTestNoise(10000, 61u, 0.5f);
  const std::vector<float> noise = DspTestNoise(3000, 62u);
  TPartitionedConvolver plain, scaled;
  plain.Load(response.data(), 10000, 2048, 1, 1.0f);
  scaled.Load(response.data(), 10000, 2048, 1, 0.5f);
  const std::vector<float> a = ConvolveInBlocks(plain, noise, 64);
  const std::vector<float> b = ConvolveInBlocks(scaled, noise, 64);
  for (std::size_t n = 0; n < a.size(); ++n) {
    ASSERT_NEAR(b[n], 0.5f * a[n], 1e-4f) << n;
  }
  // After 3000 samples of noise the 10000-sample response still has a long tail to play, so
  // without the Reset below this silence would come out as sound.
  const std::vector<float> silence(5000, 0.0f);
  std::vector<float> out(silence.size());
  {
    // The inner scope ends before ConvolveInBlocks is called again, since that allocates its
    // output.
    AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    plain.Reset();
    plain.Process(silence.data(), out.data(), static_cast<int>(silence.size()));
    EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
  }
  EXPECT_EQ(out, silence);
  // Right after a reset the engine starts over like a new one.
  plain.Reset();
  EXPECT_EQ(ConvolveInBlocks(plain, noise, 64), a);
}

TEST(PartitionedConvolverTest, ProcessAllocatesNothing) {
  const std::vector<float> response = DspTestNoise(100000, 63u, 0.01f);
  const std::vector<float> noise = DspTestNoise(8192, 64u);
  std::vector<float> out(noise.size());
  TPartitionedConvolver convolver;
  convolver.Load(response.data(), 100000, 2048, 0, 1.0f);
  AllocationTrap::TScopedRealtimeThread realtime;
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  // The 8192 samples fill the largest partition of 2048 four times, so the count covers the work
  // of the big stages and not just that of the first.
  for (int start = 0; start < 8192; start += 256) {
    convolver.Process(noise.data() + start, out.data() + start, 256);
  }
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
}

TEST(ImpulseResponseResamplerTest, RatioTwoDoublesTheLengthAndKeepsTheFrequency) {
  constexpr int kResponseLength = 1000;
  std::vector<float> sine(kResponseLength);
  // 1 kHz at 44.1 kHz becomes 1 kHz at 88.2 kHz.
  for (int i = 0; i < kResponseLength; ++i) {
    sine[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * i / 44100.0));
  }
  TImpulseResponseResampler resampler(2.0f);
  resampler.Resample(sine.data(), kResponseLength);
  const std::vector<float>& out = resampler.Output();
  ASSERT_EQ(out.size(), 2000u);
  // Away from the ends the output is the sine at the new rate, delayed by no more than the
  // converter's latency; find that delay and compare.
  double best = 1e9;
  // The shift is in output samples. A period is 88.2 of them, so a search over 4 either way can't
  // match a neighbouring period.
  for (double shift = -4.0; shift <= 4.0; shift += 0.25) {
    double error = 0.0;
    for (int n = 200; n < 1800; ++n) {
      const double t = (n - shift) / 88200.0;
      // The error is the worst sample and not a mean, so one bad sample is enough to reject a
      // shift.
      error = std::max(error, std::abs(out[static_cast<std::size_t>(n)] - std::sin(2.0 * std::numbers::pi * 1000.0 * t)));
    }
    best = std::min(best, error);
  }
  // The sine moves by at most 2 * pi / 88.2 = 0.071 per sample. A delay midway between two tried
  // shifts is 0.125 samples off and costs about 0.009, which still fits below the limit.
  EXPECT_LT(best, 0.01);
}

}  // namespace
