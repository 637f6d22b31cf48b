/*
 * Delays a signal through a ring whose read and write index move in step, the distance between
 * them being the delay. SetDelay captures the samples to fade out and sizes the ring; the process
 * methods then play that fade, across blocks if need be, before they read the ring. Code that
 * fills or zeroes the ring must keep the silent count true, because ProcessSilence skips the ring
 * on its word.
 */
#include "dsp/audio/SampleDelayLine.h"

#include "base/vector/VectorArithmetic.h"

#include <algorithm>

void TSampleDelayLine::SetDelay(int delay, bool crossfade) {
  if (delay == mDelay) {
    return;
  }
  if (crossfade) {
    mFadeRemaining = kFadeLength;
    for (int j = 0; j < kFadeLength; ++j) {
      // Taken before mDelay and the ring change, since it needs the old distance and samples. An
      // empty ring gives a silent fade-out, yet the new input still fades in.
      mFade[j] = mRing.empty() ? 0.0f : mRing[DelayRingIndex(mRing, mWritePos, j + 1 - mDelay)];
    }
  } else {
    mFadeRemaining = 0;
  }
  mDelay = delay;
  if (delay <= 0 && mReservedSize > 0) {
    mDelay = 0;
    ZeroDelayRing(mRing);
    mWritePos = 0;
    mSilentCount = RingSize();
    mFadeRemaining = 0;
    return;
  }
  if (delay <= 0) {
    DropRing();
    mFadeRemaining = 0;
    return;
  }
  const int size = std::max(DelayRingSize(std::max(delay, kFadeLength)), static_cast<int>(mReservedSize));
  if (size != RingSize()) {
    if (mKeepsStorage) {
      ResizeDelayRingWithin(mRing, size);
    } else {
      ResizeDelayRing(mRing, size);
    }
    mWritePos = 0;
    mSilentCount = size;
  }
}

void TSampleDelayLine::Release() {
  if (mDelay == 0) {
    return;
  }
  mFadeRemaining = 0;
  mDelay = 0;
  DropRing();
}

void TSampleDelayLine::DropRing() {
  if (mKeepsStorage) {
    mRing.clear();
  } else {
    ReleaseDelayRing(mRing);
  }
  mWritePos = 0;
  mSilentCount = 0;
}

// Repeats the size rule of SetDelay, so the two must change together.
int TSampleDelayLine::RingSizeFor(int delay) const {
  if (delay <= 0) {
    return mReservedSize > 0 ? RingSize() : 0;
  }
  return std::max(DelayRingSize(std::max(delay, kFadeLength)), static_cast<int>(mReservedSize));
}

void TSampleDelayLine::AdoptStorage(TDelayRing& storage) {
  const std::size_t size = mRing.size();
  if (storage.capacity() < size) {
    return;
  }
  // The capacity was checked, so assign does not allocate; the write position stays valid because
  // size and order of the samples are kept.
  storage.assign(mRing.begin(), mRing.end());
  mRing.swap(storage);
  storage.clear();
}

void TSampleDelayLine::Reserve(int delay) {
  mReservedSize = delay > 0 ? DelayRingSize(std::max(delay, kFadeLength)) : 0;
  if (mReservedSize > RingSize()) {
    ResizeDelayRing(mRing, mReservedSize);
    mWritePos = 0;
    mSilentCount = mReservedSize;
    mFadeRemaining = 0;
  }
}

void TSampleDelayLine::Clear() {
  if (mRing.empty()) {
    return;
  }
  ZeroDelayRing(mRing);
  mWritePos = 0;
  mSilentCount = RingSize();
  mFadeRemaining = 0;
}

void TSampleDelayLine::Process(const float* input, float* output, int count) {
  if (count <= 0) {
    return;
  }
  if (mRing.empty() || mDelay <= 0) {
    if (output != input) {
      VectorCopy(input, output, count);
    }
    return;
  }
  int r = DelayRingIndexBefore(mRing, mWritePos, mDelay - 1);
  int w = mWritePos;
  const uint32_t mask = DelayRingMask(mRing);
  mSilentCount = 0;
  mWritePos = DelayRingIndex(mRing, w, count);
  int i = 0;
  // The old signal fades out alone while the new input is written faded in: 0, 1/32, ...
  for (; i < count && mFadeRemaining > 0; ++i) {
    const float x = input[i];
    // The factor is 1 / kFadeLength and must follow it. With 32 remaining, g is 1: mFade[0] plays
    // in full and the input enters at 0. With 1 remaining, g is 1/32 and the input enters at
    // 31/32.
    const float g = static_cast<float>(mFadeRemaining) * 0.03125f;
    mRing[w] = (1.0f - g) * x;
    output[i] = g * mFade[kFadeLength - mFadeRemaining];
    --mFadeRemaining;
    w = static_cast<int>((w + 1u) & mask);
    // The read index moves on unused during the fade, so that the next loop starts at the right
    // distance.
    r = static_cast<int>((r + 1u) & mask);
  }
  for (; i < count; ++i) {
    const float x = input[i];
    output[i] = mRing[r];
    mRing[w] = x;
    w = static_cast<int>((w + 1u) & mask);
    r = static_cast<int>((r + 1u) & mask);
  }
}

void TSampleDelayLine::ProcessSilence(const float* input, float* output, int count) {
  if (count <= 0) {
    return;
  }
  const int size = RingSize();
  // A released line comes here too, as 0 >= 0, hence the size test before the ring index is
  // computed.
  if (mSilentCount >= size) {
    if (output != input) {
      VectorZero(output, count);
    }
    if (size > 0) {
      mWritePos = DelayRingIndex(mRing, mWritePos, count);
    }
    mFadeRemaining = std::max(mFadeRemaining - count, 0);
    return;
  }
  int r = DelayRingIndexBefore(mRing, mWritePos, mDelay - 1);
  int w = mWritePos;
  const uint32_t mask = DelayRingMask(mRing);
  mWritePos = DelayRingIndex(mRing, w, count);
  // With 64 slots and blocks of 48 the count goes 0, 48, 64: two blocks still read the ring, the
  // third takes the shortcut above.
  mSilentCount = static_cast<int32_t>(std::min<int64_t>(int64_t(mSilentCount) + count, size));
  int i = 0;
  for (; i < count && mFadeRemaining > 0; ++i) {
    mRing[w] = 0.0f;
    output[i] = static_cast<float>(mFadeRemaining) * mFade[kFadeLength - mFadeRemaining] * 0.03125f;
    --mFadeRemaining;
    w = static_cast<int>((w + 1u) & mask);
    r = static_cast<int>((r + 1u) & mask);
  }
  for (; i < count; ++i) {
    output[i] = mRing[r];
    mRing[w] = 0.0f;
    w = static_cast<int>((w + 1u) & mask);
    r = static_cast<int>((r + 1u) & mask);
  }
}
