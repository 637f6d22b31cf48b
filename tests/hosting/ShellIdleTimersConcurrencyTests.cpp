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

namespace {

// A hosted editor whose idle step counts the threads inside GUI work: the timer's steps and the
// test thread's GUI turns both pass through Enter/Leave, and any overlap shows as a second
// thread inside.
class TGuiTurnCounter {
public:
  void Enter() {
    if (mInside.fetch_add(1, std::memory_order_acq_rel) != 0) {
      mOverlaps.fetch_add(1, std::memory_order_relaxed);
    }
    // A little GUI work, so that an overlap has room to show.
    for (int spin = 0; spin < 2000; ++spin) {
      mWork.fetch_add(1, std::memory_order_relaxed);
    }
  }
  void Leave() { mInside.fetch_sub(1, std::memory_order_acq_rel); }
  int Overlaps() const { return mOverlaps.load(); }

private:
  std::atomic<int> mInside{0};
  std::atomic<int> mOverlaps{0};
  std::atomic<int64_t> mWork{0};
};

class TGuiEditorClient : public TCountingShellClient {
public:
  TGuiEditorClient(int32_t storage, TGuiTurnCounter& counter) : TCountingShellClient(storage), mCounter(counter) {}
  bool RunEditorIdle() override { return RunEditorIdleInGuiRole(&Step, this); }
  std::atomic<int> mSteps{0};
  std::atomic<bool> mStepsInGuiRole{true};

private:
  static void Step(void* context) {
    auto& self = *static_cast<TGuiEditorClient*>(context);
    self.mCounter.Enter();
    self.mStepsInGuiRole = self.mStepsInGuiRole && CurrentThreadRole() == kThreadRoleGui;
    self.mCounter.Leave();
    self.mSteps.fetch_add(1);
  }
  TGuiTurnCounter& mCounter;
};

}  // namespace

TEST_F(ShellTimerConcurrencyTest, AThreadTakingTheGuiRoleAgainNeverOverlapsTheTimersEditorStep) {
  constexpr int kSteps = 40;
  TGuiTurnCounter counter;
  TGuiEditorClient editor(CurrentGlobalStorageIndex(), counter);
  RegisterShellTimer(&editor);
  // As the host does between its calls: gives the role up, then takes it again for a GUI
  // call, in both of the ways a thread takes it (a scoped host call and the role's entry),
  // until both sides had their turns: on a loaded machine the timer may run its steps while
  // this thread waits for a processor.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int turns = 0;
  while ((editor.mSteps.load() < kSteps || turns <= kSteps) && std::chrono::steady_clock::now() < deadline) {
    if (turns % 2 == 0) {
      const TScopedThreadRole hostCall(kThreadRoleGui);
      counter.Enter();
      counter.Leave();
    } else {
      Manager().EnterRole(kThreadRoleGui);
      counter.Enter();
      counter.Leave();
      Manager().LeaveRole(kThreadRoleGui);
    }
    ++turns;
    std::this_thread::yield();
  }
  UnregisterShellTimer(&editor);
  EXPECT_GE(editor.mSteps.load(), kSteps) << "the timer ran its editor steps between the GUI turns";
  EXPECT_GT(turns, kSteps);
  EXPECT_TRUE(editor.mStepsInGuiRole);
  EXPECT_EQ(counter.Overlaps(), 0) << "two threads were in the GUI role at once";
}
