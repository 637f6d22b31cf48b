#include "ThreadSystemFixture.h"

#include "tests/support/AllocationTrap.h"

#include "base/core/CriticalSection.h"
#include "base/threads/Command.h"
#include "base/system/Clock.h"
#include "base/threads/CommandPoolGlobals.h"
#include "base/threads/CommandQueue.h"
#include "base/threads/ThreadCommunicator.h"

#include <gtest/gtest.h>

#include <immintrin.h>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace {

void WaitForCommandFlag(const std::atomic<bool>& flag) {
  while (!flag.load()) {
    std::this_thread::yield();
  }
}

// --- stress: every role posts to every role ------------------------------------------------

// About 10 s under ThreadSanitizer on two cores.
constexpr int kStressCommands = 1000000;
constexpr int kStressThreads = 8;  // one per role, and one without a role

struct TStressState {
  std::vector<std::atomic<uint8_t>> mRuns = std::vector<std::atomic<uint8_t>>(kStressCommands);
  std::atomic<int64_t> mExecuted{0};
  std::atomic<int64_t> mPosted{0};
  std::atomic<int64_t> mInWrongRole{0};
  std::atomic<int64_t> mAlive{0};
};

class TStressCommand : public TCommand {
public:
  TStressCommand(TStressState& state, uint32_t id, EThreadRole target) : mState(state), mId(id), mTarget(target) {
    mState.mAlive.fetch_add(1, std::memory_order_relaxed);
  }
  ~TStressCommand() override { mState.mAlive.fetch_sub(1, std::memory_order_relaxed); }
  void Execute() override {
    if (CurrentThreadRole() != mTarget) {
      mState.mInWrongRole.fetch_add(1, std::memory_order_relaxed);
    }
    mState.mRuns[mId].fetch_add(1, std::memory_order_relaxed);
    mState.mExecuted.fetch_add(1, std::memory_order_relaxed);
  }

private:
  TStressState& mState;
  uint32_t mId;
  EThreadRole mTarget;
};

using CommandStressConcurrencyTest = ThreadSystemTest;

TEST_F(CommandStressConcurrencyTest, EightThreadsPostingBetweenAllRolesLoseNothingAndRunEachOnce) {
  auto state = std::make_unique<TStressState>();
  constexpr int kPerThread = kStressCommands / kStressThreads;
  static_assert(kPerThread * kStressThreads == kStressCommands);
  constexpr int kBatch = 64;
  // Bounds the commands in flight, so that the pools stay small and the audio thread, which
  // never grows its pool, always finds room.
  constexpr int64_t kMaximumInFlight = 2000;

  Manager().LeaveRole(kThreadRoleGui);  // a stress thread plays GUI
  std::vector<std::thread> threads;
  for (int t = 0; t < kStressThreads; ++t) {
    threads.emplace_back([&, t] {
      const EThreadRole role = ThreadRoleFromNumber(t);
      TScopedThreadRole scope(role);
      uint32_t random = 0x9E3779B9u * static_cast<uint32_t>(t + 1);
      int posted = 0;
      while (posted < kPerThread) {
        if (state->mPosted.load() - state->mExecuted.load() < kMaximumInFlight) {
          for (int i = 0; i < kBatch && posted < kPerThread; ++i, ++posted) {
            random = random * 1664525u + 1013904223u;
            const EThreadRole target = kThreadRoles[(random >> 16) % kThreadRoleCount];
            const uint32_t id = static_cast<uint32_t>(t * kPerThread + posted);
            Communicator().PostCommand(target, new TStressCommand(*state, id, target));
            state->mPosted.fetch_add(1);
          }
        }
        Communicator().ProcessCommands();
        if (role == kThreadRoleNone) {
          std::this_thread::yield();
        }
      }
      while (state->mExecuted.load() < kStressCommands) {
        Communicator().ProcessCommands();
        std::this_thread::yield();
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  Manager().EnterRole(kThreadRoleGui);

  EXPECT_EQ(state->mExecuted.load(), kStressCommands);
  EXPECT_EQ(Communicator().RefusedPostCount(), 0);
  EXPECT_EQ(state->mInWrongRole.load(), 0);
  int64_t notOnce = 0;
  for (const std::atomic<uint8_t>& runs : state->mRuns) {
    notOnce += runs.load() != 1 ? 1 : 0;
  }
  EXPECT_EQ(notOnce, 0);
  EXPECT_EQ(state->mAlive.load(), 0);
}

// --- one queue, several producers, the audio thread draining --------------------------------

class TFlagCommand : public TCommand {
public:
  explicit TFlagCommand(std::atomic<bool>& ran) : mRan(ran) {}
  void Execute() override { mRan.store(true, std::memory_order_release); }

private:
  std::atomic<bool>& mRan;
};

using CommandQueueConcurrencyTest = ThreadSystemTest;

// The audio thread never waits for a push that is half done; the queue must still not look
// idle while a command is queued behind one, and every command must run exactly once, in
// order per producer.
TEST_F(CommandQueueConcurrencyTest, AProducerThatSeesTheQueueIdleFindsItsCommandRun) {
  constexpr int kProducers = 3;
  constexpr int kPerProducer = 10000;
  TCommandQueue queue;
  std::atomic<bool> stop{false};
  std::atomic<int> seenIdleTooEarly{0};
  std::thread audio([&] {
    TScopedThreadRole role(kThreadRoleAudio);
    while (!stop.load()) {
      queue.Drain();
    }
    queue.Drain();
  });
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&] {
      for (int i = 0; i < kPerProducer; ++i) {
        std::atomic<bool> ran{false};
        queue.Push(new TFlagCommand(ran));
        while (queue.IsPending()) {
          std::this_thread::yield();
        }
        if (!ran.load(std::memory_order_acquire)) {
          seenIdleTooEarly.fetch_add(1);
          while (!ran.load(std::memory_order_acquire)) {
            std::this_thread::yield();
          }
        }
      }
    });
  }
  for (std::thread& producer : producers) {
    producer.join();
  }
  stop = true;
  audio.join();
  EXPECT_EQ(seenIdleTooEarly.load(), 0);
  EXPECT_FALSE(queue.IsQueued());
}

// Records its number on the consuming thread.
class TSequenceCommand : public TCommand {
public:
  TSequenceCommand(std::vector<int>& ran, int number) : mRan(ran), mNumber(number) {}
  void Execute() override { mRan.push_back(mNumber); }

private:
  std::vector<int>& mRan;
  int mNumber;
};

// One queue, two producers (the ring is the first one's, the list the other's) and a consumer
// draining all the while: a command posted after another by a hand-over between the
// producers runs after it, and without hand-overs each producer's commands run in its order.
TEST_F(CommandQueueConcurrencyTest, CommandsOfTwoProducersRunInTheOrderTheirPostsHappened) {
  constexpr int kPerProducer = 20000;
  for (const bool handOver : {true, false}) {
    SCOPED_TRACE(handOver ? "handing over" : "free running");
    TCommandQueue queue;
    std::vector<int> ran;
    ran.reserve(2 * kPerProducer);
    std::atomic<bool> stop{false};
    std::thread consumer([&] {
      while (!stop.load()) {
        queue.Drain();
        std::this_thread::yield();
      }
      queue.Drain();
    });
    // Producer p posts the numbers with n % 2 == p; handing over, n only once n - 1 is posted.
    std::atomic<int> posted{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < 2; ++p) {
      producers.emplace_back([&, p] {
        for (int n = p; n < 2 * kPerProducer; n += 2) {
          while (handOver && posted.load(std::memory_order_acquire) != n) {
            std::this_thread::yield();
          }
          queue.Push(new TSequenceCommand(ran, n));
          posted.fetch_add(1, std::memory_order_acq_rel);
        }
      });
    }
    for (std::thread& producer : producers) {
      producer.join();
    }
    stop = true;
    consumer.join();
    ASSERT_EQ(ran.size(), static_cast<std::size_t>(2 * kPerProducer));
    int outOfOrder = 0;
    int last[2] = {-2, -1};
    for (std::size_t i = 0; i < ran.size(); ++i) {
      const int n = ran[i];
      if (handOver ? n != static_cast<int>(i) : n <= last[n % 2]) {
        ++outOfOrder;
      }
      last[n % 2] = n;
    }
    EXPECT_EQ(outOfOrder, 0);
  }
}

// Pending marks of idle senders go after a while, also while the sender posts through its ring
// (no fence between its post and its look at the mark). Posts made once the marks went, and
// posts made at odd moments (some while the marks are being cleared), all run.
TEST_F(CommandQueueConcurrencyTest, PostsAroundTheClearingOfPendingMarksAllRun) {
  constexpr int kPosts = 200;
  std::atomic<bool> stop{false};
  std::atomic<int> ran{0};
  std::thread file([&] {
    TScopedThreadRole role(kThreadRoleFile);
    while (!stop.load()) {
      Communicator().ProcessCommands();
    }
  });
  uint32_t random = 12345;
  int clearedBeforePost = 0;
  for (int i = 0; i < kPosts; ++i) {
    TStopwatch stopwatch;
    if (i % 2 == 0) {
      while (Communicator().PendingSenders(kThreadRoleFile) != 0 && stopwatch.ElapsedMilliseconds() < 5000.0f) {
        std::this_thread::yield();
      }
      clearedBeforePost += Communicator().PendingSenders(kThreadRoleFile) == 0 ? 1 : 0;
    } else {
      random = random * 1664525u + 1013904223u;
      for (uint32_t spin = random >> 21; spin > 0; --spin) {
        _mm_pause();
      }
    }
    const int before = ran.load();
    Communicator().PostFunction(kThreadRoleFile, [&ran] { ran.fetch_add(1); });
    stopwatch.Restart();
    while (ran.load() == before && stopwatch.ElapsedMilliseconds() < 5000.0f) {
      std::this_thread::yield();
    }
  }
  stop = true;
  file.join();
  EXPECT_EQ(ran.load(), kPosts);
  EXPECT_EQ(clearedBeforePost, kPosts / 2);
}

// --- the audio thread's posting path -------------------------------------------------------

std::atomic<int> gRealtimeRuns{0};

class TNoteCommand : public TCommand {
public:
  void Execute() override { gRealtimeRuns.fetch_add(1); }
};

using CommandRealtimeConcurrencyTest = ThreadSystemTest;

TEST_F(CommandRealtimeConcurrencyTest, PostingFromTheAudioRoleAllocatesNothingAndTakesNoBlockingLock) {
  constexpr int kPosts = 500;
  gRealtimeRuns = 0;
  // Commands for the audio thread to run and release inside the trap.
  for (int i = 0; i < kPosts; ++i) {
    Communicator().PostCommand(kThreadRoleAudio, new TNoteCommand());
  }

  std::atomic<bool> warm{false};
  std::atomic<bool> locked{false};
  std::atomic<bool> done{false};
  int64_t allocations = -1;
  std::thread audio([&] {
    TScopedThreadRole role(kThreadRoleAudio);
    Communicator().PostCommand(kThreadRoleGui, new TNoteCommand());  // warms the thread's role record
    warm = true;
    WaitForCommandFlag(locked);
    {
      AllocationTrap::TScopedRealtimeThread realtime;
      const int64_t before = AllocationTrap::RealtimeAllocationCount();
      std::atomic<int>* runs = &gRealtimeRuns;
      for (int i = 0; i < kPosts; ++i) {
        Communicator().PostCommand(kThreadRoleGui, new TNoteCommand());
        Communicator().PostFunction(kThreadRoleFile, [runs] { runs->fetch_add(1); });
      }
      Communicator().ProcessCommands();  // runs the GUI's commands and frees them
      allocations = AllocationTrap::RealtimeAllocationCount() - before;
    }
    done = true;
  });

  WaitForCommandFlag(warm);
  // Every lock the posting path could block on is held by this thread meanwhile: every role's
  // and every other role's drain lock. (Draining takes the Audio role's own drain lock.)
  std::vector<std::unique_ptr<TCriticalSection::TScopedLock>> held;
  for (EThreadRole role : kThreadRoles) {
    held.push_back(std::make_unique<TCriticalSection::TScopedLock>(Manager().RoleLock(role)));
    if (role != kThreadRoleAudio) {
      held.push_back(std::make_unique<TCriticalSection::TScopedLock>(Communicator().DrainLock(role)));
    }
  }
  locked = true;
  WaitForCommandFlag(done);
  held.clear();
  audio.join();

  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(gRealtimeRuns.load(), kPosts);  // the audio thread ran what the GUI sent
  Communicator().ProcessCommands();
  {
    TScopedThreadRole file(kThreadRoleFile);
    Communicator().ProcessCommands();
  }
  EXPECT_EQ(gRealtimeRuns.load(), kPosts + (1 + kPosts) + kPosts);
}

}  // namespace
