#pragma once

// What the shell timer tests share: the thread system of one instance whose GUI role the test
// thread gives up (as a host thread between calls), clients that count what the timer does
// for them, and waiting for timer ticks and for events without sleeping.

#include "base/globals/GlobalStorage.h"
#include "base/threads/ThreadManager.h"
#include "hosting/shell/ShellIdleTimers.h"
#include "tests/document/ObservationTestSupport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// Counts the ticks of the timer thread and lets a test wait for some.
class TShellTimerTicks {
public:
  TShellTimerTicks() {
    Count() = 0;
    SetShellTimerTickObserver(&OnTick);
  }
  ~TShellTimerTicks() { SetShellTimerTickObserver(nullptr); }
  // True when `ticks` more ticks came within the time.
  bool WaitFor(int ticks, std::chrono::milliseconds within = std::chrono::milliseconds(2000)) {
    std::unique_lock<std::mutex> lock(Lock());
    const int64_t target = Count() + ticks;
    return Changed().wait_for(lock, within, [target] { return Count() >= target; });
  }

private:
  static void OnTick() {
    {
      const std::lock_guard<std::mutex> lock(Lock());
      ++Count();
    }
    Changed().notify_all();
  }
  static int64_t& Count() {
    static int64_t count = 0;
    return count;
  }
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static std::condition_variable& Changed() {
    static std::condition_variable changed;
    return changed;
  }
};

// A one-shot event a test waits for.
class TShellTimerEvent {
public:
  void Signal() {
    {
      const std::lock_guard<std::mutex> lock(mLock);
      mSignalled = true;
    }
    mChanged.notify_all();
  }
  bool WaitFor(std::chrono::milliseconds within) {
    std::unique_lock<std::mutex> lock(mLock);
    return mChanged.wait_for(lock, within, [this] { return mSignalled; });
  }
  bool IsSignalled() {
    const std::lock_guard<std::mutex> lock(mLock);
    return mSignalled;
  }

private:
  std::mutex mLock;
  std::condition_variable mChanged;
  bool mSignalled = false;
};

class TCountingShellClient : public TShellIdleClient {
public:
  explicit TCountingShellClient(int32_t storage) : mStorage(storage) {}
  int32_t IdleStorageIndex() const override { return mStorage; }
  bool RunEditorIdle() override {
    mServes.fetch_add(1);
    return false;
  }
  void OnIdleTick() override {
    mIdleSteps.fetch_add(1);
    mIdleInGuiRole = mIdleInGuiRole && CurrentThreadRole() == kThreadRoleGui;
  }
  std::atomic<int> mServes{0};
  std::atomic<int> mIdleSteps{0};
  std::atomic<bool> mIdleInGuiRole{true};

private:
  int32_t mStorage;
};

class ShellTimerTest : public ObservationTest {
protected:
  void SetUp() override {
    ObservationTest::SetUp();
    // Between host calls no thread serves the GUI role.
    TThreadManager::Instance()->LeaveRole(kThreadRoleGui);
  }
  void TearDown() override {
    TThreadManager::Instance()->EnterRole(kThreadRoleGui);
    PumpUntilIdle();
    ObservationTest::TearDown();
  }
};
