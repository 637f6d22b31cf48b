/*
 * Gives a voice's playback state its starting values and answers what a render or skip asks before
 * it moves. The span tests share one product of frames and step, add it to the position or
 * subtract it, and compare the resulting whole frames. They never move the position; that is left
 * to the caller.
 */
#include "dsp/resampler/ResamplerState.h"

namespace {

constexpr float kResamplerFadeCoefficient = 1.0f / 64.0f;
constexpr float kResamplerRampCoefficient = 1.0f / 256.0f;

// Centred and at rest at unity, from whatever the pair held.
template <class TPan>
void CentrePanning(TPan& pan) {
  pan.mPanning = 0.5f;
  pan.mLeftGain.SetImmediately(1.0f);
  pan.mRightGain.SetImmediately(1.0f);
}

bool IsCentredAndSettled(const TPanRampable<float>& pan) {
  return pan.mPanning == 0.5f && !pan.mLeftGain.IsRamping() && !pan.mRightGain.IsRamping();
}

bool IsCentredAndSettled(const TLinearPanRampable<float>& pan) {
  return pan.mPanning == 0.5f && pan.mLeftGain.mRemainingSteps <= 0 && pan.mRightGain.mRemainingSteps <= 0;
}

}  // namespace

TResamplerState::TResamplerState() { Reset(); }

// The plain members have no initialisers in the class, so a new one needs its starting value here.
void TResamplerState::Reset() {
  mNumChannels = 0;
  mNumFrames = 0;
  mpLeft = nullptr;
  mpRight = nullptr;
  mInterpolationMode = kResamplerInterpolationCubic;
  mOversample = false;
  mPosition = 0;
  mStep = 0;
  mBackwards = false;
  mEndReached = false;
  mLoopMode = kResamplerLoopOff;
  mLoopStart = 0;
  mLoopEnd = 0;
  mExitLoopAtStart = false;
  mLinearGain.SetImmediately(1.0f);
  mVolume = 1.0f;
  mLeftGain = 1.0f;
  mRightGain = 1.0f;
  mFadeGain.SetImmediately(1.0f);
  mFadeGain.mCoefficient = kResamplerFadeCoefficient;
  mReleaseGain.SetImmediately(1.0f);
  mReleaseGain.mCoefficient = kResamplerRampCoefficient;
  CentrePanning(mPanGain);
  mPanGain.mLeftGain.mCoefficient = kResamplerRampCoefficient;
  mPanGain.mRightGain.mCoefficient = kResamplerRampCoefficient;
  CentrePanning(mLinearPanGain);
  mLoopEntered = false;
  mDecimator.Clear();
  // Only the count is zeroed; the old values stay in the arrays but no longer count as left.
  mReadAhead.Clear();
}

bool TResamplerState::HasIdenticalOutputs() const {
  return mNumChannels == 1 && mLeftGain == mRightGain && IsCentredAndSettled(mPanGain) &&
         IsCentredAndSettled(mLinearPanGain);
}

namespace {

// n steps in 32.32, n taken as signed.
uint64_t ResamplerSpan(const TResamplerState& state, int frames) {
  // At a step of 1.5 (0x180000000), 4 frames give 0x600000000, or 6 sample frames.
  return static_cast<uint64_t>(static_cast<int64_t>(frames) * static_cast<int64_t>(state.mStep));
}

}  // namespace

void TResamplerState::UpdateLoopEntered(int frames) {
  if (mLoopEntered || !HasLoop()) {
    return;
  }
  // A block of no frames (or fewer) spans the position alone.
  frames = frames < 0 ? 0 : frames;
  const uint64_t span = ResamplerSpan(*this, frames);
  uint32_t low;
  uint32_t high;
  if (mBackwards) {
    low = PlayFrame(span > mPosition ? mPosition : mPosition - span);
    high = PlayFrame(mPosition);
  } else {
    low = PlayFrame(mPosition);
    high = PlayFrame(mPosition + span);
  }
  // Both ends are included: with a loop of 100 .. 200, a forward block from 90 that reaches 100
  // counts, one that reaches 99 does not.
  if (high >= static_cast<uint32_t>(mLoopStart) && low <= mLoopEnd) {
    mLoopEntered = true;
  }
}

bool TResamplerState::WillCrossBoundary(int frames) const {
  const uint64_t span = ResamplerSpan(*this, frames);
  if (mBackwards) {
    // Going below zero wraps the unsigned position, which reads as negative here: frame 5 less 8
    // is -3.
    const int32_t reached = SignedPlayFrame(mPosition - span);
    return HasLoop() ? reached <= mLoopStart || reached < 0 : reached < 0;
  }
  const uint32_t reached = PlayFrame(mPosition + span);
  return reached >= (HasLoop() ? mLoopEnd : mNumFrames);
}
