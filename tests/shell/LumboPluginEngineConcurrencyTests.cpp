#include "base/globals/GlobalStorage.h"
#include "tests/shell/PluginEngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

constexpr int kEngineStressEvents = 300;

}  // namespace

using LumboPluginEngineConcurrencyTest = PluginEngineTest;

TEST_F(LumboPluginEngineConcurrencyTest, MidiQueuedOnTheGuiThreadWhileTheAudioThreadProcessesLeavesOnce) {
  Shell().mKeepEvents = false;
  const int32_t storage = CurrentGlobalStorageIndex();
  std::atomic<bool> guiDone{false};
  std::thread audioThread([&] {
    const TGlobalStorageScope scope(storage);
    bool last = false;
    while (!last) {
      // One more block after the GUI side finished, so that its last posts are run.
      last = guiDone.load(std::memory_order_acquire);
      ProcessBlock(256);
    }
  });
  for (int index = 0; index < kEngineStressEvents; ++index) {
    QueueMidiOut(0x90, static_cast<uint8_t>(index % 120), 5.0f);
  }
  guiDone.store(true, std::memory_order_release);
  audioThread.join();
  EXPECT_EQ(Shell().mEventCount, kEngineStressEvents);
}
