#pragma once

// THotPlugWatch: coalesces the device events of a burst (devices plugged in or removed) into
// one rescan, due once no event came for the quiet time (a little over a second). Events may
// come on any thread; the owner asks from its idle processing (GUI) whether a rescan is due.
// The clock can be replaced (tests move time by hand).

#include <atomic>

class THotPlugWatch {
public:
  // Milliseconds on any scale.
  using TClock = double (*)();
  static constexpr double kQuietMilliseconds = 1000.0;

  THotPlugWatch();

  // Null restores the system's monotonic clock.
  void SetClock(TClock clock);
  // An event: pending from now, the quiet time counted from now.
  void Signal();
  // True once per burst: an event is pending and the quiet time has passed since the latest.
  // The pending event is taken either way then.
  bool TakeDue();
  bool IsPending() const { return mPending.load(std::memory_order_acquire); }

private:
  double Now() const;

  std::atomic<TClock> mClock{nullptr};
  std::atomic<double> mLatestEvent{0.0};
  std::atomic<bool> mPending{false};
};
