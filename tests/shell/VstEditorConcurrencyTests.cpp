// Two instances' editors open in one host process: the host idles them from its thread while
// the shells' idle timer runs beside it, then stops idling and the timer draws their frames.

#include "tests/shell/VstShellTestSupport.h"

#include "app/events/ApplicationEvent.h"
#include "app/events/ApplicationEventListener.h"
#include "app/events/ApplicationEvents.h"
#include "base/globals/GlobalStorage.h"
#include "hosting/shell/ShellIdleTimers.h"
#include "shell/vst2/VstEditor.h"
#include "shell/vst2/VstEntry.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// Counts an instance's drawn frames, on whichever thread draws them.
class TVstEditorRaceFrames : public TApplicationEventListener {
public:
  int32_t EventMask() const override { return -1; }
  int32_t HandleEvent(TApplicationEvent* event) override {
    if (dynamic_cast<TEndOfFrameEvent*>(event)) {
      mFrames.fetch_add(1, std::memory_order_relaxed);
    }
    return 1;
  }
  std::atomic<int> mFrames{0};
};

using VstEditorConcurrencyTest = VstShellTest;

TEST_F(VstEditorConcurrencyTest, HostIdleCallsAndTheShellTimerDrawTwoEditorsWithoutRacing) {
  TXvfbServer server(1600, 1000, 24);
  if (!server.IsRunning()) {
    GTEST_SKIP() << server.Failure();
  }
  Display* host = XOpenDisplay(server.DisplayName().c_str());
  ASSERT_NE(host, nullptr);
  Window parents[2];
  for (Window& parent : parents) {
    parent = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 1400, 900, 0, 0, 0);
    XMapWindow(host, parent);
  }
  XSync(host, False);

  // Two instances as a host makes them: each in a storage of its own, called through the
  // effect's dispatcher entry.
  LeaveGuiRole();
  AEffect* effects[2] = {Vst2PluginMain(&VstShellTestHost), Vst2PluginMain(&VstShellTestHost)};
  ASSERT_TRUE(effects[0] && effects[1]);
  const auto call = [](AEffect* effect, int32_t opcode, void* ptr = nullptr) {
    return effect->dispatcher(effect, opcode, 0, 0, ptr, 0.0f);
  };
  std::unique_ptr<TVstEditorRaceFrames> frames[2];
  for (int index = 0; index < 2; ++index) {
    call(effects[index], effOpen);
    ASSERT_EQ(call(effects[index], effEditOpen, reinterpret_cast<void*>(uintptr_t{parents[index]})), 1);
    auto* shell = static_cast<TVstPluginShell*>(AudioEffect::FromAeffect(effects[index]));
    const TGlobalStorageScope storage(shell->GlobalStorageIndex());
    const TScopedThreadRole gui(kThreadRoleGui);
    frames[index] = std::make_unique<TVstEditorRaceFrames>();
  }
  ASSERT_TRUE(IsShellTimerRunning());
  // The host idles both editors from its thread, as hosts do, the timer running meanwhile.
  for (int round = 0; round < 40; ++round) {
    for (AEffect* effect : effects) {
      call(effect, effEditIdle);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  // The host stops idling: the timer takes the frames over.
  const int before[2] = {frames[0]->mFrames.load(), frames[1]->mFrames.load()};
  const auto drawnByTheTimer = [&] {
    return frames[0]->mFrames.load() > before[0] && frames[1]->mFrames.load() > before[1];
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!drawnByTheTimer() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (int index = 0; index < 2; ++index) {
    EXPECT_GT(frames[index]->mFrames.load(), before[index]) << "instance " << index << " drawn by the timer";
  }
  for (int index = 0; index < 2; ++index) {
    call(effects[index], effEditClose);
    {
      auto* shell = static_cast<TVstPluginShell*>(AudioEffect::FromAeffect(effects[index]));
      const TGlobalStorageScope storage(shell->GlobalStorageIndex());
      const TScopedThreadRole gui(kThreadRoleGui);
      frames[index].reset();
    }
    call(effects[index], effClose);
  }
  TakeGuiRole();
  XCloseDisplay(host);
}

}  // namespace
