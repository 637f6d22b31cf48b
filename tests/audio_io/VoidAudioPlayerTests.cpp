/*
 * Checks the player that outputs silence: processing a block zeroes the output frames and runs the
 * commands posted since the last one. The tests drive the blocks by hand, taking the audio role on
 * the test thread for as long as they need it. Other tests cover commands that never get a block,
 * allocations during processing, and the player a new manager starts with.
 */
#include "audio_io/audio/VoidAudioPlayer.h"

#include "base/threads/Command.h"
#include "base/threads/ThreadManager.h"
#include "tests/audio_io/AudioIOTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Appends its number to a list when it runs.
class TNumberedVoidCommand : public TCommand {
public:
  TNumberedVoidCommand(std::vector<int>* ran, int number) : mRan(ran), mNumber(number) {}
  void Execute() override { mRan->push_back(mNumber); }

private:
  std::vector<int>* mRan;
  int mNumber;
};

// Two stereo pairs in and out, 16 frames each, filled with a marker.
struct TVoidPlayerBuffers {
  static constexpr int kFrames = 16;
  // Channels 0 to 3 are the inputs and 4 to 7 the outputs, left pairs before right ones. The
  // pointer arrays below refer to this object's own samples, so use the struct in place and do not
  // copy it.
  std::array<std::array<float, kFrames>, 8> mChannels{};
  std::array<float*, 2> mInputsLeft{mChannels[0].data(), mChannels[1].data()};
  std::array<float*, 2> mInputsRight{mChannels[2].data(), mChannels[3].data()};
  std::array<float*, 2> mOutputsLeft{mChannels[4].data(), mChannels[5].data()};
  std::array<float*, 2> mOutputsRight{mChannels[6].data(), mChannels[7].data()};

  TVoidPlayerBuffers() {
    for (auto& channel : mChannels) {
      // The marker differs from silence, so an untouched sample can be told from a zeroed one.
      channel.fill(7.0f);
    }
  }
  void Process(TAudioPlayer& player, int frames) {
    player.Process({mInputsLeft.data(), 2}, {mInputsRight.data(), 2}, {mOutputsLeft.data(), 2},
                   {mOutputsRight.data(), 2}, frames, nullptr);
  }
};

using VoidAudioPlayerTest = AudioIOTest;

TEST_F(VoidAudioPlayerTest, ABlockSilencesTheOutputFramesAndLeavesTheInputs) {
  const TPtr<TVoidAudioPlayer> player(new TVoidAudioPlayer());
  const TScopedThreadRole audio(kThreadRoleAudio);
  // Covers a full, a partial and an empty block. With 5 frames, output frames 0 to 4 become 0
  // while 5 to 15 keep the marker; with 0 frames nothing changes.
  for (const int frames : {16, 5, 0}) {
    SCOPED_TRACE(frames);
    TVoidPlayerBuffers buffers;
    buffers.Process(*player, frames);
    for (int channel = 0; channel < 8; ++channel) {
      for (int frame = 0; frame < TVoidPlayerBuffers::kFrames; ++frame) {
        const bool silenced = channel >= 4 && frame < frames;
        EXPECT_EQ(buffers.mChannels[channel][frame], silenced ? 0.0f : 7.0f) << channel << ", " << frame;
      }
    }
  }
}

TEST_F(VoidAudioPlayerTest, PostedCommandsRunAtTheNextBlockInPostingOrder) {
  const TPtr<TVoidAudioPlayer> player(new TVoidAudioPlayer());
  std::vector<int> ran;
  for (int number = 1; number <= 3; ++number) {
    // The second arguments 100, 200 and 300 do not hold the commands back: all three run in the
    // single 16-frame block that follows.
    player->PostCommand(new TNumberedVoidCommand(&ran, number), 100 * number);
  }
  EXPECT_TRUE(ran.empty());
  TVoidPlayerBuffers buffers;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    buffers.Process(*player, 16);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    // A command posted under the audio role itself must run too, and the second of the two blocks
    // shows that it runs only once.
    player->PostCommand(new TNumberedVoidCommand(&ran, 4), 0);
    buffers.Process(*player, 16);
    buffers.Process(*player, 16);
  }
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(VoidAudioPlayerTest, CommandsStillPendingWhenThePlayerGoesAreReleasedWithoutRunning) {
  std::vector<int> ran;
  TPtr<TCommand> command(new TNumberedVoidCommand(&ran, 1));
  {
    const TPtr<TVoidAudioPlayer> player(new TVoidAudioPlayer());
    player->PostCommand(command.Get(), 0);
    // One reference belongs to this test and the other to the player's pending command.
    EXPECT_EQ(command->ReferenceCount(), 2);
  }
  PumpUntilIdle();
  EXPECT_EQ(command->ReferenceCount(), 1);
  EXPECT_TRUE(ran.empty());
}

TEST_F(VoidAudioPlayerTest, ProcessAllocatesNothing) {
  const TPtr<TVoidAudioPlayer> player(new TVoidAudioPlayer());
  std::vector<int> ran;
  // Room is reserved beforehand because the commands append to this list inside the trapped
  // section, where a growing vector would count as an allocation.
  ran.reserve(8);
  for (int number = 0; number < 4; ++number) {
    player->PostCommand(new TNumberedVoidCommand(&ran, number), 0);
  }
  TVoidPlayerBuffers buffers;
  const TScopedThreadRole audio(kThreadRoleAudio);
  const int64_t before = AllocationTrap::RealtimeAllocationCount();
  {
    const AllocationTrap::TScopedRealtimeThread realtime;
    // The first block runs the four commands and the second finds none waiting, so both situations
    // are measured.
    buffers.Process(*player, 16);
    buffers.Process(*player, 16);
  }
  EXPECT_EQ(AllocationTrap::RealtimeAllocationCount(), before);
  EXPECT_EQ(ran.size(), 4u);
}

TEST_F(VoidAudioPlayerTest, ANewManagerHoldsAnActiveVoidPlayer) {
  TAudioPlayer* player = AudioIO().Player();
  ASSERT_NE(dynamic_cast<TVoidAudioPlayer*>(player), nullptr);
  EXPECT_TRUE(player->mIsActive);
  EXPECT_EQ(player->mSampleRate, 44100);
  EXPECT_EQ(player->mBlockSize, 256);
}

}  // namespace
