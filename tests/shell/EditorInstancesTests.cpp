// Many instances in one host process, as Ardour and qtractor run them: VST 2.4 instances with
// their full editors open on different pages in windows of one host, notes sounding, while the
// host's GUI thread is busy elsewhere (the shells' timer draws the editors meanwhile); then the
// host closes every editor and opens all of them again at once. The focus moves as often as the
// opens move it, never to and fro between the editors' windows, whose glues once answered each
// other's late focus events for as long as the host ran (the host's windows count their focus
// events, so nothing here is timed). LUMBO_EDITOR_INSTANCES sets the number of instances
// (default 16); LUMBO_EDITOR_INSTANCES_REPORT=1 prints each close's and open's milliseconds.

#include "tests/shell/VstShellTestSupport.h"

#include "app/graphics/port/GraphPortPrefs.h"
#include "base/globals/GlobalStorage.h"
#include "hosting/shell/ShellIdleTimers.h"
#include "shell/editor/LumboEditorContent.h"
#include "shell/editor/LumboPluginGui.h"
#include "shell/vst2/VstEditor.h"
#include "shell/vst2/VstEntry.h"
#include "tests/shell/ShellSineInstrument.h"
#include "views/common/EditorPageSwitcher.h"
#include "views/frame/LumboEditorFrameView.h"

#include <gtest/gtest.h>

#include "tests/shell/EditorTestSupport.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<int64_t> gEditorInstancesTimerTicks{0};

void EditorInstancesCountTick() { gEditorInstancesTimerTicks.fetch_add(1, std::memory_order_relaxed); }

// The focus events that reached the host's windows since the last count.
int EditorInstancesFocusEvents(Display* display) {
  int events = 0;
  XSync(display, False);
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    events += event.type == FocusIn ? 1 : 0;
  }
  return events;
}

// The host's audio thread: blocks of 256 frames at 48 kHz for every instance in turn, a chord
// struck on each every half second, until stopped.
class TEditorInstancesAudio {
public:
  explicit TEditorInstancesAudio(const std::vector<AEffect*>& effects)
      : mEffects(effects), mStorage(26, std::vector<float>(256, 0.0f)) {
    for (std::vector<float>& channel : mStorage) {
      mChannels.push_back(channel.data());
    }
    mThread = std::thread([this] { Run(); });
  }
  ~TEditorInstancesAudio() {
    {
      const std::lock_guard<std::mutex> lock(mLock);
      mStop = true;
    }
    mStopped.notify_all();
    mThread.join();
  }

private:
  void Run() {
    const auto period = std::chrono::microseconds(256 * 1000000 / 48000);
    auto next = std::chrono::steady_clock::now();
    for (int block = 0;; ++block) {
      for (std::size_t index = 0; index < mEffects.size(); ++index) {
        AEffect* effect = mEffects[index];
        if (block % 94 == 0) {
          Strike(effect, static_cast<int>(48 + index % 24));
        }
        effect->processReplacing(effect, mChannels.data(), mChannels.data() + 2, 256);
      }
      next += period;
      std::unique_lock<std::mutex> lock(mLock);
      if (mStopped.wait_until(lock, next, [this] { return mStop; })) {
        return;
      }
    }
  }
  static void Strike(AEffect* effect, int key) {
    SendVst2Chord(
        [effect](VstEvents* events) { effect->dispatcher(effect, effProcessEvents, 0, 0, events, 0.0f); },
        key, true);
  }

  std::vector<AEffect*> mEffects;
  std::vector<std::vector<float>> mStorage;
  std::vector<float*> mChannels;
  std::mutex mLock;
  std::condition_variable mStopped;
  bool mStop = false;
  std::thread mThread;
};

class EditorInstancesTest : public VstShellTest {
protected:
  void TearDown() override {
    SetShellTimerTickObserver(nullptr);
    VstShellTest::TearDown();
    mHost.Stop();
  }

  static int InstanceCount() {
    const char* count = std::getenv("LUMBO_EDITOR_INSTANCES");
    return count && std::atoi(count) > 0 ? std::atoi(count) : 16;
  }
  static bool Reports() {
    const char* report = std::getenv("LUMBO_EDITOR_INSTANCES_REPORT");
    return report && report[0] == '1';
  }
  static VstIntPtr Call(AEffect* effect, int32_t opcode, void* ptr = nullptr, float opt = 0.0f,
                        VstIntPtr value = 0) {
    return effect->dispatcher(effect, opcode, 0, value, ptr, opt);
  }
  // Runs the step in the instance's storage and GUI role, as a host call would.
  template <typename TStep>
  static void AsHostCall(AEffect* effect, TStep&& step) {
    auto* shell = static_cast<TVstPluginShell*>(AudioEffect::FromAeffect(effect));
    const TGlobalStorageScope storage(shell->GlobalStorageIndex());
    const TScopedThreadRole gui(kThreadRoleGui);
    step(*shell);
  }

  TShellTestHostWindow mHost;
};

TEST_F(EditorInstancesTest, OpeningEveryEditorAtOnceMovesTheFocusOnlyAsOftenAsTheOpensDo) {
  if (!mHost.Start(2400, 1500)) {
    GTEST_SKIP() << mHost.Failure();
  }
  const int count = InstanceCount();
  // The instances as a host makes them: each in a storage of its own, called through the
  // effect's dispatcher entry, each editor in a window of its own.
  LeaveGuiRole();
  std::vector<AEffect*> effects;
  std::vector<Window> windows;
  for (int index = 0; index < count; ++index) {
    AEffect* effect = Vst2PluginMain(&VstShellTestHost);
    ASSERT_NE(effect, nullptr);
    effects.push_back(effect);
    Call(effect, effOpen);
    AsHostCall(effect, [](TVstPluginShell& shell) {
      FillWithSineSample(*static_cast<TLumboPluginDocument*>(shell.Document())->Instrument(),
                         EShellSineVoices::kLoopedAndKept);
    });
    Call(effect, effSetSampleRate, nullptr, 48000.0f);
    Call(effect, effSetBlockSize, nullptr, 0.0f, 256);
    Call(effect, effMainsChanged, nullptr, 0.0f, 1);
    windows.push_back(index == 0 ? mHost.mWindow
                                 : XCreateSimpleWindow(mHost.mDisplay, DefaultRootWindow(mHost.mDisplay),
                                                       40 * index, 30 * index, 1320, 720, 0, 0, 0));
    XMapWindow(mHost.mDisplay, windows.back());
  }
  XSync(mHost.mDisplay, False);
  for (const Window window : windows) {
    XSelectInput(mHost.mDisplay, window, FocusChangeMask);
  }
  const auto openAll = [&](std::vector<double>* milliseconds) {
    for (int index = 0; index < count; ++index) {
      const auto start = std::chrono::steady_clock::now();
      ASSERT_EQ(
          Call(effects[index], effEditOpen, reinterpret_cast<void*>(static_cast<uintptr_t>(windows[index]))),
          1);
      if (milliseconds) {
        milliseconds->push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      }
    }
  };
  openAll(nullptr);
  // Each editor full, on a page of its own.
  for (int index = 0; index < count; ++index) {
    AsHostCall(effects[index], [index](TVstPluginShell& shell) {
      TGraphPortPrefs::Instance()->mApplyFrameRate = false;
      auto* gui = dynamic_cast<TLumboPluginGui*>(shell.Gui());
      ASSERT_NE(gui, nullptr);
      gui->SetEditorVisible(true);
      auto* content = dynamic_cast<TLumboEditorFrameContent*>(gui->EditorFrame());
      ASSERT_NE(content, nullptr);
      content->Frame().SetCurrentTab(index % TEditorPageSwitcher::kTabCount);
    });
  }
  {
    const TEditorInstancesAudio audio(effects);
    // The host idles every editor for a while, then is busy elsewhere: the timer draws them.
    for (int round = 0; round < 5; ++round) {
      for (AEffect* effect : effects) {
        XSync(mHost.mDisplay, False);
        Call(effect, effEditIdle);
      }
    }
    SetShellTimerTickObserver(&EditorInstancesCountTick);
    EditorInstancesFocusEvents(mHost.mDisplay);
    const auto waitTicks = [](int64_t ticks) {
      const int64_t until = gEditorInstancesTimerTicks.load() + ticks;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
      while (gEditorInstancesTimerTicks.load() < until && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
      }
    };
    waitTicks(20);

    std::vector<double> closes;
    for (AEffect* effect : effects) {
      const auto start = std::chrono::steady_clock::now();
      Call(effect, effEditClose);
      closes.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::vector<double> opens;
    openAll(&opens);
    waitTicks(20);
    // Each open activates its editor: the focus leaves one host window and enters the next.
    const int focusEvents = EditorInstancesFocusEvents(mHost.mDisplay);
    EXPECT_LE(focusEvents, 3 * count) << "the focus went to and fro between the editors";
    if (Reports()) {
      for (int index = 0; index < count; ++index) {
        std::printf("instance %2d: close %8.1f ms, open %8.1f ms\n", index, closes[index], opens[index]);
      }
      std::vector<double> sorted = opens;
      std::sort(sorted.begin(), sorted.end());
      std::printf("open: longest %.1f ms, median %.1f ms; %d focus events in the host's windows\n",
                  sorted.back(), sorted[sorted.size() / 2], focusEvents);
    }
    for (AEffect* effect : effects) {
      Call(effect, effEditClose);
    }
  }
  for (AEffect* effect : effects) {
    Call(effect, effMainsChanged, nullptr, 0.0f, 0);
    Call(effect, effClose);
  }
  TakeGuiRole();
}

}  // namespace
