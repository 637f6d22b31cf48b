#include "app/application/Application.h"

#include "app/application/FrameStep.h"
#include "app/application/TimerDispatcher.h"
#include "app/events/ApplicationEventQueue.h"
#include "app/events/ApplicationEvents.h"
#include "base/instance/SystemCallbacks.h"
#include "base/threads/ThreadCommunicator.h"
#include "tests/app/ApplicationTestSupport.h"
#include "tests/app/FakeGraphPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class ApplicationFrameTest : public ApplicationTest {
protected:
  // The fake clock and window system come before the application, whose stopwatches start
  // when it is made.
  TFakeStopwatchClock mClock;
  TFakeWindowSystem mWindowSystem{mJournal};

  // A GUI command that writes "command" and lets the given time pass, posted for every frame.
  void PostFrameCommands(int frames, double millisecondsEach) {
    for (int i = 0; i < frames; ++i) {
      Communicator().PostFunction(kThreadRoleGui, [this, millisecondsEach] {
        mJournal.push_back("command");
        TFakeStopwatchClock::Advance(millisecondsEach);
      });
    }
  }
  // One GUI command per frame for `frames` frames: each runs in its own frame's first drain.
  bool RunFrameWithCommand(double milliseconds) {
    PostFrameCommands(1, milliseconds);
    return mApplication->ProcessFrame();
  }

  static long CountOf(const TApplicationJournal& journal, const std::string& entry) {
    return std::count(journal.begin(), journal.end(), entry);
  }
};

TEST_F(ApplicationFrameTest, NoFrameRunsWhileTheApplicationIsBusy) {
  TTestApplication& application = StartApplication();
  mWindowSystem.Queue("waiting");
  bool frameResult = false;
  TApplicationJournal duringLoad;
  application.mDuringLoad = [&] {
    PostFrameCommands(1, 0.0);
    EXPECT_EQ(TApplication::BusyCount(), 1);
    frameResult = application.ProcessFrame();
    duringLoad = TakeJournal();
  };
  application.LoadDocument(PathText("Missing.xml"), false);
  EXPECT_TRUE(frameResult);
  EXPECT_EQ(duringLoad, (TApplicationJournal{"status0 Loading 'Missing.xml'...", "load Missing.xml"}))
      << "no message, no command, no wait";
  TakeJournal();
  EXPECT_TRUE(application.ProcessFrame());
  EXPECT_EQ(TakeJournal(), (TApplicationJournal{"message waiting", "command", "sleep 5"}));
}

TEST_F(ApplicationFrameTest, AQuitEndsTheFrameLoopAfterTheWaitingMessages) {
  TTestApplication& application = StartApplication();
  ShowMainWindow();
  mWindowSystem.Queue("first");
  mWindowSystem.Queue("second");
  ASSERT_TRUE(application.RequestQuit(false));
  EXPECT_FALSE(application.ProcessFrame());
  EXPECT_EQ(TakeJournal(), (TApplicationJournal{"message first", "message second"}));
  EXPECT_FALSE(IsQuitMessagePending()) << "the frame took it";
  EXPECT_FALSE(application.ProcessFrame()) << "the quit request stays";
  EXPECT_EQ(TakeJournal(), TApplicationJournal{});
}

TEST_F(ApplicationFrameTest, WithNothingShownCommandsRunEveryCallAndIdleWorkEveryFourth) {
  StartApplication();
  TFakeWindow& window = ShowMainWindow();
  window.mVisible = false;
  for (int call = 1; call <= 8; ++call) {
    EXPECT_TRUE(RunFrameWithCommand(0.0));
  }
  const TApplicationJournal plain = {"command", "sleep 5"};
  const TApplicationJournal idle = {"command", "event GuiIdle", "OnIdle", "sleep 5"};
  TApplicationJournal expected;
  for (int call = 1; call <= 8; ++call) {
    const TApplicationJournal& one = call % 4 == 0 ? idle : plain;
    expected.insert(expected.end(), one.begin(), one.end());
  }
  EXPECT_EQ(TakeJournal(), expected);

  // A shown child of a hidden main window makes the frame a drawn one.
  const TPtr<TFakeWindow> child(new TFakeWindow(&window, TWindow::kDialog, mJournal, "child"));
  EXPECT_TRUE(RunFrameWithCommand(20.0));
  EXPECT_EQ(CountOf(TakeJournal(), "event BeginOfNewFrame"), 1);
}

// Code below the application (a hosted plug-in holding the GUI thread) runs frames through the
// handler the running application registers.
TEST_F(ApplicationFrameTest, WhileRunningTheApplicationLendsItsFrameStepToTheLayersBelow) {
  const TFrameStepHandler& registered = TSystemGlobals::Instance()->mFrameStepHandler;
  MakeApplication();
  EXPECT_EQ(registered.mStep, nullptr) << "not before it runs";
  TTestApplication& application = StartApplication();
  ShowMainWindow();
  ASSERT_NE(registered.mStep, nullptr);
  ASSERT_NE(registered.mMinimumIntervalMilliseconds, nullptr);
  EXPECT_EQ(registered.mContext, &application);
  PostFrameCommands(1, 20.0);
  registered.mStep(registered.mContext);
  EXPECT_EQ(TakeJournal(),
            (TApplicationJournal{"event BeginOfNewFrame", "command", "redraw main", "event EndOfFrame"}));
  GraphPrefs().mApplyFrameRate.SetValue(false);
  EXPECT_FLOAT_EQ(registered.mMinimumIntervalMilliseconds(registered.mContext), 10.0f);
  GraphPrefs().mApplyFrameRate.SetValue(true);
  GraphPrefs().mMaxFrameRate.SetValue(50);
  EXPECT_FLOAT_EQ(registered.mMinimumIntervalMilliseconds(registered.mContext), 20.0f);
  // Throttled on the process-wide stopwatch: the fake clock stands still, so a second step
  // within the interval runs nothing.
  GraphPrefs().mMaxFrameRate.SetValue(1);
  TFakeStopwatchClock::Advance(2000.0);
  RunThrottledFrameStep();
  TakeJournal();
  EXPECT_FALSE(RunThrottledFrameStep());
  EXPECT_EQ(TakeJournal(), TApplicationJournal{});
  TFakeStopwatchClock::Advance(1001.0);
  EXPECT_TRUE(RunThrottledFrameStep());
  EXPECT_EQ(CountOf(TakeJournal(), "event BeginOfNewFrame"), 1);
  application.ShutDown();
  EXPECT_EQ(registered.mStep, nullptr) << "gone with the shut-down";
  EXPECT_FALSE(RunThrottledFrameStep());
}

// Counts the runs of its timer handler.
struct TFrameTimerTarget {
  void Run() { ++mRuns; }
  int mRuns = 0;
};

// Views start their timers while the editor is built, before its window shows a frame: the
// dispatcher that the windowing start-up made keeps them and runs them in the first frames.
TEST_F(ApplicationFrameTest, TimersStartedBeforeTheFirstFrameRunInIt) {
  StartApplication();
  TTimerDispatcher* timers = TTimerDispatcher::Instance();
  ASSERT_NE(timers, nullptr);
  TFrameTimerTarget everyFrame;
  TFrameTimerTarget everyTenMilliseconds;
  timers->AddFrameTimer(TTimerHandler(&everyFrame, &TFrameTimerTarget::Run), 1);
  timers->AddTimer(TTimerHandler(&everyTenMilliseconds, &TFrameTimerTarget::Run), 10);
  ShowMainWindow();
  TFakeStopwatchClock::Advance(15.0);
  EXPECT_TRUE(RunFrameWithCommand(20.0));
  EXPECT_EQ(everyFrame.mRuns, 1);
  EXPECT_EQ(everyTenMilliseconds.mRuns, 1) << "the time before the first frame counts";
  EXPECT_TRUE(RunFrameWithCommand(20.0));
  EXPECT_EQ(everyFrame.mRuns, 2);
  EXPECT_EQ(everyTenMilliseconds.mRuns, 2);
  timers->RemoveTimer(TTimerHandler(&everyFrame, &TFrameTimerTarget::Run));
  timers->RemoveTimer(TTimerHandler(&everyTenMilliseconds, &TFrameTimerTarget::Run));
}

// A drawn frame without spare time: the steps in their order, idle work every fifth frame.
TEST_F(ApplicationFrameTest, ADrawnFrameRunsItsStepsInOrder) {
  StartApplication();
  ShowMainWindow();
  for (int frame = 1; frame <= 10; ++frame) {
    TApplicationEventQueue::Instance()->PostEvent(new TAppActivatedEvent());
    // The frame's command takes longer than the frame period: nothing is left to wait for.
    EXPECT_TRUE(RunFrameWithCommand(20.0));
  }
  const TApplicationJournal frame = {"event BeginOfNewFrame", "event AppActivated", "command", "redraw main",
                                     "event EndOfFrame"};
  TApplicationJournal expected;
  for (int count = 1; count <= 10; ++count) {
    expected.insert(expected.end(), frame.begin(), frame.end());
    if (count % 5 == 0) {
      expected.push_back("event GuiIdle");
      expected.push_back("OnIdle");
    }
  }
  EXPECT_EQ(TakeJournal(), expected);
}

// The pacing step of one drawn frame that starts with the whole period ahead: a table of the
// preferences and what the step does with the spare time (1-ms waits, idle work while 5 ms
// remain).
TEST_F(ApplicationFrameTest, TheFrameStepSendsItsBeginBeforeWhatWasPostedAndRedrawsBetweenItsSteps) {
  const TPtr<TFakeWindow> window = new TFakeWindow(nullptr, TWindow::kMainWindow, mJournal, "editor");
  TApplicationEventQueue::Instance()->PostEvent(new TGuiIdleEvent());
  TakeJournal();
  RunFrameStep(
      window.Get(), [this] { mJournal.push_back("before"); }, [this] { mJournal.push_back("after"); });
  EXPECT_EQ(TakeJournal(), (TApplicationJournal{"event BeginOfNewFrame", "event GuiIdle", "before", "redraw editor",
                                                "after", "event EndOfFrame"}));
  // Without a window the events and steps still come.
  RunFrameStep(nullptr);
  EXPECT_EQ(TakeJournal(), (TApplicationJournal{"event BeginOfNewFrame", "event EndOfFrame"}));
}

TEST_F(ApplicationFrameTest, ThePacingStepSpendsTheFramePeriod) {
  struct TPacingCase {
    const char* mName;
    bool mApplyFrameRate;
    int mMaxFrameRate;
    int mInputAtWait;
    float mPeriod;
    long mWaits;
    long mIdle;
  };
  const std::vector<TPacingCase> cases = {
      {"unpaced", false, 60, 0, 5.0f, 5, 1},
      {"50 frames per second", true, 50, 0, 20.0f, 20, 16},
      {"200 frames per second", true, 200, 0, 5.0f, 5, 1},
      {"1000 frames per second", true, 1000, 0, 1.0f, 1, 0},
      {"a rate of 0 is unlimited", true, 0, 0, 5.0f, 5, 1},
      {"input ends the wait", true, 50, 3, 20.0f, 3, 3},
  };
  TTestApplication& application = StartApplication();
  ShowMainWindow();
  for (const TPacingCase& testCase : cases) {
    SCOPED_TRACE(testCase.mName);
    GraphPrefs().mApplyFrameRate.SetValue(testCase.mApplyFrameRate);
    GraphPrefs().mMaxFrameRate.SetValue(testCase.mMaxFrameRate);
    EXPECT_FLOAT_EQ(TApplication::FramePeriodMilliseconds(&GraphPrefs()), testCase.mPeriod);
    // A frame that uses up its period, so that the next one starts with the whole period.
    EXPECT_TRUE(RunFrameWithCommand(100.0));
    TakeJournal();
    mWindowSystem.mInputWaits = 0;
    mWindowSystem.mInputArrivesAtWait = testCase.mInputAtWait;
    EXPECT_TRUE(application.ProcessFrame());
    mWindowSystem.mInputArrivesAtWait = 0;
    const TApplicationJournal journal = TakeJournal();
    EXPECT_EQ(CountOf(journal, "wait 1"), testCase.mWaits);
    // Idle work of the pacing step, and none after the end of this frame.
    EXPECT_EQ(CountOf(journal, "event GuiIdle"), testCase.mIdle);
    EXPECT_EQ(CountOf(journal, "OnIdle"), testCase.mIdle);
    EXPECT_EQ(journal.back(), "event EndOfFrame");
  }
}

TEST_F(ApplicationFrameTest, TheMeasuredFrameRateGoesToTheGraphPort) {
  StartApplication();
  ShowMainWindow();
  TFakeGraphPort& port = TFakeGraphPort::Create();
  for (int frame = 1; frame <= 25; ++frame) {
    ASSERT_TRUE(RunFrameWithCommand(20.0));
  }
  EXPECT_EQ(port.MeasuredFrameRate(), 0.0f) << "500 ms are not over yet";
  ASSERT_TRUE(RunFrameWithCommand(20.0));
  EXPECT_FLOAT_EQ(port.MeasuredFrameRate(), 50.0f);
  TGraphPort::DestroyInstance();
}

TEST_F(ApplicationFrameTest, RunningOutOfMemoryEndsTheFrameButNotTheLoop) {
  StartApplication();
  TFakeWindow& window = ShowMainWindow();
  PrepareOutOfMemoryMessage();
  window.mOnRedraw = [] { throw TOutOfMemoryException(); };
  EXPECT_TRUE(RunFrameWithCommand(20.0));
  SetOutOfMemoryMessage(TString());
  const TApplicationJournal failed = TakeJournal();
  EXPECT_EQ(EntriesOf(failed, "status"),
            (TApplicationJournal{"status2 Out of Memory! Please try to free up some memory and try again."}));
  EXPECT_EQ(CountOf(failed, "event EndOfFrame"), 0) << "the frame ended at the failure";
  window.mOnRedraw = nullptr;
  EXPECT_TRUE(RunFrameWithCommand(20.0)) << "the frame lock was left";
  EXPECT_EQ(CountOf(TakeJournal(), "event EndOfFrame"), 1);
}

}  // namespace
