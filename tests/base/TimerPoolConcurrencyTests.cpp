#include "base/threads/ThreadEvent.h"
#include "base/threads/TimerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kGenerousTimerMilliseconds = 20000;
constexpr int64_t kMillisecond = 1'000'000;

// The pool's clock in these tests: moved by hand, so that due times are exact.
std::atomic<int64_t> gNow{0};
int64_t HandMovedClock() { return gNow.load(); }

class TimerPoolTest : public ::testing::Test {
protected:
  void SetUp() override { gNow = 1000 * kMillisecond; }

  std::shared_ptr<TTimerPool> MakePool() {
    return TTimerConstructor<TTimerPool>::Create(TString("Test Timers"), &HandMovedClock);
  }
};

// What a callback saw, one entry per firing.
struct TFiring {
  int64_t mNow;
  int64_t mNextDue;
};

struct TFiringLog {
  std::mutex mLock;
  std::vector<TFiring> mFirings;
  TThreadEvent mFired;

  void Record(TTimer& timer) {
    {
      std::lock_guard<std::mutex> lock(mLock);
      mFirings.push_back({gNow.load(), timer.NextDueTime()});
    }
    mFired.Signal();
  }
  std::vector<TFiring> Firings() {
    std::lock_guard<std::mutex> lock(mLock);
    return mFirings;
  }
  // The event is a flag: two firings may leave one signal, so the count decides.
  bool WaitForFirings(std::size_t count) {
    while (Firings().size() < count) {
      if (!mFired.Wait(kGenerousTimerMilliseconds)) {
        return false;
      }
    }
    return true;
  }
};

TEST_F(TimerPoolTest, ACallbackThatRanLongerThanItsPeriodSkipsTheMissedPeriods) {
  // What the callback touches outlives the pool, whose destruction waits for a callback that
  // is still running (the last one may still be counting when the test has seen its firing).
  TFiringLog log;
  std::atomic<int> calls{0};
  std::shared_ptr<TTimerPool> pool = MakePool();
  std::shared_ptr<TTimer> timer = pool->CreateTimer(
      [&](TTimer& t) {
        log.Record(t);
        // The first call blocks for 350 ms.
        if (calls.fetch_add(1) == 0) {
          gNow += 350 * kMillisecond;
        }
      },
      100);
  timer->Start();
  ASSERT_EQ(timer->NextDueTime(), 1100 * kMillisecond);

  gNow = 1100 * kMillisecond;
  pool->Wake();
  // Found due again right after the long call: it fires once for the missed periods and moves
  // to the first boundary after that, 400 ms after the blocked call's due time.
  ASSERT_TRUE(log.WaitForFirings(2));
  gNow = 1500 * kMillisecond;
  pool->Wake();
  ASSERT_TRUE(log.WaitForFirings(3));
  timer->Stop();

  const std::vector<TFiring> firings = log.Firings();
  ASSERT_EQ(firings.size(), 3u);
  EXPECT_EQ(firings[0].mNow, 1100 * kMillisecond);
  EXPECT_EQ(firings[0].mNextDue, 1200 * kMillisecond);
  EXPECT_EQ(firings[1].mNow, 1450 * kMillisecond);
  EXPECT_EQ(firings[1].mNextDue, 1500 * kMillisecond);
  EXPECT_EQ(firings[2].mNow, 1500 * kMillisecond);
  EXPECT_EQ(firings[2].mNextDue, 1600 * kMillisecond);
}

TEST_F(TimerPoolTest, APoolWithoutARunningTimerWaitsSixtySeconds) {
  std::shared_ptr<TTimerPool> pool = MakePool();
  TThreadEvent waited;
  std::atomic<int64_t> wakeTime{0};
  pool->SetWaitObserver([&](int64_t wake) {
    wakeTime = wake;
    waited.Signal();
  });
  // The pool may go round its loop more than once for one wake-up (a wake that was pending
  // already) and the event is a flag, so the reported wake time decides, not the signal count.
  const auto waitForWake = [&](int64_t expected) {
    while (wakeTime.load() != expected) {
      if (!waited.Wait(kGenerousTimerMilliseconds)) {
        return false;
      }
    }
    return true;
  };
  std::shared_ptr<TTimer> stopped = pool->CreateTimer([](TTimer&) {}, 5);
  ASSERT_TRUE(waitForWake(gNow.load() + TTimerPool::kIdleWakeNanoseconds));
  gNow += 60'000 * kMillisecond;
  pool->Wake();
  EXPECT_TRUE(waitForWake(gNow.load() + TTimerPool::kIdleWakeNanoseconds));

  // A running timer's due time is the earlier wake.
  stopped->Start();
  EXPECT_TRUE(waitForWake(gNow.load() + 5 * kMillisecond));
  pool->SetWaitObserver(nullptr);
}

TEST_F(TimerPoolTest, StartKeepsARunningTimersDueTimeRestartMovesIt) {
  std::shared_ptr<TTimerPool> pool = MakePool();
  std::shared_ptr<TTimer> timer = pool->CreateTimer([](TTimer&) {}, 100);
  EXPECT_FALSE(timer->IsRunning());
  EXPECT_EQ(timer->NextDueTime(), TTimer::kStopped);
  EXPECT_EQ(timer->Mode(), TTimer::kModeRepeating);
  timer->Start();
  const int64_t due = timer->NextDueTime();
  EXPECT_EQ(due, gNow.load() + 100 * kMillisecond);
  gNow += 30 * kMillisecond;
  timer->Start();
  EXPECT_EQ(timer->NextDueTime(), due);
  timer->Restart();
  EXPECT_EQ(timer->NextDueTime(), gNow.load() + 100 * kMillisecond);
  timer->Stop();
  EXPECT_FALSE(timer->IsRunning());
}

TEST_F(TimerPoolTest, AOneShotTimerFiresOnceAndStops) {
  TFiringLog log;  // outlives the pool: the callback signals after the firing is seen
  std::shared_ptr<TTimerPool> pool = MakePool();
  std::shared_ptr<TTimer> timer = pool->CreateTimer([&](TTimer& t) { log.Record(t); }, 10);
  timer->SetMode(0);
  timer->Start();
  gNow += 10 * kMillisecond;
  pool->Wake();
  ASSERT_TRUE(log.WaitForFirings(1));
  ASSERT_EQ(log.Firings().size(), 1u);
  EXPECT_EQ(log.Firings()[0].mNextDue, TTimer::kStopped);
}

TEST_F(TimerPoolTest, DroppingTheHandleStopsAndUnregistersTheTimerWhileOtherReferencesRemain) {
  std::shared_ptr<TTimerPool> pool = MakePool();
  std::shared_ptr<TTimer> handle = pool->CreateTimer([](TTimer&) {}, 100);
  std::shared_ptr<TTimer> other = handle->shared_from_this();
  handle->Start();
  EXPECT_EQ(pool->RegisteredTimerCount(), 1u);
  handle.reset();
  EXPECT_EQ(pool->RegisteredTimerCount(), 0u);
  EXPECT_FALSE(other->IsRunning());
}

TEST_F(TimerPoolTest, ATimerOutlivingItsPoolStaysHarmless) {
  std::shared_ptr<TTimer> timer;
  {
    std::shared_ptr<TTimerPool> pool = MakePool();
    timer = pool->CreateTimer([](TTimer&) { FAIL() << "fired without a pool"; }, 1);
  }
  timer->Start();
  EXPECT_TRUE(timer->IsRunning());
  timer.reset();
}

// Set on the pool thread by its first callback; its destructor runs when that thread ends.
struct TThreadEndFlag {
  std::atomic<bool>* mEnded = nullptr;
  ~TThreadEndFlag() {
    if (mEnded) {
      mEnded->store(true);
    }
  }
};
thread_local TThreadEndFlag tPoolThreadEnd;

TEST_F(TimerPoolTest, DestroyingThePoolJoinsItsThread) {
  std::atomic<bool> ended{false};
  std::shared_ptr<TTimerPool> pool = MakePool();
  TThreadEvent fired;
  std::shared_ptr<TTimer> timer = pool->CreateTimer(
      [&](TTimer&) {
        tPoolThreadEnd.mEnded = &ended;
        fired.Signal();
      },
      1);
  timer->Start();
  gNow += kMillisecond;
  pool->Wake();
  ASSERT_TRUE(fired.Wait(kGenerousTimerMilliseconds));
  EXPECT_FALSE(ended.load());
  pool.reset();
  EXPECT_TRUE(ended.load());
}

TEST_F(TimerPoolTest, DestroyingThePoolWhileACallbackRunsWaitsForItAndJoinsTheThread) {
  std::atomic<bool> ended{false};
  std::atomic<bool> sawPoolGo{false};
  std::atomic<bool> callbackDone{false};
  std::shared_ptr<TTimerPool> pool = MakePool();
  const std::weak_ptr<TTimerPool> watch = pool;
  TThreadEvent fired;
  std::shared_ptr<TTimer> timer = pool->CreateTimer(
      [&](TTimer&) {
        tPoolThreadEnd.mEnded = &ended;
        fired.Signal();
        // Runs on until the test thread dropped the last reference to the pool. Waited for
        // without a clock: the thread yields its processor between looks.
        for (int tries = 0; !watch.expired() && tries < 100'000'000; ++tries) {
          std::this_thread::yield();
        }
        sawPoolGo = watch.expired();
        callbackDone = true;
      },
      1);
  timer->Start();
  gNow += kMillisecond;
  pool->Wake();
  ASSERT_TRUE(fired.Wait(kGenerousTimerMilliseconds));
  pool.reset();
  // The destructor waited for the callback and for the end of the thread.
  EXPECT_TRUE(sawPoolGo.load());
  EXPECT_TRUE(callbackDone.load());
  EXPECT_TRUE(ended.load());
}

TEST_F(TimerPoolTest, APoolWhoseLastReferenceGoesInItsOwnCallbackLetsItsThreadEnd) {
  std::atomic<bool> ended{false};
  TThreadEvent go;
  TThreadEvent released;
  struct TShared {
    std::shared_ptr<TTimerPool> mPool;
    std::shared_ptr<TTimer> mTimer;
  };
  auto shared = std::make_shared<TShared>();
  shared->mPool = MakePool();
  std::weak_ptr<TTimerPool> watch = shared->mPool;
  shared->mTimer = shared->mPool->CreateTimer(
      [&, shared](TTimer&) {
        tPoolThreadEnd.mEnded = &ended;
        // Once the test holds no reference any more, this is the last one.
        go.Wait(kGenerousTimerMilliseconds);
        shared->mPool.reset();
        released.Signal();
      },
      1);
  shared->mTimer->Start();
  std::shared_ptr<TTimerPool> wake = watch.lock();
  gNow += kMillisecond;
  wake->Wake();
  wake.reset();
  go.Signal();
  ASSERT_TRUE(released.Wait(kGenerousTimerMilliseconds));
  // The pool dies on its own thread once the callbacks are done, and that thread ends by
  // itself. Waited for without a clock: the thread yields its processor between looks.
  for (int tries = 0; !ended.load() && tries < 100'000'000; ++tries) {
    std::this_thread::yield();
  }
  EXPECT_TRUE(ended.load());
  EXPECT_TRUE(watch.expired());
  shared->mTimer.reset();
}

}  // namespace
