#pragma once

// TSpinLock: a one-byte lock (0 free, 1 held) for critical sections of a few instructions:
// list insertions and swaps of pending values in the engine's timed-command schedulers and
// the devices' parameter queues. It is the one lock the audio thread takes there: it never
// sleeps in the kernel and allocates nothing. A contended try backs off by immediate
// retries first and then by yielding the processor, so that a holder that was preempted on
// a machine with few cores gets to run.
//
//   TSpinLock lock;
//   {
//     TSpinLockGuard guard(&lock);
//     ...
//   }

#include <atomic>
#include <cstdint>

struct TSpinLock {
  std::atomic<uint8_t> mState{0};
};
static_assert(sizeof(TSpinLock) == 1, "the spin lock is one byte");

// Holds a spin lock for the scope's lifetime. A null lock guards nothing.
class TSpinLockGuard {
public:
  explicit TSpinLockGuard(TSpinLock* lock);
  ~TSpinLockGuard() {
    if (mLock) {
      mLock->mState.store(0, std::memory_order_release);
    }
  }
  TSpinLockGuard(const TSpinLockGuard&) = delete;
  TSpinLockGuard& operator=(const TSpinLockGuard&) = delete;

private:
  TSpinLock* mLock;
};

// The retry schedule of a contended spin lock: after each failed try, whether the next try
// comes immediately or after yielding the processor. With one hardware thread every failed
// try yields (the holder cannot run while we spin); with more, 15 immediate tries come first
// (5, then 10 more), then rounds of 250 immediate tries with one yield after each round.
class TSpinBackoff {
public:
  explicit TSpinBackoff(int hardwareThreadCount) : mSingleProcessor(hardwareThreadCount <= 1) {}

  // Called after a failed try: true when the caller should yield before its next try.
  bool YieldBeforeNextTry() {
    if (mSingleProcessor) {
      return true;
    }
    // The number of the retry about to come (the first try was the plain exchange).
    const int64_t retry = ++mFailedTries;
    const int firstRoundRetry = kImmediateTries + 1;
    return retry > firstRoundRetry && (retry - firstRoundRetry) % kTriesPerRound == 0;
  }

  static constexpr int kImmediateTries = 5 + 10;
  static constexpr int kTriesPerRound = 250;

private:
  bool mSingleProcessor;
  int64_t mFailedTries = 0;
};

// The number of hardware threads of the machine, read once when the library is loaded.
int HardwareThreadCount();
// Reads the count (the load initialisers call it); tests may impose a count and call it again
// with 0 to read the machine's.
void InitialiseHardwareThreadCount(int imposedCount = 0);
