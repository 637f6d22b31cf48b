/*
 * Measures a Linkwitz-Riley crossover against stored golden gains, then checks the ends of its
 * cutoff range and its state after a reset. The response test turns the golden cutoff in hertz
 * into a knob position, because the crossover is set by position and not by frequency. The low,
 * high and summed gains are then compared at each probe frequency.
 */
#include "player/routing/LinkwitzRiley8Crossover.h"


#include "tests/player/CrossoverTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {
// The curve tables are filled by the audio engine's start-up.
class LinkwitzRiley8CrossoverTest : public testing::Test {
protected:
};


TEST_F(LinkwitzRiley8CrossoverTest, BandsFollowSquaredFourthOrderButterworthAndAddUpFlat) {
  const TCrossoverGolden golden = ReadCrossoverGolden();
  ASSERT_FALSE(golden.mDesigns.empty());
  const TCrossoverGoldenDesign& design = golden.mDesigns[0];
  ASSERT_EQ(design.mOrder, 4);
  const double position = CrossoverPosition(design.mCutoff);
  {
    TLinkwitzRiley8Crossover crossover;
    crossover.SetSampleRate(design.mRate);
    crossover.SetCutoff(position);
    // The table lookup of the curve moves the cutoff by a fraction of a hertz.
    ASSERT_NEAR(crossover.Cutoff(), design.mCutoff, 0.5);
  }
  for (std::size_t probe = 0; probe < golden.mProbes.size(); ++probe) {
    const double frequency = golden.mProbes[probe];
    SCOPED_TRACE(frequency);
    // The helper gets the crossover type and the position, not the object above, which serves only
    // to check the cutoff conversion.
    const TCrossoverGains gains = MeasureCrossover<TLinkwitzRiley8Crossover>(position, frequency, design.mRate);
    EXPECT_NEAR(gains.mLow, design.mLow[probe], 2e-3);
    EXPECT_NEAR(gains.mHigh, design.mHigh[probe], 2e-3);
    EXPECT_NEAR(gains.mSum, design.mSum[probe], 2e-3);
  }
  // At the cutoff each band is 6.02 dB down.
  const TCrossoverGains atCutoff = MeasureCrossover<TLinkwitzRiley8Crossover>(position, 1000.0, design.mRate);
  // One Butterworth stage has a gain of 0.7071 at its cutoff; squared this is 0.5, and 20 *
  // log10(0.5) = -6.02. The literal 1000 Hz must match the cutoff of the first golden design.
  EXPECT_NEAR(20.0 * std::log10(atCutoff.mLow), -6.02, 0.05);
  EXPECT_NEAR(20.0 * std::log10(atCutoff.mHigh), -6.02, 0.05);
}

TEST_F(LinkwitzRiley8CrossoverTest, PositionsZeroAndOneGiveTheEndsOfTheRange) {
  TLinkwitzRiley8Crossover crossover;
  // The untouched default is compared exactly, while cutoffs set by position go through the curve
  // and get a tolerance.
  EXPECT_DOUBLE_EQ(crossover.Cutoff(), 12.0);
  crossover.SetCutoff(1.0);
  EXPECT_NEAR(crossover.Cutoff(), 22000.0, 1e-6);
  crossover.SetCutoff(0.0);
  EXPECT_NEAR(crossover.Cutoff(), 12.0, 1e-9);
}

TEST_F(LinkwitzRiley8CrossoverTest, AfterAResetSilenceGivesSilenceAndNothingAllocates) {
  TLinkwitzRiley8Crossover crossover;
  crossover.SetSampleRate(48000.0);
  crossover.SetCutoff(0.5);
  std::vector<float> noise(512);
  for (std::size_t i = 0; i < noise.size(); ++i) {
    // The cast to int comes before the subtraction, since an unsigned value below 100 would wrap.
    // The samples run from -10000 to 9900: i = 0 gives -10000, and i = 1 gives 119 - 100 = 19, so
    // 1900.
    noise[i] = static_cast<float>((static_cast<int>(i * 7919 % 200) - 100) * 100);
  }
  // All buffers exist before the count is taken, so only the crossover's own allocations can show
  // up.
  std::vector<float> a(512), b(512), c(512), d(512);
  const std::vector<float> silence(512, 0.0f);
  const AllocationTrap::TScopedRealtimeThread realtime;
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  // The noise fills the filter states; without it the reset would have nothing to clear.
  crossover.Process(noise.data(), noise.data(), a.data(), b.data(), c.data(), d.data(), 512);
  crossover.Reset();
  crossover.Process(silence.data(), silence.data(), a.data(), b.data(), c.data(), d.data(), 512);
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount() - before, 0);
  for (const std::vector<float>* band : {&a, &b, &c, &d}) {
    // The comparison is exact: a remainder of the noise in any of the four outputs fails it.
    EXPECT_EQ(*band, silence);
  }
}

}  // namespace
