#include "base/vector/VectorDispatch.h"
#include "dsp/fft/LogFrequencyResponse.h"
#include "dsp/filters/VADistortionFilter.h"
#include "dsp/filters/VAModulationFilter.h"
#include "dsp/filters/va/VA2PoleFilter.h"
#include "dsp/filters/va/VACombFilter.h"
#include "dsp/filters/va/VADecimatorFilter.h"
#include "dsp/filters/va/VAFilterMath.h"
#include "dsp/filters/va/VAKorg35Filter.h"
#include "dsp/filters/va/VAMoogLadderFilter.h"
#include "dsp/filters/va/VARolandDiodeFilter.h"
#include "dsp/filters/va/VAVowelFilter.h"
#include "tests/support/AllocationTrap.h"

#include "tests/dsp/DspTestSignals.h"
#include "tests/dsp/ResamplerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <numbers>
#include <type_traits>
#include <vector>

namespace {

constexpr double kModelRate = 44100.0;

// A sine of `frequency` Hz at amplitude 0.01 of the nominal scale, small enough that the
// integrators' clips stay linear even at high resonance.
std::vector<float> ModelTestSine(double frequency, int count) {
  std::vector<float> samples(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    samples[static_cast<std::size_t>(i)] =
        static_cast<float>(0.01 * std::sin(2.0 * std::numbers::pi * frequency * i / kModelRate));
  }
  return samples;
}

// A busy signal with loud and quiet parts, so that clips and the drive stage have work.
std::vector<float> ModelTestNoise(int count, uint32_t seed) {
  std::vector<float> samples = DspTestNoise(count, seed);
  for (int i = 0; i < count; ++i) {
    samples[static_cast<std::size_t>(i)] *= i % 512 < 256 ? 3.0f : 0.2f;
  }
  return samples;
}

// The largest magnitude of the second half of a block, after the filter settled.
double ModelSettledPeak(const std::vector<float>& samples) {
  double peak = 0.0;
  for (std::size_t i = samples.size() / 2; i < samples.size(); ++i) {
    peak = std::max(peak, std::fabs(static_cast<double>(samples[i])));
  }
  return peak;
}

TEST(VAFilterModelTest, TheModelsEdgeValues) {
  TVA2PoleFilter clean;
  clean.SetParameters(0, 1000.0, kModelRate, 0.0, 0.0);
  EXPECT_DOUBLE_EQ(clean.mOutputScale, 1.0 / (1.0 - 0.04375));
  clean.SetParameters(0, 1000.0, kModelRate, 1.0, 0.0);
  EXPECT_DOUBLE_EQ(clean.mOutputScale, 1.0 / 2.9125);
  clean.SetParameters(4, 1000.0, kModelRate, 0.0, 0.0);
  EXPECT_DOUBLE_EQ(clean.mK, 0.25);
  clean.SetParameters(4, 1000.0, kModelRate, 1.0, 0.0);
  EXPECT_NEAR(clean.mK, 13.33, 0.01);

  TVAKorg35Filter k35;
  k35.SetParameters(0, 1000.0, kModelRate, 0.0, 0.0);
  EXPECT_DOUBLE_EQ(k35.mK, 0.009);
  EXPECT_NEAR(k35.mMakeUpGain, 111.1, 0.02);
  k35.SetParameters(0, 1000.0, kModelRate, 1.0, 1.0);
  EXPECT_DOUBLE_EQ(k35.mK, 2.0);

  TVAMoogLadderFilter moog;
  moog.SetParameters(0, 1000.0, kModelRate, 0.0, 0.0);
  EXPECT_EQ(moog.mK, 0.0);
  EXPECT_NEAR(moog.mMakeUpGain, 1.0000185, 1e-7);
  moog.SetParameters(0, 1000.0, kModelRate, 1.0, 0.0);
  EXPECT_DOUBLE_EQ(moog.mK, 3.98);
  EXPECT_NEAR(moog.mMakeUpGain, 2.06307, 1e-5);
  moog.SetParameters(0, 1000.0, kModelRate, 1.0, 1.0);
  EXPECT_DOUBLE_EQ(moog.mK, 3.9996);
  for (const double resonance : {0.0, 0.4, 1.0}) {
    moog.SetParameters(8, 1000.0, kModelRate, resonance, 0.0);
    EXPECT_EQ(moog.mMakeUpGain, 4.0);
    moog.SetParameters(9, 1000.0, kModelRate, resonance, 0.0);
    EXPECT_EQ(moog.mMakeUpGain, 2.0);
    moog.SetParameters(5, 1000.0, kModelRate, resonance, 0.0);
    EXPECT_DOUBLE_EQ(moog.mMakeUpGain, 1.0 - 0.36 * resonance * resonance);
  }

  TVARolandDiodeFilter diode;
  diode.SetParameters(1000.0, kModelRate, 0.0, 0.0);
  EXPECT_EQ(diode.mK, 0.0);
  EXPECT_DOUBLE_EQ(diode.mMakeUpGain, 1.05);
  diode.SetParameters(1000.0, kModelRate, 1.0, 0.0);
  EXPECT_DOUBLE_EQ(diode.mK, 17.0);
  EXPECT_DOUBLE_EQ(diode.mMakeUpGain, 7.65);
  diode.SetParameters(1000.0, kModelRate, 1.0, 1.0);
  EXPECT_DOUBLE_EQ(diode.mK, 17.099);
  EXPECT_NEAR(diode.mMakeUpGain, 7.73, 1e-3);
  diode.SetParameters(30000.0, kModelRate, 0.5, 0.0);
  EXPECT_NEAR(diode.mWc, 0.9067, 1e-4);
  EXPECT_DOUBLE_EQ(diode.mWc, std::numbers::pi * 18000.0 / (std::sqrt(2.0) * kModelRate));

  TVACombFilter comb;
  struct TCombDelayCase {
    double mNote;
    double mSampleRate;
    float mDelay;
    float mTolerance;
  };
  const TCombDelayCase delays[] = {
      {69.0, 44100.0, 100.227f, 1e-3f}, {0.0, 44100.0, 5091.2f, 0.1f}, {1.0, 44100.0, 5091.2f, 0.1f},
      {0.0, 192000.0, 16383.0f, 0.0f},  {5.0, 192000.0, 16383.0f, 0.0f},
  };
  for (const TCombDelayCase& c : delays) {
    SCOPED_TRACE(c.mNote);
    comb.SetParameters(c.mNote, c.mSampleRate, 0.5, 0.0);
    EXPECT_NEAR(comb.mState[0].mGlide.mTarget, c.mDelay, c.mTolerance);
    EXPECT_EQ(comb.mState[1].mGlide.mTarget, comb.mState[0].mGlide.mTarget);
  }
  comb.SetParameters(69.0, kModelRate, 1.0, 0.0);
  EXPECT_EQ(comb.mFeedback, 0.985);
  comb.SetParameters(69.0, kModelRate, 0.25, 0.0);
  EXPECT_EQ(comb.mFeedback, 0.5);
  comb.SetParameters(69.0, kModelRate, -0.25, 0.0);
  EXPECT_EQ(comb.mFeedback, 0.0);
}

TEST(VAFilterModelTest, TheBandPassOfABandwidthPassesItsCentreAndTheBandStopRemovesIt) {
  constexpr double kCentre = 1000.0;
  const std::vector<float> input = ModelTestSine(kCentre, 44100);
  for (const double resonance : {0.0, 0.5, 1.0}) {
    SCOPED_TRACE(resonance);
    TVA2PoleFilter bandPass;
    bandPass.SetParameters(3, kCentre, kModelRate, resonance, 0.0);
    std::vector<float> passed = input;
    bandPass.Process(passed.data(), static_cast<int>(passed.size()));
    EXPECT_NEAR(ModelSettledPeak(passed), 0.01, 0.0001);

    TVA2PoleFilter bandStop;
    bandStop.SetParameters(4, kCentre, kModelRate, resonance, 0.0);
    std::vector<float> removed = input;
    bandStop.Process(removed.data(), static_cast<int>(removed.size()));
    EXPECT_LT(ModelSettledPeak(removed), 0.0001);
  }
}

TEST(VAFilterModelTest, TheKorg35LowPassPassesDcAtUnityAndStaysBoundedAtFullResonance) {
  TVAKorg35Filter quiet;
  quiet.SetParameters(0, 1000.0, kModelRate, 0.0, 0.0);
  std::vector<float> dc(8192, 0.25f);
  quiet.Process(dc.data(), static_cast<int>(dc.size()));
  EXPECT_NEAR(dc.back(), 0.25f, 0.25f * 1e-3f);

  TVAKorg35Filter loud;
  loud.SetParameters(0, 1000.0, kModelRate, 1.0, 1.0);
  std::vector<float> noise = ModelTestNoise(44100, 17u);
  loud.Process(noise.data(), static_cast<int>(noise.size()));
  for (const float sample : noise) {
    ASSERT_TRUE(std::isfinite(sample));
    ASSERT_LT(std::fabs(sample), 10.0f);
  }
}

TEST(VAFilterModelTest, TheVowelPositionsPickTheirFormantsAndADriveChangeRecomputesOnlyTheStage) {
  struct TVowelCase {
    double mPosition;
    double mFormants[3];
  };
  const TVowelCase cases[] = {
      {0.0, {570, 840, 2410}},
      {0.5, {491.875, 0.9375 * 1350 + 0.0625 * 1190, 0.9375 * 1690 + 0.0625 * 2390}},
      {1.0, {270, 2290, 3010}},
      // Outside 0 .. 1 the nearest end.
      {-0.5, {570, 840, 2410}},
      {3.0, {270, 2290, 3010}},
  };
  for (const TVowelCase& c : cases) {
    SCOPED_TRACE(c.mPosition);
    TVAVowelFilter vowel;
    vowel.SetParameters(c.mPosition, kModelRate, 0.5, 0.0);
    for (int s = 0; s < 3; ++s) {
      EXPECT_DOUBLE_EQ(vowel.mSections[s].mInputs.mInputs[0], c.mFormants[s]);
    }
  }
  TVAVowelFilter vowel;
  vowel.SetParameters(0.3, kModelRate, 0.5, 0.0);
  EXPECT_DOUBLE_EQ(vowel.mResonanceGain, 1.0 + 18.0 * 0.0625);
  // Marks that a recomputation would overwrite.
  vowel.mSections[1].mG = -1.0;
  vowel.mResonanceGain = -2.0;
  vowel.SetParameters(0.3, kModelRate, 0.5, 0.6);
  EXPECT_EQ(vowel.mSections[1].mG, -1.0);
  EXPECT_EQ(vowel.mResonanceGain, -2.0);
  EXPECT_EQ(vowel.mDriveStage.mDrive, 0.6);
  EXPECT_DOUBLE_EQ(vowel.mDriveStage.mPreGain, 9.0);
  vowel.SetParameters(0.31, kModelRate, 0.5, 0.6);
  EXPECT_NE(vowel.mSections[1].mG, -1.0);
}

TEST(VAFilterModelTest, AModeChangeOfTheLadderKeepsItsStates) {
  TVAMoogLadderFilter moog;
  moog.SetParameters(0, 2000.0, kModelRate, 0.5, 0.0);
  std::vector<float> noise = ModelTestNoise(256, 3u);
  moog.Process(noise.data(), static_cast<int>(noise.size()));
  const TVAMoogLadderChannel before = moog.mState[0];
  moog.SetParameters(8, 2000.0, kModelRate, 0.5, 0.0);
  EXPECT_EQ(std::memcmp(&before, &moog.mState[0], sizeof(before)), 0);
  EXPECT_EQ(moog.mWeights[2], 1.0);
  EXPECT_EQ(moog.mWeights[3], -2.0);
}

// The ladder's step as four stages in series, each with its own difference, as the expanded
// step of the model stands for it.
double LadderStageByStageStep(const TVAMoogLadderFilter& m, double (&z)[4], double sample) {
  const double x = sample * m.mInputLevel;
  const double sigma = m.mBeta[0] * z[0] + m.mBeta[1] * z[1] + m.mBeta[2] * z[2] + m.mBeta[3] * z[3];
  double v = Clip4((x - m.mK * sigma) * m.mAlpha0);
  double out = m.mWeights[0] * v;
  for (int stage = 0; stage < 4; ++stage) {
    const double a = (v - z[stage]) * m.mStageGain;
    v = z[stage] + a;
    z[stage] = z[stage] + 2.0 * a;
    out += m.mWeights[stage + 1] * v;
  }
  return m.mDriveStage.Run(out * m.mMakeUpGain) * m.mOutputLevel;
}

// The ladder on each path of the vector layer: the plain steps, and the fused ones where the
// processor has the AVX kernels and fused multiply-adds.
class VAMoogLadderPathTest : public TVectorPathTest {};
INSTANTIATE_TEST_SUITE_P(VectorPaths, VAMoogLadderPathTest, testing::Values("sse2", "avx", "avx512"), VectorPathName);

// The expanded step rounds differently from the stages in series, but stays within a
// millionth (-120 dB) of the nominal full scale of 1 of them in every mode, with feedback up to
// self-oscillation, clipping inputs and the drive stage, across a change of cutoff and
// resonance (the carried feedback sum formed afresh); blocks of any length give the same bits.
TEST_P(VAMoogLadderPathTest, TheLaddersExpandedStepStaysWithinAMillionthOfTheStagesInSeries) {
  const std::vector<float> input = ModelTestNoise(6000, 11u);
  constexpr std::size_t kChange = 3000;
  for (const double cutoff : {40.0, 700.0, 6000.0, 17000.0}) {
    for (const double resonance : {0.0, 0.6, 1.0}) {
      for (const double drive : {0.0, 0.8}) {
        for (int mode = 0; mode < TVAMoogLadderFilter::kModeCount; ++mode) {
          SCOPED_TRACE(testing::Message() << "mode " << mode << ", cutoff " << cutoff << ", resonance " << resonance
                                          << ", drive " << drive);
          TVAMoogLadderFilter moog;
          moog.SetParameters(mode, cutoff, kModelRate, resonance, drive);
          TVAMoogLadderFilter whole = moog;
          TVAMoogLadderFilter stages = moog;
          std::vector<float> left = input;
          std::vector<float> right(input.rbegin(), input.rend());
          std::vector<float> wholeLeft = left;
          std::vector<float> wholeRight = right;
          moog.ProcessStereo(left.data(), right.data(), 1000);
          moog.ProcessStereo(left.data() + 1000, right.data() + 1000, kChange - 1000);
          whole.ProcessStereo(wholeLeft.data(), wholeRight.data(), kChange);
          double zLeft[4] = {};
          double zRight[4] = {};
          double worst = 0.0;
          for (std::size_t i = 0; i < input.size(); ++i) {
            if (i == kChange) {
              for (TVAMoogLadderFilter* m : {&moog, &whole, &stages}) {
                m->SetParameters(mode, cutoff * 0.7, kModelRate, 1.0 - resonance * 0.5, drive);
              }
              moog.ProcessStereo(left.data() + kChange, right.data() + kChange, 1);
              moog.ProcessStereo(left.data() + kChange + 1, right.data() + kChange + 1,
                                 static_cast<int>(input.size() - kChange) - 1);
              whole.ProcessStereo(wholeLeft.data() + kChange, wholeRight.data() + kChange,
                                  static_cast<int>(input.size() - kChange));
            }
            const double expectedLeft = LadderStageByStageStep(stages, zLeft, input[i]);
            const double expectedRight = LadderStageByStageStep(stages, zRight, input[input.size() - 1 - i]);
            worst = std::max({worst, std::fabs(left[i] - expectedLeft), std::fabs(right[i] - expectedRight)});
          }
          EXPECT_LE(worst, 1e-6);
          EXPECT_EQ(left, wholeLeft);
          EXPECT_EQ(right, wholeRight);
          EXPECT_EQ(std::memcmp(moog.mState, whole.mState, sizeof(moog.mState)), 0);
        }
      }
    }
  }
}

// Set-ups of the models that run a stereo block in the lanes of one register: quiet and
// clipping inputs, with and without the drive stage.
struct TStereoLanesCase {
  double mCutoff;
  double mResonance;
  double mDrive;
  float mLevel;
};
constexpr TStereoLanesCase kStereoLanesCases[] = {
    {2000.0, 0.5, 0.0, 1.0f}, {300.0, 1.0, 0.0, 3.0f}, {15000.0, 0.0, 0.7, 1.0f}, {800.0, 0.9, 0.3, 40.0f},
};

// The stereo block against a scalar step of each channel on a copy of the model: ordinary
// samples and, on the left, values at the edges (signed zeros, denormals, huge values,
// infinities, NaN), over two blocks; outputs and states to the bit.
template <class TModel>
void ExpectStereoLanesGiveTheScalarBits(const TModel& setUp, float level) {
  TModel stereo = setUp;
  TModel scalar = setUp;
  std::vector<float> left = ModelTestNoise(700, 5u);
  std::vector<float> right = ModelTestNoise(700, 6u);
  for (std::size_t i = 0; i < left.size(); ++i) {
    left[i] *= level;
    right[i] *= -0.5f * level;
  }
  const float infinity = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float edges[] = {0.0f, -0.0f, 1e-40f, -1e-40f, 1e30f, -1e30f, infinity, -infinity, nan, -nan};
  for (std::size_t i = 0; i < std::size(edges); ++i) {
    left[600 + 8 * i] = edges[i];
  }
  std::vector<float> expectedLeft = left;
  std::vector<float> expectedRight = right;
  stereo.ProcessStereo(left.data(), right.data(), 599);
  stereo.ProcessStereo(left.data() + 599, right.data() + 599, 101);
  for (std::size_t i = 0; i < left.size(); ++i) {
    expectedLeft[i] = static_cast<float>(scalar.StepChannel(0, expectedLeft[i]));
    expectedRight[i] = static_cast<float>(scalar.StepChannel(1, expectedRight[i]));
  }
  EXPECT_EQ(std::memcmp(left.data(), expectedLeft.data(), left.size() * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(right.data(), expectedRight.data(), right.size() * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(stereo.mState, scalar.mState, sizeof(stereo.mState)), 0);
}

// The ladder, the two-pole, the Korg-35 and the diode run both channels of a stereo block in
// the lanes of one register: every mode (and one beyond), each set-up, the bits and states of
// a scalar step of each channel.
TEST(VAFilterModelTest, StereoBlocksInLanesGiveEachChannelTheBitsOfItsOwnSteps) {
  for (const TStereoLanesCase& c : kStereoLanesCases) {
    SCOPED_TRACE(testing::Message() << "cutoff " << c.mCutoff << ", resonance " << c.mResonance << ", drive " << c.mDrive);
    for (int mode = 0; mode <= TVAMoogLadderFilter::kModeCount; ++mode) {
      SCOPED_TRACE(testing::Message() << "ladder mode " << mode);
      TVAMoogLadderFilter moog;
      moog.SetParameters(mode, c.mCutoff, kModelRate, c.mResonance, c.mDrive);
      ExpectStereoLanesGiveTheScalarBits(moog, c.mLevel);
    }
    for (int mode = 0; mode <= 5; ++mode) {
      SCOPED_TRACE(testing::Message() << "two-pole mode " << mode);
      TVA2PoleFilter twoPole;
      twoPole.SetParameters(mode, c.mCutoff, kModelRate, c.mResonance, c.mDrive);
      ExpectStereoLanesGiveTheScalarBits(twoPole, c.mLevel);
    }
    for (int mode = 0; mode <= 3; ++mode) {
      SCOPED_TRACE(testing::Message() << "Korg-35 mode " << mode);
      TVAKorg35Filter korg;
      korg.SetParameters(mode, c.mCutoff, kModelRate, c.mResonance, c.mDrive);
      ExpectStereoLanesGiveTheScalarBits(korg, c.mLevel);
    }
    SCOPED_TRACE("diode");
    TVARolandDiodeFilter diode;
    diode.SetParameters(c.mCutoff, kModelRate, c.mResonance, c.mDrive);
    ExpectStereoLanesGiveTheScalarBits(diode, c.mLevel);
  }
}

// On every path the ladder's stereo blocks, mono blocks and single steps give one another's
// bits, edge values included.
TEST_P(VAMoogLadderPathTest, StereoMonoAndSingleStepsGiveOneAnothersBits) {
  for (const TStereoLanesCase& c : kStereoLanesCases) {
    SCOPED_TRACE(testing::Message() << "cutoff " << c.mCutoff << ", resonance " << c.mResonance << ", drive " << c.mDrive);
    for (int mode = 0; mode <= TVAMoogLadderFilter::kModeCount; ++mode) {
      SCOPED_TRACE(testing::Message() << "mode " << mode);
      TVAMoogLadderFilter moog;
      moog.SetParameters(mode, c.mCutoff, kModelRate, c.mResonance, c.mDrive);
      ExpectStereoLanesGiveTheScalarBits(moog, c.mLevel);
      TVAMoogLadderFilter mono = moog;
      TVAMoogLadderFilter single = moog;
      std::vector<float> samples = ModelTestNoise(500, 8u);
      for (float& sample : samples) {
        sample *= c.mLevel;
      }
      std::vector<float> expected = samples;
      mono.Process(samples.data(), 333);
      mono.Process(samples.data() + 333, 167);
      for (float& sample : expected) {
        sample = static_cast<float>(single.StepChannel(0, sample));
      }
      EXPECT_EQ(std::memcmp(samples.data(), expected.data(), samples.size() * sizeof(float)), 0);
      EXPECT_EQ(std::memcmp(&mono.mState[0], &single.mState[0], sizeof(single.mState[0])), 0);
    }
  }
  // Every kind of step of this path runs on the audio thread's terms.
  TVAMoogLadderFilter moog;
  std::vector<float> left = ModelTestNoise(256, 41u);
  std::vector<float> right = ModelTestNoise(256, 42u);
  const AllocationTrap::TScopedRealtimeThread realtime;
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  moog.SetParameters(0, 900.0, kModelRate, 0.8, 0.2);
  moog.ProcessStereo(left.data(), right.data(), 256);
  moog.Process(left.data(), 256);
  moog.StepChannel(1, 0.5);
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount() - before, 0);
}

// The models' test noise from seed, times level.
std::vector<float> ScaledModelTestNoise(int frames, uint32_t seed, float level) {
  std::vector<float> noise = ModelTestNoise(frames, seed);
  for (float& sample : noise) {
    sample *= level;
  }
  return noise;
}

// Two ladders side by side with set-ups of their own (every mode with each other mode, the
// cases' cutoffs, resonances and drives, a drive active beside an inactive one, edge values on
// one left input), stereo beside stereo, mono beside stereo and mono beside mono, in blocks of
// several lengths: each ladder's outputs and states are the bits of its own stereo or mono
// blocks, on every path that has the fused steps; the others run nothing.
TEST_P(VAMoogLadderPathTest, LadderPairsGiveEachLadderTheBitsOfItsOwnBlocks) {
  constexpr int kFrames = 300;
  constexpr int kBlocks[] = {1, 3, 4, 17, 64, 211};
  const int caseCount = static_cast<int>(std::size(kStereoLanesCases));
  const bool fused = UsesAvxKernels() && (ProcessorFeatureMask() & kProcessorFeatureFma) != 0;
  for (int first = 0; first <= TVAMoogLadderFilter::kModeCount; ++first) {
    for (int second = 0; second <= TVAMoogLadderFilter::kModeCount; second += 3) {
      // Mono: none, the first ladder, both.
      const int monoCount = (first + second) % 3;
      const bool mono[2] = {monoCount >= 1, monoCount == 2};
      SCOPED_TRACE(testing::Message() << "modes " << first << " and " << second << ", mono " << monoCount);
      const TStereoLanesCase& c = kStereoLanesCases[first % caseCount];
      const TStereoLanesCase& d = kStereoLanesCases[(first + second + 1) % caseCount];
      TVAMoogLadderFilter together[2];
      together[0].SetParameters(first, c.mCutoff, kModelRate, c.mResonance, c.mDrive);
      together[1].SetParameters(second, d.mCutoff * 1.1, kModelRate, d.mResonance, second % 2 == 0 ? 0.0 : d.mDrive);
      TVAMoogLadderFilter alone[2] = {together[0], together[1]};
      std::vector<float> lefts[2];
      std::vector<float> rights[2];
      for (int j = 0; j < 2; ++j) {
        const float level = (j == 0 ? c : d).mLevel;
        lefts[j] = ScaledModelTestNoise(kFrames, 11u + static_cast<uint32_t>(j), level);
        rights[j] = ScaledModelTestNoise(kFrames, 21u + static_cast<uint32_t>(j), level);
      }
      lefts[0][5] = std::numeric_limits<float>::infinity();
      lefts[0][6] = std::numeric_limits<float>::denorm_min();
      lefts[0][7] = -0.0f;
      std::vector<float> expectedLefts[2] = {lefts[0], lefts[1]};
      std::vector<float> expectedRights[2] = {rights[0], rights[1]};
      for (int j = 0; j < 2; ++j) {
        // A mono ladder's channels start apart, as after stereo blocks.
        together[j].mState[1].mZ[0] = alone[j].mState[1].mZ[0] = 0.25;
        if (mono[j]) {
          alone[j].Process(expectedLefts[j].data(), kFrames);
        } else {
          alone[j].ProcessStereo(expectedLefts[j].data(), expectedRights[j].data(), kFrames);
        }
      }
      int done = 0;
      bool ran = true;
      for (int block = 0; done < kFrames; ++block) {
        const int n = std::min(kBlocks[block % std::size(kBlocks)], kFrames - done);
        ran = TVAMoogLadderFilter::ProcessPair(together[0], together[1], lefts[0].data() + done,
                                               mono[0] ? nullptr : rights[0].data() + done, lefts[1].data() + done,
                                               mono[1] ? nullptr : rights[1].data() + done, n) &&
              ran;
        done += n;
      }
      ASSERT_EQ(ran, fused);
      if (!fused) {
        continue;
      }
      for (int j = 0; j < 2; ++j) {
        SCOPED_TRACE(testing::Message() << "ladder " << j);
        EXPECT_EQ(std::memcmp(lefts[j].data(), expectedLefts[j].data(), kFrames * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(rights[j].data(), expectedRights[j].data(), kFrames * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(together[j].mState, alone[j].mState, sizeof(alone[j].mState)), 0);
      }
    }
  }
  // A pair runs on the audio thread's terms.
  TVAMoogLadderFilter a;
  TVAMoogLadderFilter b;
  a.SetParameters(0, 500.0, kModelRate, 0.5, 0.0);
  b.SetParameters(8, 2500.0, kModelRate, 0.9, 0.3);
  std::vector<float> buffers[4] = {ModelTestNoise(128, 31u), ModelTestNoise(128, 32u), ModelTestNoise(128, 33u),
                                   ModelTestNoise(128, 34u)};
  const AllocationTrap::TScopedRealtimeThread realtime;
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  TVAMoogLadderFilter::ProcessPair(a, b, buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data(),
                                   128);
  TVAMoogLadderFilter::ProcessPair(a, b, buffers[0].data(), nullptr, buffers[2].data(), buffers[3].data(), 128);
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount() - before, 0);
}

// Four ladders side by side with set-ups of their own (every mode beside three others, the
// cases' cutoffs and resonances, all without drive or one with it), each stereo or mono in
// every mix (the mask's bits), in blocks of several lengths: each ladder's outputs and states
// are the bits of its own stereo or mono blocks, on every path that has the fused steps; the
// others run nothing. Four runs take no allocation.
TEST_P(VAMoogLadderPathTest, LadderQuadsGiveEachLadderTheBitsOfItsOwnBlocks) {
  constexpr int kFrames = 300;
  constexpr int kLadders = TVAMoogLadderFilter::kQuadModels;
  constexpr int kBlocks[] = {1, 3, 4, 17, 64, 211};
  const int caseCount = static_cast<int>(std::size(kStereoLanesCases));
  const bool fused = UsesAvxKernels() && (ProcessorFeatureMask() & kProcessorFeatureFma) != 0;
  for (int first = 0; first <= TVAMoogLadderFilter::kModeCount; ++first) {
    for (int monoMask = 0; monoMask < 1 << kLadders; monoMask += first % 2 == 0 ? 1 : 5) {
      // The drive on one ladder in every third set of runs (the pairs' steps run those).
      const bool drive = (first + monoMask) % 3 == 0;
      SCOPED_TRACE(testing::Message() << "first mode " << first << ", mono mask " << monoMask << ", drive " << drive);
      TVAMoogLadderFilter together[kLadders];
      for (int j = 0; j < kLadders; ++j) {
        const TStereoLanesCase& c = kStereoLanesCases[(first + 3 * j + monoMask) % caseCount];
        together[j].SetParameters((first + 4 * j) % (TVAMoogLadderFilter::kModeCount + 1), c.mCutoff * (1.0 + 0.1 * j),
                                  kModelRate, c.mResonance, drive && j == 2 ? c.mDrive + 0.2 : 0.0);
      }
      TVAMoogLadderFilter alone[kLadders] = {together[0], together[1], together[2], together[3]};
      std::vector<float> lefts[kLadders];
      std::vector<float> rights[kLadders];
      std::vector<float> expectedLefts[kLadders];
      std::vector<float> expectedRights[kLadders];
      for (int j = 0; j < kLadders; ++j) {
        const float level = kStereoLanesCases[(first + j) % caseCount].mLevel;
        lefts[j] = ScaledModelTestNoise(kFrames, 11u + static_cast<uint32_t>(j), level);
        rights[j] = ScaledModelTestNoise(kFrames, 21u + static_cast<uint32_t>(j), level);
      }
      lefts[1][5] = std::numeric_limits<float>::infinity();
      lefts[1][6] = std::numeric_limits<float>::denorm_min();
      lefts[3][7] = -0.0f;
      const auto mono = [&](int j) { return (monoMask >> j & 1) != 0; };
      for (int j = 0; j < kLadders; ++j) {
        expectedLefts[j] = lefts[j];
        expectedRights[j] = rights[j];
        // A mono ladder's channels start apart, as after stereo blocks.
        together[j].mState[1].mZ[0] = alone[j].mState[1].mZ[0] = 0.25;
        if (mono(j)) {
          alone[j].Process(expectedLefts[j].data(), kFrames);
        } else {
          alone[j].ProcessStereo(expectedLefts[j].data(), expectedRights[j].data(), kFrames);
        }
      }
      TVAMoogLadderFilter* const models[kLadders] = {&together[0], &together[1], &together[2], &together[3]};
      int done = 0;
      bool ran = true;
      for (int block = 0; done < kFrames; ++block) {
        const int n = std::min(kBlocks[(block + first) % std::size(kBlocks)], kFrames - done);
        float* blockLefts[kLadders];
        float* blockRights[kLadders];
        for (int j = 0; j < kLadders; ++j) {
          blockLefts[j] = lefts[j].data() + done;
          blockRights[j] = mono(j) ? nullptr : rights[j].data() + done;
        }
        ran = TVAMoogLadderFilter::ProcessQuad(models, blockLefts, blockRights, n) && ran;
        done += n;
      }
      ASSERT_EQ(ran, fused);
      if (!fused) {
        continue;
      }
      for (int j = 0; j < kLadders; ++j) {
        SCOPED_TRACE(testing::Message() << "ladder " << j);
        EXPECT_EQ(std::memcmp(lefts[j].data(), expectedLefts[j].data(), kFrames * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(rights[j].data(), expectedRights[j].data(), kFrames * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(together[j].mState, alone[j].mState, sizeof(alone[j].mState)), 0);
      }
    }
  }
  TVAMoogLadderFilter ladders[kLadders];
  std::vector<float> buffers[2 * kLadders];
  for (int j = 0; j < kLadders; ++j) {
    ladders[j].SetParameters(2 * j, 500.0 * (j + 1), kModelRate, 0.2 * (j + 1), j == 3 ? 0.3 : 0.0);
    buffers[2 * j] = ModelTestNoise(128, 31u + static_cast<uint32_t>(j));
    buffers[2 * j + 1] = ModelTestNoise(128, 41u + static_cast<uint32_t>(j));
  }
  TVAMoogLadderFilter* const models[kLadders] = {&ladders[0], &ladders[1], &ladders[2], &ladders[3]};
  float* const stereoLefts[kLadders] = {buffers[0].data(), buffers[2].data(), buffers[4].data(), buffers[6].data()};
  float* const stereoRights[kLadders] = {buffers[1].data(), buffers[3].data(), buffers[5].data(), buffers[7].data()};
  float* const mixedRights[kLadders] = {nullptr, buffers[3].data(), nullptr, buffers[7].data()};
  const AllocationTrap::TScopedRealtimeThread realtime;
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  TVAMoogLadderFilter::ProcessQuad(models, stereoLefts, stereoRights, 128);
  TVAMoogLadderFilter::ProcessQuad(models, stereoLefts, mixedRights, 128);
  ladders[3].SetParameters(6, 2000.0, kModelRate, 0.7, 0.0);
  TVAMoogLadderFilter::ProcessQuad(models, stereoLefts, stereoRights, 128);
  TVAMoogLadderFilter::ProcessQuad(models, stereoLefts, mixedRights, 0);
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount() - before, 0);
}

// One ladder's render of a stereo signal, in blocks of 100 with a change of cutoff and resonance
// half-way, on the vector path `implementation`; then channel 0's single steps in double
// precision on the left input, which keep the roundings that floats hide.
struct TMoogLadderPathRender {
  std::vector<float> mBlocks;
  std::vector<double> mSteps;
};
TMoogLadderPathRender MoogLadderPathRender(const char* implementation, int mode, const TStereoLanesCase& c) {
  const TScopedVectorImplementation path(implementation);
  TVAMoogLadderFilter moog;
  moog.SetParameters(mode, c.mCutoff, kModelRate, c.mResonance, c.mDrive);
  TVAMoogLadderFilter single = moog;
  std::vector<float> left = ModelTestNoise(4000, 31u);
  std::vector<float> right = ModelTestNoise(4000, 32u);
  for (std::size_t i = 0; i < left.size(); ++i) {
    left[i] *= c.mLevel;
    right[i] *= c.mLevel;
  }
  TMoogLadderPathRender render;
  for (const float sample : left) {
    render.mSteps.push_back(single.ProcessSample(sample));
  }
  for (int start = 0; start < 4000; start += 100) {
    if (start == 2000) {
      moog.SetParameters(mode, c.mCutoff * 1.3, kModelRate, c.mResonance * 0.8, c.mDrive);
    }
    moog.ProcessStereo(left.data() + start, right.data() + start, 100);
  }
  render.mBlocks = left;
  render.mBlocks.insert(render.mBlocks.end(), right.begin(), right.end());
  return render;
}

// The fused steps round differently from the plain ones: the paths agree within a millionth
// (-120 dB) of the nominal full scale of 1 in every mode, from quiet to clipping, up to
// self-oscillation and with the drive stage; the AVX and AVX-512 encodings agree to the bit.
TEST(VAMoogLadderPathsTest, ThePathsAgreeWithinAMillionthOfFullScale) {
  const uint32_t features = ProcessorFeatureMask();
  constexpr uint32_t kAvx512 = kProcessorFeatureAvx512f | kProcessorFeatureAvx512vl;
  const bool hasAvx512 = (features & kAvx512) == kAvx512;
  if ((features & kProcessorFeatureAvx) == 0 || (features & kProcessorFeatureFma) == 0) {
    GTEST_SKIP() << "the processor has no AVX with fused multiply-adds";
  }
  double worstBlocks = 0.0;
  double worstSteps = 0.0;
  bool anyDifference = false;
  for (const TStereoLanesCase& c : kStereoLanesCases) {
    for (int mode = 0; mode < TVAMoogLadderFilter::kModeCount; ++mode) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << ", cutoff " << c.mCutoff << ", resonance "
                                      << c.mResonance << ", drive " << c.mDrive);
      const TMoogLadderPathRender plain = MoogLadderPathRender("sse2", mode, c);
      const TMoogLadderPathRender avx = MoogLadderPathRender("avx", mode, c);
      for (std::size_t i = 0; i < plain.mBlocks.size(); ++i) {
        worstBlocks = std::max(worstBlocks, std::fabs(static_cast<double>(plain.mBlocks[i]) - avx.mBlocks[i]));
      }
      for (std::size_t i = 0; i < plain.mSteps.size(); ++i) {
        worstSteps = std::max(worstSteps, std::fabs(plain.mSteps[i] - avx.mSteps[i]));
        anyDifference = anyDifference || plain.mSteps[i] != avx.mSteps[i];
      }
      if (hasAvx512) {
        const TMoogLadderPathRender avx512 = MoogLadderPathRender("avx512", mode, c);
        EXPECT_EQ(avx512.mBlocks, avx.mBlocks);
        EXPECT_EQ(avx512.mSteps, avx.mSteps);
      }
    }
  }
  EXPECT_LE(worstBlocks, 1e-6);
  EXPECT_LE(worstSteps, 1e-6);
  // The fused steps ran: in double precision they round differently somewhere.
  EXPECT_TRUE(anyDifference);
  RecordProperty("WorstDifference", testing::PrintToString(std::max(worstBlocks, worstSteps)));
  std::printf("worst difference between the plain and the fused ladder: blocks %.3g, single steps %.3g of full scale\n",
              worstBlocks, worstSteps);
}

TEST(VAFilterModelTest, ANewCombStartsAtFiveHundredAndGlidesByFourPerSample) {
  TVACombFilter comb;
  EXPECT_EQ(comb.mState[0].mGlide.mCurrent, 500.0f);
  comb.SetParameters(69.0, kModelRate, 0.5, 0.0);
  std::vector<float> silence(10, 0.0f);
  comb.Process(silence.data(), 1);
  EXPECT_FLOAT_EQ(comb.mState[0].mGlide.mCurrent, 496.0f);
  comb.Process(silence.data(), 9);
  EXPECT_FLOAT_EQ(comb.mState[0].mGlide.mCurrent, 460.0f);
  // The mono block took channel 1 along.
  EXPECT_EQ(comb.mState[1].mGlide.mCurrent, comb.mState[0].mGlide.mCurrent);
  EXPECT_EQ(comb.mState[1].mWritePosition, 10);
  // An unchanged note leaves the glide running as it is; Reset ends it at the target.
  comb.SetParameters(69.0, kModelRate, 0.5, 0.0);
  EXPECT_GT(comb.mState[0].mGlide.mRemainingSteps, 0);
  comb.Reset();
  EXPECT_EQ(comb.mState[0].mGlide.mRemainingSteps, 0);
  EXPECT_EQ(comb.mState[0].mGlide.mCurrent, comb.mState[0].mGlide.mTarget);
  EXPECT_EQ(comb.mState[0].mWritePosition, 0);
}

// A feedback comb at full resonance rings at its note: the impulse comes back every delay.
TEST(VAFilterModelTest, TheCombEchoesItsInputAfterTheDelay) {
  TVACombFilter comb;
  comb.Reset();
  comb.SetParameters(69.0, kModelRate, 1.0, 0.0);
  comb.mState[0].mGlide.SnapToTarget();
  std::vector<float> impulse(400, 0.0f);
  impulse[0] = 1.0f;
  comb.Process(impulse.data(), static_cast<int>(impulse.size()));
  EXPECT_FLOAT_EQ(impulse[0], 1.0f);
  // 100.227 samples: the echo lies between samples 100 and 101, the second one near 200.
  EXPECT_GT(std::fabs(impulse[100]) + std::fabs(impulse[101]), 0.3f);
  EXPECT_LT(std::fabs(impulse[50]), 1e-6f);
  EXPECT_GT(std::fabs(impulse[200]) + std::fabs(impulse[201]), 0.2f);
}

// ---- the frame's rules, for every model

struct T2PoleModel {
  using TModel = TVA2PoleFilter;
  static void SetUp(TModel& m, double drive) { m.SetParameters(0, 1200.0, kModelRate, 0.7, drive); }
};
struct TVowelModel {
  using TModel = TVAVowelFilter;
  static void SetUp(TModel& m, double drive) { m.SetParameters(0.37, kModelRate, 0.7, drive); }
};
struct TKorg35Model {
  using TModel = TVAKorg35Filter;
  static void SetUp(TModel& m, double drive) { m.SetParameters(1, 1200.0, kModelRate, 0.7, drive); }
};
struct TMoogModel {
  using TModel = TVAMoogLadderFilter;
  static void SetUp(TModel& m, double drive) { m.SetParameters(0, 1200.0, kModelRate, 0.7, drive); }
};
struct TDiodeModel {
  using TModel = TVARolandDiodeFilter;
  static void SetUp(TModel& m, double drive) { m.SetParameters(1200.0, kModelRate, 0.7, drive); }
};
struct TCombModel {
  using TModel = TVACombFilter;
  static void SetUp(TModel& m, double drive) { m.SetParameters(57.0, kModelRate, 0.7, drive); }
  // Field by field: the glide's padding is no state.
  static bool SameChannels(const TModel& m) {
    const TVACombChannel& a = m.mState[0];
    const TVACombChannel& b = m.mState[1];
    return a.mWritePosition == b.mWritePosition && a.mGlide.mRemainingSteps == b.mGlide.mRemainingSteps &&
           a.mGlide.mStepSize == b.mGlide.mStepSize && a.mGlide.mIncrement == b.mGlide.mIncrement &&
           a.mGlide.mTarget == b.mGlide.mTarget && a.mGlide.mCurrent == b.mGlide.mCurrent;
  }
};

struct TDecimatorModel {
  using TModel = TVADecimatorFilter;
  static void SetUp(TModel& m, double drive) { m.SetParameters(9000.0, kModelRate, 0.6, drive); }
};
struct TDistortionModel {
  using TModel = TVADistortionFilter;
  // Tone 0.5: a flat shelf after the shaper.
  static void SetUp(TModel& m, double drive) { m.SetParameters(1, 0.5, kModelRate, 0.6, drive); }
  static bool SameChannels(const TModel& m) {
    return m.mShelf.mS1[0] == m.mShelf.mS1[1] && m.mShelf.mS2[0] == m.mShelf.mS2[1];
  }
};
struct TModulationModel {
  using TModel = TVAModulationFilter;
  static void SetUp(TModel& m, double drive) { m.SetParameters(3, 60.0, kModelRate, 0.8, drive); }
  static bool SameChannels(const TModel& m) {
    const TBlepOscillator& a = m.mState[0];
    const TBlepOscillator& b = m.mState[1];
    return a.mSampleRate == b.mSampleRate && a.mFrequency == b.mFrequency && a.mShape == b.mShape &&
           a.mPhase == b.mPhase && a.mW == b.mW && a.mDt == b.mDt && a.mIntegrator == b.mIntegrator &&
           a.mLeak == b.mLeak;
  }
};

template <class TModelKind>
bool SameModelChannels(const typename TModelKind::TModel& m) {
  if constexpr (requires { TModelKind::SameChannels(m); }) {
    return TModelKind::SameChannels(m);
  } else {
    return std::memcmp(&m.mState[0], &m.mState[1], sizeof(m.mState[0])) == 0;
  }
}

template <class TModelKind>
class VAFilterFrameRulesTest : public ::testing::Test {
protected:
  using TModel = typename TModelKind::TModel;
  static std::vector<unsigned char> Bytes(const TModel& model) {
    const unsigned char* begin = reinterpret_cast<const unsigned char*>(&model);
    return std::vector<unsigned char>(begin, begin + sizeof(TModel));
  }
};

using TVAFilterModels = ::testing::Types<T2PoleModel, TVowelModel, TKorg35Model, TMoogModel, TDiodeModel, TCombModel,
                                         TDecimatorModel, TDistortionModel, TModulationModel>;
TYPED_TEST_SUITE(VAFilterFrameRulesTest, TVAFilterModels);

TYPED_TEST(VAFilterFrameRulesTest, ARepeatedSetUpChangesNoByteAndAnyNewInputRecomputes) {
  typename TypeParam::TModel model;
  TypeParam::SetUp(model, 0.3);
  std::vector<float> noise = ModelTestNoise(300, 5u);
  model.ProcessStereo(noise.data(), noise.data() + 150, 150);
  const std::vector<unsigned char> before = this->Bytes(model);
  TypeParam::SetUp(model, 0.3);
  EXPECT_EQ(this->Bytes(model), before);
  TypeParam::SetUp(model, 0.4);
  EXPECT_NE(this->Bytes(model), before);
  // A NaN never compares equal, so it is taken (and recomputed) every time.
  TypeParam::SetUp(model, std::nan(""));
  EXPECT_NE(this->Bytes(model), before);
}

TYPED_TEST(VAFilterFrameRulesTest, AMonoBlockCopiesChannelZerosStateAlsoForNoSamples) {
  typename TypeParam::TModel model;
  TypeParam::SetUp(model, 0.0);
  std::vector<float> left = ModelTestNoise(200, 1u);
  std::vector<float> right = ModelTestNoise(200, 2u);
  model.ProcessStereo(left.data(), right.data(), 200);
  // Channel 1 alone one step further.
  model.StepChannel(1, 0.5);
  ASSERT_FALSE(SameModelChannels<TypeParam>(model));
  model.Process(nullptr, 0);
  EXPECT_TRUE(SameModelChannels<TypeParam>(model));

  // After a mono block, stereo on two copies of one input gives two equal outputs.
  std::vector<float> mono = ModelTestNoise(256, 3u);
  model.Process(mono.data(), 256);
  std::vector<float> a = ModelTestNoise(256, 4u);
  std::vector<float> b = a;
  model.ProcessStereo(a.data(), b.data(), 256);
  EXPECT_TRUE(SameModelChannels<TypeParam>(model));
  // The comb's lines are not part of the state: channel 1's line holds another past.
  if constexpr (!std::is_same_v<TypeParam, TCombModel>) {
    EXPECT_EQ(a, b);
  }
}

TYPED_TEST(VAFilterFrameRulesTest, DriveZeroSkipsTheStageWhichOtherwiseSoftClipsTheOutput) {
  using TModel = typename TypeParam::TModel;
  TModel plain;
  TypeParam::SetUp(plain, 0.0);
  EXPECT_FALSE(plain.mDriveStage.IsActive());
  TModel staged;
  TypeParam::SetUp(staged, 0.0);
  // The stage switched on with unit gains: every output y becomes SoftClip(y).
  staged.mDriveStage.mDrive = 1e-300;
  std::vector<float> a = ModelTestNoise(512, 9u);
  std::vector<float> b = a;
  plain.Process(a.data(), 512);
  staged.Process(b.data(), 512);
  bool differs = false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    ASSERT_NEAR(b[i], SoftClip(a[i]), 4e-6 + std::fabs(a[i]) * 2e-6) << i;
    differs = differs || a[i] != b[i];
  }
  EXPECT_TRUE(differs);
}

TYPED_TEST(VAFilterFrameRulesTest, SettingUpAndProcessingAllocateNothing) {
  typename TypeParam::TModel model;
  std::vector<float> left = ModelTestNoise(256, 21u);
  std::vector<float> right = ModelTestNoise(256, 22u);
  const AllocationTrap::TScopedRealtimeThread realtime;
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  TypeParam::SetUp(model, 0.0);
  model.Process(left.data(), 256);
  TypeParam::SetUp(model, 0.5);
  model.ProcessStereo(left.data(), right.data(), 256);
  model.ProcessSample(0.25);
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount() - before, 0);
}

// ---- responses of the ladder-type models

template <class TModelKind>
class VAFilterResponseTest : public ::testing::Test {};
using TVAResponseModels = ::testing::Types<TKorg35Model, TMoogModel, TDiodeModel>;
TYPED_TEST_SUITE(VAFilterResponseTest, TVAResponseModels);

TYPED_TEST(VAFilterResponseTest, TheResponseIsTheCurveOfTheModelsImpulseResponse) {
  using TModel = typename TypeParam::TModel;
  auto model = std::make_unique<TModel>();
  TypeParam::SetUp(*model, 0.0);
  auto twin = std::make_unique<TModel>(*model);
  std::vector<float> response(200, 0.0f);
  model->ComputeResponse(response);

  std::vector<float> impulse(16384, 0.0f);
  impulse[0] = 1.0f;
  for (float& sample : impulse) {
    sample = static_cast<float>(twin->ProcessSample(sample));
  }
  std::vector<float> expected(200, 0.0f);
  ComputeLogFrequencyResponse(impulse, expected, kModelRate);
  EXPECT_EQ(response, expected);
}

TEST(VAFilterResponseShapeTest, LowPassCurvesFallAboveTheCutoff) {
  TVAKorg35Filter k35;
  k35.SetParameters(0, 1000.0, kModelRate, 0.0, 0.0);
  TVAMoogLadderFilter moog;
  moog.SetParameters(0, 1000.0, kModelRate, 0.0, 0.0);
  TVARolandDiodeFilter diode;
  diode.SetParameters(1000.0, kModelRate, 0.0, 0.0);
  std::vector<std::vector<float>> curves(3, std::vector<float>(300, 0.0f));
  k35.ComputeResponse(curves[0]);
  moog.ComputeResponse(curves[1]);
  diode.ComputeResponse(curves[2]);
  // Point i lies at 20 * 1000^(i / 299) Hz: 2 kHz near 200, 10 kHz near 270.
  for (std::size_t c = 0; c < curves.size(); ++c) {
    SCOPED_TRACE(c);
    const std::vector<float>& curve = curves[c];
    EXPECT_GT(curve[0], 0.5f);
    EXPECT_LT(curve[200], 0.6f * curve[0]);
    EXPECT_LT(curve[270], 0.1f * curve[0]);
    for (std::size_t i = 180; i < curve.size(); ++i) {
      ASSERT_LE(curve[i], curve[i - 1] * 1.0001f) << i;
    }
  }
}

}  // namespace
