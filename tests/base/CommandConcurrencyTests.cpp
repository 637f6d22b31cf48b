#include "ThreadSystemFixture.h"

#include "tests/support/AllocationTrap.h"

#include "base/core/CriticalSection.h"
#include "base/threads/Command.h"
#include "base/threads/CommandPoolGlobals.h"
#include "base/threads/ThreadCommunicator.h"

#include <gtest/gtest.h>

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
