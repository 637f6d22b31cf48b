#include "audio_io/midi/MidiIOPlatformImpl.h"

#include "tests/audio_io/MidiPlatformTestSupport.h"
#include "tests/base/ThreadSchedulingSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST_F(MidiPlatformTest, InputThreadsDeliverWhileTheGuiRoleRescans) {
  // The system's threads stay at their scheduling: the raise is only recorded.
  const TScopedSchedulingRecorder scheduling;
  Start();
  TPortTraffic& wdm = mTraffic;
  TPortTraffic& mme = mOtherTraffic;
  Listen(u"Interface (WDM)", wdm);
  Listen(u"Keys", mme);
  std::atomic<bool> stop{false};
  // The devices keep sending, the WDM port through its reader thread, the MME one on this
  // thread of the driver's.
  std::thread driver([&] {
    int64_t time = 0;
    while (!stop.load()) {
      mWorld.PushWdmInput(TString(u"{wdm-in}"), time += 10000, {0x90, 0x40, 0x7F});
      mWorld.SendMmeShort(0, 0x7F4090u, static_cast<uint32_t>(time / 10000));
      std::this_thread::yield();
    }
  });
  for (int cycle = 0; cycle < 8; ++cycle) {
    const std::size_t wdmBefore = wdm.MessageCount();
    const std::size_t mmeBefore = mme.MessageCount();
    ASSERT_TRUE(AudioIOWaitUntil([&] { return wdm.MessageCount() > wdmBefore && mme.MessageCount() > mmeBefore; }))
        << "cycle " << cycle;
    Midi().Rescan(false);
    EXPECT_EQ(InputNames().front(), "Interface (WDM)");
  }
  stop = true;
  driver.join();
  const std::lock_guard<std::mutex> lock(wdm.mLock);
  for (const int role : wdm.mRoles) {
    ASSERT_EQ(role, kThreadRoleMidi);
  }
}

}  // namespace
