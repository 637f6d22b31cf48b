/*
 * Runs a driver's loop on a thread of its own and ends it through two atomic flags, one asking the
 * loop to stop and one telling that the thread has left it.
 */
#include "audio_io/audio/PollingThread.h"

#include "base/system/Clock.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadManager.h"

#include <thread>

bool TPollingThread::Start(TLoop loop, void* driver, const TString& name) {
  mLoop = loop;
  mDriver = driver;
  mKeepPolling.exchange(1, std::memory_order_acq_rel);
  mInLoop.exchange(1, std::memory_order_acq_rel);
  if (StartThread(&ThreadFunction, this, kThreadRoleNone, kThreadPriorityTimeCritical, name) != 0) {
    return true;
  }
  mInLoop.exchange(0, std::memory_order_acq_rel);
  mKeepPolling.exchange(0, std::memory_order_acq_rel);
  return false;
}

bool TPollingThread::Stop(TThreadEvent& wake, std::chrono::milliseconds interval, float timeoutMilliseconds) {
  RequestStop();
  const TStopwatch stopwatch;
  while (IsInside()) {
    // With the default infinite timeout this is never true, so the wait has no limit.
    if (stopwatch.ElapsedMilliseconds() > timeoutMilliseconds) {
      return false;
    }
    // Signalled on every pass, since the loop may have gone back to waiting after an earlier
    // signal.
    wake.Signal();
    std::this_thread::sleep_for(interval);
  }
  return true;
}

uint32_t TPollingThread::ThreadFunction(void* argument) {
  TPollingThread* thread = static_cast<TPollingThread*>(argument);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    thread->mLoop(thread->mDriver);
  }
  thread->mInLoop.exchange(0, std::memory_order_acq_rel);
  return 0;
}
