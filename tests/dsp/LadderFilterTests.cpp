/*
 * Drives a ladder filter through its parameter setup, its six per-sample routines and its stereo
 * block call, and compares the results with worked-out values or with another of these paths.
 * SetParameters comes first in the tests, because it derives the coefficients that processing then
 * reads. The per-sample routines run on the state of channel 0, so a block's left channel can be
 * held against them sample for sample, and its right channel against a second filter fed the right
 * input. Comparisons are exact where both sides do the same arithmetic and use a tolerance where
 * they don't.
 */
#include "dsp/filters/LadderFilter.h"

#include "dsp/filters/ImpulseResponse.h"
#include "dsp/filters/va/VAFilterMath.h"
#include "tests/dsp/DspTestSignals.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using TLadderRoutine = double (TLadderFilter::*)(double);

// Indexed by mode number: entry m is the routine a block of mode m has to match, so the order must
// follow the filter's own numbering.
const TLadderRoutine kLadderRoutines[6] = {
    &TLadderFilter::ProcessSampleLowPass,  &TLadderFilter::ProcessSampleHighPass,
    &TLadderFilter::ProcessSampleBandPass, &TLadderFilter::ProcessSampleBandStop,
    &TLadderFilter::ProcessSampleLowShelf, &TLadderFilter::ProcessSampleHighShelf,
};

// The expected mP is n + 0.8 × n × (1 − n): n = 0.46 gives 0.46 + 0.19872 = 0.65872. The long
// constant is the float 0.8 widened to double; a plain 0.8 would miss the 1e-14 tolerance.
double LadderStageCoefficient(double n) { return n * 0.800000011920929 * (1.0 - n) + n; }

TEST(LadderFilterTest, TheCutoffIsLimitedToTwentyHertzAndTheTop) {
  struct TLadderCutoffCase {
    double mRate;
    double mFrequency;
    // Frequency over half the rate, times 0.92, after limiting: 11025 Hz at 44100 Hz gives 0.5 ×
    // 0.92 = 0.46. Above the top it is 0.92 / 1.0025, about 0.9177, whatever the rate.
    double mN;
  };
  const TLadderCutoffCase cases[] = {
      {44100.0, 0.0, 20.0 / 22050.0 * 0.92},           {48000.0, -5.0, (44100.0 / 48000.0) * (20.0 / 22050.0) * 0.92},
      {44100.0, 30000.0, 0.92 / 1.0025},               {96000.0, 96000.0, 0.92 / 1.0025},
      {192000.0, 1.0e9, 0.92 / 1.0025},                {44100.0, 11025.0, 0.46},
  };
  for (const TLadderCutoffCase& c : cases) {
    SCOPED_TRACE(c.mRate);
    TLadderFilter ladder;
    ladder.SetParameters(0, c.mFrequency, c.mRate, 0.5, 0.0);
    EXPECT_NEAR(ladder.mP, LadderStageCoefficient(c.mN), 1e-14);
    EXPECT_DOUBLE_EQ(ladder.mK, 2.0 * ladder.mP - 1.0);
    // Resonance 0.5 is boosted more the lower the cutoff: n = 0.46 gives exp(0.54² × 1.258) × 0.5,
    // about 0.722.
    EXPECT_NEAR(ladder.mFeedback, std::exp((1.0 - c.mN) * (1.0 - c.mN) * 1.258) * 0.5, 1e-13);
  }
}

TEST(LadderFilterTest, TheShelfGainFollowsTheDecibels) {
  struct TLadderGainCase {
    double mGain;
    double mLinear;
    double mTolerance;
  };
  // A tolerance of 0.0 demands exact results: 0 dB is exactly 1, and −200 dB or less is exactly 0.
  // The other gains go through an approximate power of two.
  const TLadderGainCase cases[] = {
      {0.0, 1.0, 0.0}, {-200.0, 0.0, 0.0}, {-300.0, 0.0, 0.0}, {6.0, 1.9952623, 1e-3}, {-12.0, 0.2511886, 1e-4}};
  for (const TLadderGainCase& c : cases) {
    TLadderFilter ladder;
    ladder.SetParameters(4, 1000.0, 44100.0, 0.0, c.mGain);
    EXPECT_NEAR(ladder.mLinearGain, c.mLinear, c.mTolerance) << c.mGain;
  }
  TLadderFilter ladder;
  ladder.SetParameters(5, 1000.0, 44100.0, 0.0, 6.0);
  // Decibels become an exponent of two, 6 × ln(10) / 20 × log2(e), about 0.9966. It is narrowed to
  // float before the call, as the exact comparison requires.
  EXPECT_EQ(ladder.mLinearGain, FastPow2(static_cast<float>(6.0 * 0.1151292546497023 * 1.4426950216293335)));
}

TEST(LadderFilterTest, WithoutResonanceTheLowPassIsTheLastStage) {
  TLadderFilter ladder;
  ladder.SetParameters(0, 2000.0, 44100.0, 0.0, 0.0);
  EXPECT_EQ(ladder.mFeedback, 0.0);
  for (float x : DspTestNoise(200, 3u, 30000.0f)) {
    const double y = ladder.ProcessSampleLowPass(x);
    // Scaling by 524288, a power of two, changes just the exponent, so equality can be exact.
    ASSERT_EQ(y, ladder.mState[0].mY4 * 524288.0);
  }
}

TEST(LadderFilterTest, FlatShelvesGiveTwiceTheBranchLessTheInput) {
  const std::vector<float> noise = DspTestNoise(300, 11u, 20000.0f);
  struct TLadderShelfCase {
    TLadderRoutine mShelf;
    TLadderRoutine mBranch;
  };
  // The pairs are crosswise: the low shelf is built on the high-pass branch, the high shelf on the
  // low-pass one.
  const TLadderShelfCase cases[] = {{&TLadderFilter::ProcessSampleLowShelf, &TLadderFilter::ProcessSampleHighPass},
                                    {&TLadderFilter::ProcessSampleHighShelf, &TLadderFilter::ProcessSampleLowPass}};
  for (const TLadderShelfCase& c : cases) {
    TLadderFilter shelf, branch;
    shelf.SetParameters(4, 3000.0, 48000.0, 0.7, 0.0);
    // Each routine advances the state it runs on, so shelf and branch need separate copies that
    // start alike.
    branch = shelf;
    for (float x : noise) {
      const double v = (branch.*c.mBranch)(x);
      // 2v − x can nearly cancel, so the tolerance follows the size of the terms, not of the
      // result.
      ASSERT_NEAR((shelf.*c.mShelf)(x), 2.0 * v - x, 1e-9 * (std::abs(v) + std::abs(x)));
    }
  }
}

TEST(LadderFilterTest, ModesOutsideTheRangeChangeNothing) {
  const std::vector<float> noise = DspTestNoise(64, 5u, 10000.0f);
  for (int32_t mode : {-1, 6, 100}) {
    TLadderFilter ladder;
    ladder.SetParameters(0, 1000.0, 44100.0, 1.0, 0.0);
    std::vector<float> left = noise, right = noise;
    ladder.ProcessStereo(left.data(), right.data(), 64);
    // State left by a working block, so that clearing it or running on from it would both show.
    const TLadderFilter::TChannel state = ladder.mState[1];
    ladder.SetParameters(mode, 1000.0, 44100.0, 1.0, 0.0);
    std::vector<float> l2 = noise, r2 = noise;
    ladder.ProcessStereo(l2.data(), r2.data(), 64);
    EXPECT_EQ(l2, noise) << mode;
    EXPECT_EQ(r2, noise) << mode;
    EXPECT_EQ(ladder.mState[1].mY4, state.mY4);
    EXPECT_EQ(ladder.mState[1].mU0, state.mU0);
  }
}

TEST(LadderFilterTest, TheLastStageStaysWithinItsLimit) {
  TLadderFilter ladder;
  ladder.SetParameters(0, 8000.0, 44100.0, 4.0, 0.0);
  const double ceiling = (ladder.mFeedback + 1.0) * TLadderFilter::kStageLimit * 524288.0;
  double largest = 0.0;
  for (float x : DspTestNoise(20000, 9u, 3.0e7f)) {
    const double y = ladder.ProcessSampleLowPass(x);
    ASSERT_LE(std::abs(ladder.mState[0].mY4), 6.249809265136719);
    ASSERT_LE(std::abs(y), ceiling);
    largest = std::max(largest, std::abs(ladder.mState[0].mY4));
  }
  // The bounds in the loop would also hold for a signal far below the limit; equality shows that
  // the limit was reached.
  EXPECT_EQ(largest, 6.249809265136719);
}

TEST(LadderFilterTest, EachRoutineIsTheBlockOfItsModeOnTheFirstChannel) {
  const std::vector<float> noise = DspTestNoise(256, 21u, 25000.0f);
  const std::vector<float> other = DspTestNoise(256, 22u, 25000.0f);
  for (int32_t mode = 0; mode < 6; ++mode) {
    SCOPED_TRACE(mode);
    TLadderFilter block;
    block.SetParameters(mode, 1500.0, 48000.0, 1.8, -4.0);
    // The routines ignore the stored mode.
    TLadderFilter single = block;
    // A detour through another mode must leave no trace in the coefficients once the wanted mode
    // is set again.
    single.SetParameters(mode == 0 ? 3 : 0, 1500.0, 48000.0, 1.8, -4.0);
    single.SetParameters(mode, 1500.0, 48000.0, 1.8, -4.0);
    single.mMode = -1;
    std::vector<float> left = noise, right = other;
    {
      AllocationTrap::TScopedRealtimeThread realtime;
      const int64_t before = AllocationTrap::ThreadAllocationCount();
      block.ProcessStereo(left.data(), right.data(), 200);
      // Splitting 256 samples into 200 and 56 checks that the state carries over between calls.
      block.ProcessStereo(left.data() + 200, right.data() + 200, 56);
      // Comes after the audio is rendered, so it counts towards allocations without disturbing the
      // comparison.
      block.SetParameters(mode, 1600.0, 48000.0, 1.8, -4.0);
      EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
    }
    for (std::size_t i = 0; i < noise.size(); ++i) {
      ASSERT_EQ(left[i], static_cast<float>((single.*kLadderRoutines[mode])(noise[i]))) << i;
    }
    // Channel 1 ran on its own state: it matches a routine run over its own input.
    TLadderFilter second;
    second.SetParameters(mode, 1500.0, 48000.0, 1.8, -4.0);
    for (std::size_t i = 0; i < other.size(); ++i) {
      ASSERT_EQ(right[i], static_cast<float>((second.*kLadderRoutines[mode])(other[i]))) << i;
    }
  }
}

TEST(LadderFilterTest, TheImpulseResponseShowsTheLowPass) {
  TLadderFilter ladder;
  ladder.SetParameters(0, 1000.0, 44100.0, 0.0, 0.0);
  std::vector<float> curve(64);
  RenderImpulseResponse(ladder, &TLadderFilter::ProcessSampleLowPass, curve, 44100.0);
  // The input is taken down by 2^19 and brought back: unity at low frequencies, 24 dB per
  // octave far above the cutoff.
  EXPECT_NEAR(curve.front(), 1.0f, 0.01f);
  EXPECT_LT(curve.back(), 1.0e-3f);
  // The rendering ran on this filter itself and leaves its state behind.
  EXPECT_NE(ladder.mState[0].mY1, 0.0);
}

}  // namespace
