#include "base/system/RandomSeed.h"

#include "base/system/Clock.h"

#include <atomic>

namespace {

// Any value will do until the start-up seeds it; 1 is the C library's own default seed.
std::atomic<uint32_t> gRandomSeed{1};

}  // namespace

uint32_t RandomSeed() { return gRandomSeed.load(std::memory_order_relaxed); }

void SetRandomSeed(uint32_t seed) { gRandomSeed.store(seed, std::memory_order_relaxed); }

void InitialiseRandomSeed() { SetRandomSeed(SystemTickCount() ^ 25392261u); }

double DrawRandomUnit() {
  uint32_t seed = gRandomSeed.load(std::memory_order_relaxed);
  while (!gRandomSeed.compare_exchange_weak(seed, NextRandomSeed(seed), std::memory_order_relaxed)) {
  }
  return static_cast<double>(NextRandomSeed(seed)) / 2147483647.0;
}
