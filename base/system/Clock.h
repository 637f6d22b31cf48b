#pragma once

// TStopwatch: milliseconds elapsed since a start point, on the monotonic clock.
//
// The first stopwatch of the process checks once (under a lock) that the high-resolution
// clock works; when it does not, every stopwatch falls back to a millisecond tick count from
// then on. Each stopwatch object belongs to one thread; reading the clock takes no lock and
// allocates nothing, so the audio thread may use one.

#include <cstdint>

class TStopwatch {
public:
  TStopwatch();

  // Starts counting again from now.
  void Restart();
  // Restart, returning SystemTickCount() as of that moment: one clock reading serves both on
  // the system clock (with a replaced clock, the restart reads it and the tick count is read
  // apart, as the two calls would).
  uint32_t RestartAndReadTickCount();

  // Milliseconds since the start (or the last Restart). Never negative.
  float ElapsedMilliseconds() const;

private:
  // A counter reading, or a millisecond tick count in fallback mode.
  int64_t mStart = 0;
};

// The clock the stopwatches read. Tests replace it to drive the fallback mode and a wrapping
// tick count; null restores the system clock. Replacing it forgets the one-time check, so the
// next stopwatch checks the new clock again.
struct TStopwatchClock {
  // Counts per second of the high-resolution counter; false when the counter is unusable.
  bool (*mQueryFrequency)(int64_t* frequency);
  int64_t (*mReadCounter)();
  // The 32-bit millisecond tick count of the fallback mode (it wraps after 49.7 days).
  uint32_t (*mReadTickCount)();
};
void SetStopwatchClock(const TStopwatchClock* clock);

// The 32-bit millisecond tick count of the system (monotonic, wraps).
uint32_t SystemTickCount();
