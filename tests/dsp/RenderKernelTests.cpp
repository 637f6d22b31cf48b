#include "dsp/resampler/RenderVariant.h"
#include "dsp/resampler/Resampler.h"
#include "dsp/resampler/ResamplerState.h"
#include "tests/dsp/RandomResamplerVoice.h"
#include "tests/dsp/ResamplerReference.h"
#include "tests/dsp/ResamplerTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kKernelFrame = kResamplerUnitStep;

// The kernels' comparisons with the reference, on both paths of the vector layer.
using RenderKernelPathTest = TVectorPathTest;
INSTANTIATE_TEST_SUITE_P(VectorPaths, RenderKernelPathTest, testing::Values("sse2", "avx", "avx512"), VectorPathName);

// One render of the variant beside the reference's into buffers of `frames` floats set to
// `fill`: the same count, the same frames and the same state after it.
void ExpectRenderMatchesReference(TResampler& resampler, ERenderVariant variant, TResamplerState& state,
                                  TResamplerState& expected, int count, size_t frames, float fill = 0.0f) {
  std::vector<float> left(frames, fill), right(frames, fill), expectedLeft = left, expectedRight = right;
  ASSERT_EQ(resampler.RenderWithVariant(variant, state, left.data(), right.data(), count),
            ResamplerReference::RenderKernel(resampler, variant, expected, expectedLeft.data(), expectedRight.data(),
                                             count));
  // Bit patterns, so that a zero's sign counts and NaNs compare.
  const auto bits = [](const std::vector<float>& values) {
    std::vector<uint32_t> patterns(values.size());
    std::transform(values.begin(), values.end(), patterns.begin(), [](float v) { return std::bit_cast<uint32_t>(v); });
    return patterns;
  };
  EXPECT_EQ(bits(left), bits(expectedLeft));
  EXPECT_EQ(bits(right), bits(expectedRight));
  ExpectSameResamplerState(state, expected);
}

// A length that matters for the reads: around a sinc window and its direct-sum limit, or any.
int PickKernelTestFrames(std::mt19937& random) {
  const int lengths[] = {1, 2, 5, 64, 65, 66, 67, 100, 257};
  return TRandomResamplerVoice::Pick(random, 3) == 0 ? 1 + TRandomResamplerVoice::Pick(random, 400)
                                                     : lengths[TRandomResamplerVoice::Pick(random, 9)];
}

// All sixteen kernels, every loop mode, both directions, blocks that can and cannot cross a
// boundary, oversampled or not, from the table or exact: the same frames, count and state as
// the reference, bit for bit.
TEST_P(RenderKernelPathTest, EveryKernelMatchesTheReferenceBitForBit) {
  const TPtr<TResampler> resampler = MakeTestResampler();
  std::mt19937 random(2024);
  int crossings[2] = {0, 0};
  VisitEveryKernelAxis([&](const TKernelAxes& axes) {
    for (int trial = 0; trial < 4; ++trial) {
      SCOPED_TRACE(testing::Message() << "trial " << trial);
      TRandomResamplerVoice voice(random, {PickKernelTestFrames(random), IsStereoRenderVariant(axes.mVariant), axes.mLoopMode,
                                           axes.mBackwards, axes.mOversample, ERandomVoiceRamps::kEither, true});
      // Short blocks rarely cross, long ones mostly do.
      const int count = (trial % 2 == 0 ? 1 + TRandomResamplerVoice::Pick(random, 8) : 1 + TRandomResamplerVoice::Pick(random, 300)) *
                        (axes.mOversample ? 4 : 1);
      TResamplerState& state = voice.State();
      ++crossings[state.WillCrossBoundary(count) ? 1 : 0];
      TResamplerState expected = state;
      const TScopedPreciseResampler exact(*resampler, axes.mPrecise);
      std::vector<float> left(static_cast<std::size_t>(count), 7.0f), right = left;
      std::vector<float> expectedLeft = left, expectedRight = left;
      const int written = resampler->RenderWithVariant(axes.mVariant, state, left.data(), right.data(), count);
      const int expectedWritten =
          ResamplerReference::RenderKernel(*resampler, axes.mVariant, expected, expectedLeft.data(), expectedRight.data(), count);
      EXPECT_EQ(written, expectedWritten);
      EXPECT_EQ(left, expectedLeft);
      EXPECT_EQ(right, expectedRight);
      ExpectSameResamplerState(state, expected);
      if (HasFailure()) {
        return false;
      }
    }
    return true;
  });
  EXPECT_GT(crossings[0], 200);
  EXPECT_GT(crossings[1], 200);
}

// Render with its choice and oversampling frame, block after block of one voice.
TEST_P(RenderKernelPathTest, RenderMatchesTheReferenceOverConsecutiveBlocks) {
  const TPtr<TResampler> resampler = MakeTestResampler();
  std::mt19937 random(77);
  for (int trial = 0; trial < 600; ++trial) {
    SCOPED_TRACE(trial);
    const auto mode = static_cast<EResamplerLoopMode>(TRandomResamplerVoice::Pick(random, 4));
    TRandomResamplerVoice voice(random, {PickKernelTestFrames(random), TRandomResamplerVoice::Pick(random, 2) == 0, mode,
                                         TRandomResamplerVoice::Pick(random, 2) == 0, TRandomResamplerVoice::Pick(random, 2) == 0,
                                         ERandomVoiceRamps::kEither, true});
    TResamplerState& state = voice.State();
    state.mInterpolationMode = static_cast<EResamplerInterpolation>(TRandomResamplerVoice::Pick(random, 5));
    if (TRandomResamplerVoice::Pick(random, 6) == 0) {
      state.mStep = state.mOversample ? 4 * kKernelFrame + 3 : kKernelFrame;
    }
    TResamplerState expected = state;
    const TScopedPreciseResampler exact(*resampler, TRandomResamplerVoice::Pick(random, 8) == 0);
    for (int block = 0; block < 3 && !state.mEndReached; ++block) {
      const int frames = 1 + TRandomResamplerVoice::Pick(random, 64);
      const std::size_t size = static_cast<std::size_t>(frames) * 4;
      std::vector<float> left(size, 0.0f), right(size, 0.0f), expectedLeft(size, 0.0f), expectedRight(size, 0.0f);
      const int written = resampler->Render(state, left.data(), right.data(), frames);
      const int expectedWritten = ResamplerReference::Render(*resampler, expected, expectedLeft.data(), expectedRight.data(), frames);
      ASSERT_EQ(written, expectedWritten);
      ASSERT_EQ(std::vector<float>(left.begin(), left.begin() + written), std::vector<float>(expectedLeft.begin(), expectedLeft.begin() + written));
      ASSERT_EQ(std::vector<float>(right.begin(), right.begin() + written), std::vector<float>(expectedRight.begin(), expectedRight.begin() + written));
      ExpectSameResamplerState(state, expected);
      if (HasFailure()) {
        return;
      }
    }
  }
}

// Long runs that cannot meet a boundary, where the sinc kernels sum several frames side by
// side, from well inside the sample and from near its edges, at steps whose groups of frames
// spread over fewer or more samples, and forward runs whose 256th frame is the last direct
// read.
TEST_P(RenderKernelPathTest, LongSincRunsMatchTheReferenceBitForBit) {
  const TPtr<TResampler> resampler = MakeTestResampler();
  constexpr uint32_t kLongRunFrames = 2000;
  TTestSampleBuffer buffer(kLongRunFrames, 2);
  buffer.FillWithNoise(13, 32768.0f);
  for (const ERenderVariant variant : {ERenderVariant::kSincStereoRamped, ERenderVariant::kSincMonoRamped,
                                       ERenderVariant::kSincStereoStatic, ERenderVariant::kSincMonoStatic}) {
    // At 42 / 41 the last group of sixteen before the limit holds one step of two frames in its
    // first eight and none in its last.
    for (const uint64_t step : {kKernelFrame * 7 / 5, kKernelFrame * 7 / 4, kKernelFrame * 3 / 4, kKernelFrame * 42 / 41}) {
      const auto lastDirectStart = static_cast<uint32_t>(kLongRunFrames - 34 - (255 * step >> 32) - 1);
      for (const bool backwards : {false, true}) {
        for (const uint32_t startFrame : {10u, 500u, lastDirectStart, 1990u}) {
          for (const bool oversample : {false, true}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(variant) << " step " << step << (backwards ? " backwards" : "")
                                            << " from " << startFrame << (oversample ? " oversampled" : ""));
            TResamplerState state;
            StartResamplerStateLikeAVoice(state, buffer, 0.7f, step);
            state.mOversample = oversample;
            state.mNumChannels = IsStereoRenderVariant(variant) ? 2 : 1;
            state.mBackwards = backwards;
            state.mPosition = (static_cast<uint64_t>(startFrame) << 32) + 123456789u;
            state.mReleaseGain.SetTarget(0.25f);
            state.mLinearPanGain.SetPanning(0.1f, 100);
            const int count = backwards == (startFrame > 1000) ? 5 : 257;
            TResamplerState expected = state;
            ExpectRenderMatchesReference(*resampler, variant, state, expected, count, 257);
          }
        }
      }
    }
  }
}

// A sinc voice rendered in blocks of 256 on one path of the vector layer ("sse2", "avx" or
// "avx512"): left then right, or nothing where the processor lacks the path.
std::vector<float> RenderSincVoiceOnPath(const char* path, TTestSampleBuffer& buffer, ERenderVariant variant,
                                         uint64_t step, bool oversample) {
  const TScopedVectorImplementation implementation(path);
  if ((std::string(path) != "sse2" && !UsesAvxKernels()) || (std::string(path) == "avx512" && !UsesAvx512Kernels())) {
    return {};
  }
  const TPtr<TResampler> resampler = MakeTestResampler();
  TResamplerState state;
  StartResamplerStateLikeAVoice(state, buffer, 0.3f, step);
  state.mNumChannels = IsStereoRenderVariant(variant) ? 2 : 1;
  state.mOversample = oversample;
  state.mLoopMode = kResamplerLoopPingPong;
  state.mLoopStart = 40;
  state.mLoopEnd = static_cast<uint32_t>(buffer.Frames() - 40);
  state.mPosition = (uint64_t{40} << 32) + 987654321u;
  if (IsRampedRenderVariant(variant)) {
    state.mReleaseGain.SetTarget(0.5f);
    state.mLinearPanGain.SetPanning(0.8f, 3000);
  }
  constexpr int kBlock = 256;
  std::vector<float> left(4 * kBlock), right(4 * kBlock), rendered;
  for (int block = 0; block < 24; ++block) {
    const int written = resampler->RenderWithVariant(variant, state, left.data(), right.data(),
                                                     oversample ? 4 * kBlock : kBlock);
    rendered.insert(rendered.end(), left.begin(), left.begin() + written);
    rendered.insert(rendered.end(), right.begin(), right.begin() + written);
  }
  return rendered;
}

// The AVX kernels sum a frame's taps in another order than the plain loops: on full-scale
// noise, at steps below, at and above one, oversampled or not, across loop turns, their renders
// stay within a millionth (-120 dB) of the full scale of 32768 of the plain loops' renders, and
// the AVX and AVX-512 encodings give the same bits.
TEST(RenderKernelTest, TheVectorPathsSincRendersAgreeWithinAMillionthOfFullScale) {
  TTestSampleBuffer buffer(3000, 2);
  buffer.FillWithNoise(29, 32768.0f);
  const uint64_t steps[] = {kKernelFrame * 3 / 10, kKernelFrame * 3 / 4, kKernelFrame,
                            static_cast<uint64_t>(std::exp2(7.0 / 12.0) * kKernelFrame), kKernelFrame * 3 / 2,
                            kKernelFrame * 27 / 10};
  double worst = 0.0;
  for (const ERenderVariant variant : {ERenderVariant::kSincStereoStatic, ERenderVariant::kSincMonoStatic,
                                       ERenderVariant::kSincStereoRamped, ERenderVariant::kSincMonoRamped}) {
    for (const uint64_t step : steps) {
      for (const bool oversample : {false, true}) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(variant) << " step " << step
                                        << (oversample ? " oversampled" : ""));
        const std::vector<float> plain = RenderSincVoiceOnPath("sse2", buffer, variant, step, oversample);
        const std::vector<float> avx = RenderSincVoiceOnPath("avx", buffer, variant, step, oversample);
        const std::vector<float> avx512 = RenderSincVoiceOnPath("avx512", buffer, variant, step, oversample);
        ASSERT_FALSE(plain.empty());
        if (avx.empty()) {
          GTEST_SKIP() << "the processor has no AVX";
        }
        ASSERT_EQ(avx.size(), plain.size());
        for (std::size_t i = 0; i < plain.size(); ++i) {
          worst = std::max(worst, std::fabs(static_cast<double>(avx[i]) - plain[i]));
        }
        if (!avx512.empty()) {
          EXPECT_EQ(avx512, avx);
        }
      }
    }
  }
  EXPECT_LE(worst, 32768.0 * 1e-6);
  RecordProperty("worst_difference", std::to_string(worst));
}

// Runs whose last one to seven frames the AVX kernels read in one more group of eight lanes:
// the lanes past the run read frames that are not written, so the runs end next to the
// direct-read limit too, where those lanes would need guard frames and the tail goes the plain
// way. The values, the state and the frames after the run stay the reference's.
TEST_P(RenderKernelPathTest, SincRunTailsMatchTheReferenceBitForBit) {
  const TPtr<TResampler> resampler = MakeTestResampler();
  constexpr uint32_t kTailTestFrames = 600;
  TTestSampleBuffer buffer(kTailTestFrames, 2);
  buffer.FillWithNoise(29, 32768.0f);
  int runs = 0;
  for (const ERenderVariant variant : {ERenderVariant::kSincStereoStatic, ERenderVariant::kSincMonoStatic,
                                       ERenderVariant::kSincStereoRamped, ERenderVariant::kSincMonoRamped}) {
    for (const bool backwards : {false, true}) {
      for (int count = 1; count <= 23; ++count) {
        // The last frame read lands 0 .. 9 frames before the direct-read limit (frame 32
        // backwards, 600 - 34 forwards), or far from it.
        for (const int margin : {0, 1, 3, 6, 9, 200}) {
          SCOPED_TRACE(testing::Message() << static_cast<int>(variant) << (backwards ? " backwards" : "") << ", "
                                          << count << " frames, " << margin << " before the limit");
          TResamplerState state;
          StartResamplerStateLikeAVoice(state, buffer, 0.7f, kKernelFrame);
          state.mNumChannels = IsStereoRenderVariant(variant) ? 2 : 1;
          state.mBackwards = backwards;
          state.mLoopMode = kResamplerLoopOff;
          const int64_t last = backwards ? 32 + margin : static_cast<int64_t>(kTailTestFrames) - 34 - margin;
          const int64_t first = backwards ? last + (count - 1) : last - (count - 1);
          state.mPosition = (static_cast<uint64_t>(first) << 32) + 0x2468ACE0u;
          if (IsRampedRenderVariant(variant)) {
            state.mReleaseGain.SetTarget(0.25f);
            state.mLinearPanGain.SetPanning(0.1f, 100);
          }
          TResamplerState expected = state;
          ExpectRenderMatchesReference(*resampler, variant, state, expected, count, 24, 7.0f);
          ++runs;
        }
      }
    }
  }
  EXPECT_EQ(runs, 4 * 2 * 23 * 6);
}

// Ramped runs whose one-pole ramps come to rest while a linear glide goes on: once a step
// leaves all four on the same bits the kernels stop stepping them, and every block still
// equals the reference, before, across and after that frame.
TEST_P(RenderKernelPathTest, OnePoleRampsComingToRestUnderAGlideMatchTheReference) {
  const TPtr<TResampler> resampler = MakeTestResampler();
  TTestSampleBuffer buffer(20000, 2);
  buffer.FillWithNoise(31, 32768.0f);
  for (const ERenderVariant variant : {ERenderVariant::kSincStereoRamped, ERenderVariant::kCubicMonoRamped,
                                       ERenderVariant::kLinearStereoRamped, ERenderVariant::kNearestMonoRamped}) {
    for (const bool oversample : {false, true}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(variant) << (oversample ? " oversampled" : ""));
      TResamplerState state;
      StartResamplerStateLikeAVoice(state, buffer, 0.4f, kKernelFrame * 3 / 4);
      state.mNumChannels = IsStereoRenderVariant(variant) ? 2 : 1;
      state.mOversample = oversample;
      state.mPosition = static_cast<uint64_t>(100) << 32;
      state.mReleaseGain.SetImmediately(1.0f);
      state.mReleaseGain.SetTarget(0.999f);
      state.mLinearGain.SetTarget(0.5f, 1000000);
      TResamplerState expected = state;
      const float startGain = state.mReleaseGain.mCurrent;
      float settledGain = 0.0f;
      for (int block = 0; block < 24; ++block) {
        SCOPED_TRACE(block);
        const int count = oversample ? 4 * 64 : 256;
        ASSERT_NO_FATAL_FAILURE(ExpectRenderMatchesReference(*resampler, variant, state, expected, count, 256));
        if (block == 22) {
          settledGain = state.mReleaseGain.mCurrent;
        }
      }
      // The release ramp moved, and came to rest within the run while the glide went on.
      EXPECT_NE(startGain, settledGain);
      EXPECT_EQ(state.mReleaseGain.mCurrent, settledGain);
      EXPECT_FALSE(state.mReleaseGain.IsRamping());
      EXPECT_FALSE(state.mPanGain.mLeftGain.IsRamping());
      EXPECT_FALSE(state.mPanGain.mRightGain.IsRamping());
      EXPECT_FALSE(state.mFadeGain.IsRamping());
      EXPECT_GT(state.mLinearGain.mRemainingSteps, 0);
    }
  }
}

// Linear glides that end inside a piece of computed gains, on its last step, just after it, or
// far after it, one at a time or together, some of them standing still: the gains and the
// glides' state match the reference frame by frame, oversampled (a quarter of the steps per
// piece) or not.
TEST_P(RenderKernelPathTest, LinearGlidesEndingAnywhereInAPieceMatchTheReference) {
  const TPtr<TResampler> resampler = MakeTestResampler();
  TTestSampleBuffer buffer(20000, 2);
  buffer.FillWithNoise(47, 32768.0f);
  struct TGlideCase {
    int32_t mVolumeSteps;  // 0: standing still
    int32_t mLeftSteps;
    int32_t mRightSteps;
  };
  const TGlideCase cases[] = {
      {63, 0, 0}, {64, 0, 0}, {65, 0, 0}, {15, 0, 0}, {16, 0, 0}, {17, 0, 0}, {0, 100, 0},
      {0, 0, 129}, {200, 5000, 64}, {5000, 5000, 5000}, {1, 2, 3}, {1000000, 0, 77},
  };
  for (const ERenderVariant variant : {ERenderVariant::kNearestStereoRamped, ERenderVariant::kCubicMonoRamped,
                                       ERenderVariant::kSincStereoRamped}) {
    for (const bool oversample : {false, true}) {
      for (const TGlideCase& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(variant) << (oversample ? " oversampled " : " ")
                                        << c.mVolumeSteps << "/" << c.mLeftSteps << "/" << c.mRightSteps);
        TResamplerState state;
        StartResamplerStateLikeAVoice(state, buffer, 0.7f, kKernelFrame * 3 / 4);
        state.mNumChannels = IsStereoRenderVariant(variant) ? 2 : 1;
        state.mOversample = oversample;
        state.mPosition = static_cast<uint64_t>(100) << 32;
        state.mPanGain.SetPanning(-0.4f);
        if (c.mVolumeSteps > 0) {
          state.mLinearGain.SetTarget(0.3f, c.mVolumeSteps);
        }
        if (c.mLeftSteps > 0) {
          state.mLinearPanGain.mLeftGain.SetTarget(1.7f, c.mLeftSteps);
        }
        if (c.mRightSteps > 0) {
          state.mLinearPanGain.mRightGain.SetTarget(0.11f, c.mRightSteps);
        }
        TResamplerState expected = state;
        for (int block = 0; block < 3; ++block) {
          SCOPED_TRACE(block);
          const int count = oversample ? 4 * 64 : 256;
          ASSERT_NO_FATAL_FAILURE(ExpectRenderMatchesReference(*resampler, variant, state, expected, count, 256));
        }
      }
    }
  }
}

// A voice of the buffer's sample at step 1.25 from frame 100, volume 0.9, the channel gains of
// a pan of 0.35 and the one-pole panning at rest at 0.2, stereo or mono, oversampled or not.
void StartRampedTestVoice(TResamplerState& state, TTestSampleBuffer& buffer, bool stereo, bool oversample) {
  StartResamplerStateLikeAVoice(state, buffer, 0.35f, kKernelFrame * 5 / 4);
  state.mNumChannels = stereo ? 2 : 1;
  state.mOversample = oversample;
  state.mPosition = static_cast<uint64_t>(100) << 32;
  state.mVolume = 0.9f;
  state.mPanGain.SetPanningImmediately(0.2f);
}

// A voice's chunks between modulation ticks: each run starts glides that end on its last ramp
// step (the volume alone, with the left one too, or the right one while the others go on), over
// one-pole ramps at rest or on the move, in runs of every length around the groups of four,
// eight and sixteen; the Sinc and Cubic kernels, oversampled or not, from the table or exact,
// match the reference frame by frame and leave the glides on their targets.
TEST_P(RenderKernelPathTest, GlidesLandingOnARunsLastStepMatchTheReference) {
  const TPtr<TResampler> resampler = MakeTestResampler();
  TTestSampleBuffer buffer(20000, 2);
  buffer.FillWithNoise(59, 32768.0f);
  const int counts[] = {1, 2, 4, 15, 16, 17, 31, 63, 64, 65, 86, 87, 129};
  for (const ERenderFamily family : {ERenderFamily::kCubic, ERenderFamily::kSinc}) {
    for (const bool stereo : {false, true}) {
      for (const bool precise : {false, true}) {
        for (const bool oversample : {false, true}) {
          for (const bool onePolesMove : {false, true}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(family) << (stereo ? " stereo" : " mono")
                                            << (precise ? " exact" : "") << (oversample ? " oversampled" : "")
                                            << (onePolesMove ? " moving" : " resting"));
            const TScopedPreciseResampler exact(*resampler, precise);
            const ERenderVariant variant = MakeRenderVariant(family, stereo, true);
            TResamplerState state;
            StartRampedTestVoice(state, buffer, stereo, oversample);
            if (onePolesMove) {
              state.mReleaseGain.SetTarget(0.4f);
            }
            TResamplerState expected = state;
            int run = 0;
            for (const int frames : counts) {
              SCOPED_TRACE(frames);
              const int count = oversample ? 4 * frames : frames;
              const float target = 0.2f + 0.05f * static_cast<float>(run % 7);
              for (TResamplerState* s : {&state, &expected}) {
                s->mLinearGain.SetTarget(target, frames);
                if (run % 3 == 1) {
                  s->mLinearPanGain.mLeftGain.SetTarget(1.3f - target, frames);
                } else if (run % 3 == 2) {
                  s->mLinearPanGain.mRightGain.SetTarget(target * 0.5f, frames + 40);
                }
              }
              ++run;
              ASSERT_NO_FATAL_FAILURE(
                  ExpectRenderMatchesReference(*resampler, variant, state, expected, count, static_cast<size_t>(count)));
              EXPECT_EQ(state.mLinearGain.mRemainingSteps, 0);
              EXPECT_EQ(state.mLinearGain.mCurrent, target);
            }
          }
        }
      }
    }
  }
}

// Ramped runs whose one-pole ramps rest from the first frame while linear glides move or stand
// still (one of them on -0, whose bits must stay): the kernels take such runs' gains four
// frames at a time; blocks of every length around a group of four, from the table or exact,
// oversampled or not, match the reference frame by frame.
TEST_P(RenderKernelPathTest, GlidesOverRestingOnePoleRampsMatchTheReferenceInBlocksOfAnyLength) {
  const TPtr<TResampler> resampler = MakeTestResampler();
  TTestSampleBuffer buffer(20000, 2);
  buffer.FillWithNoise(53, 32768.0f);
  struct TRestingCase {
    float mVolumeTarget;  // 0: the volume glide stands still at 1
    float mLeftTarget;    // 0: the left glide stands still at -0
    float mRightTarget;   // 0: the right glide stands still at 1
  };
  const TRestingCase cases[] = {{0.25f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.9f}, {0.6f, 0.0f, 0.3f}};
  const int counts[] = {1, 3, 4, 5, 7, 64, 67, 129};
  for (const ERenderFamily family :
       {ERenderFamily::kNearest, ERenderFamily::kLinear, ERenderFamily::kCubic, ERenderFamily::kSinc}) {
    for (const bool stereo : {false, true}) {
      for (const bool precise : {false, true}) {
        if (precise && family == ERenderFamily::kNearest) {
          continue;  // reads whole frames either way
        }
        for (const bool oversample : {false, true}) {
          for (const TRestingCase& c : cases) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(family) << (stereo ? " stereo" : " mono")
                                            << (precise ? " exact" : "") << (oversample ? " oversampled " : " ")
                                            << c.mVolumeTarget << "/" << c.mLeftTarget << "/" << c.mRightTarget);
            const TScopedPreciseResampler exact(*resampler, precise);
            const ERenderVariant variant = MakeRenderVariant(family, stereo, true);
            TResamplerState state;
            StartRampedTestVoice(state, buffer, stereo, oversample);
            state.mLinearPanGain.mLeftGain.SetImmediately(-0.0f);
            if (c.mVolumeTarget != 0.0f) {
              state.mLinearGain.SetTarget(c.mVolumeTarget, 100000);
            }
            if (c.mLeftTarget != 0.0f) {
              state.mLinearPanGain.mLeftGain.SetTarget(c.mLeftTarget, 100000);
            }
            if (c.mRightTarget != 0.0f) {
              state.mLinearPanGain.mRightGain.SetTarget(c.mRightTarget, 100000);
            }
            TResamplerState expected = state;
            for (const int frames : counts) {
              SCOPED_TRACE(frames);
              const int count = oversample ? 4 * frames : frames;
              ASSERT_NO_FATAL_FAILURE(
                  ExpectRenderMatchesReference(*resampler, variant, state, expected, count, static_cast<size_t>(count)));
            }
          }
        }
      }
    }
  }
}

TEST(RenderKernelTest, TheSincSumIsDirectOnlyWhereNoTapNeedsAGuardFrame) {
  struct TSincReadCase {
    int32_t mFrame;
    uint32_t mNumFrames;
    bool mDirect;
  };
  const TSincReadCase cases[] = {
      {31, 100, false}, {32, 100, true}, {66, 100, true}, {67, 100, false}, {32, 65, false}, {32, 66, true},
      {0, 1000, false}, {-5, 1000, false}, {966, 1000, true}, {967, 1000, false},
  };
  for (const TSincReadCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mFrame << " of " << c.mNumFrames);
    EXPECT_EQ(IsDirectSincRead(c.mFrame, c.mNumFrames), c.mDirect);
  }

  // A one-frame sample at its frame reads exactly that frame: every other tap reads a zero
  // guard frame.
  const TPtr<TResampler> resampler = MakeTestResampler();
  TTestSampleBuffer one(1, 1);
  one.Data(0)[0] = 12345.678f;
  TResamplerState state;
  StartResamplerStateLikeAVoice(state, one, 0.5f, kKernelFrame / 2);
  state.mInterpolationMode = kResamplerInterpolationSinc;
  float left[2] = {}, right[2] = {};
  EXPECT_EQ(resampler->Render(state, left, right, 2), 2);
  EXPECT_EQ(left[0], 12345.678f);
  EXPECT_EQ(right[0], 12345.678f);
}

TEST(RenderKernelTest, RampsStepBeforeTheFirstFrameAndOncePerOutputFrame) {
  const TPtr<TResampler> resampler = MakeTestResampler();
  TTestSampleBuffer constant(200, 1);
  for (int i = 0; i < 200; ++i) {
    constant.Data(0)[i] = 1000.0f;
  }
  for (const bool oversample : {false, true}) {
    SCOPED_TRACE(oversample ? "oversampled" : "at the output rate");
    TResamplerState state;
    StartResamplerStateLikeAVoice(state, constant, 0.5f, kKernelFrame);
    state.mOversample = oversample;
    state.mFadeGain.SetImmediately(0.0f);
    state.mFadeGain.SetTarget(1.0f);
    ASSERT_TRUE(IsRampedRenderVariant(ChooseRenderVariant(state)));
    float left[17] = {}, right[17] = {};
    left[16] = -1.0f;
    ASSERT_EQ(resampler->RenderWithVariant(ERenderVariant::kNearestMonoRamped, state, left, right, 16), 16);
    EXPECT_EQ(left[0], 1000.0f * (1.0f / 64.0f));
    const int perStep = oversample ? 4 : 1;
    for (int i = 1; i < 16; ++i) {
      if (i % perStep == 0) {
        EXPECT_GT(left[i], left[i - 1]) << i;
      } else {
        EXPECT_EQ(left[i], left[i - 1]) << i;
      }
    }
    // A count that is no multiple of 4 writes exactly that many frames, oversampled or not.
    EXPECT_EQ(left[16], -1.0f);
    float shortLeft[7] = {}, shortRight[7] = {};
    shortLeft[6] = -1.0f;
    shortRight[6] = -1.0f;
    EXPECT_EQ(resampler->RenderWithVariant(ERenderVariant::kNearestMonoRamped, state, shortLeft, shortRight, 6), 6);
    EXPECT_EQ(shortLeft[6], -1.0f);
    EXPECT_EQ(shortRight[6], -1.0f);
    EXPECT_NE(shortLeft[5], 0.0f);
  }
}

TEST_P(RenderKernelPathTest, StaticKernelsEqualTheRampedOnesOnSettledRamps) {
  const TPtr<TResampler> resampler = MakeTestResampler();
  TTestSampleBuffer buffer(300, 2);
  buffer.FillWithNoise(21, 32768.0f);
  for (const ERenderFamily family : {ERenderFamily::kSinc, ERenderFamily::kCubic, ERenderFamily::kLinear, ERenderFamily::kNearest}) {
    for (const bool stereo : {false, true}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(family) << (stereo ? " stereo" : " mono"));
      TResamplerState state;
      StartResamplerStateLikeAVoice(state, buffer, 0.3f, kKernelFrame * 3 / 4);
      state.mNumChannels = stereo ? 2 : 1;
      state.mVolume = 0.7f;
      state.mPanGain.SetPanningImmediately(0.6f);
      state.mPosition = 10 * kKernelFrame;
      TResamplerState ramped = state;
      ASSERT_FALSE(IsRampedRenderVariant(ChooseRenderVariant(state)));
      std::vector<float> left(200), right(200), rampedLeft(200), rampedRight(200);
      resampler->RenderWithVariant(MakeRenderVariant(family, stereo, false), state, left.data(), right.data(), 200);
      resampler->RenderWithVariant(MakeRenderVariant(family, stereo, true), ramped, rampedLeft.data(), rampedRight.data(), 200);
      EXPECT_EQ(left, rampedLeft);
      EXPECT_EQ(right, rampedRight);
      ExpectSameResamplerState(state, ramped);
    }
  }
}

TEST(RenderKernelTest, RenderCopiesAtTheSamplesOwnSpeedAndFiltersOversampledVoices) {
  const TPtr<TResampler> resampler = MakeTestResampler();
  TTestSampleBuffer buffer(100, 1);
  buffer.FillWithNoise(5, 32768.0f);

  // Exactly one frame per frame: a copy with the gains, whatever the interpolation.
  TResamplerState copy;
  StartResamplerStateLikeAVoice(copy, buffer, 0.2f, kKernelFrame);
  copy.mInterpolationMode = kResamplerInterpolationSinc;
  float left[50], right[50];
  ASSERT_EQ(resampler->Render(copy, left, right, 50), 50);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(left[i], buffer.Data(0)[i] * copy.mLeftGain) << i;
    EXPECT_EQ(right[i], buffer.Data(0)[i] * copy.mRightGain) << i;
  }

  // An ending oversampled voice counts the 28 frames the decimator also takes.
  struct TOversampledEndCase {
    uint32_t mStartFrame;
    int mFrames;
    int mResult;
  };
  const TOversampledEndCase ends[] = {{90, 16, (10 + 28) / 4}, {90, 8, 8}, {99, 16, (1 + 28) / 4}, {0, 16, 16}};
  for (const TOversampledEndCase& c : ends) {
    SCOPED_TRACE(c.mStartFrame);
    TResamplerState state;
    StartResamplerStateLikeAVoice(state, buffer, 0.5f, 4 * kKernelFrame);
    state.mOversample = true;
    state.mPosition = static_cast<uint64_t>(c.mStartFrame) << 32;
    std::vector<float> out(static_cast<std::size_t>(4 * c.mFrames), 0.0f), outRight = out;
    EXPECT_EQ(resampler->Render(state, out.data(), outRight.data(), c.mFrames), c.mResult);
    EXPECT_EQ(state.mEndReached, c.mStartFrame != 0);
    EXPECT_EQ(state.mStep, 4 * kKernelFrame) << "the step is restored";
  }

  // A centred mono voice is filtered once: both outputs equal bit for bit; off the centre both
  // are filtered with their own gains.
  for (const float pan : {0.5f, 0.3f}) {
    SCOPED_TRACE(pan);
    TResamplerState state;
    StartResamplerStateLikeAVoice(state, buffer, pan, 3 * kKernelFrame);
    state.mOversample = true;
    state.mPanGain.SetPanningImmediately(pan);
    std::vector<float> out(64, 0.0f), outRight(64, 0.0f);
    ASSERT_EQ(resampler->Render(state, out.data(), outRight.data(), 16), 16);
    EXPECT_EQ(state.HasIdenticalOutputs(), pan == 0.5f);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 16) == std::vector<float>(outRight.begin(), outRight.begin() + 16),
              pan == 0.5f);
  }
}

// The quality of the four families on a 5 kHz sine at 44.1 kHz played a semitone up, a
// quarter down and at one and a half: the error against the exact sine at each read position,
// at least the family's minimum and strictly better from None to Linear, Cubic and Sinc.
TEST(RenderKernelTest, InterpolationQualityAgainstTheExactSine) {
  struct TQualityCase {
    EResamplerInterpolation mInterpolation;
    double mMinimumSnr;
  };
  // In the order of rising quality.
  const TQualityCase cases[] = {{kResamplerInterpolationNone, 5.0},
                                {kResamplerInterpolationLinear, 24.0},
                                {kResamplerInterpolationCubic, 40.0},
                                {kResamplerInterpolationSinc, 75.0}};
  const TPtr<TResampler> resampler = MakeTestResampler();
  constexpr int kSineFrames = 8192;
  const double omega = 2.0 * std::numbers::pi * 5000.0 / 44100.0;
  TTestSampleBuffer sine(kSineFrames, 1);
  for (int i = 0; i < kSineFrames; ++i) {
    sine.Data(0)[i] = static_cast<float>(16384.0 * std::sin(omega * i));
  }
  for (const double ratio : {std::pow(2.0, 1.0 / 12.0), 0.75, 1.5}) {
    double lowerSnr = 0.0;
    for (const TQualityCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "ratio " << ratio << ", mode " << c.mInterpolation);
      TResamplerState state;
      const auto step = static_cast<uint64_t>(ratio * static_cast<double>(kKernelFrame));
      StartResamplerStateLikeAVoice(state, sine, 0.5f, step);
      state.mInterpolationMode = c.mInterpolation;
      state.mPosition = 100 * kKernelFrame;
      std::vector<float> left(4096), right(4096);
      ASSERT_EQ(resampler->Render(state, left.data(), right.data(), 4096), 4096);
      double signal = 0.0, noise = 0.0;
      for (int i = 0; i < 4096; ++i) {
        const double position = static_cast<double>(100 * kKernelFrame + static_cast<uint64_t>(i) * step) / 4294967296.0;
        const double exact = 16384.0 * std::sin(omega * position);
        signal += exact * exact;
        noise += (left[static_cast<std::size_t>(i)] - exact) * (left[static_cast<std::size_t>(i)] - exact);
      }
      const double snr = 10.0 * std::log10(signal / noise);
      RecordProperty("snr-mode-" + std::to_string(c.mInterpolation) + "-ratio-" + std::to_string(ratio), std::to_string(snr));
      EXPECT_GE(snr, c.mMinimumSnr);
      EXPECT_GT(snr, lowerSnr + 3.0) << "better than the family before";
      lowerSnr = snr;
    }
  }
}

// A sine of bin 100 of 4096 frames played at step 1.5 peaks at bin 150 of the output, every
// family, and keeps almost nothing at the input's own frequency.
TEST(RenderKernelTest, ASineAtStepOneAndAHalfSoundsOneAndAHalfTimesHigher) {
  constexpr int kToneFrames = 4096;
  constexpr int kInputBin = 100;
  constexpr int kOutputBin = 150;
  const TPtr<TResampler> resampler = MakeTestResampler();
  TTestSampleBuffer sine(kToneFrames * 2, 1);
  for (int i = 0; i < kToneFrames * 2; ++i) {
    sine.Data(0)[i] = static_cast<float>(16384.0 * std::sin(2.0 * std::numbers::pi * kInputBin * i / kToneFrames));
  }
  // The power of one DFT bin of the Hann-windowed output (Goertzel).
  const auto binPower = [](const std::vector<float>& x, int bin) {
    const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * bin / kToneFrames);
    double s1 = 0.0, s2 = 0.0;
    for (int n = 0; n < kToneFrames; ++n) {
      const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / kToneFrames);
      const double s0 = x[static_cast<std::size_t>(n)] * window + coefficient * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
  };
  for (const EResamplerInterpolation mode : {kResamplerInterpolationNone, kResamplerInterpolationLinear,
                                             kResamplerInterpolationCubic, kResamplerInterpolationSinc}) {
    SCOPED_TRACE(mode);
    TResamplerState state;
    StartResamplerStateLikeAVoice(state, sine, 0.5f, kKernelFrame * 3 / 2);
    state.mInterpolationMode = mode;
    std::vector<float> left(kToneFrames), right(kToneFrames);
    ASSERT_EQ(resampler->Render(state, left.data(), right.data(), kToneFrames), kToneFrames);
    int peak = 1;
    double peakPower = 0.0;
    for (int bin = 1; bin < 400; ++bin) {
      const double power = binPower(left, bin);
      if (power > peakPower) {
        peak = bin;
        peakPower = power;
      }
    }
    EXPECT_EQ(peak, kOutputBin);
    EXPECT_LT(binPower(left, kInputBin), 1e-6 * peakPower);
  }
}

// Every kernel, from the table and exact, oversampled or not, through Render and alone, and
// Skip, on a real-time thread.
TEST_P(RenderKernelPathTest, EveryKernelRendersAndSkipsWithoutAllocating) {
  const TPtr<TResampler> resampler = MakeTestResampler();
  TTestSampleBuffer buffer(500, 2);
  buffer.FillWithNoise(9, 32768.0f);
  std::vector<float> left(1024), right(1024);
  TResamplerState state;
  StartResamplerStateLikeAVoice(state, buffer, 0.4f, kKernelFrame * 5 / 4);
  state.mLoopMode = kResamplerLoopPingPong;
  state.mLoopStart = 100;
  state.mLoopEnd = 400;
  state.mReleaseGain.SetTarget(0.0f);
  // Free runs as well: no loop to cross, one-pole ramps at rest under a moving glide (the
  // ramped kernels' four-frame gains and the sinc kernels' groups of sixteen).
  TTestSampleBuffer longBuffer(20000, 2);
  longBuffer.FillWithNoise(10, 32768.0f);
  TResamplerState freeRun;
  StartResamplerStateLikeAVoice(freeRun, longBuffer, 0.4f, kKernelFrame * 5 / 4);
  freeRun.mLinearGain.SetTarget(0.5f, 100000);

  const AllocationTrap::TScopedRealtimeThread realtime;
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  for (const bool precise : {false, true}) {
    const TScopedPreciseResampler exact(*resampler, precise);
    for (const bool oversample : {false, true}) {
      state.mOversample = oversample;
      freeRun.mOversample = oversample;
      for (int variant = 0; variant < kRenderVariantCount; ++variant) {
        state.mNumChannels = IsStereoRenderVariant(static_cast<ERenderVariant>(variant)) ? 2 : 1;
        resampler->RenderWithVariant(static_cast<ERenderVariant>(variant), state, left.data(), right.data(), 256);
        freeRun.mNumChannels = state.mNumChannels;
        freeRun.mPosition = static_cast<uint64_t>(100) << 32;
        resampler->RenderWithVariant(static_cast<ERenderVariant>(variant), freeRun, left.data(), right.data(), 255);
      }
      for (const EResamplerInterpolation mode : {kResamplerInterpolationSinc, kResamplerInterpolationCubic,
                                                 kResamplerInterpolationLinear, kResamplerInterpolationNone}) {
        state.mInterpolationMode = mode;
        resampler->Render(state, left.data(), right.data(), 256);
        TResampler::Skip(state, 300);
      }
    }
  }
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
  EXPECT_FALSE(state.mEndReached);
  EXPECT_FALSE(freeRun.mEndReached);
}

}  // namespace
