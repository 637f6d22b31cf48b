/*
 * Process writes input samples into a ring and reads the output `delay` positions behind the write
 * position. After a delay change a second tap keeps running at the old delay while a linear fade
 * hands over to the new one. Clear, which SetMaxDelay also ends with, returns to silence and no
 * known delay.
 */
#include "dsp/audio/FadingDelayLine.h"

#include "base/vector/VectorArithmetic.h"

void TFadingDelayLine::SetMaxDelay(int maxDelay) {
  if (maxDelay == mMaxDelay) {
    return;
  }
  mMaxDelay = maxDelay;
  if (maxDelay <= 0) {
    ReleaseDelayRing(mRing);
  } else {
    const int size = DelayRingSize(maxDelay);
    if (size != RingSize()) {
      ResizeDelayRing(mRing, size);
    }
  }
  Clear();
}

void TFadingDelayLine::Clear() {
  ZeroDelayRing(mRing);
  mWritePos = 0;
  mFadeReadPos = 0;
  mFadeRemaining = 0;
  mCurrentDelay = -1;
}

void TFadingDelayLine::Process(const float* input, float* output, int count, int delay) {
  if (count <= 0) {
    return;
  }
  if (mRing.empty()) {
    VectorCopy(input, output, count);
    return;
  }
  if (mCurrentDelay == -1) {
    mCurrentDelay = delay;
  }
  const uint32_t mask = DelayRingMask(mRing);
  int i = 0;
  // Runs only while a fade is due or under way; the samples after it take the plain loop below.
  for (; i < count && (delay != mCurrentDelay || mFadeRemaining > 0); ++i) {
    if (delay != mCurrentDelay) {
      mFadeRemaining = kFadeLength;
      // Must be computed before mCurrentDelay is overwritten, as it needs the old delay.
      mFadeReadPos = DelayRingIndexBefore(mRing, mWritePos, mCurrentDelay);
      mCurrentDelay = delay;
    }
    float y = mRing[DelayRingIndexBefore(mRing, mWritePos, delay)];
    if (mFadeRemaining > 0) {
      const float old = mRing[mFadeReadPos];
      // Steps of 1/256: the old tap's share is 255/256 on the first faded sample and 1/256 on the
      // last.
      const float share = static_cast<float>(mFadeRemaining) * 0.00390625f;
      mFadeReadPos = static_cast<int>((mFadeReadPos + 1u) & mask);
      --mFadeRemaining;
      y = share * old + (1.0f - share) * y;
    }
    mRing[mWritePos] = input[i];
    mWritePos = static_cast<int>((mWritePos + 1u) & mask);
    output[i] = y;
  }
  for (; i < count; ++i) {
    const float y = mRing[DelayRingIndexBefore(mRing, mWritePos, delay)];
    mRing[mWritePos] = input[i];
    mWritePos = static_cast<int>((mWritePos + 1u) & mask);
    output[i] = y;
  }
}
