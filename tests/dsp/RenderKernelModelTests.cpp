#include "dsp/resampler/RenderVariant.h"
#include "dsp/resampler/Resampler.h"
#include "dsp/resampler/ResamplerState.h"
#include "tests/dsp/RandomResamplerVoice.h"
#include "tests/dsp/ResamplerReference.h"
#include "tests/dsp/ResamplerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// The random voices' data is noise at full scale; the kernels' single-precision sums stay
// within this of the model.
constexpr float kModelFullScale = 32768.0f;
constexpr double kModelTolerance = 1e-5 * kModelFullScale;
// Output elements after the asked-for count that must stay as they were too.
constexpr int kModelCanaryFrames = 5;
// A quiet NaN with a payload of its own: any write over it shows in its bits.
constexpr uint32_t kModelCanaryBits = 0x7FC0BEEFu;

int PickModelChoice(std::mt19937& random, int choices) { return TRandomResamplerVoice::Pick(random, choices); }

// Anything a voice may hand a kernel: a ramped kernel gets moving ramps, a static one ramps at
// rest, and the position may stand anywhere in the sample.
TRandomVoiceShape ModelVoiceShape(int frames, ERenderVariant variant, EResamplerLoopMode loopMode, bool backwards,
                                  bool oversample) {
  return {.mFrames = frames,
          .mStereo = IsStereoRenderVariant(variant),
          .mLoopMode = loopMode,
          .mBackwards = backwards,
          .mOversample = oversample,
          .mRamps = IsRampedRenderVariant(variant) ? ERandomVoiceRamps::kMoving : ERandomVoiceRamps::kAtRest,
          .mWhereTheRulesAgree = false};
}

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
  VisitEveryKernelAxis([&](const TKernelAxes& axes) {
    for (const int frames : {1, 3, 65, 66, 10000}) {
      SCOPED_TRACE(testing::Message() << frames << " frames");
      TRandomResamplerVoice voice(random,
                                  ModelVoiceShape(frames, axes.mVariant, axes.mLoopMode, axes.mBackwards, axes.mOversample));
      const int draw = PickModelChoice(random, 8);
      int count = draw == 0 ? 0 : (draw < 4 ? 1 + PickModelChoice(random, 8) : 1 + PickModelChoice(random, 600));
      if (axes.mOversample) {
        count = (count + 3) / 4 * 4;
      }
      const TScopedPreciseResampler exact(*resampler, axes.mPrecise);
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
      const int written = resampler->RenderWithVariant(axes.mVariant, state, left.data(), right.data(), count);
      const int modelWritten =
          ResamplerReference::ModelRenderKernel(axes.mPrecise, axes.mVariant, model, modelLeft.data(), modelRight.data(), count);
      EXPECT_EQ(written, modelWritten);
      ExpectSameResamplerState(state, model);
      ends += state.mEndReached ? 1 : 0;
      for (int i = 0; i < std::min(written, modelWritten); ++i) {
        EXPECT_NEAR(left[static_cast<std::size_t>(i)], modelLeft[static_cast<std::size_t>(i)], kModelTolerance) << i;
        EXPECT_NEAR(right[static_cast<std::size_t>(i)], modelRight[static_cast<std::size_t>(i)], kModelTolerance) << i;
      }
      for (std::size_t i = static_cast<std::size_t>(written); i < size; ++i) {
        EXPECT_EQ(std::bit_cast<uint32_t>(left[i]), kModelCanaryBits) << i;
        EXPECT_EQ(std::bit_cast<uint32_t>(right[i]), kModelCanaryBits) << i;
      }
      if (HasFailure()) {
        return false;
      }
    }
    return true;
  });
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
    TRandomResamplerVoice voice(random, ModelVoiceShape(lengths[PickModelChoice(random, 5)], variant,
                                                        static_cast<EResamplerLoopMode>(PickModelChoice(random, 4)),
                                                        PickModelChoice(random, 2) == 0, false));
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
