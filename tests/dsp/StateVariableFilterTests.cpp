/*
 * Checks the state variable filter from its derived coefficients to its output. The tests set
 * parameters, then read the coefficient, mix and state members directly or run noise through the
 * mono, stereo and single-sample paths. Filter state carries over from one call to the next, so
 * the order of calls within a test matters. The filter type is passed as a plain number.
 */
#include "dsp/filters/StateVariableFilter.h"

#include "tests/support/AllocationTrap.h"

#include "tests/dsp/DspTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

std::vector<float> SvfTestNoise(int count, uint32_t seed) { return DspTestNoise(count, seed); }

// The design frequency is held between 0.0001 and 0.49 of the sample rate, here 4.41 Hz to 21609
// Hz: 30000 becomes 21609, and both 0 and -50 become 4.41. The damping depends on the type as well
// as the Q. For type 0 a Q of 4 gives 1/4, while a Q of 0 gives a finite 5.
TEST(StateVariableFilterTest, FrequenciesAreLimitedAndTheDampingFollowsTheQ) {
  struct TSvfDesignCase {
    int32_t mType;
    double mFrequency;
    double mQ;
    double mDesignFrequency;
    double mK;
  };
  const TSvfDesignCase cases[] = {
      {0, 30000.0, 0.0, 0.49 * 44100.0, 5.0},  {0, 0.0, 4.0, 0.0001 * 44100.0, 0.25},
      {1, 1000.0, 2.0, 1000.0, 1.0 / 2.1},      {2, -50.0, 1.0, 0.0001 * 44100.0, 1.0 / 1.15},
      {8, 1200.0, 1.5, 1200.0, 0.6274509803921569},
  };
  for (const TSvfDesignCase& c : cases) {
    SCOPED_TRACE(c.mType);
    TStateVariableFilter svf;
    svf.SetParameters(c.mType, c.mFrequency, 44100.0, c.mQ, 0.0);
    // The tangent grows without bound towards half the sample rate; at the upper limit of 0.49 it
    // is still only about 31.8.
    EXPECT_DOUBLE_EQ(svf.mG, std::tan(c.mDesignFrequency * std::numbers::pi / 44100.0));
    EXPECT_DOUBLE_EQ(svf.mK, c.mK);
    EXPECT_DOUBLE_EQ(svf.mH, 1.0 / (svf.mG * svf.mK + 1.0 + svf.mG * svf.mG));
  }
}

TEST(StateVariableFilterTest, TheUnitySumReproducesTheInputAndFlatShelvesKeepTheirCorner) {
  const std::vector<float> input = SvfTestNoise(2048, 3u);
  for (const double q : {0.5, 1.0, 3.0}) {
    TStateVariableFilter svf;
    svf.SetParameters(5, 900.0, 44100.0, q, 0.0);
    std::vector<float> output = input;
    svf.Process(output.data(), static_cast<int>(output.size()));
    // The relative part of the tolerance covers rounding in loud samples, the absolute part those
    // close to zero.
    for (std::size_t i = 0; i < input.size(); ++i) {
      ASSERT_NEAR(output[i], input[i], 1e-6 * std::fabs(input[i]) + 1e-7) << i;
    }
  }
  for (const int32_t shelf : {7, 8}) {
    SCOPED_TRACE(shelf);
    TStateVariableFilter svf;
    svf.SetParameters(shelf, 1200.0, 44100.0, 1.5, 0.0);
    // At 0 dB both the mix and the corner must be exact, so a flat shelf does not shift its
    // frequency.
    EXPECT_EQ(shelf == 7 ? svf.mMixLP : svf.mMixHP, 1.0);
    EXPECT_EQ(svf.mG, std::tan(1200.0 * 3.141592653589793 / 44100.0));
    // +6 dB: about twice the gain, the corner moved by its fourth root.
    svf.SetParameters(shelf, 1200.0, 44100.0, 1.5, 6.0);
    // The corner is checked against the gain the filter really holds, not the ideal 1.9953, so the
    // strict comparison is not upset by the looser gain. The fourth root is about 1.19.
    const double gain = shelf == 7 ? svf.mMixLP : svf.mMixHP;
    EXPECT_NEAR(gain, std::pow(10.0, 6.0 / 20.0), 1e-3);
    EXPECT_DOUBLE_EQ(svf.mG, std::tan(1200.0 * 3.141592653589793 / 44100.0) / std::pow(gain, 0.25));
    // Silence below -200 dB cuts without dividing by zero.
    svf.SetParameters(shelf, 1200.0, 44100.0, 1.5, -300.0);
    std::vector<float> output = input;
    svf.Process(output.data(), 256);
    for (int i = 0; i < 256; ++i) {
      ASSERT_TRUE(std::isfinite(output[static_cast<std::size_t>(i)]));
    }
  }
}

TEST(StateVariableFilterTest, ChannelsAndTheSingleSampleStep) {
  TStateVariableFilter svf;
  svf.SetParameters(0, 2000.0, 44100.0, 2.0, 0.0);
  std::vector<float> left = SvfTestNoise(100, 1u);
  std::vector<float> right = SvfTestNoise(100, 2u);
  svf.ProcessStereo(left.data(), right.data(), 100);
  // Makes sure the channels have really diverged, or the equality below would show nothing.
  ASSERT_NE(svf.mS1[0], svf.mS1[1]);
  // A mono call brings both channels to the same state even with no samples, and the null pointer
  // is fine for a count of 0.
  svf.Process(nullptr, 0);
  EXPECT_EQ(svf.mS1[0], svf.mS1[1]);
  EXPECT_EQ(svf.mS2[0], svf.mS2[1]);

  // Copied before the block runs, so both filters start from the same state and must agree to the
  // bit.
  TStateVariableFilter stepped = svf;
  std::vector<float> block = SvfTestNoise(300, 4u);
  const std::vector<float> input = block;
  svf.Process(block.data(), 300);
  for (std::size_t i = 0; i < input.size(); ++i) {
    ASSERT_EQ(static_cast<float>(stepped.ProcessSample(input[i])), block[i]) << i;
  }

  // An unchanged set-up recomputes nothing; Reset clears the states only.
  svf.mG = -1.0;
  // These are the values already set. The tangent of a limited frequency is positive, so -1
  // survives only if nothing is recomputed.
  svf.SetParameters(0, 2000.0, 44100.0, 2.0, 0.0);
  EXPECT_EQ(svf.mG, -1.0);
  svf.Reset();
  EXPECT_EQ(svf.mS1[0], 0.0);
  EXPECT_EQ(svf.mS2[1], 0.0);
  EXPECT_EQ(svf.mG, -1.0);
}

TEST(StateVariableFilterTest, ALowPassResponseIsFlatBelowTheCutoffAndFallsAbove) {
  TStateVariableFilter svf;
  // q 0.5: damped enough for no peak at the corner.
  svf.SetParameters(0, 1000.0, 44100.0, 0.5, 0.0);
  std::vector<float> response(300, 0.0f);
  svf.RenderResponse(response);
  // Point i lies at 20 * 1000^(i / 299) Hz: 100 Hz near 70, 5 kHz near 240.
  EXPECT_NEAR(response[70], 1.0f, 0.02f);
  // At about five times the cutoff a second-order slope leaves roughly 1/26, or 0.04, well under
  // the limit.
  EXPECT_LT(response[240], 0.1f);
  // Point 150 lies near 640 Hz, so the fall is followed from below the cutoff upwards; the factor
  // leaves room for rounding.
  for (std::size_t i = 150; i < response.size(); ++i) {
    ASSERT_LE(response[i], response[i - 1] * 1.0001f) << i;
  }
}

TEST(StateVariableFilterTest, SettingUpAndProcessingAllocateNothing) {
  TStateVariableFilter svf;
  std::vector<float> left = SvfTestNoise(256, 5u);
  std::vector<float> right = SvfTestNoise(256, 6u);
  const AllocationTrap::TScopedRealtimeThread realtime;
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  for (int32_t type = 0; type <= 9; ++type) {
    // Type and frequency change on each pass, so the set-up is computed anew and not skipped as
    // unchanged.
    svf.SetParameters(type, 500.0 + type, 44100.0, 1.5, 3.0);
    svf.Process(left.data(), 256);
    svf.ProcessStereo(left.data(), right.data(), 256);
  }
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount() - before, 0);
}

}  // namespace
