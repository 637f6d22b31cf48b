#include "ThreadSystemFixture.h"

#include "base/core/CriticalSection.h"
#include "base/threads/ScopeGuards.h"
#include "base/threads/SpinLock.h"
#include "base/threads/ThreadEvent.h"
#include "base/threads/ThreadManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using ThreadRolesConcurrencyTest = ThreadSystemTest;

TEST_F(ThreadRolesConcurrencyTest, EveryThreadHasItsOwnRole) {
  int freshRole = -2;
  std::string freshName;
  int fileRole = -2;
  std::thread([&] {
    freshRole = CurrentThreadRole();
    freshName = Manager().CurrentRoleName();
    Manager().EnterRole(kThreadRoleFile);
    fileRole = CurrentThreadRole();
  }).join();
  EXPECT_EQ(freshRole, kThreadRoleNone);
  EXPECT_EQ(freshName, "???");
  EXPECT_EQ(fileRole, kThreadRoleFile);
  // The thread ended but the FILE role stays marked served until someone leaves it.
  EXPECT_TRUE(Manager().IsRoleServed(kThreadRoleFile));
  EXPECT_EQ(CurrentThreadRole(), kThreadRoleGui);
  Manager().LeaveRole(kThreadRoleFile);
  Manager().EnterRole(kThreadRoleGui);
}

TEST_F(ThreadRolesConcurrencyTest, AudioSlavesGetTheLowestFreeIndex) {
  std::atomic<int> step{0};
  int indexA = -1;
  int indexB = -1;
  int indexC = -1;
  std::thread a([&] {
    TScopedAudioSlave slave;
    indexA = slave.SlaveIndex();
    step = 1;
    while (step.load() != 2) {
      std::this_thread::yield();
    }
  });
  while (step.load() != 1) {
    std::this_thread::yield();
  }
  std::thread b([&] {
    TScopedAudioSlave slave;
    indexB = slave.SlaveIndex();
    EXPECT_EQ(Manager().AudioSlaveCount(), 2);
    step = 2;  // A ends while B still runs
    a.join();
    std::thread c([&] {
      TScopedAudioSlave slave;
      indexC = slave.SlaveIndex();
    });
    c.join();
  });
  b.join();
  EXPECT_EQ(indexA, 0);
  EXPECT_EQ(indexB, 1);
  EXPECT_EQ(indexC, 0);  // A's index is free again; B's is not
  EXPECT_EQ(Manager().AudioSlaveCount(), 0);
}

TEST(SpinLockConcurrencyTest, GuardsExcludeEachOther) {
  for (int hardwareThreads : {0, 1}) {  // the machine's count, then a single-processor machine
    InitialiseHardwareThreadCount(hardwareThreads);
    TSpinLock lock;
    int64_t counter = 0;
    constexpr int kThreads = 4;
    constexpr int kIncrements = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < kIncrements; ++i) {
          TSpinLockGuard guard(&lock);
          ++counter;
        }
      });
    }
    for (std::thread& thread : threads) {
      thread.join();
    }
    EXPECT_EQ(counter, int64_t{kThreads} * kIncrements);
    EXPECT_EQ(lock.mState.load(), 0);
  }
  InitialiseHardwareThreadCount();
}

TEST(ThreadEventConcurrencyTest, ASignalWakesAWaiterOnAnotherThread) {
  TThreadEvent ping;
  TThreadEvent pong;
  int rounds = 0;
  std::thread partner([&] {
    for (int i = 0; i < 100; ++i) {
      ASSERT_TRUE(ping.Wait(-1));
      ++rounds;
      pong.Signal();
    }
  });
  for (int i = 0; i < 100; ++i) {
    ping.Signal();
    ASSERT_TRUE(pong.Wait(-1));
  }
  partner.join();
  EXPECT_EQ(rounds, 100);
}

TEST(ThreadEventConcurrencyTest, EachSignalLetsOneOfSeveralWaitersPass) {
  TThreadEvent event;
  std::atomic<int> passed{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      if (event.Wait(-1)) {
        passed.fetch_add(1);
      }
    });
  }
  for (int expected = 1; expected <= 3; ++expected) {
    event.Signal();
    while (passed.load() < expected) {
      std::this_thread::yield();
    }
    EXPECT_EQ(passed.load(), expected);
  }
  for (std::thread& waiter : waiters) {
    waiter.join();
  }
}

TEST(ScopeGuardsConcurrencyTest, ALeftCriticalSectionIsFreeForOtherThreads) {
  TCriticalSection section;
  auto freeForOthers = [&section] {
    bool entered = false;
    std::thread([&] {
      entered = section.TryEnter();
      if (entered) {
        section.Leave();
      }
    }).join();
    return entered;
  };
  section.Enter();
  {
    ScopedCriticalSectionLeave leave(&section);
    EXPECT_FALSE(freeForOthers());
  }
  EXPECT_TRUE(freeForOthers());
  ScopedCriticalSectionLeave nothing(nullptr);
}

TEST(ThreadLocalValueConcurrencyTest, EachThreadGetsItsOwnValueAndAllAreReleased) {
  static std::atomic<int> released{0};
  released = 0;
  std::set<void*> seen;
  {
    TThreadLocalValue value([]() -> void* { return new int(0); },
                            [](void* v) {
                              released.fetch_add(1);
                              delete static_cast<int*>(v);
                            });
    seen.insert(value.Get());
    for (int i = 0; i < 3; ++i) {
      void* other = nullptr;
      std::thread([&] { other = value.Get(); }).join();
      seen.insert(other);
    }
    EXPECT_EQ(released.load(), 0);  // ended threads keep their value until the owner goes
  }
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_EQ(released.load(), 4);
}

}  // namespace
