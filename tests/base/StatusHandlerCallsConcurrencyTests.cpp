// The grace period of status handlers: a context that was just uninstalled may still be in use
// by another thread that copied the handler pair before; the wait returns only once such calls
// have ended, and calls that began after it do not hold it up.

#include "base/desktop/StatusMessages.h"
#include "base/instance/SystemGlobals.h"
#include "tests/base/ThreadSystemFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Lives on a test's stack and is reached from the worker thread through the handler's context
// pointer, hence the atomics; the gate has to outlive each call that was handed its address.
struct TStatusCallsGate {
  std::atomic<bool> mEntered{false};
  std::atomic<bool> mOpen{false};
  std::atomic<bool> mLeft{false};
  std::atomic<int> mCalls{0};
};

// Holds the caller inside the handler until the gate opens.
void StatusCallsBlockingHandler(void* context, const TString&, int) {
  auto* gate = static_cast<TStatusCallsGate*>(context);
  gate->mEntered.store(true);
  while (!gate->mOpen.load()) {
    std::this_thread::yield();
  }
  // The last act of the handler: a thread that reads true here knows the handler no longer touches
  // the rest of the gate.
  gate->mLeft.store(true);
}

void StatusCallsCountingHandler(void* context, const TString&, int) {
  static_cast<TStatusCallsGate*>(context)->mCalls.fetch_add(1);
}

class StatusHandlerCallsTest : public ThreadSystemTest {
protected:
  void SetUp() override {
    ThreadSystemTest::SetUp();
    TSystemGlobals::CreateInstance()->OnCreated();
  }
  void TearDown() override {
    // Puts the default handler back, so the globals do not keep the address of a gate whose stack
    // frame has ended.
    SetStatusHandler(nullptr, nullptr);
    TSystemGlobals::DestroyInstance();
    ThreadSystemTest::TearDown();
  }
};

}  // namespace

TEST_F(StatusHandlerCallsTest, TheWaitOutlastsACallThatCopiedTheOldPair) {
  TStatusCallsGate gate;
  SetStatusHandler(&StatusCallsBlockingHandler, &gate);
  std::thread worker([] { ShowStatusMessage(TString(u"progress"), 0); });
  // Once the handler has been entered, the worker must have fetched the old pair; resetting
  // earlier could let it pick up the default handler instead.
  while (!gate.mEntered.load()) {
    std::this_thread::yield();
  }
  EXPECT_TRUE(ResetStatusHandlerIfCurrent(&StatusCallsBlockingHandler, &gate));
  std::atomic<bool> waited{false};
  std::atomic<bool> leftBeforeTheWaitEnded{false};
  std::thread waiter([&] {
    WaitForStatusHandlerCallsOfOtherThreads();
    leftBeforeTheWaitEnded.store(gate.mLeft.load());
    waited.store(true);
  });
  // Gives a wait that returns too early the time to show itself. On a slow machine this can miss
  // such a return but cannot report a false one.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(waited.load()) << "the wait ended while a call still held the old context";
  gate.mOpen.store(true);
  waiter.join();
  worker.join();
  EXPECT_TRUE(leftBeforeTheWaitEnded.load());
}

TEST_F(StatusHandlerCallsTest, CallsThatBeginLaterDoNotHoldTheWaitUp) {
  TStatusCallsGate gate;
  SetStatusHandler(&StatusCallsCountingHandler, &gate);
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    while (!stop.load()) {
      ShowStatusMessage(TString(u"again"), 0);
    }
  });
  while (gate.mCalls.load() < 100) {
    std::this_thread::yield();
  }
  // The worker calls without pause, so a wait that needed a moment free of calls might never end;
  // the test would then hang here instead of failing an expectation.
  for (int round = 0; round < 50; ++round) {
    WaitForStatusHandlerCallsOfOtherThreads();
  }
  const int callsAfterTheWaits = gate.mCalls.load();
  while (gate.mCalls.load() < callsAfterTheWaits + 100) {
    std::this_thread::yield();
  }
  stop.store(true);
  worker.join();
}

TEST_F(StatusHandlerCallsTest, OnlyTheCurrentPairIsReset) {
  // Used as two distinct addresses; no message is shown in this test, so the handler never casts
  // them to a gate.
  int mine = 0;
  int other = 0;
  SetStatusHandler(&StatusCallsCountingHandler, &other);
  EXPECT_FALSE(ResetStatusHandlerIfCurrent(&StatusCallsCountingHandler, &mine));
  EXPECT_FALSE(ResetStatusHandlerIfCurrent(&StatusCallsBlockingHandler, &other));
  EXPECT_EQ(TSystemGlobals::Instance()->mStatusHandlerContext, &other);
  EXPECT_TRUE(ResetStatusHandlerIfCurrent(&StatusCallsCountingHandler, &other));
  EXPECT_EQ(TSystemGlobals::Instance()->mStatusHandler, &DefaultStatusHandler);
  EXPECT_EQ(TSystemGlobals::Instance()->mStatusHandlerContext, nullptr);
}
