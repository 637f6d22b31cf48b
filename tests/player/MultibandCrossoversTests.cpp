/*
 * Measures the two crossover designs that split a signal into bands: the Linkwitz-Riley one
 * against golden gains, the FIR one by its edges, its latency and the sum of its bands. The last
 * test runs both through processing, redesign and reset under an allocation counter. Output
 * buffers are made by the tests and handed over as pointers, one per band and side.
 */
#include "player/routing/MultibandCrossovers.h"

#include "tests/player/CrossoverTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The curve tables are filled by the audio engine's start-up.
class MultibandCrossoversTest : public testing::Test {
protected:
};

TEST_F(MultibandCrossoversTest, TheLr4BandsFollowSquaredSecondOrderButterworthAndAddUpFlat) {
  const TCrossoverGolden golden = ReadCrossoverGolden();
  ASSERT_EQ(golden.mDesigns.size(), 2u);
  const TCrossoverGoldenDesign& design = golden.mDesigns[1];
  ASSERT_EQ(design.mOrder, 2);
  const double position = CrossoverPosition(design.mCutoff);
  for (std::size_t probe = 0; probe < golden.mProbes.size(); ++probe) {
    SCOPED_TRACE(golden.mProbes[probe]);
    const TCrossoverGains gains =
        MeasureCrossover<TLinkwitzRiley4Crossover>(position, golden.mProbes[probe], design.mRate);
    EXPECT_NEAR(gains.mLow, design.mLow[probe], 2e-3);
    EXPECT_NEAR(gains.mHigh, design.mHigh[probe], 2e-3);
    EXPECT_NEAR(gains.mSum, design.mSum[probe], 2e-3);
  }
  const TCrossoverGains atCutoff = MeasureCrossover<TLinkwitzRiley4Crossover>(position, 1000.0, design.mRate);
  // At the cutoff each of the two cascaded Butterworth stages passes 0.7071, together 0.5, and 20
  // * log10(0.5) is -6.02 dB. The two halves add up to 1 there.
  EXPECT_NEAR(20.0 * std::log10(atCutoff.mLow), -6.02, 0.05);
  EXPECT_NEAR(20.0 * std::log10(atCutoff.mHigh), -6.02, 0.05);
}

TEST_F(MultibandCrossoversTest, FirSplitsPlaceTheEdgesAndASwappedPairGivesTheSameBands) {
  TFirCrossover crossover(TFirCrossover::kSteepTaps, TFirCrossover::kSteepAttenuation);
  EXPECT_NEAR(crossover.LowEdge(), 663.97, 0.05);
  EXPECT_NEAR(crossover.HighEdge(), 5371.93, 0.05);
  // The pair arrives in the wrong order, low above high. The edges must come out as before, with
  // the lower frequency still the low edge.
  crossover.SetLowSplit(0.7f);
  crossover.SetHighSplit(0.3f);
  EXPECT_NEAR(crossover.LowEdge(), 663.97, 0.05);
  EXPECT_NEAR(crossover.HighEdge(), 5371.93, 0.05);
}

TEST_F(MultibandCrossoversTest, TheThreeFirBandsAddUpToTheDelayedInput) {
  struct TFirCase {
    int mTaps;
    float mAttenuation;
    int mDelay;
  };
  for (const TFirCase firCase : {TFirCase{TFirCrossover::kFastTaps, TFirCrossover::kFastAttenuation, 16},
                                 TFirCase{TFirCrossover::kSteepTaps, TFirCrossover::kSteepAttenuation, 32}}) {
    SCOPED_TRACE(firCase.mTaps);
    TFirCrossover crossover(firCase.mTaps, firCase.mAttenuation);
    EXPECT_EQ(crossover.Latency(), firCase.mDelay);
    constexpr int kFrames = 256;
    std::vector<float> input(kFrames);
    for (int i = 0; i < kFrames; ++i) {
      // A sine plus a scattered integer from -100 to 99, so that all bands get something to carry.
      // For i = 1: 361.6 + (7919 % 200 = 119) - 100 = 380.6.
      input[i] = static_cast<float>(std::sin(i * 0.37) * 1000.0 + ((i * 7919) % 200) - 100);
    }
    // Buffers 0 to 2 are the left bands and 3 to 5 the right ones. Both sides get the same input,
    // and the sum below uses the left.
    std::vector<std::vector<float>> bands(6, std::vector<float>(kFrames));
    float* left[3] = {bands[0].data(), bands[1].data(), bands[2].data()};
    float* right[3] = {bands[3].data(), bands[4].data(), bands[5].data()};
    crossover.Process(input.data(), input.data(), left, right, kFrames);
    // Starts at the delay, since an earlier frame has no input sample to compare with: i - mDelay
    // would be negative.
    for (int i = firCase.mDelay; i < kFrames; ++i) {
      const float sum = bands[0][i] + bands[1][i] + bands[2][i];
      EXPECT_NEAR(sum, input[i - firCase.mDelay], 0.05f) << i;
    }
  }
}

TEST_F(MultibandCrossoversTest, AfterAResetSilenceStaysSilentAndRedesignsAllocateNothing) {
  TFirCrossover fir(TFirCrossover::kFastTaps, TFirCrossover::kFastAttenuation);
  TLinkwitzRiley4Crossover lr4;
  lr4.SetSampleRate(48000.0);
  std::vector<float> noise(128, 500.0f), silence(128, 0.0f);
  std::vector<std::vector<float>> bands(6, std::vector<float>(128));
  float* left[3] = {bands[0].data(), bands[1].data(), bands[2].data()};
  float* right[3] = {bands[3].data(), bands[4].data(), bands[5].data()};
  // Declared after the buffers and filters, whose construction allocates and must stay outside the
  // count.
  const AllocationTrap::TScopedRealtimeThread realtime;
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  // Fills the filter histories first; without a past signal, silence after the reset would prove
  // nothing.
  fir.Process(noise.data(), noise.data(), left, right, 128);
  lr4.Process(noise.data(), noise.data(), left[0], right[0], left[1], right[1], 128);
  fir.SetLowSplit(0.2f);
  fir.SetSampleRate(48000.0f);
  lr4.SetCutoff(0.6);
  fir.Reset();
  lr4.Reset();
  fir.Process(silence.data(), silence.data(), left, right, 128);
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount() - before, 0);
  // Compared before the second crossover runs, because that one writes into bands 0 and 1 again.
  // The match is exact, so even a tiny remainder of the old signal fails.
  for (int band = 0; band < 3; ++band) {
    EXPECT_EQ(bands[band], silence) << band;
  }
  lr4.Process(silence.data(), silence.data(), left[0], right[0], left[1], right[1], 128);
  EXPECT_EQ(bands[0], silence);
  EXPECT_EQ(bands[1], silence);
}

}  // namespace
