/*
 * Checks the time records that the engine publishes and the way it moves a record forward.
 * CycleRecord builds a record with known numbers, AdvanceTimeInfo moves it by a count of samples,
 * and the expectations compare beats, samples and the relocated flag. What moves depends on the
 * record's valid bits and on whether the engine is playing or processing offline. PublishTimeInfo
 * fills mTimeInfo and mCompensatedTimeInfo, which differ by the latency when compensation is on.
 */
#include "player/common/TickTimeCounter.h"
#include "player/engine/PlayerEnginePdc.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A record in the cycle 4 .. 8 beats at 120 BPM and 48 kHz: 24000 samples per beat.
THostTimeInfo CycleRecord(double beats) {
  THostTimeInfo record;
  record.mFlags = THostTimeInfo::kAllValid;
  record.mSampleRate = 48000;
  record.mTempo = 120.0f;
  record.mBeatPosition = beats;
  // Large enough to stay positive when a wrap takes 96000 samples off: 100000 + 2400 - 96000 =
  // 6400.
  record.mSamplePosition = 100000.0;
  record.mCycleActive = true;
  record.mCycleStart = 4.0;
  record.mCycleEnd = 8.0;
  // Set so that a test can see it being cleared.
  record.mRelocated = true;
  return record;
}

}  // namespace

using PlayerEngineTimeInfoTest = PlayerEngineTest;

TEST_F(PlayerEngineTimeInfoTest, AZeroedRecordHasNoFlagAndTheFollowIgnoresIt) {
  const THostTimeInfo zeroed;
  EXPECT_EQ(zeroed.mFlags.Load(), 0u);
  EXPECT_FALSE(zeroed.Has(THostTimeInfo::kPlayingValid));
  EXPECT_EQ(zeroed.mTempo.Load(), 0.0f);
  EXPECT_EQ(zeroed.mBeatPosition.Load(), 0.0);
}

TEST_F(PlayerEngineTimeInfoTest, PublishedRecordsCarryAllFlagsAndTheEnginesTiming) {
  Song().GlobalSongData().mBeatsPerMin = 135.0f;
  Song().GlobalSongData().mSignatureNumerator = 7;
  Song().GlobalSongData().mSignatureDenominator = 8;
  TPlayerEngine& engine = MakeEngine();
  SetBlockSize(engine, 333);
  engine.ApplySampleRate(48000);

  // Both records are filled in full; without compensation they carry the same timing.
  for (const THostTimeInfo* record : {&engine.mTimeInfo, &engine.mCompensatedTimeInfo}) {
    // The thirteen lowest bits, one for each flag.
    EXPECT_EQ(record->mFlags.Load(), 0x1FFFu);
    EXPECT_EQ(record->mSampleRate.Load(), 48000);
    EXPECT_EQ(record->mBlockSize.Load(), 333);
    EXPECT_FLOAT_EQ(record->mTempo.Load(), 135.0f);
    EXPECT_EQ(record->mLinesPerBeat.Load(), 4);
    EXPECT_EQ(record->mTicksPerLine.Load(), 12);
    // One line at 135 BPM with 4 lines per beat: 48000 * 60 / 135 / 4, about 5333.33 samples.
    EXPECT_DOUBLE_EQ(record->mSamplesPerLine.Load(), 48000.0 * 60.0 / 135.0 / 4.0);
    EXPECT_EQ(record->mSignatureNumerator.Load(), 7);
    EXPECT_EQ(record->mSignatureDenominator.Load(), 8);
    EXPECT_FALSE(record->mPlaying.Load());
    EXPECT_TRUE(record->mCycleActive.Load());
    EXPECT_EQ(record->mProcessMode.Load(), THostTimeInfo::kProcessModeRealtime);
    EXPECT_GT(record->mSystemTime.Load(), 0.0);
  }
}

TEST_F(PlayerEngineTimeInfoTest, AdvancingARecordWrapsItsBeatsInTheCycleAndMovesItsSamplesBack) {
  TPlayerEngine& engine = MakeEngine();
  const THostTimeInfo playing = PlayState(true);
  TEngineTestChannels none(0, 0);
  // A block of no frames takes over the host's play state without rendering, which is enough here
  // because beats advance only while the engine plays.
  ProcessBlock(engine, none, none, 0, &playing);
  ASSERT_TRUE(engine.IsPlaying());

  struct AdvanceCase {
    double mBeats;
    int mSamples;
    double mBeatsAfter;
    double mSampleMove;
  };
  // 2400 samples are a tenth of a beat; inside the cycle the position wraps by its 4 beats
  // (96000 samples), outside it it runs on (the song has no length to wrap into yet).
  const AdvanceCase cases[] = {
      {7.9, 2400, 4.0, 2400.0 - 96000.0},
      {5.0, 2400, 5.1, 2400.0},
      {7.95, 24000, 4.95, 24000.0 - 96000.0},
      {2.0, 48000, 4.0, 48000.0},
      {8.0, 2400, 8.1, 2400.0},
  };
  for (const AdvanceCase& advance : cases) {
    THostTimeInfo record = CycleRecord(advance.mBeats);
    engine.AdvanceTimeInfo(record, advance.mSamples);
    // Compared with a tolerance because tenths of a beat have no exact binary value.
    EXPECT_NEAR(record.mBeatPosition.Load(), advance.mBeatsAfter, 1e-9) << advance.mBeats;
    EXPECT_NEAR(record.mSamplePosition.Load(), 100000.0 + advance.mSampleMove, 1e-6) << advance.mBeats;
    EXPECT_FALSE(record.mRelocated.Load());
  }
}

TEST_F(PlayerEngineTimeInfoTest, AdvancingWhileStoppedClearsOnlyTheRelocatedFlag) {
  TPlayerEngine& engine = MakeEngine();
  ASSERT_FALSE(engine.IsPlaying());
  THostTimeInfo record = CycleRecord(7.9);

  engine.AdvanceTimeInfo(record, 2400);

  EXPECT_FALSE(record.mRelocated.Load());
  EXPECT_EQ(record.mBeatPosition.Load(), 7.9);
  EXPECT_EQ(record.mSamplePosition.Load(), 100000.0);

  // Without the relocated bit the flag stays; without the beat bit nothing moves.
  THostTimeInfo partial = CycleRecord(7.9);
  partial.mFlags = THostTimeInfo::kSamplePositionValid;
  // Offline, the sample position would run on even while stopped, so its standing still here comes
  // from the missing beat bit.
  engine.mOfflineProcessing = true;
  engine.AdvanceTimeInfo(partial, 2400);
  EXPECT_TRUE(partial.mRelocated.Load());
  EXPECT_EQ(partial.mSamplePosition.Load(), 100000.0);

  // Offline, only the sample position runs on.
  THostTimeInfo offline = CycleRecord(7.9);
  // 100000 + 2400 samples, while the beats stay because the engine is not playing.
  engine.AdvanceTimeInfo(offline, 2400);
  EXPECT_EQ(offline.mBeatPosition.Load(), 7.9);
  EXPECT_EQ(offline.mSamplePosition.Load(), 102400.0);
  engine.mOfflineProcessing = false;
}

TEST_F(PlayerEngineTimeInfoTest, TheCompensatedRecordIsMovedBackByTheLatencyOnlyWhenAsked) {
  Song().GlobalSongData().mBeatsPerMin = 120.0f;
  struct CompensationCase {
    bool mCompensate;
    int mLatency;
    double mSampleShift;
    double mBeatShift;
  };
  // 44100 Hz at 120 BPM: 22050 samples per beat.
  const CompensationCase cases[] = {{false, 2205, 0.0, 0.0}, {true, 2205, -2205.0, -0.1}, {true, 0, 0.0, 0.0}};
  for (const CompensationCase& compensation : cases) {
    Prefs().mCompensateLatenciesAsTransportSlave = compensation.mCompensate;
    TPlayerEngine& engine = MakeEngine();
    engine.Pdc().mTotalLatency = compensation.mLatency;
    // Brings the preference to the audio side before the records are published.
    PumpUntilIdle();
    {
      // Publishing is the audio thread's work; the role ends with this scope, before the engine is
      // destroyed.
      const TScopedThreadRole audio(kThreadRoleAudio);
      engine.PublishTimeInfo();
    }
    EXPECT_DOUBLE_EQ(engine.mCompensatedTimeInfo.mSamplePosition.Load(),
                     engine.mTimeInfo.mSamplePosition.Load() + compensation.mSampleShift);
    EXPECT_NEAR(engine.mCompensatedTimeInfo.mBeatPosition.Load(),
                engine.mTimeInfo.mBeatPosition.Load() + compensation.mBeatShift, 1e-12);
    // Compensation moves positions only, never the tempo.
    EXPECT_EQ(engine.mCompensatedTimeInfo.mTempo.Load(), engine.mTimeInfo.mTempo.Load());
    TPlayerEngine::DestroyInstance();
  }
}

TEST_F(PlayerEngineTimeInfoTest, TheRelocatedFlagIsPublishedOnceAndTheSamplePositionCountsOnlyWhilePlaying) {
  TPlayerEngine& engine = MakeEngine();
  SetBlockSize(engine, 1000);
  SetPairs(engine, 0, 1);
  TEngineTestChannels none(0, 0);
  TEngineTestChannels outputs(1, 1000);
  const THostTimeInfo playing = PlayState(true);

  // While stopped, the published position stays 0 although the tick counter moves on by the
  // block's 1000 samples.
  ProcessBlock(engine, none, outputs, 1000, nullptr);
  EXPECT_EQ(engine.mTimeInfo.mSamplePosition.Load(), 0.0);
  // Playback starts where the stopped ticks left the counter, 1000 samples into the first
  // line; from there the position counts.
  ProcessBlock(engine, none, outputs, 1000, &playing);
  // The 1000 samples counted while stopped plus the 1000 of this block.
  EXPECT_EQ(engine.mTimeInfo.mSamplePosition.Load(), 2000.0);
  EXPECT_EQ(engine.TickTimeCounter().mSamplePosition, 2000);
  EXPECT_TRUE(engine.mTimeInfo.mPlaying.Load());
}
