/*
 * Turns the monotonic clock's reported resolution into whole milliseconds and caps the requested
 * period with it, once, in the constructor.
 */
#include "base/threads/TimerResolutionRequest.h"

#include "base/core/LogEntry.h"
#include "base/text/String.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

int TTimerResolutionRequest::SystemMinimumPeriod() {
  timespec resolution{};
  if (clock_getres(CLOCK_MONOTONIC, &resolution) != 0) {
    return 1;
  }
  const long long nanoseconds = static_cast<long long>(resolution.tv_sec) * 1000000000LL + resolution.tv_nsec;
  // Rounds up: 1 ns counts as 1 ms, 4,000,001 ns as 5.
  const long long milliseconds = (nanoseconds + 999999LL) / 1000000LL;
  return milliseconds < 1 ? 1 : static_cast<int>(milliseconds);
}

TTimerResolutionRequest::TTimerResolutionRequest(int periodMilliseconds) {
  int period = periodMilliseconds;
  const int minimum = SystemMinimumPeriod();
  if (minimum < period) {
    period = minimum;
  }
  // The minimum is never below 1, so only the request itself can fail here; mPeriod then keeps its
  // -1.
  if (period < 1) {
    char text[96];
    std::snprintf(text, sizeof(text), "FAILED to increase Windows system timer resolution (Error :%d)",
                  EINVAL);
    WriteLogEntry(TString("System"), TString(text));
    return;
  }
  mPeriod = period;
}
