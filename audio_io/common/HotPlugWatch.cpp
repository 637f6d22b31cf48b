/*
 * Turns bursts of device-change signals into a single notice, given once no signal has come for
 * the quiet time.
 */
#include "audio_io/common/HotPlugWatch.h"

#include <chrono>

namespace {

double SteadyMilliseconds() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

THotPlugWatch::THotPlugWatch() { mClock.store(&SteadyMilliseconds, std::memory_order_release); }

void THotPlugWatch::SetClock(TClock clock) {
  // Null brings back the steady clock, so there is always a function to call.
  mClock.store(clock ? clock : &SteadyMilliseconds, std::memory_order_release);
}

double THotPlugWatch::Now() const { return mClock.load(std::memory_order_acquire)(); }

void THotPlugWatch::Signal() {
  // The time is stored before the flag, so a reader that sees the flag also sees this time or a
  // later one.
  mLatestEvent.store(Now(), std::memory_order_release);
  mPending.store(true, std::memory_order_release);
}

bool THotPlugWatch::TakeDue() {
  if (!mPending.load(std::memory_order_acquire) ||
      Now() - mLatestEvent.load(std::memory_order_acquire) <= kQuietMilliseconds) {
    return false;
  }
  // With several callers at once, the exchange lets only one take the notice.
  return mPending.exchange(false, std::memory_order_acq_rel);
}
