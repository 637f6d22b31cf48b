#include "tests/views/MixerMetersTestSupport.h"

#include <atomic>
#include <thread>

namespace {

// A writer on the audio side fills the block (while it is counted) as the player does; the GUI
// shows, hides and reads the meter meanwhile. Only the block's atomics are shared.
TEST_F(MixerMetersTest, AMeterAndTheAudioWriterShareOnlyTheBlock) {
  TSequencerTrack* track = mSong->Tracks().At(0);
  TMeterBlock& block = track->MeterBlock();
  TMixerVolumeMeter& meter = Show(new TMixerVolumeMeter(track), 10, 10, 24, 50);
  std::atomic<bool> stop{false};
  std::thread writer([&block, &stop] {
    float level = 0.0f;
    while (!stop.load()) {
      if (block.mMeterViewCount.load(std::memory_order_relaxed) > 0) {
        level = level > 30000.0f ? 0.0f : level + 97.0f;
        Fill(block, level, level * 0.5f, level);
      }
      std::this_thread::yield();
    }
  });
  for (int pass = 0; pass < 2000; ++pass) {
    if (pass % 50 == 0) {
      meter.SetVisible(!meter.IsVisible());
    }
    Update();
  }
  stop = true;
  writer.join();
  meter.SetVisible(true);
  EXPECT_EQ(block.mMeterViewCount.load(), 1);
  EXPECT_TRUE(meter.IsAttached());
}

}  // namespace
