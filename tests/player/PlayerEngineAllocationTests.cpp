/*
 * Runs the engine under the allocation trap and expects that blocks, host records and commands
 * cost the audio thread no allocation. Whatever needs memory, such as commands, channel buffers
 * and the engine itself, is made before the trap is set. The commands count their runs into a
 * local variable, so the tests also show that none was lost or run twice.
 */
#include "player/common/TickTimeCounter.h"
#include "player/engine/PlayerEngineRequests.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

namespace {

THostTimeInfo PlayingHostRecord(double beats) {
  THostTimeInfo host;
  host.mFlags = THostTimeInfo::kAllValid;
  host.mSampleRate = 44100;
  host.mBlockSize = 1024;
  host.mPlaying = true;
  host.mTempo = 120.0f;
  host.mBeatPosition = beats;
  host.mSignatureNumerator = 4;
  host.mSignatureDenominator = 4;
  return host;
}

}  // namespace

using PlayerEngineAllocationTest = PlayerEngineTest;

TEST_F(PlayerEngineAllocationTest, ABlockWithInPlaceInputsAHostRecordAndQueuedRequestsAllocatesNothing) {
  AppendInstrument(Song(), u"Lead");
  InsertTrack(Song(), 0, u"Drums");
  TPlayerEngine& engine = MakeEngine();
  SetBlockSize(engine, 1024);
  SetPairs(engine, 2, 2);
  TEngineTestChannels host(2, 1024);
  int runs = 0;
  constexpr int kBlocks = 8;
  // Queues 24 requests before the first block, and all of them have to have run by the end of the
  // eight blocks.
  for (int request = 0; request < 3 * kBlocks; ++request) {
    engine.QueueTransportRequest(new TCountingEngineCommand(&runs));
  }

  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    for (int block = 0; block < kBlocks; ++block) {
      // Input and output are the same buffers, so the engine overwrites them and each block needs
      // a fresh fill.
      host.Fill(0.5f);
      // At 120 BPM and 44100 Hz a beat is 22050 samples, so block 1 starts at 1024 / 22050, about
      // 0.046 beats.
      const THostTimeInfo record = PlayingHostRecord(block * 1024 / 22050.0);
      engine.ProcessWithoutDenormals(host.Left(), host.Right(), host.Left(), host.Right(), 1024, &record);
      // Stopping and starting again through the host every other block.
      const THostTimeInfo stop = PlayState(false);
      if (block % 2 == 1) {
        // A call with no frames only passes on the play state. It follows blocks 1, 3, 5 and 7, so
        // the loop ends stopped.
        engine.ProcessWithoutDenormals(host.Left(), host.Right(), host.Left(), host.Right(), 0, &stop);
      }
    }
    EXPECT_EQ(AllocationTrap::ThreadAllocationCount() - before, 0);
  }
  EXPECT_EQ(runs, 3 * kBlocks);
  // The last block stopped playback again.
  EXPECT_FALSE(engine.IsPlaying());
}

TEST_F(PlayerEngineAllocationTest, SubmittingAdvancingRemovingAndRunningOnTheAudioThreadAllocateNothing) {
  TPlayerEngine& engine = MakeEngine();
  SetBlockSize(engine, 256);
  SetPairs(engine, 0, 1);
  TEngineTestChannels none(0, 0);
  TEngineTestChannels outputs(1, 256);
  int runs = 0;
  // Has to match the number of batch entries used in each round below; 6 * 16 makes 96 commands.
  constexpr int kIntakeKinds = 6;
  constexpr int kRounds = 16;
  // Made on the GUI thread, as posters make them from the command pools.
  std::vector<TPtr<TCommand>> commands;
  std::vector<TPtr<TCommand>> starts;
  for (int index = 0; index < kIntakeKinds * kRounds; ++index) {
    commands.emplace_back(new TCountingEngineCommand(&runs));
  }
  // Play requests are kept apart because they do not add to the count of runs.
  for (int round = 0; round < kRounds; ++round) {
    starts.emplace_back(new TPlaySongRequest(0, 0, true, true));
  }
  const THostTimeInfo playing = PlayState(true);
  const THostTimeInfo stopped = PlayState(false);

  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    for (int round = 0; round < kRounds; ++round) {
      // Each round takes the next six commands: round 2, for example, starts at index 12.
      const TPtr<TCommand>* batch = &commands[static_cast<std::size_t>(round * kIntakeKinds)];
      engine.SubmitCommand(batch[0].Get(), 37);
      engine.SubmitCommand(batch[1].Get(), 0);
      engine.SubmitCommand(batch[2].Get(), -1);
      engine.ScheduleAutomationCommand(batch[3].Get(), 5);
      engine.ScheduleAutomationCommand(batch[4].Get(), 100);
      engine.SubmitAudioTimeAutomation(batch[5].Get());
      engine.SubmitCommand(starts[static_cast<std::size_t>(round)].Get(), 0);
      engine.ProcessWithoutDenormals(none.Left(), none.Right(), outputs.Left(), outputs.Right(), 0, &playing);
      engine.ProcessWithoutDenormals(none.Left(), none.Right(), outputs.Left(), outputs.Right(), 0, &stopped);
      engine.TickTimeCounter().RestartLine();
      // The only call of the round with frames. Its 256 samples reach past the offsets 5, 37 and
      // 100 given above, so commands waiting for those positions can come due.
      engine.ProcessWithoutDenormals(none.Left(), none.Right(), outputs.Left(), outputs.Right(), 256, nullptr);
    }
    EXPECT_EQ(AllocationTrap::ThreadAllocationCount() - before, 0);
  }
  EXPECT_EQ(runs, kIntakeKinds * kRounds);
  EXPECT_FALSE(engine.IsPlaying());
}
