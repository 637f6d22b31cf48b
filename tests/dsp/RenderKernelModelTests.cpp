#include "dsp/resampler/RenderVariant.h"
#include "dsp/resampler/Resampler.h"
#include "dsp/resampler/ResamplerState.h"
#include "tests/dsp/ResamplerReference.h"
#include "tests/dsp/ResamplerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Sample data at full scale; the kernels' single-precision sums stay within this of the model.
constexpr float kModelFullScale = 32768.0f;
constexpr double kModelTolerance = 1e-5 * kModelFullScale;
// Output elements after the asked-for count that must stay as they were too.
constexpr int kModelCanaryFrames = 5;
// A quiet NaN with a payload of its own: any write over it shows in its bits.
constexpr uint32_t kModelCanaryBits = 0x7FC0BEEFu;

int PickModelChoice(std::mt19937& random, int choices) { return static_cast<int>(random() % static_cast<unsigned>(choices)); }

// Anything a voice may hand a kernel: a position anywhere in the sample, any positive step,
// any loop inside the sample (of no length too), either direction, the loop entered or not,
// with the guard frames of a sample's own buffer (zeros) or of a slice (the master's frames).
// A ramped kernel gets moving ramps, a static one ramps at rest.
class TModelVoice {
public:
  TModelVoice(std::mt19937& random, int frames, ERenderVariant variant, EResamplerLoopMode loopMode, bool backwards,
              bool oversample)
      : mBuffer(frames, 2) {
    mBuffer.FillWithNoise(random(), kModelFullScale);
    if (PickModelChoice(random, 2) == 0) {
      for (int c = 0; c < 2; ++c) {
        mBuffer.Data(c)[-1] = -kModelFullScale;
        mBuffer.Data(c)[frames] = 0.5f * kModelFullScale;
        mBuffer.Data(c)[frames + 1] = kModelFullScale;
      }
    }
    TResamplerState& s = mState;
    StartResamplerStateLikeAVoice(s, mBuffer, static_cast<float>(PickModelChoice(random, 101)) / 100.0f, PickStep(random));
    if (!IsStereoRenderVariant(variant)) {
      s.mNumChannels = 1;
      s.mpRight = nullptr;
    }
    s.mOversample = oversample;
    s.mBackwards = backwards;
    s.mLoopMode = loopMode;
    auto start = static_cast<uint32_t>(PickModelChoice(random, frames + 1));
    auto end = PickModelChoice(random, 4) == 0 ? start : static_cast<uint32_t>(PickModelChoice(random, frames + 1));
    if (start > end) {
      std::swap(start, end);
    }
    s.mLoopStart = static_cast<int32_t>(start);
    s.mLoopEnd = end;
    s.mLoopEntered = PickModelChoice(random, 2) == 0;
    s.mExitLoopAtStart = PickModelChoice(random, 3) == 0;
    const uint32_t fractions[] = {0u, 0x80000000u, 1048575u, static_cast<uint32_t>(random())};
    s.mPosition = (static_cast<uint64_t>(PickModelChoice(random, frames)) << 32) | fractions[PickModelChoice(random, 4)];
    s.mVolume = 0.25f + static_cast<float>(PickModelChoice(random, 100)) / 100.0f;
    s.mPanGain.SetPanningImmediately(static_cast<float>(PickModelChoice(random, 101)) / 100.0f);
    if (IsRampedRenderVariant(variant)) {
      s.mFadeGain.SetImmediately(0.0f);
      s.mFadeGain.SetTarget(1.0f);
      if (PickModelChoice(random, 2) == 0) {
        s.mReleaseGain.SetTarget(0.0f);
      }
      if (PickModelChoice(random, 2) == 0) {
        s.mPanGain.SetPanning(static_cast<float>(PickModelChoice(random, 101)) / 100.0f);
      }
      if (PickModelChoice(random, 2) == 0) {
        s.mLinearGain.SetTarget(0.5f, 1 + PickModelChoice(random, 40));
      }
      if (PickModelChoice(random, 2) == 0) {
        s.mLinearPanGain.SetPanning(0.8f, 1 + PickModelChoice(random, 40));
      }
    }
  }

  TResamplerState& State() { return mState; }

private:
  static uint64_t PickStep(std::mt19937& random) {
    // From a crawl to steps far longer than most loops, the sample's own speed included.
    const double ratios[] = {1.0, 1.5, 0.5, 0.013, 1.0594630943592953, 3.7, 16.25, 70.3};
    const double ratio =
        PickModelChoice(random, 3) == 0 ? 0.01 + PickModelChoice(random, 1000) / 100.0 : ratios[PickModelChoice(random, 8)];
    return static_cast<uint64_t>(ratio * static_cast<double>(kResamplerUnitStep));
  }

  TTestSampleBuffer mBuffer;
  TResamplerState mState;
};

// Every kernel, every loop mode, both directions, oversampled or not, from the table or exact,
// at the ramp rates of 44.1 and 88.2 kHz, on samples of the lengths where the reads change
// (one frame, fewer than a sinc window, just too short and just long enough for the direct
// sinc sum, long): the count, position, direction, loop mode, flags and ramps are the model's
// exactly, the values within single-precision rounding of full scale, and nothing from the
// returned count on is written.
TEST(RenderKernelModelTest, EveryKernelFollowsTheDoublePrecisionModel) {
  const TPtr<TResampler> resampler = MakeTestResampler();
  std::mt19937 random(8701);
  // How often the draws met each path, so that none went untested.
  int freeRuns = 0;
  int guardedRuns = 0;
  int ends = 0;
  int emptyCalls = 0;
  for (int variantIndex = 0; variantIndex < kRenderVariantCount; ++variantIndex) {
    const auto variant = static_cast<ERenderVariant>(variantIndex);
    for (const EResamplerLoopMode mode :
         {kResamplerLoopOff, kResamplerLoopForward, kResamplerLoopBackward, kResamplerLoopPingPong}) {
      for (const bool backwards : {false, true}) {
        for (const bool oversample : {false, true}) {
          for (const bool precise : {false, true}) {
            for (const int frames : {1, 3, 65, 66, 10000}) {
              SCOPED_TRACE(testing::Message() << "variant " << variantIndex << ", loop " << mode << (backwards ? ", backwards" : "")
                                              << (oversample ? ", oversampled" : "") << (precise ? ", exact" : "") << ", "
                                              << frames << " frames");
              TModelVoice voice(random, frames, variant, mode, backwards, oversample);
              const int draw = PickModelChoice(random, 8);
              int count = draw == 0 ? 0 : (draw < 4 ? 1 + PickModelChoice(random, 8) : 1 + PickModelChoice(random, 600));
              if (oversample) {
                count = (count + 3) / 4 * 4;
              }
              const TScopedPreciseResampler exact(*resampler, precise);
              const TScopedRampRateFactor rate(PickModelChoice(random, 2) == 0 ? 1.0f : 0.5f);
              TResamplerState& state = voice.State();
              TResamplerState model = state;
              if (count == 0) {
                ++emptyCalls;
              } else {
                ++(state.WillCrossBoundary(count) ? guardedRuns : freeRuns);
              }

              const std::size_t size = static_cast<std::size_t>(count + kModelCanaryFrames);
              std::vector<float> left(size, std::bit_cast<float>(kModelCanaryBits)), right = left;
              std::vector<double> modelLeft(size), modelRight(size);
              const int written = resampler->RenderWithVariant(variant, state, left.data(), right.data(), count);
              const int modelWritten =
                  ResamplerReference::ModelRenderKernel(precise, variant, model, modelLeft.data(), modelRight.data(), count);
              ASSERT_EQ(written, modelWritten);
              ExpectSameResamplerState(state, model);
              ends += state.mEndReached ? 1 : 0;
              for (int i = 0; i < written; ++i) {
                EXPECT_NEAR(left[static_cast<std::size_t>(i)], modelLeft[static_cast<std::size_t>(i)], kModelTolerance) << i;
                EXPECT_NEAR(right[static_cast<std::size_t>(i)], modelRight[static_cast<std::size_t>(i)], kModelTolerance) << i;
              }
              for (std::size_t i = static_cast<std::size_t>(written); i < size; ++i) {
                EXPECT_EQ(std::bit_cast<uint32_t>(left[i]), kModelCanaryBits) << i;
                EXPECT_EQ(std::bit_cast<uint32_t>(right[i]), kModelCanaryBits) << i;
              }
              if (HasFailure()) {
                return;
              }
            }
          }
        }
      }
    }
  }
  EXPECT_GT(freeRuns, 300);
  EXPECT_GT(guardedRuns, 300);
  EXPECT_GT(ends, 100);
  EXPECT_GT(emptyCalls, 100);
}

// Render from the voice's side, block after block, any interpolation value (beyond 3 too) and
// steps of exactly one frame among them: the kernel it chooses follows the model from where
// the block before left the state.
TEST(RenderKernelModelTest, RenderFollowsTheModelOverConsecutiveBlocks) {
  const TPtr<TResampler> resampler = MakeTestResampler();
  std::mt19937 random(8702);
  for (int trial = 0; trial < 400; ++trial) {
    SCOPED_TRACE(trial);
    const auto variant = static_cast<ERenderVariant>(PickModelChoice(random, kRenderVariantCount));
    const int lengths[] = {1, 3, 65, 66, 10000};
    TModelVoice voice(random, lengths[PickModelChoice(random, 5)], variant,
                      static_cast<EResamplerLoopMode>(PickModelChoice(random, 4)), PickModelChoice(random, 2) == 0, false);
    TResamplerState& state = voice.State();
    state.mInterpolationMode = static_cast<EResamplerInterpolation>(PickModelChoice(random, 5));
    TResamplerState model = state;
    for (int block = 0; block < 3 && !state.mEndReached; ++block) {
      const int frames = PickModelChoice(random, 65);
      std::vector<float> left(static_cast<std::size_t>(frames) + 1, std::bit_cast<float>(kModelCanaryBits)), right = left;
      std::vector<double> modelLeft(left.size()), modelRight(left.size());
      const int written = resampler->Render(state, left.data(), right.data(), frames);
      const int modelWritten = ResamplerReference::ModelRenderKernel(false, ChooseRenderVariant(model), model,
                                                                     modelLeft.data(), modelRight.data(), frames);
      ASSERT_EQ(written, modelWritten);
      ExpectSameResamplerState(state, model);
      for (int i = 0; i < written; ++i) {
        EXPECT_NEAR(left[static_cast<std::size_t>(i)], modelLeft[static_cast<std::size_t>(i)], kModelTolerance) << i;
        EXPECT_NEAR(right[static_cast<std::size_t>(i)], modelRight[static_cast<std::size_t>(i)], kModelTolerance) << i;
      }
      EXPECT_EQ(std::bit_cast<uint32_t>(left[static_cast<std::size_t>(written)]), kModelCanaryBits);
      if (HasFailure()) {
        return;
      }
    }
  }
}

}  // namespace
