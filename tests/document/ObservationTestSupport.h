#pragma once

// Observers that record what they are told, and a fixture with the thread system up whose
// queues the test thread pumps: asynchronous delivery is checked by running every role's
// pending commands until none is left, never by waiting.

#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/Observable.h"
#include "tests/base/ThreadSystemFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

struct TRecordedCall {
  TObservable* mSender;
  int mCode;
  // The role of the thread that ran the notifier, and GetNotificationSourceRole there.
  int mThreadRole;
  int mSourceRole;
  bool operator==(const TRecordedCall&) const = default;
};

// Counts the recording observers alive and the roles of the threads that deleted them.
struct TObserverCensus {
  static inline std::atomic<int> sAlive{0};
  static inline std::atomic<int> sDeletedOutsideGui{0};
};

class TRecordingObserver : public TObserver {
public:
  explicit TRecordingObserver(EThreadRole role, bool* deleted = nullptr) : TObserver(role), mDeleted(deleted) {
    ++TObserverCensus::sAlive;
  }
  ~TRecordingObserver() override {
    --TObserverCensus::sAlive;
    if (CurrentThreadRole() != kThreadRoleGui) {
      ++TObserverCensus::sDeletedOutsideGui;
    }
    if (mDeleted) {
      *mDeleted = true;
    }
  }

  void OnNotify(TObservable* sender, int code) {
    std::lock_guard<std::mutex> lock(mCallsLock);
    mCalls.push_back({sender, code, CurrentThreadRole(), GetNotificationSourceRole()});
  }
  // A second member function, so that one observer can attach two different notifiers.
  void OnOther(TObservable* sender, int code) { OnNotify(sender, code + 100); }

  std::vector<TRecordedCall> Calls() const {
    std::lock_guard<std::mutex> lock(mCallsLock);
    return mCalls;
  }
  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const TRecordedCall& call : Calls()) {
      codes.push_back(call.mCode);
    }
    return codes;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mCallsLock);
    mCalls.clear();
  }

private:
  mutable std::mutex mCallsLock;
  std::vector<TRecordedCall> mCalls;
  bool* mDeleted;
};

// A thread acting in a role that serves its queues until it is stopped, as a running audio
// thread does at the start of each block; it has started serving when the constructor returns.
// Between two drains it waits on a condition for a fifth of a millisecond (a stop wakes it at
// once) instead of spinning: on a machine of two processors a spinning thread takes the
// processor from the thread whose posts it waits for. Stop drains once more.
class TServingRoleThread {
public:
  static constexpr std::chrono::microseconds kServingInterval{200};

  explicit TServingRoleThread(EThreadRole role)
      : mThread([this, role] {
          const TScopedThreadRole as(role);
          {
            const std::lock_guard<std::mutex> lock(mLock);
            mServing = true;
          }
          mChanged.notify_all();
          for (;;) {
            TThreadCommunicator::Instance()->ProcessCommands();
            std::unique_lock<std::mutex> lock(mLock);
            if (mChanged.wait_for(lock, kServingInterval, [this] { return mStop; })) {
              break;
            }
          }
          TThreadCommunicator::Instance()->ProcessCommands();
        }) {
    std::unique_lock<std::mutex> lock(mLock);
    mChanged.wait(lock, [this] { return mServing; });
  }
  ~TServingRoleThread() { Stop(); }
  TServingRoleThread(const TServingRoleThread&) = delete;
  TServingRoleThread& operator=(const TServingRoleThread&) = delete;

  void Stop() {
    {
      const std::lock_guard<std::mutex> lock(mLock);
      mStop = true;
    }
    mChanged.notify_all();
    if (mThread.joinable()) {
      mThread.join();
    }
  }

private:
  std::mutex mLock;
  std::condition_variable mChanged;
  bool mStop = false;
  bool mServing = false;
  std::thread mThread;
};

class ObservationTest : public ThreadSystemTest {
protected:
  void SetUp() override {
    ThreadSystemTest::SetUp();
    // Flushes to roles that nobody serves run at once in the caller.
    Communicator().SetWaitTimes(0.0f, TCommandQueue::kIdleWaitTimeoutMilliseconds);
  }

  // Runs, role by role on this thread, every pending command until no queue holds one.
  static void PumpUntilIdle() {
    for (int pass = 0; pass < 64 && AnyCommandPending(); ++pass) {
      for (EThreadRole role : kThreadRoles) {
        PumpRole(role);
      }
    }
    ASSERT_FALSE(AnyCommandPending());
  }

  // One drain of the role's queues, on this thread acting in the role.
  static void PumpRole(EThreadRole role) {
    const TScopedThreadRole as(role);
    Communicator().ProcessCommands();
  }

  static bool AnyCommandPending() {
    for (int sender = kThreadRoleNone; sender < kThreadRoleCount; ++sender) {
      for (EThreadRole target : kThreadRoles) {
        if (Communicator().Queue(ThreadRoleFromNumber(sender), target).IsPending()) {
          return true;
        }
      }
    }
    return false;
  }
};
