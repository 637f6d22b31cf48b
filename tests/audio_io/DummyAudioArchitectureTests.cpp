/*
 * Exercises an audio driver without hardware, whose polling thread hands blocks to a player
 * whenever its clock says that enough frames have passed. Most timing tests replace that clock
 * with a manual one, so blocks fall due just when the test advances it; others run in real time at
 * a very high rate. The recording player notes the frames, clock, thread role, commands and
 * settings seen at a block, and the tests compare these after waiting or closing. A test selects
 * clock and player before it opens the driver, because the thread uses both once it runs.
 */
#include "audio_io/audio/DummyAudioArchitecture.h"

#include "audio_io/audio/AudioIO.h"
#include "base/threads/ThreadCommunicator.h"
#include "dsp/audio/StereoBuffer.h"
#include "tests/audio_io/AudioIOTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// 8192 frames at this rate last one millisecond, so real-time runs deliver many blocks quickly.
constexpr int kDummyFastRate = 8192000;
// About 185.76 ms, the time the smallest block lasts at 44100 Hz.
constexpr double kDummyBlockMilliseconds44k = 8192.0 / 44.1;

// Starts without a player and on the driver's own clock. Tests that stream call UseManualClock()
// or InstallNewPlayer() first.
class DummyAudioTest : public AudioIOTest {
protected:
  void SetUp() override {
    AudioIOTest::SetUp();
    mDriver = new TDummyAudioArchitecture();
    mDriver->EnumerateDevices();
    AudioIO().SetCurrentArchitecture(mDriver.Get());
  }
  void TearDown() override {
    // A player that a test holds inside a block would keep the polling thread there. It has to be
    // released before the driver is closed and given up. Tests that never installed a player leave
    // mPlayer null.
    if (mPlayer) {
      mPlayer->mReleased = true;
    }
    mDriver->CloseDevices();
    AudioIO().SetCurrentArchitecture(nullptr);
    mDriver = nullptr;
    AudioIOTest::TearDown();
  }

  // The driver's time stands still from now on until the test advances it; then a new player.
  void UseManualClock() {
    TManualAudioClock::Reset();
    mDriver->SetPollingClock(&TManualAudioClock::Now);
    InstallNewPlayer();
  }
  void InstallNewPlayer() {
    mPlayer = new TRecordingAudioPlayer();
    AudioIO().InstallPlayer(mPlayer.Get());
    // Empties the record, so later comparisons show just the settings that opening or changing the
    // driver brought.
    mPlayer->TakeSettings();
  }
  void WaitForBlocks(int count) {
    // Waits for at least this many blocks, as in real time more may arrive before the test looks.
    // Tests that need an exact number compare BlockCount() themselves.
    ASSERT_TRUE(AudioIOWaitUntil([&] { return mPlayer->BlockCount() >= count; })) << count << " blocks";
  }
  // No block came before the clock asked for it (the driver opened at the manual clock's
  // reading `openedAt`).
  void ExpectNoEarlyBlock(int rate, int block, double openedAt) const {
    for (int index = 0; index < mPlayer->BlockCount(); ++index) {
      // The frames the clock had asked for when the block came. Block 0 at 185.96 ms has about
      // 8201 due and needs 8192; the 1.0 below leaves a frame for rounding.
      const double due = static_cast<double>(rate) / 1000.0 * (mPlayer->Block(index).mClockMilliseconds - openedAt);
      EXPECT_LE(static_cast<double>(index + 1) * block, due + 1.0) << "block " << index;
    }
  }

  static void PostCountingCommand(TRecordingAudioPlayer* player) {
    // The function runs later, on the thread that serves the audio role, and holds a bare pointer.
    // The fixture's reference has to keep the player alive until then.
    TThreadCommunicator::Instance()->PostFunction(kThreadRoleAudio, [player] { player->CountCommand(); });
  }

  TPtr<TDummyAudioArchitecture> mDriver;
  TPtr<TRecordingAudioPlayer> mPlayer;
};

TEST_F(DummyAudioTest, OffersInputsUpToThirtyTwoAndOutputsUpToSixtyFourChannels) {
  ASSERT_EQ(mDriver->mInputDeviceNames.size(), 16u);
  ASSERT_EQ(mDriver->mOutputDeviceNames.size(), 32u);
  for (int device = 0; device < 32; ++device) {
    // Device index n stands for n + 1 stereo pairs: index 15 gives 32 channels, index 31 gives 64.
    const std::string name = std::to_string(2 * (device + 1)) + " Channels";
    if (device < 16) {
      EXPECT_EQ(Utf8(mDriver->InputDeviceName(device)), name);
    }
    EXPECT_EQ(Utf8(mDriver->OutputDeviceName(device)), name);
  }
  EXPECT_EQ(Utf8(mDriver->Name()), "Dummy");
  EXPECT_EQ(mDriver->DriverType(), kAudioDriverDummy);
  const std::vector<bool> capabilities{mDriver->CapabilityA(), mDriver->CapabilityB(), mDriver->CapabilityC(),
                                       mDriver->CapabilityD(), mDriver->CapabilityE(), mDriver->CapabilityF()};
  EXPECT_EQ(capabilities, (std::vector<bool>{true, true, false, false, false, false}));
}

// The number of pairs follows the selected index, and -1 gives none. The name is formed from the
// pair number alone, 2p + 1 and 2p + 2, so pair 2 is "5 + 6" even with no output selected.
TEST_F(DummyAudioTest, DeviceIndexGivesItsPairsNamedByTheirChannelsAlone) {
  struct TDummyPairCase {
    int mInput;
    int mOutput;
    int mInputPairs;
    int mOutputPairs;
    int mPair;
    const char* mPairName;
  };
  const TDummyPairCase cases[] = {
      {-1, 0, 0, 1, 0, "1 + 2"},
      {0, 1, 1, 2, 1, "3 + 4"},
      {15, 31, 16, 32, 31, "63 + 64"},
      {3, -1, 4, 0, 2, "5 + 6"},
  };
  for (const TDummyPairCase& c : cases) {
    SCOPED_TRACE(c.mPairName);
    mDriver->mInputDeviceIndex = c.mInput;
    mDriver->mOutputDeviceIndex = c.mOutput;
    EXPECT_EQ(mDriver->NumInputChannelPairs(), c.mInputPairs);
    EXPECT_EQ(mDriver->NumOutputChannelPairs(), c.mOutputPairs);
    EXPECT_EQ(Utf8(mDriver->OutputChannelName(c.mPair)), c.mPairName);
    EXPECT_EQ(Utf8(mDriver->InputChannelName(c.mPair)), c.mPairName);
  }
}

TEST_F(DummyAudioTest, TheLastOutputDeviceOpensThirtyTwoNamedPairs) {
  UseManualClock();
  mDriver->mOutputDeviceIndex = 31;
  ASSERT_EQ(mDriver->OpenDevices(44100), 0);
  EXPECT_EQ(mDriver->NumOutputBuffers(), 32);
  EXPECT_EQ(Utf8(mDriver->OutputChannelDisplayName(0)), "1 + 2");
  EXPECT_EQ(Utf8(mDriver->OutputChannelDisplayName(31)), "63 + 64");
  // Unlike the plain channel name, the display name depends on what is open: past the 32 pairs,
  // and for inputs when none is selected, it is "N/A".
  EXPECT_EQ(Utf8(mDriver->OutputChannelDisplayName(32)), "N/A");
  EXPECT_EQ(Utf8(mDriver->InputChannelDisplayName(0)), "N/A");
}

// Here the block is counted in frames and a started step is dropped: 9600 frames hold 37.5 steps,
// so 37 x 256 = 9472 remain. 191.6 ms at 44100 Hz are about 8450 frames and give 33 steps, 8448.
TEST_F(DummyAudioTest, TheBlockIsTheBufferLengthInWholeStepsOf256AndAtLeast8192Frames) {
  UseManualClock();
  struct TDummyBlockCase {
    int mRate;
    float mLength;
    int mBlock;
  };
  const TDummyBlockCase cases[] = {
      {44100, 35.0f, 8192},
      {96000, 100.0f, 9472},
      {192000, 350.0f, 67072},
      {44100, 185.76f, 8192},
      {44100, 191.6f, 8448},
      {0, 35.0f, 8192},
      {-48000, 35.0f, 8192},
      {44100, -20.0f, 8192},
      {44100, std::numeric_limits<float>::quiet_NaN(), 8192},
  };
  mDriver->mInputDeviceIndex = 1;
  mDriver->mOutputDeviceIndex = 2;
  for (const TDummyBlockCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mRate << " Hz, " << c.mLength << " ms");
    EXPECT_EQ(TDummyAudioArchitecture::BlockSizeFor(c.mRate, c.mLength), c.mBlock);
    mDriver->mBufferLength = c.mLength;
    // Zero and negative rates must open too, with the smallest block. The clock stands still, so
    // no block is asked for while the sizes are compared.
    ASSERT_EQ(mDriver->OpenDevices(c.mRate), 0);
    EXPECT_EQ(mDriver->mBlockSize, c.mBlock);
    EXPECT_EQ(mPlayer->mBlockSize, c.mBlock);
    // Input index 1 gives two pairs and output index 2 gives three; all their buffers must be as
    // long as the block the player was told.
    ASSERT_EQ(mDriver->NumInputBuffers(), 2);
    ASSERT_EQ(mDriver->NumOutputBuffers(), 3);
    for (int pair = 0; pair < 3; ++pair) {
      EXPECT_EQ(mDriver->OutputBuffer(pair).NumFrames(), c.mBlock);
      if (pair < 2) {
        EXPECT_EQ(mDriver->InputBuffer(pair).NumFrames(), c.mBlock);
      }
    }
    mDriver->CloseDevices();
  }
}

// The driver remembers the block size across closing, so the second opening at the same settings
// logs no size.
TEST_F(DummyAudioTest, TheBlockSizeIsLoggedOnceWhenItChanges) {
  UseManualClock();
  const TLogRecorder log;
  mDriver->mBufferLength = 100.0f;
  ASSERT_EQ(mDriver->OpenDevices(96000), 0);
  mDriver->CloseDevices();
  ASSERT_EQ(mDriver->OpenDevices(96000), 0);
  mDriver->CloseDevices();
  mDriver->mBufferLength = 35.0f;
  ASSERT_EQ(mDriver->OpenDevices(44100), 0);

  // The list ends with "Up and running" because the driver is still open when the log is read.
  EXPECT_EQ(LoggedTexts(log, u"DummyAudioDevice"),
            (std::vector<std::string>{"Initializing...", "Using MaxProcessingBlockSize: 9472", "Up and running",
                                      "Stop Polling...", "Initializing...", "Up and running", "Stop Polling...",
                                      "Initializing...", "Using MaxProcessingBlockSize: 8192", "Up and running"}));
}

// The cases build on each other: what the player is told depends on the settings of the case
// before, so their order matters.
TEST_F(DummyAudioTest, ThePlayerHearsOfChangedSettingsOnlyAndBeforeTheFirstBlock) {
  UseManualClock();
  struct TDummyOpenCase {
    const char* mName;
    int mInput;
    int mOutput;
    int mRate;
    std::vector<std::string> mSettings;
  };
  const TDummyOpenCase cases[] = {
      {"first open without input", -1, 1, 44100, {"block 8192", "outputs 2"}},
      {"the same again", -1, 1, 44100, {}},
      {"an input and another rate", 2, 1, 48000, {"inputs 3", "rate 48000"}},
      {"fewer outputs", 2, 0, 48000, {"outputs 1"}},
      {"a longer block", 2, 0, 96000, {"block 9472", "rate 96000"}},
  };
  // Running totals over the cases, since the same player records them all.
  int settingsSoFar = 0;
  int blocksSoFar = 0;
  for (const TDummyOpenCase& c : cases) {
    SCOPED_TRACE(c.mName);
    mDriver->CloseDevices();
    mDriver->mInputDeviceIndex = c.mInput;
    mDriver->mOutputDeviceIndex = c.mOutput;
    mDriver->mBufferLength = c.mRate == 96000 ? 100.0f : 35.0f;
    ASSERT_EQ(mDriver->OpenDevices(c.mRate), 0);
    EXPECT_EQ(mPlayer->TakeSettings(), c.mSettings);
    settingsSoFar += static_cast<int>(c.mSettings.size());

    // One block's duration and 1 ms more, which makes a single block due. At 96000 Hz the extra is
    // 96 frames, far from a second block.
    TManualAudioClock::Advance(1000.0 * mDriver->mBlockSize / c.mRate + 1.0);
    WaitForBlocks(blocksSoFar + 1);
    const TRecordedBlock& block = mPlayer->Block(blocksSoFar);
    // The player had already heard of all settings up to this case when the block arrived, so none
    // came late.
    EXPECT_EQ(block.mSettingsSeen, settingsSoFar);
    EXPECT_EQ(block.mFrames, mDriver->mBlockSize);
    EXPECT_EQ(block.mInputsLeft, mDriver->NumInputChannelPairs());
    EXPECT_EQ(block.mInputsRight, mDriver->NumInputChannelPairs());
    EXPECT_EQ(block.mOutputsLeft, c.mOutput + 1);
    EXPECT_EQ(block.mOutputsRight, c.mOutput + 1);
    EXPECT_EQ(block.mRole, kThreadRoleAudio);
    mDriver->CloseDevices();
    // Read after closing, when the thread delivers no more, so the index of the next case's first
    // block is right.
    blocksSoFar = mPlayer->BlockCount();
  }
  EXPECT_EQ(mPlayer->mNoisyInputBlocks.load(), 0);
}

// The player's own delay is part of the test: it moves the manual clock while it is inside a
// block, as a slow player would let time pass.
TEST_F(DummyAudioTest, WholeBlocksComeAsTheClockAsksAndALaggingPlayerGetsTheMissedOnesBackToBack) {
  UseManualClock();
  const double openedAt = TManualAudioClock::Now();
  ASSERT_EQ(mDriver->OpenDevices(44100), 0);
  ASSERT_EQ(mDriver->mBlockSize, 8192);

  // The extra 0.2 ms stays in the clock for the whole test. It keeps the later readings just past
  // a block boundary, where rounding could otherwise leave a block one frame short.
  TManualAudioClock::Advance(kDummyBlockMilliseconds44k + 0.2);
  WaitForBlocks(1);
  TManualAudioClock::Advance(3.0 * kDummyBlockMilliseconds44k);
  WaitForBlocks(4);

  // Block 4 takes as long as five blocks: blocks 5 to 9 are due at once.
  mPlayer->mLagAtBlock = 4;
  mPlayer->mLagMilliseconds = 5.0 * kDummyBlockMilliseconds44k;
  TManualAudioClock::Advance(kDummyBlockMilliseconds44k);
  WaitForBlocks(10);
  const double lagEnd = mPlayer->Block(4).mClockMilliseconds + mPlayer->mLagMilliseconds;
  for (int index = 5; index < 10; ++index) {
    // Equal clock readings show that the missed blocks came without waiting in between.
    EXPECT_DOUBLE_EQ(mPlayer->Block(index).mClockMilliseconds, lagEnd) << "block " << index;
  }
  TManualAudioClock::Advance(kDummyBlockMilliseconds44k);
  WaitForBlocks(11);
  mDriver->CloseDevices();

  // Five blocks up to the lagging one, five to catch up and one more; closing adds none.
  EXPECT_EQ(mPlayer->BlockCount(), 11);
  ExpectNoEarlyBlock(44100, 8192, openedAt);
  for (int index = 0; index < mPlayer->BlockCount(); ++index) {
    EXPECT_EQ(mPlayer->Block(index).mFrames, 8192);
  }
}

// FramesDue() is the whole number of frames elapsed less those delivered, checked here without a
// thread. A block can go out once the result reaches the block size.
TEST_F(DummyAudioTest, ThePollingStepDeliversOnceABlockIsDue) {
  struct TPollingStepCase {
    int mRate;
    double mElapsed;
    int64_t mDelivered;
    int64_t mDue;
  };
  // 185.75 ms are 8191.575 frames, cut to 8191 and one short of a block; 185.76 ms reach 8192. A
  // negative rate gives a negative result, which never amounts to a block.
  const TPollingStepCase cases[] = {
      {44100, 0.0, 0, 0},
      {44100, 185.75, 0, 8191},
      {44100, 185.76, 0, 8192},
      {44100, 371.52, 8192, 8192},
      {44100, 371.5, 8192, 8191},
      // A lagging player: three blocks behind, one is delivered per turn until it caught up.
      {44100, 743.04, 8192, 24576},
      {44100, 743.04, 16384, 16384},
      {44100, 743.04, 24576, 8192},
      {44100, 743.04, 32768, 0},
      {96000, 1000.0, 0, 96000},
      {0, 1000.0, 0, 0},
      {-44100, 1000.0, 0, -44100},
  };
  for (const TPollingStepCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mRate << " Hz, " << c.mElapsed << " ms, " << c.mDelivered);
    EXPECT_EQ(TDummyAudioArchitecture::FramesDue(c.mRate, c.mElapsed, c.mDelivered), c.mDue);
  }
}

// Commands posted for the audio role wait until the polling thread takes them, and a block must
// see all that were posted before it fell due.
TEST_F(DummyAudioTest, AudioRoleCommandsRunOnThePollingThreadBeforeEachBlock) {
  UseManualClock();
  ASSERT_EQ(mDriver->OpenDevices(44100), 0);
  PostCountingCommand(mPlayer.Get());
  TManualAudioClock::Advance(kDummyBlockMilliseconds44k + 0.2);
  WaitForBlocks(1);
  // Block 1 cannot start yet, as the clock stands still, so both commands are certain to be
  // waiting before it.
  PostCountingCommand(mPlayer.Get());
  PostCountingCommand(mPlayer.Get());
  TManualAudioClock::Advance(kDummyBlockMilliseconds44k);
  WaitForBlocks(2);
  mDriver->CloseDevices();

  EXPECT_EQ(mPlayer->Block(0).mCommandsSeen, 1);
  // The count is cumulative: one command before block 0 and two more before block 1.
  EXPECT_EQ(mPlayer->Block(1).mCommandsSeen, 3);
  EXPECT_EQ(mPlayer->mCommandRole.load(), kThreadRoleAudio);
}

TEST_F(DummyAudioTest, NoBlockAllocates) {
  // Leaves the driver on its own clock, so the blocks arrive in real time, about one per
  // millisecond at the fast rate.
  InstallNewPlayer();
  mDriver->mInputDeviceIndex = 1;
  mDriver->mOutputDeviceIndex = 3;
  ASSERT_EQ(mDriver->OpenDevices(kDummyFastRate), 0);
  for (int command = 0; command < 10; ++command) {
    // Spreads the commands over the run. The last is posted after at least 29 blocks, which leaves
    // time for it to be seen by the end.
    WaitForBlocks(3 * command + 2);
    PostCountingCommand(mPlayer.Get());
  }
  WaitForBlocks(40);
  mDriver->CloseDevices();

  // More blocks may have come than the player keeps records for, so the checks stop at the
  // recorded ones.
  const int blocks = std::min(mPlayer->BlockCount(), TRecordingAudioPlayer::kMaxRecordedBlocks);
  ASSERT_GE(blocks, 40);
  EXPECT_EQ(mPlayer->Block(blocks - 1).mCommandsSeen, 10);
  // What starting the thread and the first block allocated is allowed for; from there on the
  // thread's counter must not move, even with commands running in between.
  const int64_t allocationsAtTheFirstBlock = mPlayer->Block(0).mThreadAllocations;
  for (int index = 1; index < blocks; ++index) {
    ASSERT_EQ(mPlayer->Block(index).mThreadAllocations, allocationsAtTheFirstBlock) << "block " << index;
  }
}

TEST_F(DummyAudioTest, EveryBufferHoldsTheBlockAlsoAfterTheBufferLengthChangedWhileOpen) {
  UseManualClock();
  mDriver->mInputDeviceIndex = 3;
  mDriver->mOutputDeviceIndex = 1;
  mDriver->mBufferLength = 100.0f;
  ASSERT_EQ(mDriver->OpenDevices(96000), 0);
  ASSERT_EQ(mDriver->mBlockSize, 9472);
  EXPECT_EQ(mPlayer->TakeSettings(), (std::vector<std::string>{"block 9472", "inputs 4", "outputs 2", "rate 96000"}));
  TManualAudioClock::Advance(100.0);
  WaitForBlocks(1);

  // Called on an open driver, this has to stop the thread, resize the buffers and start again, or
  // a block could meet buffers of the old length.
  mDriver->ChangeBufferLength(200.0f);

  EXPECT_TRUE(mDriver->IsRunning());
  EXPECT_EQ(mDriver->mBufferLength, 200.0f);
  EXPECT_EQ(mDriver->mBlockSize, 19200);
  // Rate and pair counts are unchanged, so the player hears of the block alone: 200 ms at 96000 Hz
  // are 19200 frames, exactly 75 steps of 256.
  EXPECT_EQ(mPlayer->TakeSettings(), (std::vector<std::string>{"block 19200"}));
  for (const int frames : {19200}) {
    for (int pair = 0; pair < 4; ++pair) {
      EXPECT_EQ(mDriver->InputBuffer(pair).NumFrames(), frames);
    }
    for (int pair = 0; pair < 2; ++pair) {
      EXPECT_EQ(mDriver->OutputBuffer(pair).NumFrames(), frames);
    }
  }
  // 201 ms are 19296 frames, enough for one block of the new length.
  TManualAudioClock::Advance(201.0);
  WaitForBlocks(2);
  mDriver->CloseDevices();
  EXPECT_EQ(mPlayer->Block(1).mFrames, 19200);
  EXPECT_EQ(mPlayer->Block(1).mInputsLeft, 4);
  EXPECT_EQ(mPlayer->mNoisyInputBlocks.load(), 0);
}

// Without an opening there is no thread, no log entry and no message to the player. The block size
// keeps its initial 256 until OpenDevices() works it out.
TEST_F(DummyAudioTest, AClosedDriverOnlyStoresTheBufferLength) {
  UseManualClock();
  const TLogRecorder log;
  mDriver->SetBufferLength(300.0f);
  EXPECT_EQ(mDriver->mBufferLength, 300.0f);
  EXPECT_EQ(mDriver->mBlockSize, 256);
  EXPECT_FALSE(mDriver->IsStreaming());
  EXPECT_FALSE(mDriver->IsPollingThreadInside());
  EXPECT_TRUE(mPlayer->TakeSettings().empty());
  EXPECT_TRUE(LoggedTexts(log, u"DummyAudioDevice").empty());
}

// Closing gives up after a limited wait, but the thread is still inside the player. Opening has to
// fail until it has left, or two threads would call the player at once.
TEST_F(DummyAudioTest, APlayerBlockedPastTheStopWaitIsAbandonedAndTheDriverOpensOnlyOnceItLeft) {
  InstallNewPlayer();
  mPlayer->mHoldAtBlock = 0;
  ASSERT_EQ(mDriver->OpenDevices(kDummyFastRate), 0);
  // Makes sure that the thread is inside block 0 before closing; otherwise it might stop normally
  // and there would be no timeout.
  ASSERT_TRUE(AudioIOWaitUntil([&] { return mPlayer->mHeld.load(); }));
  // Short waits keep the test quick, as the player will not leave the block during them.
  mDriver->SetStopWaitTime(30.0f);
  mDriver->SetAudioRoleWaitTime(10.0f);
  const TLogRecorder log;

  mDriver->CloseDevices();

  EXPECT_EQ(LoggedTexts(log, u"DummyAudioDevice"),
            (std::vector<std::string>{"Stop Polling...", "Timeout while waiting for DummyAudio to shut down!!"}));
  EXPECT_FALSE(mDriver->IsInitialised());
  EXPECT_FALSE(mDriver->IsStreaming());
  // The driver counts as closed, yet it still knows of the thread it left behind. This is what
  // makes the next opening fail.
  EXPECT_TRUE(mDriver->IsPollingThreadInside());
  EXPECT_EQ(mDriver->OpenDevices(kDummyFastRate), 1);
  EXPECT_FALSE(mDriver->IsRunning());

  mPlayer->mReleased = true;
  ASSERT_TRUE(AudioIOWaitUntil([&] { return !mDriver->IsPollingThreadInside(); }));
  // Once released, the abandoned thread finishes its block and leaves without asking for another.
  EXPECT_EQ(mPlayer->BlockCount(), 1);
  EXPECT_EQ(mDriver->OpenDevices(kDummyFastRate), 0);
  WaitForBlocks(2);
  EXPECT_EQ(mPlayer->mOverlaps.load(), 0);
}

TEST_F(DummyAudioTest, TheDestructorWaitsForAnAbandonedThread) {
  InstallNewPlayer();
  mPlayer->mHoldAtBlock = 0;
  ASSERT_EQ(mDriver->OpenDevices(kDummyFastRate), 0);
  ASSERT_TRUE(AudioIOWaitUntil([&] { return mPlayer->mHeld.load(); }));
  mDriver->SetStopWaitTime(10.0f);
  mDriver->SetAudioRoleWaitTime(10.0f);
  mDriver->CloseDevices();
  ASSERT_TRUE(mDriver->IsPollingThreadInside());

  // The manager's reference has to go first, so that clearing mDriver below gives up the last one
  // and runs the destructor.
  AudioIO().SetCurrentArchitecture(nullptr);
  // Must come before the destructor, which waits for the thread; a player still held would keep it
  // waiting.
  mPlayer->mReleased = true;
  mDriver = nullptr;

  // The thread had left the player by the time the destructor returned.
  EXPECT_EQ(mPlayer->Inside(), 0);
  EXPECT_EQ(mPlayer->BlockCount(), 1);
  // TearDown() calls the driver through mDriver, so the fixture needs one again.
  mDriver = new TDummyAudioArchitecture();
}

}  // namespace
