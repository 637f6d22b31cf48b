// A hosted VST3 plug-in whose process call fails on the audio thread while the GUI side idles:
// what the audio thread records crosses to the GUI side whole, each failure once.

#include "tests/hosting/Vst3PlugTestSupport.h"

#include <atomic>
#include <string>
#include <thread>

// A plug-in that throws on every block: each test in a process of its own under ctest.
using Vst3PlugConcurrencyDeathTest = Vst3PlugTest;

TEST_F(Vst3PlugConcurrencyDeathTest, FailuresOnTheAudioThreadAreReportedByTheIdlingGuiSideEachOnce) {
  TTestModule module("Effect");
  TVst3Plug* plug = Open("Effect", 1);
  ASSERT_TRUE(mOpened);
  constexpr int kFrames = 32;
  constexpr int kBlocks = 200;
  TVst3Block input(2, kFrames);
  TVst3Block output(2, kFrames);
  TLogRecorder log;
  module.RequestThrow(kVst3ThrowProcess);
  std::atomic<bool> done{false};
  std::thread audio([&] {
    Manager().EnterRole(kThreadRoleAudio);
    for (int block = 0; block < kBlocks; ++block) {
      plug->ProcessBlock(input.mPointers.data(), output.mPointers.data(), nullptr, kFrames);
    }
    Manager().LeaveRole(kThreadRoleAudio);
    done.store(true, std::memory_order_release);
  });
  // The GUI side runs what was posted while the blocks still come.
  while (!done.load(std::memory_order_acquire)) {
    plug->Idle();
    Communicator().ProcessCommands();
    std::this_thread::yield();
  }
  audio.join();
  plug->Idle();
  Communicator().ProcessCommands();
  module.RequestThrow(0);

  const std::u16string failed = u"Plugin 'Lumbo Tests: Effect' crashed in its audio process function!";
  const std::u16string stop = u"Will stop logging errors from this plug now to prevent flooding the log...";
  EXPECT_EQ(plug->ProcessCrashCount(), 66);
  int failures = 0;
  int boxes = 0;
  int stopAfter = -1;
  for (const auto& [category, text] : log.Recorded()) {
    failures += category == u"Vst3Plugs" && text == failed;
    boxes += category == u"Warning Message" && text.rfind(u"Ouch. The VST3 plugin 'Lumbo Tests: Effect", 0) == 0;
    if (category == u"Vst3Plugs" && text == stop) {
      EXPECT_EQ(stopAfter, -1) << "said once";
      stopAfter = failures;
    }
  }
  EXPECT_EQ(failures, 66);
  EXPECT_EQ(stopAfter, 66) << "right after the last failure logged";
  EXPECT_EQ(boxes, 1);
  Drop(plug);
}
