#pragma once

// TPollingThread: the thread of a driver that feeds its device from a loop of its own (the
// DirectSound and the dummy driver), and the two flags that its start and stop turn on:
// whether the loop is to go on, and whether the thread is still inside it.
//
// The thread starts time critical without a role and takes the Audio role itself around the
// loop (time critical without a role is the Audio role's real-time level as well), so that it
// has left the role when it reports that it left its loop, and a restart never has two threads
// in the role. The inside flag is set before the thread exists, so that a stop right after the
// start waits for it, and clearing it is the thread's last touch of its driver: a stop, a
// restart or the destructor may go on once it is clear. A stop that gives up on the thread
// (the stop wait ran out) leaves it inside: the driver keeps what it uses until it left.
//
//   bool started = mPolling.Start([](void* driver) { static_cast<TDriver*>(driver)->Loop(); },
//                                 this, TString(u"Driver Audio"));
//   ...in the loop: while (mPolling.KeepsPolling()) { ...; mWakeEvent.Wait(1); }
//   if (!mPolling.Stop(mWakeEvent, kInterval, mStopWaitMilliseconds)) { ...log the timeout... }

#include "base/text/String.h"
#include "base/threads/ThreadEvent.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>

class TPollingThread {
public:
  using TLoop = void (*)(void* driver);
  // A stop that waits for as long as the thread takes (a destructor's).
  static constexpr float kNoTimeout = std::numeric_limits<float>::infinity();

  // Runs `loop(driver)` on a new thread of that name until the loop returns; false, with both
  // flags clear again, when no thread could be started.
  bool Start(TLoop loop, void* driver, const TString& name);
  // Asks the loop to end; also where none runs.
  void RequestStop() { mKeepPolling.exchange(0, std::memory_order_acq_rel); }
  bool KeepsPolling() const { return mKeepPolling.load(std::memory_order_acquire) != 0; }
  // True while a thread is inside its loop (also one abandoned at a stop).
  bool IsInside() const { return mInLoop.load(std::memory_order_acquire) != 0; }
  // Asks the loop to end and waits until the thread left it, signalling `wake` and sleeping
  // `interval` between looks. False when it was still inside after `timeoutMilliseconds`.
  bool Stop(TThreadEvent& wake, std::chrono::milliseconds interval, float timeoutMilliseconds = kNoTimeout);

private:
  static uint32_t ThreadFunction(void* argument);

  std::atomic<uint8_t> mKeepPolling{0};
  std::atomic<uint8_t> mInLoop{0};
  // Written before the thread exists, read by it.
  TLoop mLoop = nullptr;
  void* mDriver = nullptr;
};
