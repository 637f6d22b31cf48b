/*
 * Runs the dummy audio driver's thread against a recording player and checks that opening, closing
 * and changing the buffer length neither overlap two blocks nor let one through after the close.
 * The fixture installs driver and player in the audio layer; each test opens the devices at a very
 * high rate, waits for blocks to arrive and closes again. The verdict comes from the player's
 * counters, which the audio thread and the test thread share.
 */
#include "audio_io/audio/DummyAudioArchitecture.h"

#include "audio_io/audio/AudioIO.h"
#include "base/threads/ThreadCommunicator.h"
#include "tests/audio_io/AudioIOTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// 8192 frames at this rate last one millisecond.
constexpr int kDummyCyclesRate = 8192000;

class DummyAudioConcurrencyTest : public AudioIOTest {
protected:
  void SetUp() override {
    AudioIOTest::SetUp();
    mDriver = new TDummyAudioArchitecture();
    mDriver->EnumerateDevices();
    mDriver->mInputDeviceIndex = 0;
    mDriver->mOutputDeviceIndex = 1;
    AudioIO().SetCurrentArchitecture(mDriver.Get());
    AudioIO().InstallPlayer(mPlayer.Get());
  }
  void TearDown() override {
    // Closing comes first, while driver and player both still exist for the running thread.
    mDriver->CloseDevices();
    AudioIO().SetCurrentArchitecture(nullptr);
    mDriver = nullptr;
    AudioIOTest::TearDown();
  }

  // Counts from the blocks already played, so a cycle cannot pass on those of an earlier one: with
  // 7 so far and more = 2 it waits for 9. A failed ASSERT_TRUE leaves only this helper; the
  // calling test goes on.
  void WaitForMoreBlocks(int more) {
    const int target = mPlayer->BlockCount() + more;
    ASSERT_TRUE(AudioIOWaitUntil([&] { return mPlayer->BlockCount() >= target; }));
  }

  TPtr<TDummyAudioArchitecture> mDriver;
  TPtr<TRecordingAudioPlayer> mPlayer{new TRecordingAudioPlayer()};
};

TEST_F(DummyAudioConcurrencyTest, CloseDevicesReturnsOnlyAfterTheLastBlockLeftThePlayer) {
  // Each block keeps the player busy longer than it lasts: the thread is inside the player
  // almost all the time.
  mPlayer->mBusyMicroseconds = 1500;
  for (int cycle = 0; cycle < 20; ++cycle) {
    mPlayer->mClosed = false;
    ASSERT_EQ(mDriver->OpenDevices(kDummyCyclesRate), 0);
    WaitForMoreBlocks(2);
    mDriver->CloseDevices();
    EXPECT_EQ(mPlayer->Inside(), 0) << "cycle " << cycle;
    EXPECT_FALSE(Manager().IsRoleServed(kThreadRoleAudio));
    mPlayer->mClosed = true;
  }
  EXPECT_EQ(mPlayer->mBlocksAfterClose.load(), 0);
  EXPECT_EQ(mPlayer->mOverlaps.load(), 0);
}

TEST_F(DummyAudioConcurrencyTest, OpenCloseAndBufferLengthCyclesWhileRunningAreClean) {
  // Another thread keeps posting commands to the Audio role meanwhile.
  TAudioCommandPoster poster(*mPlayer);
  for (int cycle = 0; cycle < 12; ++cycle) {
    ASSERT_EQ(mDriver->OpenDevices(kDummyCyclesRate), 0);
    WaitForMoreBlocks(2);
    mDriver->ChangeBufferLength(cycle % 2 == 0 ? 2.0f : 0.5f);
    EXPECT_TRUE(mDriver->IsRunning());
    WaitForMoreBlocks(2);
    // After the wait the last block is one played since the length changed.
    EXPECT_EQ(mPlayer->Block(mPlayer->BlockCount() - 1).mFrames, mDriver->mBlockSize);
    mDriver->CloseDevices();
    EXPECT_FALSE(mDriver->IsRunning());
  }
  poster.Stop();
  EXPECT_EQ(mPlayer->mOverlaps.load(), 0);
  EXPECT_GT(mPlayer->CommandCount(), 0);
}

}  // namespace
