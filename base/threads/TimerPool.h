#pragma once

// TTimerPool: one background thread that fires any number of TTimer objects at millisecond
// periods, independent of the GUI frame loop and of the host's callbacks (the scripting
// engine's watchdog interrupts scripts that run too long with one).
//
// Pools and timers are shared objects (std::shared_ptr) made through TTimerConstructor<T>. A
// timer holds only a weak reference to its pool, and it is registered with the pool for as
// long as the TTimerPoolUserHandle that CreateTimer made for it exists: the shared pointer that
// CreateTimer answers keeps that handle alive, so dropping the last copy of it stops the timer
// and takes it out of the pool, even while other references to the timer remain. Timers that
// outlive their pool never fire.
//
// A repeating timer that is due fires once and moves to the first period boundary after the
// time it was found due: periods missed while a callback ran long are skipped, not fired in a
// row. A pool without a due timer wakes every 60 s and goes back to waiting.
//
// Threads: Start, Restart and Stop may be called from any thread and wake the pool thread, so
// that an earlier due time takes effect at once. Callbacks run on the pool thread holding no
// lock. The pool's mutex guards its list; each timer's mutex guards its due time and period,
// and the pool thread holds a timer's mutex inside the pool's only for one read. Destroying a
// pool joins its thread, after the callback that may be running; when the last reference goes
// on the pool thread itself (inside a callback) the thread is let go instead, fires nothing
// more and ends on its own.

#include "base/text/String.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <forward_list>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

class TTimer;
class TTimerPool;

template <class T>
class TTimerConstructor {
public:
  template <class... TArguments>
  static std::shared_ptr<T> Create(TArguments&&... arguments) {
    return std::shared_ptr<T>(new T(std::forward<TArguments>(arguments)...));
  }
};

class TTimer : public std::enable_shared_from_this<TTimer> {
public:
  using TCallback = std::function<void(TTimer& timer)>;

  // The due time of a stopped timer.
  static constexpr int64_t kStopped = INT64_MAX;
  // The mode every timer is built with; any other mode fires once and stops.
  static constexpr int32_t kModeRepeating = 1;

  // Starts a stopped timer: due one period from now. A running timer keeps its due time.
  void Start();
  // Due one period from now, running or not.
  void Restart();
  void Stop();

  bool IsRunning() const { return NextDueTime() != kStopped; }
  // Nanoseconds on the pool's clock; kStopped while stopped.
  int64_t NextDueTime() const;
  int64_t PeriodMilliseconds() const;
  int32_t Mode() const;
  void SetMode(int32_t mode);

private:
  friend class TTimerConstructor<TTimer>;
  friend class TTimerPool;
  friend class TTimerPoolUserHandle;

  TTimer(std::weak_ptr<TTimerPool> pool, TCallback callback, int64_t periodMilliseconds);
  // Due now + period, on the pool's clock.
  void SetDueFromNow();
  void WakePool() const;
  // The pool thread's step for a due timer: the next due time, then the callback.
  void Fire(int64_t now);

  mutable std::mutex mLock;
  int64_t mNext = kStopped;
  int64_t mPeriod = 0;
  int32_t mMode = kModeRepeating;
  TCallback mCallback;
  std::weak_ptr<TTimerPool> mPool;
};

// Registers its timer with the timer's pool while it exists.
class TTimerPoolUserHandle {
public:
  explicit TTimerPoolUserHandle(std::shared_ptr<TTimer> timer);
  ~TTimerPoolUserHandle();
  TTimerPoolUserHandle(const TTimerPoolUserHandle&) = delete;
  TTimerPoolUserHandle& operator=(const TTimerPoolUserHandle&) = delete;

  TTimer* Timer() const { return mTimer.get(); }

private:
  std::shared_ptr<TTimer> mTimer;
};

class TTimerPool : public std::enable_shared_from_this<TTimerPool> {
public:
  // Nanoseconds; the steady clock unless a test gives its own.
  using TClock = int64_t (*)();

  static constexpr int64_t kIdleWakeNanoseconds = 60'000'000'000;
  // The longest single wait (ten days); the pool compares the clock again after it.
  static constexpr int64_t kLongestWaitNanoseconds = 864'000'000'000'000;

  ~TTimerPool();
  TTimerPool(const TTimerPool&) = delete;
  TTimerPool& operator=(const TTimerPool&) = delete;

  // A stopped repeating timer of this pool, registered with it; the answer keeps the timer's
  // user handle alive.
  std::shared_ptr<TTimer> CreateTimer(TTimer::TCallback callback, int64_t periodMilliseconds);

  const TString& Name() const { return mName; }
  int64_t Now() const { return mClock(); }
  std::size_t RegisteredTimerCount() const;

  // Makes the pool thread look at its timers again (tests that move their own clock).
  void Wake();
  // Called on the pool thread, under the pool's mutex, whenever it is about to wait, with the
  // time it waits for (tests). Null: none.
  void SetWaitObserver(std::function<void(int64_t wakeTime)> observer);

  static int64_t SteadyClockNanoseconds();

private:
  friend class TTimerConstructor<TTimerPool>;
  friend class TTimer;
  friend class TTimerPoolUserHandle;

  // Starts the pool thread; a failed start throws std::system_error.
  explicit TTimerPool(const TString& name, TClock clock = nullptr);

  void Register(const std::shared_ptr<TTimer>& timer);
  void Unregister(const TTimer* timer);
  void ThreadMain();

  mutable std::mutex mLock;
  std::condition_variable mWakeUp;
  bool mWakePending = false;
  // Newest first.
  std::forward_list<std::shared_ptr<TTimer>> mTimers;
  std::atomic<uint8_t> mRunning{0};
  std::function<void(int64_t)> mWaitObserver;
  // Points into the pool thread's stack while it runs callbacks: set when the pool died there.
  bool* mDestroyedOnPoolThread = nullptr;
  const TString mName;
  const TClock mClock;
  std::thread mThread;
};
