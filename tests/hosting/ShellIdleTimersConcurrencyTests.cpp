#include "base/threads/ThreadCommunicator.h"
#include "tests/hosting/ShellTimerTestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using ShellTimerConcurrencyTest = ShellTimerTest;

TEST_F(ShellTimerConcurrencyTest, HostCallsAndWorkersPostingBesideTheTimerAreRaceFree) {
  constexpr int kPostsPerWorker = 200;
  TCountingShellClient first(CurrentGlobalStorageIndex());
  TCountingShellClient second(CurrentGlobalStorageIndex());
  RegisterShellTimer(&first);
  RegisterShellTimer(&second);
  std::atomic<int> ran{0};
  // The GUI role's work touches this without a lock: only one thread at a time may serve it.
  int guiOnly = 0;
  std::vector<std::thread> workers;
  for (int worker = 0; worker < 2; ++worker) {
    workers.emplace_back([&] {
      for (int post = 0; post < kPostsPerWorker; ++post) {
        Communicator().PostFunction(kThreadRoleGui, [&] {
          ++guiOnly;
          ran.fetch_add(1);
        });
      }
    });
  }
  for (int call = 0; call < 200; ++call) {
    // A host call: the GUI role for its length, running what it finds.
    const TScopedThreadRole hostCall(kThreadRoleGui);
    Communicator().ProcessCommands();
    ++guiOnly;
  }
  for (std::thread& worker : workers) {
    worker.join();
  }
  TShellTimerEvent done;
  Communicator().PostFunction(kThreadRoleGui, [&] { done.Signal(); });
  EXPECT_TRUE(done.WaitFor(std::chrono::milliseconds(2000)));
  UnregisterShellTimer(&first);
  UnregisterShellTimer(&second);
  EXPECT_EQ(ran.load(), 2 * kPostsPerWorker);
  EXPECT_EQ(guiOnly, 2 * kPostsPerWorker + 200);
}
