/*
 * Drives two mono lines with one latency and counts how long their output still sounds after the
 * input stops. SetLatency only applies the latency, unless a growth owner is set and the caller
 * has the audio role; then it also counts outgrown storage and asks for room ahead.
 */
#include "dsp/audio/StereoSampleDelayLine.h"

#include "base/threads/ThreadManager.h"

#include <algorithm>
#include <cstdint>

int64_t TStereoSampleDelayLine::LastResortGrowths() { return TDelayLineGrowth::LastResortGrowths(); }

void TStereoSampleDelayLine::SetGrowthOwner(TReferenceCountable* owner, int firstStorage) {
  mpGrowthOwner = owner;
  if (owner) {
    TDelayLineGrowth::Prepare(mLeft, mRight, firstStorage);
  } else {
    mLeft.KeepStorage(false);
    mRight.KeepStorage(false);
  }
}

int TStereoSampleDelayLine::StorageSize() const { return std::min(mLeft.StorageSize(), mRight.StorageSize()); }

void TStereoSampleDelayLine::ReserveStorage(int samples) {
  if (samples <= StorageSize()) {
    return;
  }
  TDelayRing left;
  TDelayRing right;
  left.reserve(static_cast<std::size_t>(samples));
  right.reserve(static_cast<std::size_t>(samples));
  AdoptStorage(left, right);
}

void TStereoSampleDelayLine::AdoptStorage(TDelayRing& left, TDelayRing& right) {
  // The mono line only checks that its ring fits, so this test is what refuses storage that is not
  // larger.
  if (std::min(left.capacity(), right.capacity()) <= static_cast<std::size_t>(StorageSize())) {
    return;
  }
  mLeft.AdoptStorage(left);
  mRight.AdoptStorage(right);
}

void TStereoSampleDelayLine::SetLatency(int latency, bool crossfade) {
  if (!mpGrowthOwner || CurrentThreadRole() != kThreadRoleAudio) {
    ApplyLatency(latency, crossfade);
    return;
  }
  if (latency == mLatency) {
    return;
  }
  // Comes before ApplyLatency, which may itself enlarge the storage.
  TDelayLineGrowth::CountIfOutgrows(mLeft, mRight, latency != 0 ? std::min(latency, INT32_MAX - 1) + 1 : 0);
  ApplyLatency(latency, crossfade);
  mGrowth.KeepRoomAhead(mpGrowthOwner, mLeft, mRight);
}

void TStereoSampleDelayLine::ApplyLatency(int latency, bool crossfade) {
  mLatency = latency;
  if (latency != 0) {
    // A line puts a sample out D - 1 steps later, so a latency of 64 needs D = 65. The min keeps
    // the + 1 from overflowing at INT32_MAX.
    const int delay = std::min(latency, INT32_MAX - 1) + 1;
    mLeft.SetDelay(delay, crossfade);
    mRight.SetDelay(delay, crossfade);
  } else {
    mLeft.Release();
    mRight.Release();
  }
}

bool TStereoSampleDelayLine::Process(bool hasSignal, float* left, float* right, int count) {
  if (mLatency <= 0) {
    return hasSignal;
  }
  if (hasSignal) {
    // With latency 100 and blocks of 64 this gives 163; silent blocks then leave 99, 35 and 0, so
    // three of them answer true and the fourth false.
    mTailSamples = static_cast<int32_t>(std::min<int64_t>(int64_t(mLatency) - 1 + count, INT32_MAX));
    mLeft.Process(left, left, count);
    mRight.Process(right, right, count);
    return true;
  }
  const bool sounding = mTailSamples > 0;
  // Once the rings hold only zeros these in-place buffers are left untouched, so an answer of
  // false does not mean they were zeroed.
  mLeft.ProcessSilence(left, left, count);
  mRight.ProcessSilence(right, right, count);
  mTailSamples = std::max(mTailSamples - std::max(count, 0), 0);
  return sounding;
}

void TStereoSampleDelayLine::Clear() {
  mTailSamples = 0;
  mLeft.Clear();
  mRight.Clear();
}
