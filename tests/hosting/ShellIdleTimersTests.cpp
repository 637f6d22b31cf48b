/*
 * Checks what the shell timer thread does for its registered clients between host calls: it runs
 * commands posted to the GUI role, deletes released GUI objects and calls the clients' editor and
 * idle steps. The fixture gives up the test thread's GUI role first, so the timer thread can take
 * it, and a test that plays a host call takes it back with a scoped role. Events and tick counts
 * carry the results between the threads. A client on a test's stack must be unregistered before it
 * goes out of scope.
 */
#include "base/core/ReferenceCountable.h"
#include "base/threads/ThreadCommunicator.h"
#include "tests/hosting/ShellTimerTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace {

// Signals its event when it dies; deleted on the GUI role like every GUI object.
class TGuiDeletedObject : public TReferenceCountable {
public:
  explicit TGuiDeletedObject(TShellTimerEvent& died, std::atomic<bool>& onGuiRole)
      : mDied(died), mOnGuiRole(onGuiRole) {}
  ~TGuiDeletedObject() override {
    // Stored before the signal, so a test woken by the event reads the final answer.
    mOnGuiRole = CurrentThreadRole() == kThreadRoleGui;
    mDied.Signal();
  }
  bool DeleteInGuiThread() const override { return true; }

private:
  TShellTimerEvent& mDied;
  std::atomic<bool>& mOnGuiRole;
};

// Its editor idle blocks until the test lets it go.
class TBlockingShellClient : public TCountingShellClient {
public:
  using TCountingShellClient::TCountingShellClient;
  bool RunEditorIdle() override {
    mEntered.Signal();
    // The wait is bounded, so a test that fails before it signals mRelease delays the timer thread
    // but can't hang it.
    mRelease.WaitFor(std::chrono::milliseconds(5000));
    return true;
  }
  TShellTimerEvent mEntered;
  TShellTimerEvent mRelease;
};

}  // namespace

TEST_F(ShellTimerTest, AWorkersCommandForAnIdleInstanceRunsOnTheTimerThreadInTheGuiRole) {
  TCountingShellClient client(CurrentGlobalStorageIndex());
  RegisterShellTimer(&client);
  TShellTimerEvent ran;
  std::atomic<bool> inGuiRole{false};
  std::thread worker([&] {
    Communicator().PostFunction(kThreadRoleGui, [&] {
      inGuiRole = CurrentThreadRole() == kThreadRoleGui;
      ran.Signal();
    });
  });
  worker.join();
  EXPECT_TRUE(ran.WaitFor(std::chrono::milliseconds(1000)));
  EXPECT_TRUE(inGuiRole);
  UnregisterShellTimer(&client);
}

TEST_F(ShellTimerTest, NothingRunsWhileAHostCallHoldsTheGuiRole) {
  TCountingShellClient client(CurrentGlobalStorageIndex());
  TShellTimerTicks ticks;
  RegisterShellTimer(&client);
  TShellTimerEvent ran;
  {
    const TScopedThreadRole hostCall(kThreadRoleGui);
    std::thread worker([&] { Communicator().PostFunction(kThreadRoleGui, [&] { ran.Signal(); }); });
    worker.join();
    // Five ticks while the role is held prove that the timer had its chances; without them the
    // next check could pass only because no tick had come yet.
    ASSERT_TRUE(ticks.WaitFor(5));
    EXPECT_FALSE(ran.IsSignalled());
  }
  EXPECT_TRUE(ran.WaitFor(std::chrono::milliseconds(1000)));
  UnregisterShellTimer(&client);
}

TEST_F(ShellTimerTest, AnObjectReleasedOnTheAudioThreadIsDeletedWithoutAHostCall) {
  TCountingShellClient client(CurrentGlobalStorageIndex());
  RegisterShellTimer(&client);
  TShellTimerEvent died;
  std::atomic<bool> onGuiRole{false};
  TGuiDeletedObject* object = new TGuiDeletedObject(died, onGuiRole);
  object->AddReference();
  const int32_t storage = CurrentGlobalStorageIndex();
  std::thread audio([&] {
    // The index was read on the test thread, so that the release happens within the same
    // instance's storage.
    const TGlobalStorageScope scope(storage);
    const TScopedThreadRole role(kThreadRoleAudio);
    object->Release();
  });
  audio.join();
  EXPECT_TRUE(died.WaitFor(std::chrono::milliseconds(1000)));
  EXPECT_TRUE(onGuiRole);
  UnregisterShellTimer(&client);
}

TEST_F(ShellTimerTest, UnregisteringEndsOnlyThatEntryAndTheLastEndsTheThread) {
  TShellTimerTicks ticks;
  TCountingShellClient first(CurrentGlobalStorageIndex());
  TCountingShellClient second(CurrentGlobalStorageIndex());
  RegisterShellTimer(&first);
  // The second registration of the same client adds no entry, so the count is 2 and one unregister
  // removes it.
  RegisterShellTimer(&first);
  RegisterShellTimer(&second);
  EXPECT_EQ(RegisteredShellTimerCount(), 2);
  ASSERT_TRUE(ticks.WaitFor(3));
  UnregisterShellTimer(&first);
  EXPECT_EQ(RegisteredShellTimerCount(), 1);
  const int firstServes = first.mServes.load();
  const int secondServes = second.mServes.load();
  ASSERT_TRUE(ticks.WaitFor(3));
  EXPECT_EQ(first.mServes.load(), firstServes);
  EXPECT_GT(second.mServes.load(), secondServes);
  EXPECT_TRUE(IsShellTimerRunning());
  UnregisterShellTimer(&second);
  EXPECT_FALSE(IsShellTimerRunning());
  EXPECT_EQ(RegisteredShellTimerCount(), 0);
}

TEST_F(ShellTimerTest, UnregisteringDuringARunningCallbackReturnsAfterIt) {
  TBlockingShellClient client(CurrentGlobalStorageIndex());
  RegisterShellTimer(&client);
  ASSERT_TRUE(client.mEntered.WaitFor(std::chrono::milliseconds(1000)));
  TShellTimerEvent unregistered;
  std::thread host([&] {
    UnregisterShellTimer(&client);
    unregistered.Signal();
  });
  // This wait has to time out: the unregister call is held up while the callback is still inside
  // the client.
  EXPECT_FALSE(unregistered.WaitFor(std::chrono::milliseconds(50)));
  client.mRelease.Signal();
  host.join();
  EXPECT_TRUE(unregistered.IsSignalled());
  EXPECT_FALSE(IsShellTimerRunning());
}

TEST_F(ShellTimerTest, TheIdleStepRunsEveryTenthTickInTheGuiRole) {
  TShellTimerTicks ticks;
  TCountingShellClient client(CurrentGlobalStorageIndex());
  RegisterShellTimer(&client);
  ASSERT_TRUE(ticks.WaitFor(30));
  // Unregistering first stops the counters, so the two reads below belong together.
  UnregisterShellTimer(&client);
  const int serves = client.mServes.load();
  EXPECT_GE(serves, 30);
  // Integer division: 34 serves, for example, must have given 34 / 10 = 3 idle steps.
  EXPECT_EQ(client.mIdleSteps.load(), serves / 10);
  EXPECT_TRUE(client.mIdleInGuiRole);
}

// A host may close its last instance from an exit handler that it registered before the first
// instance: the close unregisters after the library's static objects were destroyed.
using ShellTimerExitDeathTest = ShellTimerTest;

TEST_F(ShellTimerExitDeathTest, AShellClosedFromAnExitHandlerUnregistersCleanly) {
  EXPECT_EXIT(
      {
        static TCountingShellClient* const client = new TCountingShellClient(CurrentGlobalStorageIndex());
        std::atexit([] {
          UnregisterShellTimer(client);
          // Ends the child process with the handler's own verdict in place of the 1 passed to
          // std::exit: 0 when no entry and no thread is left, otherwise 3.
          std::_Exit(RegisteredShellTimerCount() == 0 && !IsShellTimerRunning() ? 0 : 3);
        });
        RegisterShellTimer(client);
        std::exit(1);
      },
      ::testing::ExitedWithCode(0), "");
}
