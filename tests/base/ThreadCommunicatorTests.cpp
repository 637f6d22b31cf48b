#include "ThreadSystemFixture.h"

#include "base/core/Memory.h"
#include "base/core/Ptr.h"
#include "base/system/Clock.h"
#include "base/threads/Command.h"
#include "base/threads/CommandQueue.h"
#include "base/threads/ThreadCommunicator.h"

#include <gtest/gtest.h>

#if defined(LUMBO_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct TRun {
  std::string mLabel;
  EThreadRole mRole;
  bool operator==(const TRun&) const = default;
};
std::ostream& operator<<(std::ostream& stream, const TRun& run) {
  return stream << run.mLabel << "@" << ThreadRoleName(run.mRole);
}

std::vector<TRun> gRuns;
int gCommunicatorAlive = 0;

// Records its label and the role it ran in.
class TRecordCommand : public TCommand {
public:
  explicit TRecordCommand(std::string label, std::function<void()> then = {})
      : mLabel(std::move(label)), mThen(std::move(then)) {
    ++gCommunicatorAlive;
  }
  ~TRecordCommand() override { --gCommunicatorAlive; }
  void Execute() override {
    gRuns.push_back({mLabel, CurrentThreadRole()});
    if (mThen) {
      mThen();
    }
  }

private:
  std::string mLabel;
  std::function<void()> mThen;
};

class TThrowingCommand : public TCommand {
public:
  explicit TThrowingCommand(bool standardError) : mStandardError(standardError) { ++gCommunicatorAlive; }
  ~TThrowingCommand() override { --gCommunicatorAlive; }
  void Execute() override {
    if (mStandardError) {
      throw std::runtime_error("refused");
    }
    throw 42;
  }

private:
  bool mStandardError;
};

class ThreadCommunicatorTest : public ThreadSystemTest {
protected:
  void SetUp() override {
    ThreadSystemTest::SetUp();
    gRuns.clear();
    gCommunicatorAlive = 0;
  }
  void TearDown() override {
    ThreadSystemTest::TearDown();
    EXPECT_EQ(gCommunicatorAlive, 0);
  }

  // Posts from the given role (the test thread plays it for the call).
  static void PostAs(EThreadRole sender, EThreadRole target, TCommand* command) {
    TScopedThreadRole role(sender);
    Communicator().PostCommand(target, command);
  }
  static void ProcessAs(EThreadRole role) {
    TScopedThreadRole scope(role);
    Communicator().ProcessCommands();
  }
};

TEST_F(ThreadCommunicatorTest, ADrainRunsSendersInRoleOrderAndEachInPostingOrder) {
  PostAs(kThreadRoleGui, kThreadRoleAudio, new TRecordCommand("gui 1"));
  PostAs(kThreadRoleNone, kThreadRoleAudio, new TRecordCommand("no role"));
  PostAs(kThreadRoleFile, kThreadRoleAudio, new TRecordCommand("file"));
  PostAs(kThreadRoleGui, kThreadRoleAudio, new TRecordCommand("gui 2"));
  PostAs(kThreadRoleMidi, kThreadRoleAudio, new TRecordCommand("midi"));
  PostAs(kThreadRoleGui, kThreadRoleAudio, new TRecordCommand("gui 3"));
  PostAs(kThreadRoleAudio, kThreadRoleAudio, new TRecordCommand("audio"));
  PostAs(kThreadRoleGui, kThreadRoleFile, new TRecordCommand("for file"));

  ProcessAs(kThreadRoleAudio);
  const std::vector<TRun> expected = {{"midi", kThreadRoleAudio},   {"audio", kThreadRoleAudio},
                                      {"gui 1", kThreadRoleAudio},  {"gui 2", kThreadRoleAudio},
                                      {"gui 3", kThreadRoleAudio},  {"file", kThreadRoleAudio},
                                      {"no role", kThreadRoleAudio}};
  EXPECT_EQ(gRuns, expected);
  EXPECT_EQ(gCommunicatorAlive, 1);  // the FILE command waits for its role
  ProcessAs(kThreadRoleFile);
  EXPECT_EQ(gRuns.back(), (TRun{"for file", kThreadRoleFile}));
}

TEST_F(ThreadCommunicatorTest, AThrowingCommandIsReleasedAndTheDrainGoesOn) {
  Communicator().PostCommand(kThreadRoleFile, new TRecordCommand("before"));
  Communicator().PostCommand(kThreadRoleFile, new TThrowingCommand(true));
  Communicator().PostCommand(kThreadRoleFile, new TRecordCommand("between"));
  Communicator().PostCommand(kThreadRoleFile, new TThrowingCommand(false));
  Communicator().PostCommand(kThreadRoleFile, new TRecordCommand("after"));
  ProcessAs(kThreadRoleFile);
  ASSERT_EQ(gRuns.size(), 3u);
  EXPECT_EQ(gRuns[0].mLabel, "before");
  EXPECT_EQ(gRuns[1].mLabel, "between");
  EXPECT_EQ(gRuns[2].mLabel, "after");
  EXPECT_EQ(gCommunicatorAlive, 0);
}

TEST_F(ThreadCommunicatorTest, ACommandPostedDuringADrainRunsInTheNextOne) {
  TCommandQueue queue;
  queue.Push(new TRecordCommand("first", [&queue] { queue.Push(new TRecordCommand("posted meanwhile")); }));
  queue.Drain();
  ASSERT_EQ(gRuns.size(), 1u);
  EXPECT_TRUE(queue.IsPending());
  queue.Drain();
  ASSERT_EQ(gRuns.size(), 2u);
  EXPECT_EQ(gRuns[1].mLabel, "posted meanwhile");
  EXPECT_FALSE(queue.IsPending());

  // Through the communicator: posted from inside a GUI drain to the GUI role.
  Communicator().PostCommand(kThreadRoleGui, new TRecordCommand("outer", [] {
                               Communicator().PostCommand(kThreadRoleGui, new TRecordCommand("inner"));
                             }));
  Communicator().ProcessCommands();
  EXPECT_EQ(gRuns.back().mLabel, "outer");
  Communicator().ProcessCommands();
  EXPECT_EQ(gRuns.back().mLabel, "inner");
}

// The last command of a drain leaves the queue before it runs: while it runs the queue is
// pending but holds nothing, and the command may push itself again, to run at the next drain.
TEST_F(ThreadCommunicatorTest, TheNewestCommandLeavesTheQueueBeforeItRunsAndMayPushItselfAgain) {
  TCommandQueue queue;
  int runs = 0;
  std::vector<std::pair<bool, bool>> queuedAndPending;
  TPtr<TRecordCommand> again;
  again = new TRecordCommand("again", [&] {
    queuedAndPending.emplace_back(queue.IsQueued(), queue.IsPending());
    if (++runs < 3) {
      queue.Push(again.Get());
    }
  });
  queue.Push(again.Get());
  for (int drain = 1; drain <= 3; ++drain) {
    EXPECT_EQ(queue.Drain(), 1) << drain;
    EXPECT_EQ(queue.IsQueued(), drain < 3) << drain;
  }
  EXPECT_EQ(queue.Drain(), 0);
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(queuedAndPending, (std::vector<std::pair<bool, bool>>(3, {false, true})));
  EXPECT_EQ(again->ReferenceCount(), 1);
}

TEST_F(ThreadCommunicatorTest, ADrainInsideADrainOfTheSameQueueDoesNothing) {
  Communicator().PostCommand(kThreadRoleGui, new TRecordCommand("outer", [] {
                               Communicator().PostCommand(kThreadRoleGui, new TRecordCommand("inner"));
                               Communicator().ProcessCommands();
                               gRuns.push_back({"outer finished", CurrentThreadRole()});
                             }));
  Communicator().ProcessCommands();
  ASSERT_EQ(gRuns.size(), 2u);
  EXPECT_EQ(gRuns[1].mLabel, "outer finished");
  Communicator().ProcessCommands();
  EXPECT_EQ(gRuns.back().mLabel, "inner");
}

TEST_F(ThreadCommunicatorTest, AHeldQueueIsNeitherDrainedNorFlushed) {
  {
    TQueueFlushHold hold(kThreadRoleGui);
    Communicator().PostCommand(kThreadRoleAudio, new TRecordCommand("held"));
    ProcessAs(kThreadRoleAudio);
    // Nobody serves Audio; a flush of a held queue returns at once instead of running it.
    Communicator().FlushCommands(kThreadRoleAudio);
    Communicator().FlushCommandsIfNotServed(kThreadRoleAudio);
    EXPECT_TRUE(gRuns.empty());
    EXPECT_TRUE(Communicator().Queue(kThreadRoleGui, kThreadRoleAudio).IsHeld());
    // Other senders' queues are not held.
    PostAs(kThreadRoleFile, kThreadRoleAudio, new TRecordCommand("not held"));
    ProcessAs(kThreadRoleAudio);
    ASSERT_EQ(gRuns.size(), 1u);
    EXPECT_EQ(gRuns[0].mLabel, "not held");
  }
  ProcessAs(kThreadRoleAudio);
  ASSERT_EQ(gRuns.size(), 2u);
  EXPECT_EQ(gRuns[1].mLabel, "held");
}

TEST_F(ThreadCommunicatorTest, PostingToNoRolePostsNothing) {
  Communicator().PostCommand(kThreadRoleNone, new TRecordCommand("nowhere"));
  EXPECT_EQ(gCommunicatorAlive, 0);  // nobody held it: it died at once
  TPtr<TCommand> kept(new TRecordCommand("kept"));
  Communicator().PostCommand(kThreadRoleNone, kept.Get());
  Communicator().PostCommand(static_cast<EThreadRole>(kThreadRoleCount), kept.Get());
  EXPECT_EQ(kept->ReferenceCount(), 1);
  for (EThreadRole role : kThreadRoles) {
    ProcessAs(role);
  }
  EXPECT_TRUE(gRuns.empty());
}

TEST_F(ThreadCommunicatorTest, AFlushToAnUnservedRoleRunsTheCommandsInTheCaller) {
  struct TState {
    bool mGuiServedDuringRun = false;
    bool mFileServedDuringRun = false;
    std::vector<std::string> mHooks;
  } state;
  Communicator().SetRoleHooks(
      kThreadRoleFile, [](void* s) { static_cast<TState*>(s)->mHooks.push_back("before"); },
      [](void* s) { static_cast<TState*>(s)->mHooks.push_back("after"); }, &state);
  Communicator().PostCommand(kThreadRoleFile, new TRecordCommand("load", [&state] {
                               state.mGuiServedDuringRun = Manager().IsRoleServed(kThreadRoleGui);
                               state.mFileServedDuringRun = Manager().IsRoleServed(kThreadRoleFile);
                             }));
  Communicator().FlushCommands(kThreadRoleFile);
  EXPECT_EQ(gRuns, (std::vector<TRun>{{"load", kThreadRoleFile}}));
  // The caller's own role stays served: flushes to it wait for it to come back.
  EXPECT_TRUE(state.mGuiServedDuringRun);
  EXPECT_TRUE(state.mFileServedDuringRun);
  EXPECT_EQ(state.mHooks, (std::vector<std::string>{"before", "after"}));
  // The caller is back in its role.
  EXPECT_EQ(CurrentThreadRole(), kThreadRoleGui);
  EXPECT_TRUE(Manager().IsRoleServed(kThreadRoleGui));
  EXPECT_FALSE(Manager().IsRoleServed(kThreadRoleFile));
  Communicator().SetRoleHooks(kThreadRoleFile, nullptr, nullptr, nullptr);
}

// No host calls the audio callback: never, or not for a few of its block intervals. The flush
// runs the commands in the caller at once, however long the grace time (a wait for the next
// block would never end before the flush time-out, which is long here).
TEST_F(ThreadCommunicatorTest, AFlushToTheAudioRoleOfAHostThatDoesNotCallRunsThemInTheCaller) {
  for (const int blocksBefore : {0, 2}) {
    SCOPED_TRACE(blocksBefore);
    gRuns.clear();
    Communicator().SetWaitTimes(600000.0f, 600000.0f);
    // The blocks of a host's process calls come on a thread without a role.
    std::thread([blocksBefore] {
      for (int block = 0; block < blocksBefore; ++block) {
        ProcessAs(kThreadRoleAudio);
      }
    }).join();
    // Two blocks in a row: the role counts as in use for the shortest time only.
    TStopwatch stopwatch;
    while (Manager().AudioUseMillisecondsLeft(600000.0f) > 0.0f && stopwatch.ElapsedMilliseconds() < 60000.0f) {
      std::this_thread::yield();
    }
    Communicator().PostCommand(kThreadRoleAudio, new TRecordCommand("audio 1"));
    Communicator().PostCommand(kThreadRoleAudio, new TRecordCommand("audio 2"));
    Communicator().FlushCommands(kThreadRoleAudio);
    EXPECT_EQ(gRuns, (std::vector<TRun>{{"audio 1", kThreadRoleAudio}, {"audio 2", kThreadRoleAudio}}));
    EXPECT_EQ(CurrentThreadRole(), kThreadRoleGui);
    EXPECT_EQ(Manager().AudioBlockEnds(), static_cast<uint32_t>(blocksBefore));
  }
}

TEST_F(ThreadCommunicatorTest, AFlushRunsOnlyWhatTheCallingRolePosted) {
  PostAs(kThreadRoleMidi, kThreadRoleFile, new TRecordCommand("from midi"));
  Communicator().PostCommand(kThreadRoleFile, new TRecordCommand("from gui"));
  Communicator().FlushCommandsIfNotServed(kThreadRoleFile);
  EXPECT_EQ(gRuns, (std::vector<TRun>{{"from gui", kThreadRoleFile}}));
  // Flushing to the own role, or from no role, does nothing.
  Communicator().PostCommand(kThreadRoleGui, new TRecordCommand("to gui"));
  Communicator().FlushCommands(kThreadRoleGui);
  {
    TScopedThreadRole none(kThreadRoleNone);
    Communicator().FlushCommands(kThreadRoleFile);
  }
  EXPECT_EQ(gRuns.size(), 1u);
}

TEST_F(ThreadCommunicatorTest, FlushAndWaitRunsEveryTargetOfTheSender) {
  Communicator().SetWaitTimes(1.0f, TCommandQueue::kIdleWaitTimeoutMilliseconds);
  Communicator().PostCommand(kThreadRoleFilePreload, new TRecordCommand("preload"));
  Communicator().PostCommand(kThreadRoleMidi, new TRecordCommand("midi"));
  Communicator().PostCommand(kThreadRoleAudio, new TRecordCommand("audio"));
  Communicator().PostCommand(kThreadRoleGui, new TRecordCommand("own role"));
  Communicator().FlushAndWait(kThreadRoleGui);
  const std::vector<TRun> expected = {
      {"midi", kThreadRoleMidi}, {"audio", kThreadRoleAudio}, {"preload", kThreadRoleFilePreload}};
  EXPECT_EQ(gRuns, expected);
  EXPECT_EQ(CurrentThreadRole(), kThreadRoleGui);
}

TEST_F(ThreadCommunicatorTest, FlushAndWaitInTheTargetRoleDrainsWithoutSwitching) {
  Communicator().PostCommand(kThreadRoleFile, new TRecordCommand("for file"));
  TScopedThreadRole file(kThreadRoleFile);
  Communicator().FlushAndWait(kThreadRoleGui);
  EXPECT_EQ(gRuns, (std::vector<TRun>{{"for file", kThreadRoleFile}}));
  EXPECT_EQ(CurrentThreadRole(), kThreadRoleFile);
}

TEST_F(ThreadCommunicatorTest, ProcessAllCommandsRunsEveryRoleUntilNothingIsLeft) {
  // A chain that hops from role to role: each step posts the next from the role it runs in.
  Communicator().PostCommand(kThreadRoleFile, new TRecordCommand("step 1", [] {
                               Communicator().PostCommand(kThreadRoleMidi, new TRecordCommand("step 2", [] {
                                                            Communicator().PostCommand(
                                                                kThreadRoleGui, new TRecordCommand("step 3"));
                                                          }));
                             }));
  PostAs(kThreadRoleNone, kThreadRoleFilePreload, new TRecordCommand("role-less"));
  PostAs(kThreadRoleAudio, kThreadRoleGuiIdle, new TRecordCommand("idle"));
  Communicator().ProcessAllCommands();
  const std::vector<TRun> expected = {{"idle", kThreadRoleGuiIdle},
                                      {"step 1", kThreadRoleFile},
                                      {"role-less", kThreadRoleFilePreload},
                                      {"step 2", kThreadRoleMidi},
                                      {"step 3", kThreadRoleGui}};
  EXPECT_EQ(gRuns, expected);
  EXPECT_EQ(CurrentThreadRole(), kThreadRoleGui);
  EXPECT_TRUE(Manager().IsRoleServed(kThreadRoleGui));
}

TEST_F(ThreadCommunicatorTest, HooksRunAroundADrainAndNotWhenNothingIsPending) {
  struct TCounts {
    int mBefore = 0;
    int mAfter = 0;
  } counts;
  Communicator().SetRoleHooks(
      kThreadRoleGui, [](void* c) { ++static_cast<TCounts*>(c)->mBefore; },
      [](void* c) { ++static_cast<TCounts*>(c)->mAfter; }, &counts);
  Communicator().ProcessCommands();
  EXPECT_EQ(counts.mBefore, 0);
  Communicator().PostCommand(kThreadRoleGui, new TRecordCommand("one"));
  Communicator().ProcessCommands();
  EXPECT_EQ(counts.mBefore, 1);
  EXPECT_EQ(counts.mAfter, 1);
  Communicator().SetRoleHooks(kThreadRoleGui, nullptr, nullptr, nullptr);
  Communicator().PostCommand(kThreadRoleGui, new TRecordCommand("two"));
  Communicator().ProcessCommands();
  EXPECT_EQ(counts.mBefore, 1);
  EXPECT_EQ(gRuns.size(), 2u);
}

TEST_F(ThreadCommunicatorTest, ADelayedCommandRunsOnItsOriginAfterTheGuiRole) {
  {
    TScopedThreadRole audio(kThreadRoleAudio);
    Communicator().PostCommand(kThreadRoleGui, new TCommandDelayer(new TRecordCommand("back home")));
  }
  Communicator().PostCommand(kThreadRoleGui, new TRecordCommand("gui"));
  ProcessAs(kThreadRoleAudio);
  EXPECT_TRUE(gRuns.empty());
  Communicator().ProcessCommands();
  EXPECT_EQ(gRuns, (std::vector<TRun>{{"gui", kThreadRoleGui}}));
  ProcessAs(kThreadRoleAudio);
  EXPECT_EQ(gRuns.back(), (TRun{"back home", kThreadRoleAudio}));
}

TEST_F(ThreadCommunicatorTest, PostFunctionRunsTheFunctionInTheTargetRole) {
  int ranIn = -2;
  Communicator().PostFunction(kThreadRoleFile, [&ranIn] { ranIn = CurrentThreadRole(); });
  ProcessAs(kThreadRoleFile);
  EXPECT_EQ(ranIn, kThreadRoleFile);

  TInvokeFunctionCommand empty{std::function<void()>()};
  EXPECT_THROW(empty.Execute(), std::bad_function_call);
}

// More functions than one run of packed commands holds, the last command part full: every one
// runs once, in the target role, in posting order among single posts; the array's functions
// were moved out.
TEST_F(ThreadCommunicatorTest, PostFunctionsRunsEachFunctionInOrderAcrossSeveralRuns) {
  static constexpr int kCount =
      (TThreadCommunicator::kPostFunctionsRun + 1) * TInvokeFunctionsCommand::kCapacity + 3;
  std::vector<int> order;
  std::vector<EThreadRole> roles;
  Communicator().PostFunction(kThreadRoleFile, [&order] { order.push_back(-1); });
  std::vector<std::function<void()>> functions;
  for (int i = 0; i < kCount; ++i) {
    functions.emplace_back([&order, &roles, i] {
      order.push_back(i);
      roles.push_back(CurrentThreadRole());
    });
  }
  EXPECT_TRUE(Communicator().PostFunctions(kThreadRoleFile, functions.data(), kCount));
  Communicator().PostFunction(kThreadRoleFile, [&order] { order.push_back(kCount); });
  for (const std::function<void()>& function : functions) {
    EXPECT_FALSE(function);
  }
  EXPECT_TRUE(order.empty());
  ProcessAs(kThreadRoleFile);
  std::vector<int> expected;
  for (int i = -1; i <= kCount; ++i) {
    expected.push_back(i);
  }
  EXPECT_EQ(order, expected);
  EXPECT_EQ(roles, std::vector<EThreadRole>(kCount, kThreadRoleFile));

  // To no role, and none at all: nothing runs, nothing is refused.
  std::function<void()> nowhere[] = {[&order] { order.push_back(0); }};
  EXPECT_TRUE(Communicator().PostFunctions(static_cast<EThreadRole>(-1), nowhere, 1));
  EXPECT_TRUE(Communicator().PostFunctions(kThreadRoleFile, nowhere, 0));
  ProcessAs(kThreadRoleFile);
  EXPECT_EQ(order.size(), expected.size());
  EXPECT_EQ(Communicator().RefusedPostCount(), 0);
}

// The functions of one packed command go as single commands do: one that throws, or is empty,
// keeps none of the others from running, in order; each one's captures go right after it ran,
// before the next runs; posted to no role, they go without running.
TEST_F(ThreadCommunicatorTest, PackedFunctionsRunOnPastAThrowAndLetEachGoAfterItRan) {
  static constexpr int kCount = TInvokeFunctionsCommand::kCapacity + 5;
  static constexpr int kThrowing[] = {3, TInvokeFunctionsCommand::kCapacity - 1,
                                      TInvokeFunctionsCommand::kCapacity + 2};
  static constexpr int kEmpty = TInvokeFunctionsCommand::kCapacity + 1;
  std::vector<int> order;
  std::vector<int> previousStillHeld;
  std::vector<std::weak_ptr<int>> captures(kCount);
  std::vector<std::function<void()>> functions(kCount);
  for (int i = 0; i < kCount; ++i) {
    if (i == kEmpty) {
      continue;
    }
    auto capture = std::make_shared<int>(i);
    captures[i] = capture;
    functions[i] = [&order, &previousStillHeld, &captures, capture, i] {
      order.push_back(*capture);
      if (i > 0 && !captures[i - 1].expired()) {
        previousStillHeld.push_back(i - 1);
      }
      if (std::find(std::begin(kThrowing), std::end(kThrowing), i) != std::end(kThrowing)) {
        throw std::runtime_error("refused");
      }
    };
  }
  EXPECT_TRUE(Communicator().PostFunctions(kThreadRoleFile, functions.data(), kCount));
  EXPECT_FALSE(captures[0].expired());
  ProcessAs(kThreadRoleFile);
  std::vector<int> expected;
  for (int i = 0; i < kCount; ++i) {
    if (i != kEmpty) {
      expected.push_back(i);
    }
  }
  EXPECT_EQ(order, expected);
  EXPECT_TRUE(previousStillHeld.empty()) << previousStillHeld.front();
  for (const std::weak_ptr<int>& capture : captures) {
    EXPECT_TRUE(capture.expired());
  }

  auto capture = std::make_shared<int>(0);
  std::vector<std::function<void()>> nowhere(kCount, [&order, capture] { order.push_back(-1); });
  EXPECT_TRUE(Communicator().PostFunctions(static_cast<EThreadRole>(-1), nowhere.data(), kCount));
  EXPECT_EQ(capture.use_count(), 1);
  ProcessAs(kThreadRoleFile);
  EXPECT_EQ(order, expected);
  EXPECT_EQ(Communicator().RefusedPostCount(), 0);
}

std::vector<std::string> RunLabels() {
  std::vector<std::string> labels;
  for (const TRun& run : gRuns) {
    labels.push_back(run.mLabel);
  }
  return labels;
}

TEST_F(ThreadCommunicatorTest, BatchesKeepTheirOrderAmongSinglePosts) {
  TCommandQueue queue;
  queue.Push(new TRecordCommand("a"));
  TCommand* batch[] = {new TRecordCommand("b"), nullptr, new TRecordCommand("c"), new TRecordCommand("d")};
  queue.PushBatch(batch, 4);
  queue.PushBatch(batch, 0);
  queue.Push(new TRecordCommand("e"));
  EXPECT_EQ(queue.Drain(), 5);
  EXPECT_EQ(RunLabels(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  EXPECT_FALSE(queue.IsPending());
  EXPECT_EQ(gCommunicatorAlive, 0);

  // Through the communicator: a null entry is a refusal, the others are posted.
  gRuns.clear();
  TCommand* posted[] = {new TRecordCommand("f"), nullptr, new TRecordCommand("g")};
  EXPECT_FALSE(Communicator().PostCommands(kThreadRoleFile, posted, 3));
  EXPECT_EQ(Communicator().RefusedPostCount(), 1);
  TCommand* whole[] = {new TRecordCommand("h")};
  EXPECT_TRUE(Communicator().PostCommands(kThreadRoleFile, whole, 1));
  ProcessAs(kThreadRoleFile);
  EXPECT_EQ(RunLabels(), (std::vector<std::string>{"f", "g", "h"}));
  for (const TRun& run : gRuns) {
    EXPECT_EQ(run.mRole, kThreadRoleFile);
  }
  // Posted to no role: nothing runs, nothing leaks.
  TCommand* nowhere[] = {new TRecordCommand("i")};
  EXPECT_TRUE(Communicator().PostCommands(static_cast<EThreadRole>(-1), nowhere, 1));
  EXPECT_EQ(gCommunicatorAlive, 0);
}

// The first thread that pushes to a queue owns its ring. Another thread's pushes go into the
// list, and so do the owner's while the list holds anything or the ring is full; a drain runs
// the ring's part first. Every command still runs after the ones posted before it, also across
// a stopped drain, and what is left in both parts dies with the queue.
TEST_F(ThreadCommunicatorTest, PostsOfSeveralThreadsAndBeyondAFullRingKeepTheirOrder) {
  const auto pushFromAnotherThread = [](TCommandQueue& queue, const std::string& label) {
    std::thread([&queue, label] { queue.Push(new TRecordCommand(label)); }).join();
  };
  TCommandQueue queue;
  queue.Push(new TRecordCommand("owner 1"));
  pushFromAnotherThread(queue, "other 1");
  queue.Push(new TRecordCommand("owner 2"));
  EXPECT_EQ(queue.Drain(), 3);
  EXPECT_EQ(RunLabels(), (std::vector<std::string>{"owner 1", "other 1", "owner 2"}));
  EXPECT_FALSE(queue.IsQueued());

  // More than the ring holds, then a batch that does not fit behind them, then another thread.
  gRuns.clear();
  std::vector<std::string> expected;
  for (uint32_t i = 0; i < TCommandQueue::kRingCapacity + 2; ++i) {
    expected.push_back(std::to_string(i));
    queue.Push(new TRecordCommand(expected.back()));
  }
  std::vector<TCommand*> batch;
  for (const char* label : {"batch 1", "batch 2"}) {
    expected.emplace_back(label);
    batch.push_back(new TRecordCommand(label));
  }
  queue.PushBatch(batch.data(), static_cast<int>(batch.size()));
  expected.emplace_back("other 2");
  pushFromAnotherThread(queue, "other 2");
  int allowed = 100;
  auto stopAfterAllowed = [](void* context) { return (*static_cast<int*>(context))-- <= 0; };
  EXPECT_EQ(queue.Drain(stopAfterAllowed, &allowed), 100);
  EXPECT_TRUE(queue.IsQueued());
  EXPECT_EQ(queue.Drain(), static_cast<int>(expected.size()) - 100);
  EXPECT_EQ(RunLabels(), expected);
  EXPECT_FALSE(queue.IsPending());

  // The ring serves its owner again once the list ran dry, and a batch that fits goes there.
  gRuns.clear();
  TCommand* fitting[] = {new TRecordCommand("a"), new TRecordCommand("b")};
  queue.PushBatch(fitting, 2);
  pushFromAnotherThread(queue, "c");
  EXPECT_EQ(queue.Drain(), 3);
  EXPECT_EQ(RunLabels(), (std::vector<std::string>{"a", "b", "c"}));

  {
    TCommandQueue dying;
    dying.Push(new TRecordCommand("ring"));
    pushFromAnotherThread(dying, "list");
  }
  EXPECT_EQ(gCommunicatorAlive, 0);
}

TEST_F(ThreadCommunicatorTest, ADrainStoppedHalfWayRunsTheRestFirstNextTime) {
  TCommandQueue queue;
  for (const char* label : {"1", "2", "3", "4"}) {
    queue.Push(new TRecordCommand(label));
  }
  int allowed = 2;
  auto stopAfterAllowed = [](void* context) { return (*static_cast<int*>(context))-- <= 0; };
  EXPECT_EQ(queue.Drain(stopAfterAllowed, &allowed), 2);
  EXPECT_TRUE(queue.IsQueued());
  queue.Push(new TRecordCommand("5"));
  allowed = 1;
  EXPECT_EQ(queue.Drain(stopAfterAllowed, &allowed), 1);
  EXPECT_EQ(queue.Drain(), 2);
  EXPECT_EQ(RunLabels(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  EXPECT_FALSE(queue.IsQueued());
  // What a stopped drain left is released with the queue.
  {
    TCommandQueue dying;
    dying.Push(new TRecordCommand("6"));
    dying.Push(new TRecordCommand("7"));
    allowed = 1;
    dying.Drain(stopAfterAllowed, &allowed);
  }
  EXPECT_EQ(gCommunicatorAlive, 0);
}

// A sender's pending bit outlives its drain for a few idle looks, which take no lock and run
// no hook; then it goes, and a post after that marks it again and runs.
TEST_F(ThreadCommunicatorTest, APendingBitGoesAfterIdleLooksAndComesBackWithTheNextPost) {
  int hookRuns = 0;
  Communicator().SetRoleHooks(
      kThreadRoleFile, [](void* c) { ++*static_cast<int*>(c); }, nullptr, &hookRuns);
  const uint32_t guiBit = 1u << kThreadRoleGui;
  PostAs(kThreadRoleGui, kThreadRoleFile, new TRecordCommand("first"));
  EXPECT_EQ(Communicator().PendingSenders(kThreadRoleFile), guiBit);
  ProcessAs(kThreadRoleFile);
  EXPECT_EQ(hookRuns, 1);
  EXPECT_EQ(Communicator().PendingSenders(kThreadRoleFile), guiBit);
  for (int look = 1; look < TThreadCommunicator::kIdleLooksBeforeUnmarking; ++look) {
    ProcessAs(kThreadRoleFile);
    EXPECT_EQ(Communicator().PendingSenders(kThreadRoleFile), guiBit) << look;
  }
  ProcessAs(kThreadRoleFile);
  EXPECT_EQ(Communicator().PendingSenders(kThreadRoleFile), 0u);
  EXPECT_EQ(hookRuns, 1);

  // A post between idle looks starts the count again.
  PostAs(kThreadRoleGui, kThreadRoleFile, new TRecordCommand("second"));
  ProcessAs(kThreadRoleFile);
  for (int look = 1; look < TThreadCommunicator::kIdleLooksBeforeUnmarking - 1; ++look) {
    ProcessAs(kThreadRoleFile);
  }
  PostAs(kThreadRoleGui, kThreadRoleFile, new TRecordCommand("third"));
  ProcessAs(kThreadRoleFile);
  // Two idle looks: without the new start the count would have run out here.
  ProcessAs(kThreadRoleFile);
  ProcessAs(kThreadRoleFile);
  EXPECT_EQ(Communicator().PendingSenders(kThreadRoleFile), guiBit);
  EXPECT_EQ(hookRuns, 3);
  EXPECT_EQ(RunLabels(), (std::vector<std::string>{"first", "second", "third"}));
  Communicator().SetRoleHooks(kThreadRoleFile, nullptr, nullptr, nullptr);
}

TEST_F(ThreadCommunicatorTest, DiscardAllReleasesWithoutRunning) {
  TCommandQueue queue;
  queue.Push(new TRecordCommand("a"));
  queue.Push(new TRecordCommand("b"));
  EXPECT_EQ(gCommunicatorAlive, 2);
  queue.DiscardAll();
  EXPECT_EQ(gCommunicatorAlive, 0);
  EXPECT_TRUE(gRuns.empty());
  EXPECT_FALSE(queue.IsPending());
}

// --- the last release of objects that die on the GUI thread --------------------------------

class TGuiObject : public TReferenceCountable {
public:
  TGuiObject() { ++gCommunicatorAlive; }
  ~TGuiObject() override {
    --gCommunicatorAlive;
    sDiedInRole = CurrentThreadRole();
  }
  static inline int sDiedInRole = -2;
};

TEST_F(ThreadCommunicatorTest, TheLastReleaseOutsideTheGuiRoleHandsTheDeletionToIt) {
  TPtr<TGuiObject> object(new TGuiObject());
  {
    TScopedThreadRole file(kThreadRoleFile);
    object.Reset();
  }
  EXPECT_EQ(gCommunicatorAlive, 1);
  ProcessAs(kThreadRoleAudio);
  EXPECT_EQ(gCommunicatorAlive, 1);
  Communicator().ProcessCommands();
  EXPECT_EQ(gCommunicatorAlive, 0);
  EXPECT_EQ(TGuiObject::sDiedInRole, kThreadRoleGui);
}

void IgnoreLeak(const void* object) {
#if defined(LUMBO_ADDRESS_SANITIZER)
  __lsan_ignore_object(object);
#else
  (void)object;
#endif
}

TEST_F(ThreadCommunicatorTest, TheLastReleaseDeletesAtOnceWhereTheRuleSaysSo) {
  struct TCase {
    const char* mName;
    std::function<void(TPtr<TGuiObject>&)> mRelease;
  };
  const TCase cases[] = {
      {"on the GUI thread", [](TPtr<TGuiObject>& o) { o.Reset(); }},
      {"with the thread system down",
       [](TPtr<TGuiObject>& o) {
         TScopedThreadRole file(kThreadRoleFile);
         SetThreadSystemRunning(false);
         o.Reset();
         SetThreadSystemRunning(true);
       }},
      {"with the library detached",
       [](TPtr<TGuiObject>& o) {
         TScopedThreadRole file(kThreadRoleFile);
         // Frees are skipped while the library is detached: the object's memory stays behind.
         IgnoreLeak(o.Get());
         DetachModule();
         o.Reset();
         AttachModule();
       }},
  };
  for (const TCase& c : cases) {
    TPtr<TGuiObject> object(new TGuiObject());
    c.mRelease(object);
    EXPECT_EQ(gCommunicatorAlive, 0) << c.mName;
  }
  // Commands die on the thread that releases them last.
  TPtr<TCommand> command(new TRecordCommand("never run"));
  {
    TScopedThreadRole file(kThreadRoleFile);
    command.Reset();
  }
  EXPECT_EQ(gCommunicatorAlive, 0);
}

TEST_F(ThreadCommunicatorTest, ADecRefCommandLetsTheLastReferenceDropOnTheGuiThread) {
  TPtr<TGuiObject> object(new TGuiObject());
  {
    TScopedThreadRole file(kThreadRoleFile);
    object->AddReference();
    Communicator().PostCommand(kThreadRoleGui, new TDecRefCommand(object.Get()));
    object.Reset();
  }
  EXPECT_EQ(gCommunicatorAlive, 1);
  Communicator().ProcessCommands();
  EXPECT_EQ(gCommunicatorAlive, 0);
  EXPECT_EQ(TGuiObject::sDiedInRole, kThreadRoleGui);
}

}  // namespace
