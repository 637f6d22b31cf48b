// The audio thread raises a mixer's level maxima and the master's clip indicator while the GUI
// thread reads and clears them.

#include "base/threads/ThreadManager.h"
#include "model/tracks/MasterTrackMixerDevice.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class TrackMixerLevelsConcurrencyTest : public ModelTest {};

// The done flag, not a count of reads, ends the reader's loop, so the two threads overlap for as
// long as the 20000 blocks last.
TEST_F(TrackMixerLevelsConcurrencyTest, MetersReadAndClearWhileTheAudioThreadAccumulates) {
  const TPtr<TMasterTrackMixerDevice> master(new TMasterTrackMixerDevice());
  constexpr int kBlocks = 20000;
  std::atomic<bool> done{false};
  std::thread audio([&] {
    const TScopedThreadRole as(kThreadRoleAudio);
    for (int block = 0; block < kBlocks; ++block) {
      // Blocks 0, 7, 14 and so on peak at 40000, the others at block % 1000, so at most 999;
      // `greatest` is later held to that ceiling.
      const float peak = block % 7 == 0 ? 40000.0f : static_cast<float>(block % 1000);
      master->AccumulateLevels(peak, peak / 2.0f, peak, peak, 44100, 128);
    }
    done.store(true);
  });
  int reads = 0;
  float greatest = 0.0f;
  while (!done.load()) {
    const TTrackMixerLevels levels = master->LevelMaxima();
    greatest = std::max(greatest, levels.mPeakLeft);
    if (master->IsClipping()) {
      master->ClearClipIndicator();
    }
    if (++reads % 16 == 0) {
      master->ClearLevelMaxima();
    }
  }
  audio.join();
  EXPECT_LE(greatest, 40000.0f);
  // The right maximum may still hold up to 20000, half of 40000; unless it is cleared, the 2.0 of
  // the next call would not show.
  master->ClearLevelMaxima();
  {
    const TScopedThreadRole as(kThreadRoleAudio);
    master->AccumulateLevels(1.0f, 2.0f, 3.0f, 4.0f, 44100, 128);
  }
  EXPECT_EQ(master->LevelMaxima().mPeakRight, 2.0f);
}

}  // namespace
