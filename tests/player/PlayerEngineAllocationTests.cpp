#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

namespace {

class TAllocationCheckedRequest : public TCommand {
public:
  explicit TAllocationCheckedRequest(int* runs) : mRuns(runs) {}
  void Execute() override { ++*mRuns; }

private:
  int* mRuns;
};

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
  for (int request = 0; request < 3 * kBlocks; ++request) {
    engine.QueueTransportRequest(new TAllocationCheckedRequest(&runs));
  }

  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    for (int block = 0; block < kBlocks; ++block) {
      host.Fill(0.5f);
      const THostTimeInfo record = PlayingHostRecord(block * 1024 / 22050.0);
      engine.ProcessWithoutDenormals(host.Left(), host.Right(), host.Left(), host.Right(), 1024, &record);
      // Stopping and starting again through the host every other block.
      const THostTimeInfo stop = PlayState(false);
      if (block % 2 == 1) {
        engine.ProcessWithoutDenormals(host.Left(), host.Right(), host.Left(), host.Right(), 0, &stop);
      }
    }
    EXPECT_EQ(AllocationTrap::ThreadAllocationCount() - before, 0);
  }
  EXPECT_EQ(runs, 3 * kBlocks);
  EXPECT_EQ(engine.mTimeInfo.mSamplePosition.Load(), 8.0 * 1024);
}
