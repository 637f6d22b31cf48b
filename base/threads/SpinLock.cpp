/*
 * Takes the spin lock for a guard and keeps the thread count that shapes its waiting: a free lock
 * costs one exchange, a held one is retried on TSpinBackoff's schedule until it is taken.
 */
#include "base/threads/SpinLock.h"

#include <sched.h>
#include <unistd.h>

namespace {

std::atomic<int> gHardwareThreadCount{0};

int ReadHardwareThreadCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) {
      return count;
    }
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

bool TryTake(TSpinLock* lock) {
  // Test first, so that waiters spin on a shared cache line instead of bouncing it.
  return lock->mState.load(std::memory_order_relaxed) == 0 &&
         lock->mState.exchange(1, std::memory_order_acquire) == 0;
}

}  // namespace

int HardwareThreadCount() {
  // Zero means not initialised yet; the count is then read afresh on each call and not stored.
  const int count = gHardwareThreadCount.load(std::memory_order_relaxed);
  return count > 0 ? count : ReadHardwareThreadCount();
}

void InitialiseHardwareThreadCount(int imposedCount) {
  gHardwareThreadCount.store(imposedCount > 0 ? imposedCount : ReadHardwareThreadCount(),
                             std::memory_order_relaxed);
}

TSpinLockGuard::TSpinLockGuard(TSpinLock* lock) : mLock(lock) {
  if (!mLock || mLock->mState.exchange(1, std::memory_order_acquire) == 0) {
    return;
  }
  // With several hardware threads the first yield comes before retry 266 (16 + 250). A thread that
  // already holds this lock would spin here forever.
  TSpinBackoff backoff(HardwareThreadCount());
  for (;;) {
    if (backoff.YieldBeforeNextTry()) {
      sched_yield();
    }
    if (TryTake(mLock)) {
      return;
    }
  }
}
