// The shells' idle timer beside a long host call that switches into the Audio role's place for a
// while in the middle of its GUI work, as a preset step that builds effect chains does, in both
// formats: the host's idle call (a VST3 host's run-loop frame), which holds the X connection and
// outlasts the time the timer leaves an idling host, and a state load while the timer draws the
// editor (a VST 2.4 host that stopped idling, a VST3 host without a run loop). The call returns,
// and nothing else acts in the GUI role meanwhile: neither a timer frame nor the GUI role's
// commands on the timer's thread; a command the call left for the role runs afterwards. Each
// case runs in a process of its own with a bound on the call, so that a dead-lock fails the test
// instead of hanging the program. And the timer never waits for the X connection: while another
// thread holds it (another instance's frame), the timer goes on ticking instead of holding the
// GUI role and waiting. The host's thread plays the GUI role only during its calls.

#include "tests/shell/Vst3ShellTestSupport.h"

#include "app/events/ApplicationEvent.h"
#include "app/events/ApplicationEventListener.h"
#include "app/events/ApplicationEvents.h"
#include "app/platform/x11/X11Display.h"
#include "base/globals/GlobalStorage.h"
#include "base/threads/ThreadCommunicator.h"
#include "document/Observer.h"
#include "hosting/shell/ShellIdleTimers.h"
#include "shell/editor/LumboPluginGui.h"

#include <gtest/gtest.h>

#include "tests/shell/EditorTestSupport.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Longer than the timer leaves to a host after its idle call, so that it would take the frames over.
constexpr auto kLongerThanTheTimersWait = 120ms;
// How long the call then stays in the Audio role's place: many of the timer's ticks.
constexpr auto kNestedStay = 250ms;
// The bound on the host call.
constexpr int kCallBoundSeconds = 20;

// What the case saw, written on whichever thread acts in the GUI role.
struct TTimerCaseRecord {
  std::thread::id mHost;
  // From the long step's begin to its end: the host's thread holds the GUI role there (it
  // entered the step from a frame or an observer of the role), so whatever another thread
  // does in the role meanwhile acts beside it. Before the step the call may still wait for a
  // timer frame that began earlier to end, as it should.
  std::atomic<bool> mInStep{false};
  std::atomic<bool> mArmed{false};
  std::atomic<bool> mNested{false};
  std::atomic<int> mBeside{0};
  std::atomic<int> mFrames{0};
  std::atomic<bool> mLeftCommandRan{false};
};
TTimerCaseRecord gTimerCase;

void NoteGuiWork() {
  if (gTimerCase.mInStep.load() && std::this_thread::get_id() != gTimerCase.mHost) {
    gTimerCase.mBeside.fetch_add(1);
  }
}

// The long step, once armed, on the host's thread: first longer than the timer waits, then a
// while in the Audio role's place (the GUI role unserved meanwhile) with a command left for the
// GUI role.
void RunLongNestedStep() {
  if (std::this_thread::get_id() != gTimerCase.mHost || !gTimerCase.mArmed.exchange(false)) {
    return;
  }
  gTimerCase.mInStep = true;
  std::this_thread::sleep_for(kLongerThanTheTimersWait);
  TThreadCommunicator::Instance()->PostFunction(kThreadRoleGui, [] {
    NoteGuiWork();
    gTimerCase.mLeftCommandRan = true;
  });
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    const TScopedRunInPlace inPlace;
    std::this_thread::sleep_for(kNestedStay);
  }
  gTimerCase.mNested = true;
  gTimerCase.mInStep = false;
}

// The instance's frames: the long step at the begin of the armed one, every drawn frame noted.
class TTimerCaseFrames : public TApplicationEventListener {
public:
  int32_t EventMask() const override { return -1; }
  int32_t HandleEvent(TApplicationEvent* event) override {
    if (dynamic_cast<TBeginOfNewFrameEvent*>(event)) {
      NoteGuiWork();
      RunLongNestedStep();
    } else if (dynamic_cast<TEndOfFrameEvent*>(event)) {
      gTimerCase.mFrames.fetch_add(1);
      NoteGuiWork();
    }
    return 1;
  }
};

// A state load's replaced parameters: the long step in the middle of the load.
class TTimerCaseLoadHook : public TObserver {
public:
  TTimerCaseLoadHook() : TObserver(kThreadRoleGui) {}
  void OnParametersReplaced(TObservable*, int code) {
    if (code == TObservable::kDidChange) {
      RunLongNestedStep();
    }
  }
};

// Ends the process with code 3 when an armed bound passes (its thread starts with the first
// arming, in the case's own process, and lives until the process ends).
class TCallBound {
public:
  void Arm() {
    mDeadline = (std::chrono::steady_clock::now() + std::chrono::seconds(kCallBoundSeconds))
                    .time_since_epoch()
                    .count();
    if (!mWatching.exchange(true)) {
      std::thread([this] {
        for (;;) {
          const int64_t deadline = mDeadline.load();
          if (deadline != 0 && std::chrono::steady_clock::now().time_since_epoch().count() > deadline) {
            std::fprintf(stderr, "the host call did not return within %d s: dead-locked\n",
                         kCallBoundSeconds);
            std::fflush(stderr);
            std::_Exit(3);
          }
          std::this_thread::sleep_for(20ms);
        }
      }).detach();
    }
  }
  void Disarm() { mDeadline = 0; }

private:
  std::atomic<int64_t> mDeadline{0};
  std::atomic<bool> mWatching{false};
};
TCallBound gCallBound;

int Failed(int code, const char* why) {
  std::fprintf(stderr, "%s\n", why);
  std::fflush(stderr);
  return code;
}

std::atomic<int> gTimerTicks{0};
void CountTimerTick() { gTimerTicks.fetch_add(1); }

class TEditorShellTimerFixture : public TwoFormatEditorTest {
protected:
  static bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(5ms);
    }
    return condition();
  }

  // The editor open in full, with the frame listener, the test's thread a host's from now on.
  bool OpenAsHost() {
    if (!MakeEditor() || !mOpen()) {
      return false;
    }
    TGraphPortPrefs::Instance()->mApplyFrameRate = false;
    dynamic_cast<TLumboPluginGui*>(mGui)->SetEditorVisible(true);
    Idle(5);
    {
      const TGlobalStorageScope instance(IsVst3() ? mVst3->GlobalStorageIndex()
                                                  : mVst2->GlobalStorageIndex());
      mFrames = new TTimerCaseFrames();
    }
    gTimerCase.mHost = std::this_thread::get_id();
    ActAsHost();
    return true;
  }

  // The call under the bound, its long step armed.
  void HostCall(const std::function<void()>& call) {
    gTimerCase.mArmed = true;
    gCallBound.Arm();
    call();
    gCallBound.Disarm();
  }

  int Verdict() const {
    if (!gTimerCase.mNested) {
      return Failed(5, "the host call never ran its long step");
    }
    if (gTimerCase.mBeside > 0) {
      return Failed(4, "another thread acted in the GUI role during the host call's long step");
    }
    if (!gTimerCase.mLeftCommandRan) {
      return Failed(6, "the command the call left for the GUI role never ran");
    }
    return 0;
  }

  int IdleCallCase() {
    if (!OpenAsHost()) {
      return Failed(7, "no editor");
    }
    Idle(3);
    HostCall([this] { mIdle(); });
    // What the call left for the GUI role runs with the host's next calls.
    for (int call = 0; call < 50 && !gTimerCase.mLeftCommandRan; ++call) {
      mIdle();
    }
    return Verdict();
  }

  int StateLoadCase() {
    mHostRunLoop = false;
    if (!OpenAsHost()) {
      return Failed(7, "no editor");
    }
    std::vector<uint8_t> state;
    TPtr<TTimerCaseLoadHook> hook(new TTimerCaseLoadHook());
    {
      const TScopedThreadRole gui(kThreadRoleGui);
      if (mVst2) {
        void* data = nullptr;
        const VstIntPtr size = Dispatch(*mVst2, effGetChunk, 0, 0, &data);
        state.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
      } else {
        Steinberg::MemoryStream stream;
        Component(*mVst3)->getState(&stream);
        state.assign(reinterpret_cast<const uint8_t*>(stream.getData()),
                     reinterpret_cast<const uint8_t*>(stream.getData()) + stream.getSize());
      }
      (mVst2 ? mVst2->Document() : mVst3->Document())
          ->ParametersReplacedObservable()
          .AddNotifier(hook.Get(), &TTimerCaseLoadHook::OnParametersReplaced, TObservable::kDeliverDirect);
    }
    if (state.empty()) {
      return Failed(7, "no state");
    }
    // The host has stopped idling: the timer draws.
    const int before = gTimerCase.mFrames;
    if (!WaitFor([&] { return gTimerCase.mFrames > before + 2; }, 20s)) {
      return Failed(8, "the timer draws no frame");
    }
    HostCall([&] {
      if (mVst2) {
        const TScopedThreadRole gui(kThreadRoleGui);
        Dispatch(*mVst2, effSetChunk, 0, static_cast<VstIntPtr>(state.size()), state.data());
      } else {
        Steinberg::MemoryStream stream(state.data(), static_cast<Steinberg::TSize>(state.size()));
        Component(*mVst3)->setState(&stream);
      }
    });
    WaitFor([] { return gTimerCase.mLeftCommandRan.load(); }, 20s);
    const int after = gTimerCase.mFrames;
    if (!WaitFor([&] { return gTimerCase.mFrames > after + 2; }, 20s)) {
      return Failed(8, "the timer draws no frame after the load");
    }
    {
      const TScopedThreadRole gui(kThreadRoleGui);
      (mVst2 ? mVst2->Document() : mVst3->Document())
          ->ParametersReplacedObservable()
          .RemoveNotifier(hook.Get(), &TTimerCaseLoadHook::OnParametersReplaced);
    }
    return Verdict();
  }

  void SkipWithoutDisplay() {
    TXvfbServer probe;
    if (!probe.Start()) {
      GTEST_SKIP() << probe.Failure();
    }
  }

  TPtr<TTimerCaseFrames> mFrames;
};

class EditorShellTimerDeathTest : public TEditorShellTimerFixture {};
class EditorShellTimerTest : public TEditorShellTimerFixture {
protected:
  void TearDown() override {
    SetShellTimerTickObserver(nullptr);
    StopActingAsHost();
    if (mFrames) {
      const TGlobalStorageScope instance(IsVst3() ? mVst3->GlobalStorageIndex() : mVst2->GlobalStorageIndex());
      mFrames = nullptr;
    }
    TEditorShellTimerFixture::TearDown();
  }
};

const auto kFormatName = [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Vst3" : "Vst2"; };
INSTANTIATE_TEST_SUITE_P(BothFormats, EditorShellTimerDeathTest, ::testing::Values(false, true), kFormatName);
INSTANTIATE_TEST_SUITE_P(BothFormats, EditorShellTimerTest, ::testing::Values(false, true), kFormatName);

TEST_P(EditorShellTimerTest, TheTimerGoesOnTickingWhileAnotherThreadHoldsTheXConnection) {
  mHostRunLoop = false;
  if (!OpenAsHost()) {
    GTEST_SKIP() << mHost.Failure();
  }
  // The host has stopped idling: the timer draws.
  const int before = gTimerCase.mFrames;
  ASSERT_TRUE(WaitFor([&] { return gTimerCase.mFrames > before + 2; }, 20s));
  SetShellTimerTickObserver(&CountTimerTick);
  int ticksWhileHeld = 0;
  std::thread([&] {
    const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
    const int start = gTimerTicks;
    WaitFor([&] { return gTimerTicks >= start + 5; }, 10s);
    ticksWhileHeld = gTimerTicks - start;
  }).join();
  EXPECT_GE(ticksWhileHeld, 5) << "the timer waited for the connection";
}

TEST_P(EditorShellTimerDeathTest,
       AHostIdleCallThatOutlastsTheTimersWaitAndNestsARoleReturnsWithNothingBesideIt) {
  SkipWithoutDisplay();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(IdleCallCase()), ::testing::ExitedWithCode(0), "");
}

TEST_P(EditorShellTimerDeathTest, AStateLoadThatNestsARoleWhileTheTimerDrawsReturnsWithNothingBesideIt) {
  SkipWithoutDisplay();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(StateLoadCase()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
