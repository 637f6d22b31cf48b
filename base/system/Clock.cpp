#include "base/system/Clock.h"

#include "base/core/CriticalSection.h"
#include "base/core/LogEntry.h"
#include "base/text/String.h"

#include <atomic>
#include <ctime>

namespace {

constexpr int64_t kNanosecondsPerSecond = 1000000000;

bool QueryMonotonicFrequency(int64_t* frequency) {
  timespec resolution{};
  if (clock_getres(CLOCK_MONOTONIC, &resolution) != 0) {
    return false;
  }
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
    return false;
  }
  *frequency = kNanosecondsPerSecond;
  return true;
}

int64_t ReadMonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

constexpr TStopwatchClock kSystemClock{QueryMonotonicFrequency, ReadMonotonicNanoseconds, SystemTickCount};

std::atomic<const TStopwatchClock*> gClock{&kSystemClock};

// The one-time check of the counter: tested without the lock first, then again under it.
std::atomic<bool> gInitialised{false};
bool gUseCounter = false;
int64_t gFrequency = 0;
TCriticalSection gInitialisationLock;

void InitialiseOnce() {
  if (gInitialised.load(std::memory_order_acquire)) {
    return;
  }
  bool fallingBack = false;
  {
    TCriticalSection::TScopedLock lock(gInitialisationLock);
    if (gInitialised.load(std::memory_order_relaxed)) {
      return;
    }
    int64_t frequency = 0;
    gUseCounter = gClock.load()->mQueryFrequency(&frequency) && frequency > 0;
    gFrequency = gUseCounter ? frequency : 0;
    fallingBack = !gUseCounter;
    gInitialised.store(true, std::memory_order_release);
  }
  // Told once the check is done: the log's first entry makes the log, whose own stopwatch would
  // otherwise run the check again on this thread and tell it twice.
  if (fallingBack) {
    WriteLogEntry(
        TString("Timer"),
        TString("Can't use 'QueryPerformance' counters. Falling back to a low resolution timer..."));
  }
}

}  // namespace

uint32_t SystemTickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t milliseconds =
      static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(milliseconds);
}

void SetStopwatchClock(const TStopwatchClock* clock) {
  TCriticalSection::TScopedLock lock(gInitialisationLock);
  gClock.store(clock ? clock : &kSystemClock);
  gInitialised.store(false, std::memory_order_release);
}

TStopwatch::TStopwatch() {
  InitialiseOnce();
  Restart();
}

void TStopwatch::Restart() {
  const TStopwatchClock* clock = gClock.load(std::memory_order_relaxed);
  mStart = gUseCounter ? clock->mReadCounter() : static_cast<int64_t>(clock->mReadTickCount());
}

uint32_t TStopwatch::RestartAndReadTickCount() {
  const TStopwatchClock* clock = gClock.load(std::memory_order_relaxed);
  if (clock != &kSystemClock || !gUseCounter) {
    Restart();
    return SystemTickCount();
  }
  // The same milliseconds SystemTickCount takes from the same reading: seconds × 1000 plus the
  // whole milliseconds of the nanoseconds.
  mStart = ReadMonotonicNanoseconds();
  return static_cast<uint32_t>(static_cast<uint64_t>(mStart) / 1000000u);
}

float TStopwatch::ElapsedMilliseconds() const {
  const TStopwatchClock* clock = gClock.load(std::memory_order_relaxed);
  if (gUseCounter) {
    const int64_t now = clock->mReadCounter();
    return static_cast<float>(static_cast<double>(now - mStart) / static_cast<double>(gFrequency) * 1000.0);
  }
  // The difference is taken on the 32-bit tick count itself, so that a start before the
  // count wrapped and a reading after it still give the true, small distance.
  const uint32_t now = clock->mReadTickCount();
  return static_cast<float>(static_cast<uint32_t>(now - static_cast<uint32_t>(mStart)));
}
