// A writer in the audio role fills a meter block while the GUI reads and redraws its meter:
// relaxed atomics on both sides, no lock, and the writer never allocates.

#include "base/threads/ThreadManager.h"
#include "model/devices/MeterBlock.h"
#include "tests/support/AllocationTrap.h"
#include "tests/views/DeviceParameterWidgetTestSupport.h"
#include "views/devices/AudioMeterView.h"

#include <atomic>
#include <thread>

namespace {

class AudioMeterViewConcurrencyTest : public DeviceParameterWidgetTest {};

// The four values are separate relaxed atomics, so a frame may pair the left level of one round
// with the right level of another. The test therefore checks bounds and counts, not exact levels.
TEST_F(AudioMeterViewConcurrencyTest, TheAudioSideWritesLevelsWhileTheGuiRedraws) {
  TMeterBlock block;
  const TPtr<TAudioMeterView> meter(new TAudioMeterView(
      TAudioMeterLevelSource::LevelsAndHolds(
          [&block](TView*, float& levelL, float& levelR, float& holdL, float& holdR, bool&) {
            levelL = block.mLevelLeft.load(std::memory_order_relaxed);
            levelR = block.mLevelRight.load(std::memory_order_relaxed);
            holdL = block.mPeakLeft.load(std::memory_order_relaxed);
            holdR = block.mPeakRight.load(std::memory_order_relaxed);
          }),
      {}, {}, nullptr));
  meter->SetSize(8, 100);
  meter->HideClipIndicator();
  Put(meter.Get(), 0, 0);
  std::atomic<bool> stop{false};
  // Starts at -1 so that the final check for 0 can pass only if the writer stored its result.
  std::atomic<int64_t> writerAllocations{-1};
  std::atomic<int> written{0};
  std::thread writer([&] {
    const TScopedThreadRole audio(kThreadRoleAudio);
    const AllocationTrap::TScopedRealtimeThread realtime;
    // Counted after both scope objects are set up, so only the writing loop is measured.
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    float level = 0.0f;
    // Goes on after the stop until 1000 rounds are written, so the count holds even if the GUI
    // loop ends first.
    while (!stop.load(std::memory_order_relaxed) || written.load(std::memory_order_relaxed) < 1000) {
      // Climbs in steps of 97 and starts over once 32768 is reached: the 338th step gives 32786,
      // for which the right level is -18, and the next round stores 0.
      level = level >= 32768.0f ? 0.0f : level + 97.0f;
      block.mLevelLeft.store(level, std::memory_order_relaxed);
      block.mLevelRight.store(32768.0f - level, std::memory_order_relaxed);
      block.mPeakLeft.store(level, std::memory_order_relaxed);
      block.mPeakRight.store(level, std::memory_order_relaxed);
      written.fetch_add(1, std::memory_order_relaxed);
    }
    writerAllocations.store(AllocationTrap::ThreadAllocationCount() - before);
  });
  const TPtr<TSurface> canvas = Canvas(20, 110);
  for (int frame = 0; frame < 200; ++frame) {
    meter->OnUpdate();
    mFrame->PaintDirtyRects(*canvas);
    for (int length : meter->Lengths()) {
      // The meter was made 100 pixels high, so no bar may be longer, whatever mix of values the
      // frame read.
      EXPECT_LE(length, 100);
    }
  }
  stop.store(true);
  // The writer uses this function's locals by reference, so it has to end before they go; the join
  // also makes its results visible here.
  writer.join();
  EXPECT_EQ(writerAllocations.load(), 0);
  EXPECT_GE(written.load(), 1000);
}

}  // namespace
