#include "audio_io/audio/DirectSound.h"

#include "audio_io/audio/AudioIO.h"
#include "base/threads/ThreadCommunicator.h"
#include "tests/audio_io/AudioIOTestSupport.h"
#include "tests/audio_io/FakeDirectSoundPlatform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class DirectSoundConcurrencyTest : public AudioIOTest {
protected:
  void SetUp() override {
    AudioIOTest::SetUp();
    TManualAudioClock::Reset();
    mWorld.mOutputs = {{TString(u"Speakers"), TString(u"{speakers}")}};
    mWorld.mCaptures = {{TString(u"Line In"), TString(u"{line-in}")}};
    mDriver = new TDirectSound(std::make_unique<TFakeDirectSoundPlatform>(mWorld));
    mDriver->EnumerateDevices();
    mDriver->mOutputDeviceIndex = 1;
    mDriver->mInputDeviceIndex = 1;
    AudioIO().SetCurrentArchitecture(mDriver.Get());
    AudioIO().InstallPlayer(mPlayer.Get());
  }
  void TearDown() override {
    mDriver->CloseDevices();
    AudioIO().SetCurrentArchitecture(nullptr);
    mDriver = nullptr;
    AudioIOTest::TearDown();
  }

  // Moves the cursors on until the player got `more` blocks more (a block is at most 2 ms of
  // the clock at these settings).
  void DeliverMoreBlocks(int more) {
    const int target = mPlayer->BlockCount() + more;
    ASSERT_TRUE(AudioIOWaitUntil([&] {
      TManualAudioClock::Advance(0.5);
      return mPlayer->BlockCount() >= target;
    }));
  }

  TFakeDirectSoundWorld mWorld;
  TPtr<TDirectSound> mDriver;
  TPtr<TRecordingAudioPlayer> mPlayer{new TRecordingAudioPlayer()};
};

TEST_F(DirectSoundConcurrencyTest, StartStopAndLengthCyclesAreCleanAndTheThreadEndsOnEveryStop) {
  // Another thread keeps posting commands to the Audio role meanwhile.
  TAudioCommandPoster poster(*mPlayer);
  for (int cycle = 0; cycle < 12; ++cycle) {
    mPlayer->mClosed = false;
    ASSERT_EQ(mDriver->OpenDevices(44100), 0) << "cycle " << cycle;
    DeliverMoreBlocks(3);
    mDriver->ChangeBufferLength(cycle % 2 == 0 ? 5.0f : 12.0f);
    ASSERT_TRUE(mDriver->IsRunning());
    DeliverMoreBlocks(3);
    EXPECT_EQ(mPlayer->Block(mPlayer->BlockCount() - 1).mFrames, mDriver->mBlockSize / 4);
    EXPECT_NE(PublishedDirectSound(), nullptr);
    mDriver->CloseDevices();
    mPlayer->mClosed = true;
    EXPECT_FALSE(mDriver->IsPollingThreadInside()) << "cycle " << cycle;
    EXPECT_FALSE(Manager().IsRoleServed(kThreadRoleAudio));
    EXPECT_EQ(mPlayer->Inside(), 0);
    EXPECT_EQ(PublishedDirectSound(), nullptr);
  }
  poster.Stop();
  EXPECT_EQ(mPlayer->mOverlaps.load(), 0);
  EXPECT_EQ(mPlayer->mBlocksAfterClose.load(), 0);
  EXPECT_GT(mPlayer->CommandCount(), 0);
  EXPECT_EQ(mPlayer->mCommandRole.load(), kThreadRoleAudio);
}

}  // namespace
