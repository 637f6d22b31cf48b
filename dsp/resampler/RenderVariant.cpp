/*
 * Picks the render kernel for a voice state from three independent answers: interpolation family,
 * channel layout and whether gains still move. The state is only read, so the choice holds until
 * its step, mode or gains change. The family depends on the step after the oversampling division,
 * not on the stored one.
 */
#include "dsp/resampler/RenderVariant.h"

#include "dsp/audio/RampRateFactor.h"
#include "dsp/resampler/ResamplerState.h"

#include <emmintrin.h>

uint64_t RenderStep(const TResamplerState& state) {
  if (!state.mOversample) {
    return state.mStep;
  }
  // Dividing as signed keeps a negative step negative: -6 gives -1, where an unsigned division
  // would give a huge positive step.
  return static_cast<uint64_t>(static_cast<int64_t>(state.mStep) / 4);
}

bool HasSettledGains(const TResamplerState& state) {
  if (state.mLinearGain.mRemainingSteps > 0 || state.mLinearPanGain.mLeftGain.mRemainingSteps > 0 ||
      state.mLinearPanGain.mRightGain.mRemainingSteps > 0) {
    return false;
  }
  // The four one-pole ramps' next steps side by side (TRampable::IsRamping), each lane with
  // NextValue's operations in its order, at the ramp-rate factor read once.
  const TRampable<float>* const ramps[4] = {&state.mReleaseGain, &state.mFadeGain, &state.mPanGain.mLeftGain,
                                            &state.mPanGain.mRightGain};
  const __m128 target = _mm_setr_ps(ramps[0]->mTarget, ramps[1]->mTarget, ramps[2]->mTarget, ramps[3]->mTarget);
  const __m128 current = _mm_setr_ps(ramps[0]->mCurrent, ramps[1]->mCurrent, ramps[2]->mCurrent, ramps[3]->mCurrent);
  const __m128 coefficient =
      _mm_setr_ps(ramps[0]->mCoefficient, ramps[1]->mCoefficient, ramps[2]->mCoefficient, ramps[3]->mCoefficient);
  const __m128 next = _mm_add_ps(
      _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(target, current), coefficient), _mm_set1_ps(RampRateFactor())), current);
  // Compares bit patterns, not values, so -0 against +0 counts as movement and a NaN that
  // reproduces itself counts as rest.
  const __m128i same = _mm_cmpeq_epi32(_mm_castps_si128(next), _mm_castps_si128(current));
  return _mm_movemask_ps(_mm_castsi128_ps(same)) == 0xF;
}

ERenderVariant ChooseRenderVariant(const TResamplerState& state) {
  ERenderFamily family = ERenderFamily::kNearest;
  // An oversampled state whose step is four frames renders at exactly one, so it needs no
  // interpolation either.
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
  // Cubic, mono and settled gives 1 * 4 + 2 + 1 = 7, kCubicMonoStatic.
  return MakeRenderVariant(family, state.mNumChannels == 2, !HasSettledGains(state));
}
