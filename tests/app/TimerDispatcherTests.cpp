/*
 * Checks when TTimerDispatcher runs millisecond and frame timers, with a fake clock in place of
 * real time. A test registers TTicker handlers, moves the clock and sends one application event;
 * the handlers write to the fixture's shared journal, which is handed back and emptied, so an
 * expectation covers just the event before it. Accumulator shows what a timer has counted so far,
 * in milliseconds or in frames. Three tests let a handler change the timer list during a dispatch,
 * and the last one calls HandleEvent directly instead of going through the queue.
 */
#include "app/application/TimerDispatcher.h"

#include "app/events/ApplicationEventQueue.h"
#include "app/events/ApplicationEvents.h"
#include "base/threads/ThreadCommunicator.h"
#include "tests/app/ApplicationTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A target with two handlers that write to a journal and then run what the test asks.
class TTicker {
public:
  TTicker(std::vector<std::string>& journal, std::string name) : mJournal(journal), mName(std::move(name)) {}
  void Tick() {
    mJournal.push_back(mName);
    // The name is written first, so whatever the callback sets off lands behind it in the journal.
    // An unset callback is skipped.
    if (mOnTick) mOnTick();
  }
  void Tock() { mJournal.push_back(mName + " tock"); }
  // Builds a new handler on each call. The dispatcher matches timers by object and member, so a
  // later Handler() can remove or query what an earlier one added.
  TTimerHandler Handler() { return TTimerHandler(this, &TTicker::Tick); }

  std::function<void()> mOnTick;

private:
  std::vector<std::string>& mJournal;
  std::string mName;
};

class TimerDispatcherTest : public ApplicationTest {
protected:
  void SetUp() override {
    ApplicationTest::SetUp();
    mTimers = TTimerDispatcher::CreateInstance();
    mTimers->OnCreated();
  }
  // The dispatcher goes before the application fixture, and also before mTickers, whose objects
  // its handlers point to.
  void TearDown() override {
    TTimerDispatcher::DestroyInstance();
    ApplicationTest::TearDown();
  }

  // The time passes, then a frame begins (or the GUI is idle); what ran is returned.
  std::vector<std::string> Frame(double milliseconds) { return Send(milliseconds, new TBeginOfNewFrameEvent()); }
  std::vector<std::string> Idle(double milliseconds) { return Send(milliseconds, new TGuiIdleEvent()); }
  // The clock moves before the event is sent, because a dispatch counts the time up to its event.
  // Taking the journal with std::exchange leaves it empty for the next call.
  std::vector<std::string> Send(double milliseconds, TApplicationEvent* event) {
    TFakeStopwatchClock::Advance(milliseconds);
    TApplicationEventQueue::Instance()->SendEvent(event);
    return std::exchange(mTicks, {});
  }
  TTicker& Ticker(const std::string& name) {
    mTickers.push_back(std::make_unique<TTicker>(mTicks, name));
    return *mTickers.back();
  }

  TFakeStopwatchClock mClock;
  TTimerDispatcher* mTimers = nullptr;
  std::vector<std::string> mTicks;
  // Held by pointer so that the references given out by Ticker stay valid when the vector grows.
  std::vector<std::unique_ptr<TTicker>> mTickers;
};

using TTicks = std::vector<std::string>;

// At 15 ms both 10 ms timers are due. a leaves the list while it runs, yet c behind it still gets
// its turn and keeps 15 - 10 = 5, while b just counts to 15.
TEST_F(TimerDispatcherTest, AHandlerRemovingItselfSkipsNobodyAndLeavesOthersCountsAlone) {
  TTicker& a = Ticker("a");
  TTicker& b = Ticker("b");
  TTicker& c = Ticker("c");
  a.mOnTick = [&] { mTimers->RemoveTimer(a.Handler()); };
  mTimers->AddTimer(a.Handler(), 10);
  mTimers->AddTimer(b.Handler(), 1000);
  mTimers->AddTimer(c.Handler(), 10);
  EXPECT_EQ(Frame(15), (TTicks{"a", "c"}));
  EXPECT_FALSE(mTimers->HasTimer(a.Handler()));
  EXPECT_FLOAT_EQ(mTimers->Accumulator(b.Handler()), 15.0f) << "the removed entry's reset went nowhere";
  EXPECT_FLOAT_EQ(mTimers->Accumulator(c.Handler()), 5.0f);
  EXPECT_EQ(Frame(10), (TTicks{"c"}));
}

// Timers run in the order they were added. In the first pass a has already run when b removes it,
// but d has not and must stay silent; c must run exactly once although the list shrinks on both
// sides of it.
TEST_F(TimerDispatcherTest, RemovingAnotherTimerSkipsAndDoublesNobody) {
  TTicker& a = Ticker("a");
  TTicker& b = Ticker("b");
  TTicker& c = Ticker("c");
  TTicker& d = Ticker("d");
  // b removes the timer before it and the one after the next.
  b.mOnTick = [&] {
    mTimers->RemoveTimer(a.Handler());
    mTimers->RemoveTimer(d.Handler());
  };
  for (TTicker* ticker : {&a, &b, &c, &d}) {
    mTimers->AddTimer(ticker->Handler(), 10);
  }
  EXPECT_EQ(Frame(10), (TTicks{"a", "b", "c"}));
  EXPECT_FLOAT_EQ(mTimers->Accumulator(b.Handler()), 0.0f);
  EXPECT_EQ(Frame(10), (TTicks{"b", "c"}));
  mTimers->RemoveTimer(d.Handler());  // gone already: nothing
  EXPECT_EQ(Frame(10), (TTicks{"b", "c"}));
}

TEST_F(TimerDispatcherTest, ATimerAddedByAHandlerRunsInTheSamePass) {
  TTicker& a = Ticker("a");
  TTicker& late = Ticker("late");
  a.mOnTick = [&] { mTimers->AddTimer(late.Handler(), 8); };
  mTimers->AddTimer(a.Handler(), 10);
  EXPECT_EQ(Frame(12), (TTicks{"a", "late"})) << "the new entry counts this dispatch's 12 ms";
  EXPECT_FLOAT_EQ(mTimers->Accumulator(late.Handler()), 4.0f);
  // a stands at 2 + 4 = 6 of its 10 ms here, so it neither runs nor adds late again.
  EXPECT_EQ(Frame(4), (TTicks{"late"})) << "the 4 ms past its interval carried over";
}

// A due timer runs once and loses one interval from its count; if a whole interval or more would
// still be left, the count goes to 0 instead. The rows build on each other: 30 left over plus 60
// gives 90, and 10 more reaches 100.
TEST_F(TimerDispatcherTest, AMillisecondTimerKeepsItsPhaseButNeverRunsTwiceInOneDispatch) {
  struct TCase {
    double mElapsed;
    bool mRuns;
    float mAccumulatorAfter;
  };
  TTicker& ticker = Ticker("t");
  mTimers->AddTimer(ticker.Handler(), 100);
  const std::vector<TCase> cases = {
      {250, true, 0.0f},   // two intervals late: the phase is dropped
      {130, true, 30.0f},  // the 30 ms past the interval carry over
      {60, false, 90.0f},
      {10, true, 0.0f},    // exactly the interval
      {99, false, 99.0f},
      {200, true, 0.0f},   // 299: past two intervals
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE("after " + std::to_string(testCase.mElapsed) + " ms");
    EXPECT_EQ(Idle(testCase.mElapsed), testCase.mRuns ? TTicks{"t"} : TTicks{});
    EXPECT_FLOAT_EQ(mTimers->Accumulator(ticker.Handler()), testCase.mAccumulatorAfter);
  }
}

// Only the three events that begin a frame bring "third" to its count of 3; the idle and
// end-of-frame events between them add nothing, however much time they carry.
TEST_F(TimerDispatcherTest, FrameTimersCountFramesOnlyAndOtherEventsRunNothing) {
  TTicker& every = Ticker("every");
  TTicker& third = Ticker("third");
  mTimers->AddFrameTimer(every.Handler(), 1);
  mTimers->AddFrameTimer(third.Handler(), 3);
  EXPECT_EQ(Frame(0), (TTicks{"every"}));
  EXPECT_EQ(Idle(1000), TTicks{});
  EXPECT_EQ(Send(1000, new TEndOfFrameEvent()), TTicks{});
  EXPECT_EQ(Frame(0), (TTicks{"every"}));
  EXPECT_EQ(Frame(0), (TTicks{"every", "third"}));
  EXPECT_EQ(Frame(0), (TTicks{"every"}));
}

TEST_F(TimerDispatcherTest, AHandlerIsOneTimerWhateverItIsAddedAs) {
  TTicker& ticker = Ticker("t");
  mTimers->AddTimer(ticker.Handler(), 100);
  mTimers->AddTimer(ticker.Handler(), 10);
  mTimers->AddFrameTimer(ticker.Handler(), 1);
  // Had the second AddTimer or the AddFrameTimer replaced the first, the ticker would run here, at
  // 50 ms.
  EXPECT_EQ(Frame(50), TTicks{}) << "the first interval stays";
  EXPECT_EQ(Frame(50), (TTicks{"t"}));
  // Another member of the same object, and the same member of another object, are other timers.
  TTicker& other = Ticker("o");
  const TTimerHandler tock(&ticker, &TTicker::Tock);
  EXPECT_FALSE(mTimers->HasTimer(tock));
  EXPECT_FALSE(mTimers->HasTimer(other.Handler()));
  mTimers->AddTimer(tock, 10);
  mTimers->RemoveTimer(ticker.Handler());
  EXPECT_TRUE(mTimers->HasTimer(tock));
  EXPECT_EQ(Frame(10), (TTicks{"t tock"}));
}

TEST_F(TimerDispatcherTest, NothingAdvancesWhileTheDocumentsRoleIsHeld) {
  StartApplication();
  mApplication->CreateNewDocument();
  ASSERT_NE(mApplication->Document(), nullptr);
  TTicker& ms = Ticker("ms");
  TTicker& frames = Ticker("frames");
  mTimers->AddTimer(ms.Handler(), 100);
  mTimers->AddFrameTimer(frames.Handler(), 2);
  EXPECT_EQ(Frame(60), TTicks{});
  {
    // While this hold lives, a dispatch leaves both counts where they were: 60 ms and 1 frame. It
    // must end before the next Frame call for the timers to go on.
    const TQueueFlushHold hold(kThreadRoleGui);
    EXPECT_EQ(Frame(500), TTicks{});
    EXPECT_EQ(Frame(500), TTicks{});
    EXPECT_FLOAT_EQ(mTimers->Accumulator(ms.Handler()), 60.0f);
    EXPECT_FLOAT_EQ(mTimers->Accumulator(frames.Handler()), 1.0f);
  }
  // The next dispatch counts the time since the last one: the timer runs once, its phase
  // dropped.
  EXPECT_EQ(Frame(20), (TTicks{"ms", "frames"}));
  EXPECT_FLOAT_EQ(mTimers->Accumulator(ms.Handler()), 0.0f);
}

TEST_F(TimerDispatcherTest, TheDispatcherNeverConsumesAnEvent) {
  TTicker& ticker = Ticker("t");
  mTimers->AddFrameTimer(ticker.Handler(), 1);
  TBeginOfNewFrameEvent* event = new TBeginOfNewFrameEvent();
  // The event is passed as a bare pointer without the queue, so the test keeps its own reference
  // to it.
  TPtr<TApplicationEvent> held(event);
  EXPECT_EQ(mTimers->HandleEvent(event), 1);
  TAppActivatedEvent other;
  EXPECT_EQ(mTimers->HandleEvent(&other), 1);
  EXPECT_EQ(std::exchange(mTicks, {}), (TTicks{"t"}));
}

}  // namespace
