/*
 * Obtains and clears the two delay lines of a stereo comb filter and turns note and resonance into
 * a delay in samples and a feedback gain. Filters built on the audio side take their lines from a
 * shared pool when it exists, all others from the general allocator. mPool records which it was,
 * and the destructor returns the lines the same way.
 */
#include "dsp/filters/va/VACombFilter.h"

#include "base/core/Memory.h"
#include "base/threads/ThreadManager.h"
#include "dsp/filters/va/VACombFilterDelayLineAllocator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The Audio role and the engine mixer's slave threads, which work for it without playing it.
bool CombBuiltOnTheAudioSide() {
  if (CurrentThreadRole() == kThreadRoleAudio) {
    return true;
  }
  TThreadManager* manager = TThreadManager::Instance();
  return manager && manager->IsAudioSlave();
}

}  // namespace

TVACombFilter::TVACombFilter() {
  TVACombFilterDelayLineAllocator* pool = CombBuiltOnTheAudioSide() ? TVACombFilterDelayLineAllocator::Instance() : nullptr;
  if (pool) {
    mLines[0] = pool->AllocDelayLine();
    try {
      // A constructor that throws gets no destructor call, so the first line has to be given back
      // here.
      mLines[1] = pool->AllocDelayLine();
    } catch (...) {
      pool->FreeDelayLine(mLines[0]);
      throw;
    }
    pool->AddReference();
    mPool = pool;
  } else {
    const std::size_t bytes = kLineLength * sizeof(float);
    mLines[0] = static_cast<float*>(AllocateMemory(bytes));
    try {
      mLines[1] = static_cast<float*>(AllocateMemory(bytes));
    } catch (...) {
      FreeMemory(mLines[0]);
      throw;
    }
  }
  std::memset(mLines[0], 0, kLineLength * sizeof(float));
  std::memset(mLines[1], 0, kLineLength * sizeof(float));
}

TVACombFilter::~TVACombFilter() {
  if (mPool) {
    mPool->FreeDelayLine(mLines[0]);
    mPool->FreeDelayLine(mLines[1]);
    // The reference is dropped only after both lines are back in the pool, as it may be the last
    // one.
    TVACombFilterDelayLineAllocator* pool = mPool;
    mPool = nullptr;
    pool->Release();
  } else {
    FreeMemory(mLines[0]);
    FreeMemory(mLines[1]);
  }
  mLines[0] = nullptr;
  mLines[1] = nullptr;
}

void TVACombFilter::SetParameters(double note, double sampleRate, double resonance, double drive) {
  if (!mInputs.Update(note, sampleRate, resonance, drive)) {
    return;
  }
  mDriveStage.SetDrive(drive);
  // The cap holds the gain below 1 and takes effect from a resonance of about 0.97.
  mFeedback = resonance > 0.0 ? std::min(std::sqrt(resonance), 0.985) : 0.0;
  const double frequency = 440.0 * std::pow(2.0, (std::max(note, 1.0) - 69.0) / 12.0);
  // Note 69 at 44100 Hz gives 44100 / 440, about 100.2 samples.
  double delay = sampleRate / frequency;
  // A NaN delay (from a NaN note or rate) reads as no delay.
  delay = delay >= 0.0 ? std::min(delay, static_cast<double>(kLineMask)) : 0.0;
  for (TVACombChannel& state : mState) {
    state.mGlide.SetTarget(static_cast<float>(delay), 0);
  }
}

void TVACombFilter::Reset() {
  for (int channel = 0; channel < 2; ++channel) {
    std::memset(mLines[channel], 0, kLineLength * sizeof(float));
    mState[channel].mWritePosition = 0;
    // Without the snap, a delay still gliding would carry on from its old length after the reset.
    mState[channel].mGlide.SnapToTarget();
  }
}
