/*
 * Lets two threads add their audio to the same track mixer at once and checks the sum sample by
 * sample at both ends of the block. In each of 200 blocks a mixing thread adds 0.25 while the
 * Audio role adds 0.5. The drain comes after the join, because it may only read once both writers
 * are done.
 */
#include "model/tracks/TrackMixerDevice.h"
#include "player/chains/PlayerTrackMixerDspDevice.h"
#include "tests/player/DspDeviceTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

constexpr int kMixerConcurrencyFrames = 256;
constexpr int kMixerConcurrencyBlocks = 200;

}  // namespace

using PlayerTrackMixerConcurrencyTest = PlayerEngineTest;

// A sample chain on a mixing thread and one on the Audio role route into the same track in
// every block; the track's input holds both, summed, when it is drained after them.
TEST_F(PlayerTrackMixerConcurrencyTest, InputsFromAMixingThreadAndTheAudioRoleArriveSummed) {
  Prefs().mNumberOfConcurrentAudioThreads = 2;
  TPtr<TTrackMixerDevice> document(new TTrackMixerDevice());
  TPtr<TPlayerTrackMixerDspDevice> mixer;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    mixer = new TPlayerTrackMixerDspDevice(document.Get());
    mixer->ChangeMaxBlockSize(kMixerConcurrencyFrames);
  }
  // Two concurrent audio threads give three slots here. The preference is set before the mixer is
  // made.
  ASSERT_EQ(mixer->ThreadSlotCount(), 3);
  const TDspDeviceTestBlock fromSlave(kMixerConcurrencyFrames, 0.25f);
  const TDspDeviceTestBlock fromAudio(kMixerConcurrencyFrames, 0.5f);
  int wrongBlocks = 0;
  for (int block = 0; block < kMixerConcurrencyBlocks; ++block) {
    std::thread slave([&] {
      const TScopedAudioSlave asSlave;
      mixer->MixIntoInput(fromSlave.mLeft.data(), fromSlave.mRight.data(), kMixerConcurrencyFrames, 1.0f);
    });
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      mixer->MixIntoInput(fromAudio.mLeft.data(), fromAudio.mRight.data(), kMixerConcurrencyFrames, 1.0f);
    }
    slave.join();
    const TScopedThreadRole audio(kThreadRoleAudio);
    TDspDeviceTestBlock track(kMixerConcurrencyFrames, 0.0f);
    // 0.25, 0.5 and their sum 0.75 are exact in binary, so the comparison needs no tolerance.
    // Wrong blocks are counted and reported once at the end.
    if (!mixer->DrainInputs(track.mLeft.data(), track.mRight.data(), kMixerConcurrencyFrames) ||
        track.mLeft.front() != 0.75f || track.mRight.back() != 0.75f) {
      ++wrongBlocks;
    }
  }
  EXPECT_EQ(wrongBlocks, 0);
  // The mixer is released on the Audio role, as it was made.
  const TScopedThreadRole audio(kThreadRoleAudio);
  mixer = nullptr;
}
