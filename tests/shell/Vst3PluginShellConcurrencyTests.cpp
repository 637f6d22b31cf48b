#include "tests/shell/Vst3ShellTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;

using Vst3PluginShellConcurrencyTest = Vst3ShellTest;

TEST_F(Vst3PluginShellConcurrencyTest, BypassSetOnTheGuiThreadWhileProcessRunsIsRaceFree) {
  TVst3PluginShell& shell = NewInitializedShell();
  SetUp48k(shell, 64);
  std::atomic<bool> done{false};
  std::atomic<int> bypassedBlocks{0};
  std::thread audio([&] {
    TVst3TestBuffers buffers(64, 0.25f);
    while (!done.load()) {
      for (auto& bus : buffers.mOutputs) {
        bus.silenceFlags = 0;
      }
      Processor(shell)->process(buffers.mData);
      bypassedBlocks += buffers.mOutputs[0].silenceFlags == 3 ? 1 : 0;
    }
  });
  for (int step = 0; step < 2000; ++step) {
    Controller(shell)->setParamNormalized(TVst3PluginShell::kBypassId, step % 2 == 0 ? 1.0 : 0.0);
  }
  Controller(shell)->setParamNormalized(TVst3PluginShell::kBypassId, 1.0);
  // One more block after the last change: it is bypassed.
  const int seen = bypassedBlocks.load();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (bypassedBlocks.load() == seen && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  EXPECT_GT(bypassedBlocks.load(), seen);
  done = true;
  audio.join();
  EXPECT_TRUE(shell.IsBypassed());
  PumpUntilIdle();
}
