#include "dsp/audio/DspLoadMeter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// The display reads the meter on the GUI thread while the audio thread measures blocks.
TEST(DspLoadMeterConcurrencyTest, ReadingWhileBlocksAreMeasuredIsRaceFree) {
  TDspLoadMeter meter;
  std::atomic<bool> measuring{true};
  std::thread audio([&] {
    for (int block = 0; block < 20000; ++block) {
      meter.Start();
      meter.Stop(64, 44100, static_cast<float>(block % 5));
    }
    measuring.store(false);
  });
  int reads = 0;
  bool inRange = true;
  while (measuring.load() || reads == 0) {
    const float percent = meter.GetLoadPercent(0.1f);
    inRange = inRange && percent >= 0.0f && percent <= 99.9f;
    ++reads;
  }
  audio.join();
  EXPECT_TRUE(inRange);
  // Blocks of 64 frames with up to 4 extra milliseconds are overloaded.
  EXPECT_EQ(meter.GetLoadPercent(0.1f), 99.9f);
}

}  // namespace
