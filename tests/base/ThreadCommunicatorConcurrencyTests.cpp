#include "ThreadSystemFixture.h"

#include "base/core/Ptr.h"
#include "base/threads/Command.h"
#include "base/threads/HostCallGate.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/system/Clock.h"
#include "base/threads/ThreadEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<int> gConcurrentAlive{0};

// Runs a function; counts the living commands.
class TCallCommand : public TCommand {
public:
  explicit TCallCommand(std::function<void()> function) : mFunction(std::move(function)) {
    gConcurrentAlive.fetch_add(1);
  }
  ~TCallCommand() override { gConcurrentAlive.fetch_sub(1); }
  void Execute() override { mFunction(); }

private:
  std::function<void()> mFunction;
};

void WaitForCommunicatorFlag(const std::atomic<bool>& flag) {
  while (!flag.load()) {
    std::this_thread::yield();
  }
}

// A thread that plays a role and drains it until stopped (or only sits in it).
class TRoleThread {
public:
  TRoleThread(EThreadRole role, bool drains)
      : mThread([this, role, drains] {
          TScopedThreadRole scope(role);
          mReady = true;
          while (!mStop.load()) {
            if (drains) {
              TThreadCommunicator::Instance()->ProcessCommands();
            }
            std::this_thread::yield();
          }
          TThreadCommunicator::Instance()->ProcessCommands();
        }) {
    WaitForCommunicatorFlag(mReady);
  }
  ~TRoleThread() { Stop(); }
  void Stop() {
    mStop = true;
    if (mThread.joinable()) {
      mThread.join();
    }
  }
  std::thread::id Id() const { return mThread.get_id(); }

private:
  std::atomic<bool> mReady{false};
  std::atomic<bool> mStop{false};
  std::thread mThread;
};

class ThreadCommunicatorConcurrencyTest : public ThreadSystemTest {
protected:
  void TearDown() override {
    ThreadSystemTest::TearDown();
    EXPECT_EQ(gConcurrentAlive.load(), 0);
  }

  // A thread in the FILE role that posts the command to the GUI role and flushes it; returned
  // once the command is posted, and after a while by the clock in which the flush could have run
  // it in place, were it let.
  static std::thread FlushFromTheFileRoleToTheGuiRole(std::function<void()> command) {
    std::atomic<bool> posted{false};
    std::thread file([&posted, command = std::move(command)] {
      const TScopedThreadRole fileRole(kThreadRoleFile);
      Communicator().PostCommand(kThreadRoleGui, new TCallCommand(command));
      posted = true;
      Communicator().FlushCommands(kThreadRoleGui);
    });
    WaitForCommunicatorFlag(posted);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return file;
  }
};

TEST_F(ThreadCommunicatorConcurrencyTest, CommandsFromSeveralRolesRunOnTheTargetInPostingOrderPerSender) {
  constexpr int kPerSender = 3000;
  const EThreadRole senders[] = {kThreadRoleMidi, kThreadRoleAudio, kThreadRoleFile, kThreadRoleNone};
  struct TSenderLog {
    std::vector<int> mSequence;
  };
  TSenderLog logs[4];
  std::atomic<int> ran{0};
  std::atomic<int> wrongThread{0};
  const std::thread::id gui = std::this_thread::get_id();
  std::vector<std::thread> threads;
  for (int s = 0; s < 4; ++s) {
    threads.emplace_back([&, s] {
      TScopedThreadRole role(senders[s]);
      for (int i = 0; i < kPerSender; ++i) {
        Communicator().PostCommand(
            kThreadRoleGui, new TCallCommand([&, s, i] {
              if (std::this_thread::get_id() != gui || CurrentThreadRole() != kThreadRoleGui) {
                wrongThread.fetch_add(1);
              }
              logs[s].mSequence.push_back(i);
              ran.fetch_add(1);
            }));
      }
    });
  }
  while (ran.load() < 4 * kPerSender) {
    Communicator().ProcessCommands();
    std::this_thread::yield();
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(wrongThread.load(), 0);
  for (const TSenderLog& log : logs) {
    ASSERT_EQ(log.mSequence.size(), static_cast<std::size_t>(kPerSender));
    for (int i = 0; i < kPerSender; ++i) {
      ASSERT_EQ(log.mSequence[static_cast<std::size_t>(i)], i);
    }
  }
}

TEST_F(ThreadCommunicatorConcurrencyTest, AFlushToAServedRoleWaitsForItsThread) {
  TRoleThread file(kThreadRoleFile, true);
  std::atomic<bool> ran{false};
  std::thread::id ranOn;
  Communicator().PostCommand(kThreadRoleFile, new TCallCommand([&] {
                               ranOn = std::this_thread::get_id();
                               ran = true;
                             }));
  Communicator().FlushCommands(kThreadRoleFile);
  EXPECT_TRUE(ran.load());
  EXPECT_EQ(ranOn, file.Id());
}

TEST_F(ThreadCommunicatorConcurrencyTest, AFlushToAServedRoleThatNeverDrainsGivesUpAndLeavesTheCommands) {
  Communicator().SetWaitTimes(TThreadCommunicator::kAudioGraceMilliseconds, 30.0f);
  TRoleThread file(kThreadRoleFile, false);
  std::atomic<bool> ran{false};
  Communicator().PostCommand(kThreadRoleFile, new TCallCommand([&] { ran = true; }));
  {
    TLogRecorder log;
    Communicator().FlushCommands(kThreadRoleFile);
    const TLogRecorder::TEntries expected = {
        {u"Threads", u"Timeout while waiting for Thread5 to finish its commands!!"}};
    EXPECT_EQ(log.Recorded(), expected);
  }
  EXPECT_FALSE(ran.load());
  EXPECT_TRUE(Communicator().Queue(kThreadRoleGui, kThreadRoleFile).IsPending());
  // Never waits, served or not.
  Communicator().FlushCommandsIfNotServed(kThreadRoleFile);
  EXPECT_FALSE(ran.load());
  file.Stop();  // drains once more on its way out
  EXPECT_TRUE(ran.load());
}

TEST_F(ThreadCommunicatorConcurrencyTest, ARunInPlaceTakesTheRoleLockBeforeTheDrainLock) {
  std::atomic<bool> drainLockHeld{false};
  std::atomic<bool> roleLockSeenHeld{false};
  std::atomic<bool> ranBeforeRelease{false};
  std::atomic<bool> released{false};
  std::thread holder([&] {
    TCriticalSection::TScopedLock drain(Communicator().DrainLock(kThreadRoleFile));
    drainLockHeld = true;
    // The flusher blocks on the drain lock while it holds the FILE role lock.
    TCriticalSection& roleLock = Manager().RoleLock(kThreadRoleFile);
    while (roleLock.TryEnter()) {
      roleLock.Leave();
      std::this_thread::yield();
    }
    roleLockSeenHeld = true;
    released = true;
  });
  WaitForCommunicatorFlag(drainLockHeld);
  Communicator().PostCommand(kThreadRoleFile, new TCallCommand([&] { ranBeforeRelease = !released.load(); }));
  Communicator().FlushCommands(kThreadRoleFile);
  holder.join();
  EXPECT_TRUE(roleLockSeenHeld.load());
  EXPECT_FALSE(ranBeforeRelease.load());
  EXPECT_FALSE(Communicator().Queue(kThreadRoleGui, kThreadRoleFile).IsPending());
}

// Waits for a flag that another thread raises, without a time limit that a slow machine could
// miss; false only when the flag never came within a very long time (the test then fails
// instead of hanging).
bool AwaitFlagForLong(const std::atomic<bool>& flag) {
  TStopwatch stopwatch;
  while (!flag.load()) {
    if (stopwatch.ElapsedMilliseconds() > 60000.0f) {
      return false;
    }
    std::this_thread::yield();
  }
  return true;
}

// A host calls the audio callback: a flush to the Audio role parks (it does not spin, nor run
// the commands itself) until the audio thread's block has run them and ended. The audio thread
// drains only once it sees the flusher parked, so the order never depends on timing.
TEST_F(ThreadCommunicatorConcurrencyTest, AFlushWhileAHostCallsParksUntilTheAudioBlockRanTheCommands) {
  // A grace time long enough that the test never depends on how fast the threads run.
  Communicator().SetWaitTimes(600000.0f, 600000.0f);
  std::atomic<bool> inBlock{false};
  std::atomic<bool> sawParked{false};
  std::thread::id ranOn;
  Communicator().PostCommand(kThreadRoleAudio,
                             new TCallCommand([&] { ranOn = std::this_thread::get_id(); }));
  std::thread audio([&] {
    TScopedThreadRole block(kThreadRoleAudio);
    inBlock = true;
    TStopwatch stopwatch;
    while (Manager().ParkedAudioWaiters() == 0 && stopwatch.ElapsedMilliseconds() < 60000.0f) {
      std::this_thread::yield();
    }
    sawParked = Manager().ParkedAudioWaiters() > 0;
    Communicator().ProcessCommands();
  });
  EXPECT_TRUE(AwaitFlagForLong(inBlock));
  Communicator().FlushCommands(kThreadRoleAudio);
  const std::thread::id audioId = audio.get_id();
  audio.join();
  EXPECT_TRUE(sawParked.load());
  EXPECT_EQ(ranOn, audioId);
  EXPECT_FALSE(Communicator().Queue(kThreadRoleGui, kThreadRoleAudio).IsPending());
  EXPECT_EQ(Manager().ParkedAudioWaiters(), 0);
}


// Another thread holds the Audio role's lock and its drain lock, as a run in the role's place
// does. The audio thread enters its role and drains without waiting; its commands run at its
// first drain after the locks are gone.
TEST_F(ThreadCommunicatorConcurrencyTest, TheAudioThreadNeitherWaitsToEnterItsRoleNorToDrain) {
  std::atomic<bool> locksHeld{false};
  std::atomic<bool> audioBlockDone{false};
  std::thread holder([&] {
    TCriticalSection::TScopedLock role(Manager().RoleLock(kThreadRoleAudio));
    TCriticalSection::TScopedLock drain(Communicator().DrainLock(kThreadRoleAudio));
    locksHeld = true;
    EXPECT_TRUE(AwaitFlagForLong(audioBlockDone));
  });
  WaitForCommunicatorFlag(locksHeld);
  std::vector<int> ran;
  for (int i = 0; i < 3; ++i) {
    Communicator().PostCommand(kThreadRoleAudio, new TCallCommand([&ran, i] { ran.push_back(i); }));
  }
  std::vector<int> ranInFirstBlock;
  std::thread audio([&] {
    {
      TScopedThreadRole block(kThreadRoleAudio);
      Communicator().ProcessCommands();
      ranInFirstBlock = ran;
    }
    audioBlockDone = true;
    holder.join();
    TScopedThreadRole block(kThreadRoleAudio);
    Communicator().ProcessCommands();
  });
  audio.join();
  EXPECT_TRUE(ranInFirstBlock.empty());
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Manager().ContendedAudioEntryCount(), 1);
  EXPECT_FALSE(Manager().IsRoleServed(kThreadRoleAudio));
}

// The GUI thread runs the Audio role's commands in its place (the host is not calling the
// audio callback). The host's process call arrives during the first command: it gets in at
// once, its drain is skipped, the run in place stops after that command, and the audio thread
// runs the rest at its next block, in order; the flush returns once they ran.
TEST_F(ThreadCommunicatorConcurrencyTest, AProcessCallDuringARunInPlaceGetsInAndTakesOverTheRest) {
  Communicator().SetWaitTimes(1.0f, 600000.0f);
  std::atomic<bool> firstBlockDone{false};
  std::atomic<bool> takeOver{false};
  std::vector<std::string> ran;
  std::atomic<int> ranCount{0};
  std::vector<std::string> ranInFirstBlock;
  std::thread::id restRanOn;
  bool besideTheRunInFirstBlock = false;
  bool besideTheRunLater = false;
  std::thread host;
  auto hostCalls = [&] {
    {
      TScopedThreadRole block(kThreadRoleAudio);
      Communicator().ProcessCommands();
      ranInFirstBlock = ran;
      besideTheRunInFirstBlock = Manager().IsAudioRoleRunInPlace();
      firstBlockDone = true;
      // Still inside the first call while the run in place finishes its command.
      EXPECT_TRUE(AwaitFlagForLong(takeOver));
    }
    while (ran.size() < 3) {
      TScopedThreadRole block(kThreadRoleAudio);
      besideTheRunLater = besideTheRunLater || Manager().IsAudioRoleRunInPlace();
      Communicator().ProcessCommands();
    }
  };
  Communicator().PostCommand(kThreadRoleAudio, new TCallCommand([&] {
                               ran.push_back("first");
                               ranCount = 1;
                               host = std::thread(hostCalls);
                               EXPECT_TRUE(AwaitFlagForLong(firstBlockDone));
                             }));
  Communicator().PostCommand(kThreadRoleAudio, new TCallCommand([&] {
                               ran.push_back("second");
                               ranCount = 2;
                               restRanOn = std::this_thread::get_id();
                             }));
  Communicator().PostCommand(kThreadRoleAudio, new TCallCommand([&] { ran.push_back("third"); }));
  std::thread release([&] {
    // The run in place has stopped once only the audio thread's commands are left to it.
    while (ranCount.load() != 1 || !Manager().RoleLock(kThreadRoleAudio).TryEnter()) {
      std::this_thread::yield();
    }
    Manager().RoleLock(kThreadRoleAudio).Leave();
    takeOver = true;
  });
  Communicator().FlushCommands(kThreadRoleAudio);
  release.join();
  const std::thread::id hostId = host.get_id();
  host.join();
  EXPECT_EQ(ranInFirstBlock, (std::vector<std::string>{"first"}));
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(restRanOn, hostId);
  EXPECT_TRUE(besideTheRunInFirstBlock);
  EXPECT_FALSE(besideTheRunLater);
  EXPECT_EQ(CurrentThreadRole(), kThreadRoleGui);
  EXPECT_FALSE(Manager().IsRoleServed(kThreadRoleAudio));
}

// X, the GUI thread, drains its role; one of the commands flushes to the unserved FILE role
// and runs FILE's commands in place. Meanwhile Z, acting in MIDI, flushes to GUI. GUI stays
// served while X is away, so Z waits for X's next drain instead of running GUI's commands in
// place, which would take GUI's role lock and then wait for the GUI drain lock that X holds,
// while X, back from FILE, would wait for GUI's role lock.
TEST_F(ThreadCommunicatorConcurrencyTest, AFlushFromInsideADrainDoesNotDeadlockWithAFlushToTheDrainingRole) {
  std::atomic<bool> zGo{false};
  std::atomic<bool> zFlushing{false};
  std::atomic<bool> zFlushed{false};
  std::thread::id zCommandRanOn;
  std::thread z([&] {
    TScopedThreadRole midi(kThreadRoleMidi);
    WaitForCommunicatorFlag(zGo);
    Communicator().PostCommand(kThreadRoleGui,
                               new TCallCommand([&] { zCommandRanOn = std::this_thread::get_id(); }));
    zFlushing = true;
    Communicator().FlushCommands(kThreadRoleGui);
    zFlushed = true;
  });
  Communicator().PostCommand(
      kThreadRoleGui, new TCallCommand([&] {
        Communicator().PostCommand(
            kThreadRoleFile, new TCallCommand([&] {
              zGo = true;
              while (!zFlushing.load()) {
                std::this_thread::yield();
              }
              // Give Z every chance to reach its flush's wait while this thread is away from GUI:
              // a while by the clock, not a count of yields, which a loaded machine stretches
              // beyond the flush's own time-out.
              const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
              while (std::chrono::steady_clock::now() < until) {
                std::this_thread::yield();
              }
            }));
        Communicator().FlushCommands(kThreadRoleFile);
      }));
  Communicator().ProcessCommands();
  while (!zFlushed.load()) {
    Communicator().ProcessCommands();
    std::this_thread::yield();
  }
  z.join();
  EXPECT_EQ(zCommandRanOn, std::this_thread::get_id());
  EXPECT_EQ(CurrentThreadRole(), kThreadRoleGui);
  EXPECT_TRUE(Manager().IsRoleServed(kThreadRoleGui));
  EXPECT_FALSE(Manager().IsRoleServed(kThreadRoleFile));
}

// The GUI thread builds audio objects in the Audio role's place in the middle of a GUI step
// (holding what the step holds): the GUI role is unserved meanwhile, but still the GUI thread's.
// A timer thread standing in for the host's GUI thread runs nothing in the role, and a flush to
// the role from the FILE role waits for the GUI thread instead of running the command beside
// it; the GUI thread's own flush from the nested role still runs in place, and the FILE role's
// command runs at the GUI thread's next drain.
TEST_F(ThreadCommunicatorConcurrencyTest, NoOtherThreadActsInARoleWhoseThreadSwitchedIntoANestedOne) {
  const std::thread::id gui = std::this_thread::get_id();
  std::atomic<bool> timerRan{false};
  std::atomic<bool> timerStepRan{false};
  std::atomic<bool> fileRan{false};
  std::thread::id fileRanOn;
  std::thread file;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    const TScopedRunInPlace inPlace;
    EXPECT_FALSE(Manager().IsRoleServed(kThreadRoleGui));
    std::thread([&] {
      timerRan = Communicator().RunRoleCommandsIfUnserved(
          kThreadRoleGui, [](void* ran) { static_cast<std::atomic<bool>*>(ran)->store(true); }, &timerStepRan);
    }).join();
    EXPECT_FALSE(timerRan.load());
    EXPECT_FALSE(timerStepRan.load());

    file = FlushFromTheFileRoleToTheGuiRole([&] {
      fileRanOn = std::this_thread::get_id();
      fileRan = true;
    });
    EXPECT_FALSE(fileRan.load());

    bool ownRanInGuiRole = false;
    Communicator().PostCommand(kThreadRoleGui,
                               new TCallCommand([&] { ownRanInGuiRole = CurrentThreadRole() == kThreadRoleGui; }));
    Communicator().FlushCommands(kThreadRoleGui);
    EXPECT_TRUE(ownRanInGuiRole);
    EXPECT_EQ(CurrentThreadRole(), kThreadRoleAudio);
  }
  EXPECT_TRUE(Manager().IsRoleServed(kThreadRoleGui));
  while (!fileRan.load()) {
    Communicator().ProcessCommands();
    std::this_thread::yield();
  }
  file.join();
  EXPECT_EQ(fileRanOn, gui);
  // Once the thread has left its role, the timer serves it again.
  Manager().LeaveRole(kThreadRoleGui);
  std::thread([&] { timerRan = Communicator().RunRoleCommandsIfUnserved(kThreadRoleGui); }).join();
  Manager().EnterRole(kThreadRoleGui);
  EXPECT_TRUE(timerRan.load());
}

// Another thread is inside the process's GUI side (a host call of another instance, which owns
// the host call gate) while nobody serves this instance's GUI role: a timer thread runs nothing in
// the role, and a flush to the role from the FILE role runs its command in the role's place only
// once that call has returned.
TEST_F(ThreadCommunicatorConcurrencyTest, NoThreadActsInTheGuiRolesPlaceWhileAnotherThreadOwnsTheHostCallGate) {
  std::atomic<bool> callInside{false};
  std::atomic<bool> callReturned{false};
  std::atomic<bool> endCall{false};
  std::atomic<bool> timerRan{false};
  std::atomic<bool> fileRanInsideTheCall{false};
  std::atomic<bool> fileRan{false};
  Manager().LeaveRole(kThreadRoleGui);
  std::thread call([&] {
    const TScopedHostCallGate gate;
    callInside = true;
    WaitForCommunicatorFlag(endCall);
    callReturned = true;
  });
  WaitForCommunicatorFlag(callInside);
  std::thread([&] { timerRan = Communicator().RunRoleCommandsIfUnserved(kThreadRoleGui); }).join();
  EXPECT_FALSE(timerRan.load());
  std::thread file = FlushFromTheFileRoleToTheGuiRole([&] {
    fileRanInsideTheCall = !callReturned.load();
    fileRan = true;
  });
  EXPECT_FALSE(fileRan.load());
  endCall = true;
  call.join();
  file.join();
  EXPECT_TRUE(fileRan.load()) << "the flush ran the command once the call returned";
  EXPECT_FALSE(fileRanInsideTheCall.load());
  std::thread([&] { timerRan = Communicator().RunRoleCommandsIfUnserved(kThreadRoleGui); }).join();
  EXPECT_TRUE(timerRan.load());
  Manager().EnterRole(kThreadRoleGui);
}

class TGuiObject : public TReferenceCountable {
public:
  TGuiObject() { gConcurrentAlive.fetch_add(1); }
  ~TGuiObject() override {
    gConcurrentAlive.fetch_sub(1);
    sDiedOn = std::this_thread::get_id();
  }
  static inline std::thread::id sDiedOn;
};

TEST_F(ThreadCommunicatorConcurrencyTest, AnObjectReleasedLastOnAFileThreadLivesUntilTheGuiRoleDrains) {
  TPtr<TGuiObject> object(new TGuiObject());
  std::thread([moved = std::move(object)]() mutable {
    TScopedThreadRole file(kThreadRoleFile);
    moved.Reset();
  }).join();
  EXPECT_EQ(gConcurrentAlive.load(), 1);
  Communicator().ProcessCommands();
  EXPECT_EQ(gConcurrentAlive.load(), 0);
  EXPECT_EQ(TGuiObject::sDiedOn, std::this_thread::get_id());
}

}  // namespace
