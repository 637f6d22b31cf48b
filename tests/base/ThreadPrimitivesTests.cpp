#include "ThreadSystemFixture.h"

#include "base/core/LogEntry.h"
#include "base/instance/SystemGlobals.h"
#include "base/log/Log.h"
#include "base/system/Clock.h"
#include "base/text/String.h"
#include "base/threads/ScopeGuards.h"
#include "base/threads/SpinLock.h"
#include "base/threads/ThreadEvent.h"
#include "base/threads/TimerResolutionRequest.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace {

// A clock whose readings the test sets.
bool gCounterUsable = true;
int64_t gFrequency = 1000;
int64_t gCounter = 0;
uint32_t gTicks = 0;

bool FakeFrequency(int64_t* frequency) {
  *frequency = gFrequency;
  return gCounterUsable;
}
int64_t FakeCounter() { return gCounter; }
uint32_t FakeTicks() { return gTicks; }
constexpr TStopwatchClock kFakeClock{FakeFrequency, FakeCounter, FakeTicks};

class StopwatchTest : public ::testing::Test {
protected:
  void SetUp() override { SetStopwatchClock(&kFakeClock); }
  void TearDown() override {
    SetStopwatchClock(nullptr);
    gCounterUsable = true;
  }
};

TEST_F(StopwatchTest, CounterReadingsBecomeMilliseconds) {
  gFrequency = 3000;
  gCounter = 1000;
  TStopwatch stopwatch;
  gCounter = 1000 + 4500;  // 1.5 s
  EXPECT_FLOAT_EQ(stopwatch.ElapsedMilliseconds(), 1500.0f);
  gCounter += 1;  // one count of a 3 kHz counter
  EXPECT_FLOAT_EQ(stopwatch.ElapsedMilliseconds(), 1500.3334f);
  stopwatch.Restart();
  EXPECT_FLOAT_EQ(stopwatch.ElapsedMilliseconds(), 0.0f);
}

TEST_F(StopwatchTest, UnusableCounterFallsBackToTheTickCountAcrossItsWrap) {
  gCounterUsable = false;
  TLogRecorder log;
  // No log yet, as at a process's first entry: the first stopwatch's entry makes it, and the
  // log's own stopwatch comes after the check.
  TLog::SetInstance(nullptr);
  struct TCase {
    uint32_t mStart;
    uint32_t mNow;
    float mExpected;
  };
  const TCase cases[] = {
      {100, 350, 250.0f},
      {0xFFFFFFF0u, 0x10u, 32.0f},  // the 32-bit count wrapped in between
      {7, 7, 0.0f},
  };
  for (const TCase& c : cases) {
    gTicks = c.mStart;
    TStopwatch stopwatch;
    gCounter += 123456;  // ignored in fallback mode
    gTicks = c.mNow;
    EXPECT_FLOAT_EQ(stopwatch.ElapsedMilliseconds(), c.mExpected) << c.mStart << " -> " << c.mNow;
  }
  // Told once, by the first stopwatch.
  const TLogRecorder::TEntries expected = {
      {u"Timer", u"Can't use 'QueryPerformance' counters. Falling back to a low resolution timer..."}};
  EXPECT_EQ(log.Recorded(), expected);
}

// With a replaced clock the stopwatch restarts from that clock's counter, and the tick count
// is still the system's, as a restart and SystemTickCount() apart give them.
TEST_F(StopwatchTest, ARestartThatReadsTheTickCountRestartsFromAReplacedClockAndGivesTheSystemsTicks) {
  gFrequency = 1000;
  gCounter = 500;
  gTicks = 77;
  TStopwatch stopwatch;
  gCounter = 900;
  const uint32_t before = SystemTickCount();
  const uint32_t ticks = stopwatch.RestartAndReadTickCount();
  const uint32_t after = SystemTickCount();
  EXPECT_LE(ticks - before, after - before);
  gCounter = 900 + 3000;
  EXPECT_FLOAT_EQ(stopwatch.ElapsedMilliseconds(), 3000.0f);
}

// On the system clock one reading serves both: the tick count lies between the counts read
// around the restart, and the stopwatch counts from that moment.
TEST(StopwatchSystemClockTest, ARestartThatReadsTheTickCountGivesTheSystemTickCountOfThatMoment) {
  TStopwatch stopwatch;
  for (int round = 0; round < 1000; ++round) {
    const uint32_t before = SystemTickCount();
    const uint32_t ticks = stopwatch.RestartAndReadTickCount();
    const uint32_t after = SystemTickCount();
    // Unsigned distances, so that a wrap of the 32-bit count in between changes nothing.
    ASSERT_LE(ticks - before, after - before) << round;
    ASSERT_GE(stopwatch.ElapsedMilliseconds(), 0.0f) << round;
  }
}

TEST(StopwatchSystemClockTest, ElapsedTimeNeverGoesBack) {
  TStopwatch stopwatch;
  const float first = stopwatch.ElapsedMilliseconds();
  const float second = stopwatch.ElapsedMilliseconds();
  EXPECT_GE(first, 0.0f);
  EXPECT_GE(second, first);
}

TEST(SpinBackoffTest, YieldsFollowTheRetrySchedule) {
  struct TCase {
    int mHardwareThreads;
    int mFailedTries;
    int mExpectedYields;
  };
  const TCase cases[] = {
      {1, 1, 1},                // one processor: every failed try yields
      {1, 40, 40}, {8, 15, 0},  // 5 + 10 immediate retries
      {8, 265, 0},              // and one round of 250 immediate retries
      {8, 266, 1},              // the round failed: one yield before the next round
      {8, 516, 2}, {8, 1000, 3}, {2, 266, 1},
  };
  for (const TCase& c : cases) {
    TSpinBackoff backoff(c.mHardwareThreads);
    int yields = 0;
    int lastYield = 0;
    for (int i = 1; i <= c.mFailedTries; ++i) {
      if (backoff.YieldBeforeNextTry()) {
        ++yields;
        lastYield = i;
      }
    }
    EXPECT_EQ(yields, c.mExpectedYields) << c.mHardwareThreads << " threads, " << c.mFailedTries << " tries";
    if (c.mHardwareThreads > 1 && yields > 0) {
      EXPECT_EQ((lastYield - 16) % 250, 0);
    }
  }
}

TEST(SpinLockTest, GuardHoldsTheByteForItsScope) {
  TSpinLock lock;
  {
    TSpinLockGuard guard(&lock);
    EXPECT_EQ(lock.mState.load(), 1);
  }
  EXPECT_EQ(lock.mState.load(), 0);
}

TEST(SpinLockTest, GuardOnANullLockNeitherLocksNorUnlocks) {
  TSpinLock held;
  held.mState.store(1);
  { TSpinLockGuard guard(nullptr); }
  EXPECT_EQ(held.mState.load(), 1);
}

TEST(SpinLockTest, HardwareThreadCountIsReadAtLoad) {
  EXPECT_GE(HardwareThreadCount(), 1);
  InitialiseHardwareThreadCount(1);
  EXPECT_EQ(HardwareThreadCount(), 1);
  InitialiseHardwareThreadCount();
  EXPECT_GE(HardwareThreadCount(), 1);
}

TEST(ScopeGuardsTest, RestoreOnEveryExitPath) {
  bool flag = false;
  int32_t number = 4;
  int32_t counter = 1;
  std::atomic<int32_t> atomicCounter{1};
  try {
    ScopedBoolRestore flagRestore(flag, true);
    ScopedIntRestore numberRestore(number, 9);
    ScopedCounterDecrement counterDecrement(counter);
    ScopedAtomicCounterDecrement atomicDecrement(atomicCounter);
    EXPECT_TRUE(flag);
    EXPECT_EQ(number, 9);
    flag = false;
    number = 11;
    throw std::runtime_error("leaving early");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(flag);
  EXPECT_EQ(number, 4);
  EXPECT_EQ(counter, 0);
  EXPECT_EQ(atomicCounter.load(), 0);

  {
    ScopedBoolRestore keep(flag);
    flag = true;
  }
  EXPECT_FALSE(flag);
}

TEST(ThreadEventTest, IsAnAutoResetFlag) {
  TThreadEvent event;
  EXPECT_FALSE(event.Wait(0));
  event.Signal();
  event.Signal();  // a flag, not a count: two signals let one wait pass
  EXPECT_TRUE(event.Wait(0));
  EXPECT_FALSE(event.Wait(0));
  EXPECT_FALSE(event.Wait(5));  // times out
}

TEST(ThreadEventTest, FailingSystemCallsAreLogged) {
  // The log's file open before the handle goes: a log made by the first failure's entry would
  // take the freed descriptor, and the event's close would then close the log's file instead.
  WriteLogEntry(TString("Tests"), TString("The log is open."));
  TLogRecorder log;
  {
    TThreadEvent event;
    close(event.NativeHandle());  // pulled away underneath it
    event.Signal();
  }
  const TLogRecorder::TEntries expected = {
      {u"ProcessEvent", u"Signaling of thread event failed with error: 9"},
      {u"ProcessEvent", u"Close of thread event failed with error: 9"}};
  EXPECT_EQ(log.Recorded(), expected);
}

TEST(ThreadEventTest, ItsHandleIsReadableWhileSignalled) {
  TThreadEvent event;
  pollfd descriptor{event.NativeHandle(), POLLIN, 0};
  EXPECT_EQ(poll(&descriptor, 1, 0), 0);
  event.Signal();
  EXPECT_EQ(poll(&descriptor, 1, 0), 1);
  EXPECT_TRUE(event.Wait(-1));
  EXPECT_EQ(poll(&descriptor, 1, 0), 0);
}

void PrintExitCallbackMarker() { std::fprintf(stderr, "exit callback ran\n"); }
void PrintLogEntry(const TString& category, const TString& text) {
  std::fprintf(stderr, "%s: %s\n", category.ToStdString().c_str(), text.ToStdString().c_str());
}

void MakeAnEventWithoutDescriptorsLeft() {
  TSystemGlobals::CreateInstance()->mExitCallbacks.push_back(&PrintExitCallbackMarker);
  // The failure path builds log texts; build them once while descriptors are still there, so
  // that the sanitizers' type checks (which probe memory through a pipe) have seen them.
  WriteLogEntry(TString("System"), TString("FATAL error while creating a thread event. Terminating...."));
  SetLogEntryObserver(&PrintLogEntry);
  const rlimit none{0, 0};
  setrlimit(RLIMIT_NOFILE, &none);
  TThreadEvent event;
  std::fprintf(stderr, "still running\n");
}

TEST(ThreadEventDeathTest, ANeededEventThatCannotBeMadeEndsTheProcessAfterTheExitCallbacks) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      MakeAnEventWithoutDescriptorsLeft(), ::testing::ExitedWithCode(EXIT_FAILURE),
      "System: FATAL error while creating a thread event\\. Terminating\\.\\.\\.\\.\nexit callback ran");
}

void TryAnEventWithoutDescriptorsLeft() {
  const rlimit none{0, 0};
  setrlimit(RLIMIT_NOFILE, &none);
  const std::unique_ptr<TThreadEvent> event = TThreadEvent::TryCreate();
  std::fprintf(stderr, event ? "made\n" : "refused, still running\n");
  std::_Exit(event ? EXIT_FAILURE : EXIT_SUCCESS);
}

TEST(ThreadEventDeathTest, AnEventAskedForWithTryCreateIsRefusedWithoutEndingTheProcess) {
  const std::unique_ptr<TThreadEvent> event = TThreadEvent::TryCreate();
  ASSERT_NE(event, nullptr);
  event->Signal();
  EXPECT_TRUE(event->Wait(0));
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(TryAnEventWithoutDescriptorsLeft(), ::testing::ExitedWithCode(EXIT_SUCCESS),
              "refused, still running");
}

TEST(TimerResolutionRequestTest, StandsForTheFinerOfTheRequestAndTheSystemMinimum) {
  ASSERT_EQ(TTimerResolutionRequest::SystemMinimumPeriod(), 1);
  struct TCase {
    int mRequested;
    int mExpected;
  };
  const TCase cases[] = {{5, 1}, {1, 1}, {0, -1}, {-3, -1}};
  for (const TCase& c : cases) {
    TLogRecorder log;
    TTimerResolutionRequest request(c.mRequested);
    EXPECT_EQ(request.PeriodMilliseconds(), c.mExpected) << c.mRequested;
    const TLogRecorder::TEntries refused = {
        {u"System", u"FAILED to increase Windows system timer resolution (Error :22)"}};
    EXPECT_EQ(log.Recorded(), c.mExpected < 0 ? refused : TLogRecorder::TEntries{}) << c.mRequested;
  }
}

}  // namespace
