/*
 * Shares out the component numbers of one context's lists among threads without a lock. Once a
 * plan's list is filled, Rewind publishes a sub-block's claims as one atomic word. Threads then
 * call Claim until it returns false and can run each number they get through RunComponent.
 */
#include "player/engine/PlayerEngineThreadContext.h"

#include "dsp/audio/ScopedFlushToZero.h"

#include <algorithm>

TPlayerEngineThreadContext::TPlayerEngineThreadContext(TPlayerEngineMixer* mixer, int index, int reservedComponents)
    : mpMixer(mixer), mIndex(index) {
  Reserve(reservedComponents);
}

void TPlayerEngineThreadContext::Reserve(int components) {
  for (std::vector<int32_t>& list : mComponents) {
    list.reserve(static_cast<std::size_t>(components) + 1);
  }
}

void TPlayerEngineThreadContext::Rewind(int plan, uint32_t generation, int32_t first) {
  mFailed.store(false, std::memory_order_relaxed);
  // Relaxed is enough because the release store of mClaim below publishes this too.
  mClaimPlan.store(plan, std::memory_order_relaxed);
  // A plan has fewer components than tracks, far below 16 bits.
  const uint64_t size = std::min<std::size_t>(mComponents[plan].size(), 0xffffu);
  // A start past the end becomes the size, so claims fail at once. Generation 5, size 3 and first
  // 1 pack to 0x0000000500030001.
  const uint64_t at = std::min<uint64_t>(static_cast<uint64_t>(std::max(first, 0)), size);
  // Release: a thread whose claim reads this word sees everything the audio thread wrote for
  // the sub-block before it.
  mClaim.store((static_cast<uint64_t>(generation) << 32) | (size << 16) | at, std::memory_order_release);
}

bool TPlayerEngineThreadContext::Claim(uint32_t generation, int32_t& component) {
  uint64_t word = mClaim.load(std::memory_order_acquire);
  for (;;) {
    const auto at = static_cast<int32_t>(word & 0xffffu);
    const auto size = static_cast<int32_t>((word >> 16) & 0xffffu);
    if (static_cast<uint32_t>(word >> 32) != generation || at >= size) {
      return false;
    }
    // Adding 1 changes only the position, as it is below a size of at most 0xffff. A failed
    // exchange reloads the word, so generation and range are checked again.
    if (mClaim.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
      component = mComponents[mClaimPlan.load(std::memory_order_relaxed)][static_cast<std::size_t>(at)];
      return true;
    }
  }
}

void TPlayerEngineThreadContext::RunComponent(int planIndex, int32_t component, int frames, int32_t startPass,
                                              int32_t startAt) {
  const TScopedFlushToZero flushToZero;
  RunComponentInScope(planIndex, component, frames, startPass, startAt);
}
