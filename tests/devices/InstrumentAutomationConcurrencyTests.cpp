// The "*Instr. Automation" while its plug-in processes on a mixing thread: the commands run
// there while the Audio role reads the plug-in back and renumbers slots.

#include "tests/devices/InstrumentAutomationTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

constexpr int kAutomationRounds = 12;
constexpr int kAutomationDrivenSlots = 10;

using InstrumentAutomationConcurrencyTest = InstrumentAutomationAudioTest;

TEST_F(InstrumentAutomationConcurrencyTest, CommandsRunOnAMixingThreadWhileTheAudioRoleReadsBack) {
  TInstrumentAutomationDspDevice& device = Install(1);
  mpEngine->TickTimeCounter().mSamplesPerLine = 6000.0;
  for (int round = 0; round < kAutomationRounds; ++round) {
    // Changes a quarter line ahead, queued on the plug-in device.
    for (int slot = 0; slot < kAutomationDrivenSlots; ++slot) {
      SetOnAudio(slot, static_cast<float>(round * kAutomationDrivenSlots + slot + 1) / 1000.0f, 64);
    }
    std::atomic<bool> done{false};
    std::thread mixer([&] {
      std::vector<float> left(kRoutingTestFrames), right(kRoutingTestFrames);
      for (int block = 0; block < 8; ++block) {
        mpTarget->ProcessBlock(true, left.data(), right.data(), kRoutingTestFrames);
      }
      done = true;
    });
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      int flip = 0;
      while (!done) {
        device.OnTick();
        // The slots above the driven ones change their numbers meanwhile.
        const int slot = kAutomationDrivenSlots + flip % 5;
        mpAutomation->mParameterNumbers[slot].SetValue(flip % 2 == 0 ? slot : slot + 1);
        ++flip;
      }
    }
    mixer.join();
    for (int slot = 0; slot < kAutomationDrivenSlots; ++slot) {
      SCOPED_TRACE(slot);
      EXPECT_EQ(device.PendingChanges(slot), 0);
      EXPECT_FLOAT_EQ(mpTestPlugin->mValues[slot].load(),
                      static_cast<float>(round * kAutomationDrivenSlots + slot + 1) / 1000.0f);
    }
    PumpUntilIdle();
  }
  EXPECT_EQ(mpTestPlugin->mSets.load(), kAutomationRounds * kAutomationDrivenSlots);
}

}  // namespace
