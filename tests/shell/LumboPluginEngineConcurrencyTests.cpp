#include "audio_io/audio/PluginHostSlaveDriver.h"
#include "base/globals/GlobalStorage.h"
#include "dsp/audio/AudioPlayer.h"
#include "tests/shell/PluginEngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr int kEngineStressEvents = 300;

// A player that counts its blocks in a plain word and writes 0.5 into its first output: a block
// that reaches it while another thread counts too is a data race the sanitizer reports.
class TBlockCountingPlayer : public TAudioPlayer {
public:
  TBlockCountingPlayer() : TAudioPlayer(44100, 256) {}
  bool IsOutputActive(int) override { return true; }
  void SetNumInputs(int) override {}
  void SetNumOutputs(int) override {}
  void SetSampleRate(int) override {}
  void SetBlockSize(int) override {}
  void Process(TBufferList, TBufferList, TBufferList outputsLeft, TBufferList, int frames,
               const THostTimeInfo*) override {
    ++mBlocks;
    std::fill_n(outputsLeft.mChannels[0], frames, 0.5f);
  }
  void PostCommand(TCommand*, int) override {}
  int mBlocks = 0;
};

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

TEST_F(LumboPluginEngineConcurrencyTest, HostBlocksWhileTheCallsAreHeldAreSilentAndNeverReachThePlayer) {
  const TPtr<TBlockCountingPlayer> player(new TBlockCountingPlayer());
  TAudioIO::Instance()->SetPlayer(player.Get());
  TPluginHostSlaveDriver& driver = *TAudioIO::Instance()->HostDriver();
  const int32_t storage = CurrentGlobalStorageIndex();
  std::atomic<bool> stop{false};
  std::atomic<int> heldBlocks{0};
  std::atomic<int> loudHeldBlocks{0};
  std::atomic<int> admittedBlocks{0};
  std::thread host([&] {
    const TGlobalStorageScope scope(storage);
    while (!stop.load()) {
      mOutputs.Fill(1.0f);
      // As a shell's process call: the hold checked before the Audio role's queue.
      const TAudioPluginShell::TEngine::THostCall call(Engine());
      if (call.Admitted()) {
        ProcessBlock(64);
        admittedBlocks.fetch_add(1);
        continue;
      }
      Engine().Process(mInputs.Left(), mInputs.Right(), mOutputs.Left(), mOutputs.Right(), 64, nullptr);
      heldBlocks.fetch_add(1);
      const float* left = mOutputs.LeftChannel(0);
      if (std::any_of(left, left + 64, [](float value) { return value != 0.0f; })) {
        loudHeldBlocks.fetch_add(1);
      }
    }
  });
  const auto waitFor = [](const std::atomic<int>& counter, int above) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (counter.load() <= above && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    return counter.load() > above;
  };
  for (int round = 0; round < 20; ++round) {
    ASSERT_TRUE(waitFor(admittedBlocks, admittedBlocks.load()));
    ASSERT_TRUE(driver.HoldHostCalls(5000.0f));
    EXPECT_TRUE(Engine().IsSuspended());
    // What the render does in the player meanwhile, on this thread.
    for (int block = 0; block < 16; ++block) {
      ++player->mBlocks;
    }
    ASSERT_TRUE(waitFor(heldBlocks, heldBlocks.load()));
    driver.ReleaseHostCalls();
  }
  ASSERT_TRUE(waitFor(admittedBlocks, admittedBlocks.load()));
  stop.store(true);
  host.join();
  EXPECT_FALSE(Engine().IsSuspended());
  EXPECT_EQ(loudHeldBlocks.load(), 0);
  EXPECT_EQ(player->mBlocks, admittedBlocks.load() + 20 * 16);
  TAudioIO::Instance()->SetPlayer(Engine().PlayerEngine());
}
