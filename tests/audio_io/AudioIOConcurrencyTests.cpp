/*
 * Swaps players while another thread plays the Audio role: first a plain thread that serves the
 * role's queue, then the dummy driver's own. In both cases SetPlayer may return only after the old
 * player was deactivated in that role, so the tests read both players straight after the call.
 */
#include "audio_io/audio/AudioIO.h"

#include "audio_io/audio/DummyAudioArchitecture.h"
#include "audio_io/audio/PluginHostSlaveDriver.h"
#include "audio_io/audio/VoidAudioPlayer.h"
#include "tests/audio_io/AudioIOTestSupport.h"

#include <gtest/gtest.h>

namespace {

// 8192 frames at this rate last one millisecond.
constexpr int kAudioIOSwapRate = 8192000;

using AudioIOConcurrencyTest = AudioIOTest;

TEST_F(AudioIOConcurrencyTest, SetPlayerReturnsOnceTheAudioThreadInstalledTheVoidPlayer) {
  const TPtr<TRecordingAudioPlayer> engine(new TRecordingAudioPlayer());
  AudioIO().SetPlayer(engine.Get());
  ASSERT_EQ(AudioIO().HostDriver()->SwitchDevices(0, 0), 0);
  AudioIO().StartDevices();
  ASSERT_TRUE(AudioIO().HostDriver()->IsRunning());
  // From here on another thread serves the Audio role, so SetPlayer has to wait for that thread to
  // make the swap.
  TServingRoleThread audioThread(kThreadRoleAudio);

  AudioIO().SetPlayer(nullptr);

  TAudioPlayer* current = AudioIO().Player();
  EXPECT_NE(dynamic_cast<TVoidAudioPlayer*>(current), nullptr);
  EXPECT_EQ(engine->mSuccessor.load(), current);
  EXPECT_EQ(engine->mDeactivatedRole.load(), kThreadRoleAudio);
  EXPECT_FALSE(engine->mIsActive);
  EXPECT_TRUE(current->mIsActive);
  audioThread.Stop();
  AudioIO().StopDevices();
}

TEST_F(AudioIOConcurrencyTest, PlayersSwappedWhileTheDummyDriverRunsNeverShareABlock) {
  auto* dummy = static_cast<TDummyAudioArchitecture*>(AudioIO().CurrentArchitecture());
  const TPtr<TRecordingAudioPlayer> players[2] = {TPtr<TRecordingAudioPlayer>(new TRecordingAudioPlayer()),
                                                  TPtr<TRecordingAudioPlayer>(new TRecordingAudioPlayer())};
  AudioIO().SetPlayer(players[0].Get());
  dummy->mBufferLength = 0.5f;
  ASSERT_EQ(dummy->OpenDevices(kAudioIOSwapRate), 0);
  // Swap 1 puts in players[1] and takes out players[0], swap 2 the reverse, so each player comes
  // back after it was removed.
  for (int swap = 1; swap <= 20; ++swap) {
    TRecordingAudioPlayer& next = *players[swap % 2];
    TRecordingAudioPlayer& previous = *players[(swap + 1) % 2];
    const int blocksBefore = next.BlockCount();
    AudioIO().SetPlayer(&next);
    EXPECT_EQ(AudioIO().Player(), &next);
    EXPECT_EQ(previous.mDeactivatedRole.load(), kThreadRoleAudio);
    EXPECT_FALSE(previous.mIsActive);
    // The new player must have received a block before the next swap, or a swap could pass without
    // both players having run.
    ASSERT_TRUE(AudioIOWaitUntil([&] { return next.BlockCount() > blocksBefore; }));
  }
  dummy->CloseDevices();
  for (const TPtr<TRecordingAudioPlayer>& player : players) {
    EXPECT_EQ(player->mOverlaps.load(), 0);
    EXPECT_EQ(player->mBlockSize, 8192);
    EXPECT_EQ(player->mSampleRate, kAudioIOSwapRate);
  }
  AudioIO().SetPlayer(nullptr);
}

}  // namespace
