/*
 * Two stress tests run a shell's process calls on a second thread while the test thread changes
 * its state. In the first, bypass is toggled through the controller and the silence flags show
 * when it took effect. In the second, program changes arrive both in the processed blocks and from
 * the document. Each test stops and joins its audio thread before checking the settled state.
 */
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
        // The buffers are reused, so a 3 left by an earlier bypassed block would otherwise be
        // counted again.
        bus.silenceFlags = 0;
      }
      Processor(shell)->process(buffers.mData);
      bypassedBlocks += buffers.mOutputs[0].silenceFlags == 3 ? 1 : 0;
    }
  });
  for (int step = 0; step < 2000; ++step) {
    Controller(shell)->setParamNormalized(TVst3PluginShell::kBypassId, step % 2 == 0 ? 1.0 : 0.0);
  }
  // The loop ends on step 1999, which is odd and sets 0.0, so bypass has to be turned on once
  // more.
  Controller(shell)->setParamNormalized(TVst3PluginShell::kBypassId, 1.0);
  // One more block after the last change: it is bypassed.
  const int seen = bypassedBlocks.load();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (bypassedBlocks.load() == seen && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  // A non-fatal check lets a timeout still reach the join; returning early would destroy a
  // joinable thread and terminate the program.
  EXPECT_GT(bypassedBlocks.load(), seen);
  done = true;
  audio.join();
  EXPECT_TRUE(shell.IsBypassed());
  PumpUntilIdle();
}

// The host changes programs inside process (applied later on the GUI role) while the instance
// changes its own on the GUI thread: the shell tells the two apart without a race, and after
// the storm the host's change is still not told back while the instance's own one is.
TEST_F(Vst3PluginShellConcurrencyTest, HostProgramChangesInProcessBesideTheInstancesOwnAreRaceFree) {
  TVst3PluginShell& shell = NewInitializedShell();
  SetUp48k(shell, 64);
  TAudioPluginShell::TDocument& document = *shell.Document();
  const auto programChange = [](int program) {
    TVst3TestParameterChanges changes;
    changes.mQueues.emplace_back(TVst3PluginShell::kPresetId,
                                 std::vector<TVst3TestParameterQueue::TPoint>{{0, (program + 0.5) / 128.0}});
    return changes;
  };
  TVst3TestParameterChanges hostChanges[2] = {programChange(10), programChange(20)};
  std::atomic<bool> done{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    TVst3TestBuffers buffers(64);
    while (!done.load()) {
      buffers.mData.inputParameterChanges = &hostChanges[blocks.load() % 2];
      Processor(shell)->process(buffers.mData);
      ++blocks;
    }
  });
  // Runs at least 500 steps, and longer if needed until 100 blocks have been processed, so a
  // slowly starting audio thread still overlaps the changes.
  for (int step = 0; step < 500 || blocks.load() < 100; ++step) {
    {
      const TScopedThreadRole gui(kThreadRoleGui);
      document.SetCurrentProgram(step % 2 == 0 ? 30 : 40);
    }
    PumpRole(kThreadRoleGui);
  }
  done = true;
  audio.join();
  PumpUntilIdle();
  // Drops the calls recorded during the storm, so that the checks below see only what the last two
  // changes cause.
  mHandler.mCalls.clear();
  TVst3TestParameterChanges last = programChange(70);
  TVst3TestBuffers buffers(64);
  buffers.mData.inputParameterChanges = &last;
  ASSERT_EQ(Processor(shell)->process(buffers.mData), kResultOk);
  PumpUntilIdle();
  EXPECT_EQ(document.CurrentProgram(), 70);
  EXPECT_TRUE(mHandler.mCalls.empty());
  {
    const TScopedThreadRole gui(kThreadRoleGui);
    document.SetCurrentProgram(50);
  }
  PumpUntilIdle();
  EXPECT_EQ(mHandler.mCalls, (std::vector<std::string>{"restart 20", "programs 2147483645 50"}));
}
