#include "dsp/resampler/RenderVariant.h"

#include "dsp/resampler/ResamplerState.h"

uint64_t RenderStep(const TResamplerState& state) {
  if (!state.mOversample) {
    return state.mStep;
  }
  return static_cast<uint64_t>(static_cast<int64_t>(state.mStep) / 4);
}

bool HasSettledGains(const TResamplerState& state) {
  return !state.mReleaseGain.IsRamping() && !state.mFadeGain.IsRamping() && !state.mPanGain.mLeftGain.IsRamping() &&
         !state.mPanGain.mRightGain.IsRamping() && state.mLinearGain.mRemainingSteps <= 0 &&
         state.mLinearPanGain.mLeftGain.mRemainingSteps <= 0 && state.mLinearPanGain.mRightGain.mRemainingSteps <= 0;
}

ERenderVariant ChooseRenderVariant(const TResamplerState& state) {
  ERenderFamily family = ERenderFamily::kNearest;
  if (RenderStep(state) != kResamplerUnitStep) {
    switch (state.mInterpolationMode) {
      case kResamplerInterpolationLinear:
        family = ERenderFamily::kLinear;
        break;
      case kResamplerInterpolationCubic:
        family = ERenderFamily::kCubic;
        break;
      case kResamplerInterpolationSinc:
        family = ERenderFamily::kSinc;
        break;
      default:
        break;
    }
  }
  return MakeRenderVariant(family, state.mNumChannels == 2, !HasSettledGains(state));
}
