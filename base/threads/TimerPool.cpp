#include "base/threads/TimerPool.h"

#include "base/threads/Thread.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr int64_t kNanosecondsPerMillisecond = 1'000'000;

// A period below one millisecond would make a repeating timer due again at once, forever.
int64_t UsablePeriod(int64_t periodMilliseconds) { return std::max<int64_t>(periodMilliseconds, 1); }

}  // namespace

// ---- TTimer

TTimer::TTimer(std::weak_ptr<TTimerPool> pool, TCallback callback, int64_t periodMilliseconds)
    : mPeriod(UsablePeriod(periodMilliseconds)), mCallback(std::move(callback)), mPool(std::move(pool)) {}

void TTimer::SetDueFromNow() {
  const std::shared_ptr<TTimerPool> pool = mPool.lock();
  const int64_t now = pool ? pool->Now() : TTimerPool::SteadyClockNanoseconds();
  mNext = now + mPeriod * kNanosecondsPerMillisecond;
}

void TTimer::Start() {
  {
    std::lock_guard<std::mutex> lock(mLock);
    if (mNext != kStopped) {
      return;
    }
    SetDueFromNow();
  }
  WakePool();
}

void TTimer::Restart() {
  {
    std::lock_guard<std::mutex> lock(mLock);
    SetDueFromNow();
  }
  WakePool();
}

void TTimer::Stop() {
  {
    std::lock_guard<std::mutex> lock(mLock);
    mNext = kStopped;
  }
  WakePool();
}

int64_t TTimer::NextDueTime() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mNext;
}

int64_t TTimer::PeriodMilliseconds() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mPeriod;
}

int32_t TTimer::Mode() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mMode;
}

void TTimer::SetMode(int32_t mode) {
  std::lock_guard<std::mutex> lock(mLock);
  mMode = mode;
}

void TTimer::WakePool() const {
  if (const std::shared_ptr<TTimerPool> pool = mPool.lock()) {
    pool->Wake();
  }
}

void TTimer::Fire(int64_t now) {
  {
    std::lock_guard<std::mutex> lock(mLock);
    // Stopped or moved into the future since the pool found it due: not due any more.
    if (mNext == kStopped || mNext > now) {
      return;
    }
    if (mMode == kModeRepeating) {
      const int64_t missed = ((now - mNext) / kNanosecondsPerMillisecond) / mPeriod;
      mNext += (missed + 1) * mPeriod * kNanosecondsPerMillisecond;
    } else {
      mNext = kStopped;
    }
  }
  // The callback is fixed at construction, so it is called without the lock.
  if (mCallback) {
    mCallback(*this);
  }
}

// ---- TTimerPoolUserHandle

TTimerPoolUserHandle::TTimerPoolUserHandle(std::shared_ptr<TTimer> timer) : mTimer(std::move(timer)) {
  if (const std::shared_ptr<TTimerPool> pool = mTimer->mPool.lock()) {
    pool->Register(mTimer);
  }
}

TTimerPoolUserHandle::~TTimerPoolUserHandle() {
  mTimer->Stop();
  if (const std::shared_ptr<TTimerPool> pool = mTimer->mPool.lock()) {
    pool->Unregister(mTimer.get());
  }
}

// ---- TTimerPool

TTimerPool::TTimerPool(const TString& name, TClock clock)
    : mName(name), mClock(clock ? clock : &SteadyClockNanoseconds) {
  // Raised before the thread exists, so that a pool destroyed before its thread got going
  // cannot have the flag raised again behind its back.
  mRunning.store(1, std::memory_order_release);
  mThread = std::thread([this] { ThreadMain(); });
}

TTimerPool::~TTimerPool() {
  std::forward_list<std::shared_ptr<TTimer>> released;
  bool onPoolThread = false;
  {
    std::lock_guard<std::mutex> lock(mLock);
    mRunning.store(0, std::memory_order_release);
    released.swap(mTimers);
    mWakePending = true;
    onPoolThread = std::this_thread::get_id() == mThread.get_id();
    if (onPoolThread && mDestroyedOnPoolThread) {
      *mDestroyedOnPoolThread = true;
    }
  }
  mWakeUp.notify_all();
  // The timers go outside the lock: their callbacks may hold anything.
  released.clear();
  if (onPoolThread) {
    // Joining itself would deadlock: the thread sees the flag above and ends by itself,
    // touching nothing of the pool any more.
    mThread.detach();
  } else if (mThread.joinable()) {
    mThread.join();
  }
}

std::shared_ptr<TTimer> TTimerPool::CreateTimer(TTimer::TCallback callback, int64_t periodMilliseconds) {
  std::shared_ptr<TTimer> timer =
      TTimerConstructor<TTimer>::Create(weak_from_this(), std::move(callback), periodMilliseconds);
  std::shared_ptr<TTimerPoolUserHandle> handle = std::make_shared<TTimerPoolUserHandle>(timer);
  // Users hold the handle; they see the timer.
  return std::shared_ptr<TTimer>(handle, handle->Timer());
}

std::size_t TTimerPool::RegisteredTimerCount() const {
  std::lock_guard<std::mutex> lock(mLock);
  return static_cast<std::size_t>(std::distance(mTimers.begin(), mTimers.end()));
}

void TTimerPool::Wake() {
  {
    std::lock_guard<std::mutex> lock(mLock);
    mWakePending = true;
  }
  mWakeUp.notify_all();
}

void TTimerPool::SetWaitObserver(std::function<void(int64_t wakeTime)> observer) {
  std::lock_guard<std::mutex> lock(mLock);
  mWaitObserver = std::move(observer);
}

int64_t TTimerPool::SteadyClockNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void TTimerPool::Register(const std::shared_ptr<TTimer>& timer) {
  {
    std::lock_guard<std::mutex> lock(mLock);
    mTimers.remove(timer);
    mTimers.push_front(timer);
    mWakePending = true;
  }
  mWakeUp.notify_all();
}

void TTimerPool::Unregister(const TTimer* timer) {
  std::forward_list<std::shared_ptr<TTimer>> released;
  std::lock_guard<std::mutex> lock(mLock);
  for (auto before = mTimers.before_begin(); std::next(before) != mTimers.end();) {
    if (std::next(before)->get() == timer) {
      released.splice_after(released.before_begin(), mTimers, before);
    } else {
      ++before;
    }
  }
}

void TTimerPool::ThreadMain() {
  if (!mName.IsEmpty() && HasThreadDescriptions()) {
    SetCurrentThreadDescription(mName);
  }
  std::vector<std::shared_ptr<TTimer>> due;
  std::unique_lock<std::mutex> lock(mLock);
  while (mRunning.load(std::memory_order_acquire) != 0) {
    const int64_t now = Now();
    int64_t wake = now + kIdleWakeNanoseconds;
    for (const std::shared_ptr<TTimer>& timer : mTimers) {
      const int64_t next = timer->NextDueTime();
      if (now < next) {
        wake = std::min(wake, next);
      } else {
        due.push_back(timer);
      }
    }
    if (due.empty()) {
      if (mWaitObserver) {
        mWaitObserver(wake);
      }
      if (!mWakePending) {
        const int64_t wait = std::clamp<int64_t>(wake - now, 0, kLongestWaitNanoseconds);
        mWakeUp.wait_for(lock, std::chrono::nanoseconds(wait),
                         [this] { return mWakePending || mRunning.load(std::memory_order_acquire) == 0; });
      }
      mWakePending = false;
      continue;
    }

    // A pool that dies on another thread meanwhile waits in its destructor for this thread,
    // so its members outlive the callbacks. One that dies here, in a callback that dropped its
    // last reference, sets the flag: then nothing of it may be touched any more.
    bool destroyedHere = false;
    mDestroyedOnPoolThread = &destroyedHere;
    lock.unlock();
    for (const std::shared_ptr<TTimer>& timer : due) {
      timer->Fire(now);
      if (destroyedHere) {
        // The other due timers belong to a dead pool now: they do not fire.
        due.clear();
        return;
      }
    }
    // The last reference to a timer may be the last one to the pool (held by its callback).
    due.clear();
    if (destroyedHere) {
      return;
    }
    lock.lock();
    mDestroyedOnPoolThread = nullptr;
  }
}
