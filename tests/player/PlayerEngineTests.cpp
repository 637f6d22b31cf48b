/*
 * Drives a TPlayerEngine through blocks, host transport records and changes of settings, then
 * checks what it leaves in the host's buffers, its time records and its player song. The block
 * tests look at the engine's channels through the Devices().mOnMidiInputSync hook, which runs
 * while a block is in progress. The settings tests change a preference or a song value, pump the
 * queues where the change has to travel between threads, and compare afterwards. The ramp rate
 * factor lives outside the engine, so tests that change it set it back to 1.
 */
#include "dsp/audio/RampRateFactor.h"
#include "dsp/audio/StereoBuffer.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/tracks/SequencerTrack.h"
#include "player/engine/PlayerEngineMixer.h"
#include "player/engine/PlayerEnginePdc.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// A null channel gives false instead of being read, so a missing buffer shows up as a failed
// expectation. The comparison is exact, which works because the fills used here (0.5, 0.75, 0.125,
// -1) have exact float values.
bool AllSamplesAre(const float* channel, int frames, float value) {
  return channel && std::all_of(channel, channel + frames, [value](float sample) { return sample == value; });
}

// The engine's channels of the pairs and what they held, as the mixing pass of a block sees
// them (Devices().mOnMidiInputSync looks from inside the block: the host's buffers are the
// host's again once it returns).
struct TChannelsInBlock {
  // Addresses, kept to compare with the host's buffers and not read through after the block.
  std::vector<const float*> mInputsLeft, mInputsRight, mOutputsLeft;
  // Sample values copied during the block, one inner vector per pair, because the buffers behind
  // the addresses can change before the expectations run.
  std::vector<std::vector<float>> mInputLeftSamples, mInputRightSamples;
};

// Must run inside a block: both input channels of every pair up to `pairs` are read for `frames`
// samples, so they may not be null or shorter than that.
TChannelsInBlock ChannelsInBlockNow(const TPlayerEngine& engine, int pairs, int frames) {
  TChannelsInBlock seen;
  for (int pair = 0; pair < pairs; ++pair) {
    seen.mInputsLeft.push_back(engine.InputLeft(pair));
    seen.mInputsRight.push_back(engine.InputRight(pair));
    seen.mOutputsLeft.push_back(engine.OutputLeft(pair));
    seen.mInputLeftSamples.emplace_back(engine.InputLeft(pair), engine.InputLeft(pair) + frames);
    seen.mInputRightSamples.emplace_back(engine.InputRight(pair), engine.InputRight(pair) + frames);
  }
  return seen;
}

}  // namespace

using PlayerEngineBlockTest = PlayerEngineTest;

// Output pair 0 is cleared in the same memory that input pair 0 is read from. The input survives
// only if it is copied before the clearing: the captured copy must still hold 0.5 while the host's
// buffer ends at 0.
TEST_F(PlayerEngineBlockTest, AnInputSharingItsBufferWithAnOutputIsReadFromACopyAndTheOutputIsCleared) {
  TPlayerEngine& engine = MakeEngine();
  SetBlockSize(engine, 64);
  SetPairs(engine, 2, 2);
  TEngineTestChannels host(2, 64);
  TEngineTestChannels separateInputs(2, 64);
  // Not zero, so that zeros found after the block prove that the outputs were cleared.
  host.Fill(0.5f);
  separateInputs.Fill(0.25f);
  // Pair 0 of the inputs is the outputs' pair 0; pair 1 has buffers of its own.
  std::vector<float*> inputsLeft = {host.LeftChannel(0), separateInputs.LeftChannel(1)};
  std::vector<float*> inputsRight = {host.RightChannel(0), separateInputs.RightChannel(1)};

  TChannelsInBlock seen;
  Devices().mOnMidiInputSync = [&] {
    // A call of the hook without output buffers is skipped; it would give null channels to read or
    // overwrite the capture.
    if (engine.OutputLeft(0)) {
      seen = ChannelsInBlockNow(engine, 2, 64);
      // The hook runs before anything of the block is rendered, so all 64 frames are still to
      // come.
      EXPECT_EQ(engine.RemainingOutputSamples(), 64);
    }
  };
  ProcessLists(engine, {inputsLeft.data(), 2}, {inputsRight.data(), 2}, host.Left(), host.Right(), 64, nullptr);
  // The hook refers to locals of this test, so it is removed before they go out of scope.
  Devices().mOnMidiInputSync = nullptr;

  EXPECT_TRUE(AllSamplesAre(host.LeftChannel(0), 64, 0.0f));
  EXPECT_TRUE(AllSamplesAre(host.RightChannel(0), 64, 0.0f));
  EXPECT_TRUE(AllSamplesAre(host.LeftChannel(1), 64, 0.0f));
  // An assertion, since the indexing below would run past empty vectors if the hook had not
  // captured anything.
  ASSERT_EQ(seen.mInputsLeft.size(), 2u);
  EXPECT_NE(seen.mInputsLeft[0], host.LeftChannel(0));
  EXPECT_TRUE(AllSamplesAre(seen.mInputLeftSamples[0].data(), 64, 0.5f));
  EXPECT_TRUE(AllSamplesAre(seen.mInputRightSamples[0].data(), 64, 0.5f));
  // A pair that shares nothing is passed on as the host's own buffer, without a copy.
  EXPECT_EQ(seen.mInputsLeft[1], separateInputs.LeftChannel(1));
  EXPECT_EQ(seen.mOutputsLeft[0], host.LeftChannel(0));
}

// Sharing has to be looked for across all output pairs and on left and right separately. Comparing
// input pair n with output pair n, or left channels alone, would miss both arrangements used here.
TEST_F(PlayerEngineBlockTest, AnInputSharingAnotherPairsOutputOrOnlyItsRightChannelIsCopiedToo) {
  TPlayerEngine& engine = MakeEngine();
  SetBlockSize(engine, 32);
  SetPairs(engine, 2, 2);
  TEngineTestChannels host(2, 32);
  TEngineTestChannels inputs(2, 32);
  host.Fill(0.75f);
  // Differs from the outputs' 0.75, so the values seen in the block tell which buffer a channel
  // was read from.
  inputs.Fill(0.125f);
  // Input pair 0 reads the outputs' pair 1; input pair 1 has only its right channel shared.
  std::vector<float*> inputsLeft = {host.LeftChannel(1), inputs.LeftChannel(1)};
  std::vector<float*> inputsRight = {host.RightChannel(1), host.RightChannel(0)};

  TChannelsInBlock seen;
  Devices().mOnMidiInputSync = [&] {
    if (engine.OutputLeft(0)) {
      seen = ChannelsInBlockNow(engine, 2, 32);
    }
  };
  ProcessLists(engine, {inputsLeft.data(), 2}, {inputsRight.data(), 2}, host.Left(), host.Right(), 32, nullptr);
  Devices().mOnMidiInputSync = nullptr;

  ASSERT_EQ(seen.mInputsLeft.size(), 2u);
  EXPECT_TRUE(AllSamplesAre(seen.mInputLeftSamples[0].data(), 32, 0.75f));
  EXPECT_TRUE(AllSamplesAre(seen.mInputRightSamples[0].data(), 32, 0.75f));
  // Input pair 1 mixes both sources: its left keeps its own 0.125 and its right the 0.75 of the
  // outputs' pair 0.
  EXPECT_TRUE(AllSamplesAre(seen.mInputLeftSamples[1].data(), 32, 0.125f));
  EXPECT_TRUE(AllSamplesAre(seen.mInputRightSamples[1].data(), 32, 0.75f));
  EXPECT_NE(seen.mInputsRight[1], host.RightChannel(0));
}

TEST_F(PlayerEngineBlockTest, WithoutAHostRecordTheEngineKeepsItsOwnTransport) {
  TPlayerEngine& engine = MakeEngine();
  SetPairs(engine, 0, 1);
  TEngineTestChannels none(0, 0);
  TEngineTestChannels outputs(1, 128);
  const THostTimeInfo playing = PlayState(true);
  const THostTimeInfo stopped = PlayState(false);
  // Has no valid flag set, so its mPlaying must not be taken for a host that has stopped.
  const THostTimeInfo zeroed;

  struct TransportStep {
    const THostTimeInfo* mHost;
    bool mPlayingAfter;
  };
  // The steps run in order on one engine: a null or zeroed record is expected to keep the state
  // that the step before it left, once while playing and once while stopped.
  const TransportStep steps[] = {
      {&playing, true}, {nullptr, true}, {&zeroed, true}, {&stopped, false}, {nullptr, false}, {&zeroed, false},
  };
  for (const TransportStep& step : steps) {
    ProcessBlock(engine, none, outputs, 128, step.mHost);
    EXPECT_EQ(engine.IsPlaying(), step.mPlayingAfter);
    EXPECT_EQ(engine.mTimeInfo.mPlaying.Load(), step.mPlayingAfter);
  }
  // The song's playing value belongs to the document side, so the queues are emptied before it is
  // read.
  PumpUntilIdle();
  EXPECT_FALSE(Song().GlobalSongData().mPlaying.Value());
}

TEST_F(PlayerEngineBlockTest, ABlockOfNoFramesFollowsTheHostAndRunsRequestsButRecordsNoLoad) {
  TPlayerEngine& engine = MakeEngine();
  SetPairs(engine, 0, 1);
  TEngineTestChannels none(0, 0);
  TEngineTestChannels outputs(1, 16);
  int runs = 0;
  // Queued once and expected to run once over both empty blocks: the first one runs it and the
  // second finds nothing left.
  engine.QueueTransportRequest(new TCountingEngineCommand(&runs));
  const THostTimeInfo playing = PlayState(true);
  const int writePosition = engine.DspLoadMeter().WritePosition();

  // A negative length is handled like 0, and mSamplesDoneInBlock must not go below 0 with it.
  for (const int frames : {0, -5}) {
    ProcessBlock(engine, none, outputs, frames, &playing);
    EXPECT_EQ(engine.DspLoadMeter().WritePosition(), writePosition) << frames;
  }
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(engine.IsPlaying());
  EXPECT_EQ(engine.mSamplesDoneInBlock, 0);

  // The counterpart: a block with frames moves the load meter on by exactly one entry.
  ProcessBlock(engine, none, outputs, 16, &playing);
  EXPECT_EQ(engine.DspLoadMeter().WritePosition(), writePosition + 1);
}

TEST_F(PlayerEngineBlockTest, OutputsAreActiveOnlyBelowThePairCountWhereATrackOrSampleChainPlays) {
  TSequencerTrack& master = *Song().Tracks().At(0);
  // The master's routing is a 0-based pair, unlike that of the other tracks: 1 is pair 1.
  master.mTrackRouting = 1;
  TSequencerTrack& track = *InsertTrack(Song(), 0, u"Drums");
  track.mTrackRouting = 3;  // 1-based: pair 2
  TKorvaneInstrument& instrument = *AppendInstrument(Song(), u"Pad");
  instrument.SampleGenerator().DeviceChains().AppendNode(new TSampleFilterDeviceChain());
  // A sample chain's index is 0-based as well: pair 3.
  instrument.SampleGenerator().DeviceChains().At(0)->mRoutingIndex = 3;
  TPlayerEngine& engine = MakeEngine();
  SetPairs(engine, 0, 4);

  // Pair 1 comes from the master, pair 2 from the track (3 - 1) and pair 3 from the sample chain.
  // Nothing is routed to pair 0.
  const bool expected[] = {false, true, true, true};
  for (int pair = 0; pair < 4; ++pair) {
    EXPECT_EQ(engine.IsOutputActive(pair), expected[pair]) << pair;
  }
  // Indices outside 0 .. 3 answer false instead of failing; 4, the pair count itself, is the first
  // one past the end.
  for (const int pair : {-1, 4, 5, 100}) {
    EXPECT_FALSE(engine.IsOutputActive(pair)) << pair;
  }
}

// Shrinking the pairs moves the routings past the new count back into it (on the GUI thread
// only, and the sample chains only while song flag 8 is clear).
struct PairShrinkCase {
  // Handed to the song's constructor; bit 8 keeps the sample chains' routings where they are.
  int mSongFlags;
  bool mOnGuiThread;
  // The values keep each routing's own base: the master and the chain count pairs from 0, the
  // track from 1. After a shrink to two pairs, master 1 and track 2 therefore both mean the last
  // pair.
  int mMasterAfter;
  int mTrackAfter;
  // A chain that is moved ends at -1, not at the last pair.
  int mChainAfter;
};

class PlayerEnginePairShrinkTest : public PlayerEngineTest, public ::testing::WithParamInterface<PairShrinkCase> {};

TEST_P(PlayerEnginePairShrinkTest, RoutingsPastTheNewCountMoveBackIntoIt) {
  const PairShrinkCase& shrink = GetParam();
  // The flags go in at construction, so the test makes a song of its own instead of using the
  // fixture's.
  const TPtr<TKorvaneSong> song(new TKorvaneSong(shrink.mSongFlags));
  TSequencerTrack& master = *song->Tracks().At(0);
  master.mTrackRouting = 3;
  TSequencerTrack& track = *InsertTrack(*song, 0, u"Bass");
  track.mTrackRouting = 4;
  TKorvaneInstrument& instrument = *AppendInstrument(*song, u"Keys");
  instrument.SampleGenerator().DeviceChains().AppendNode(new TSampleFilterDeviceChain());
  TSampleFilterDeviceChain& chain = *instrument.SampleGenerator().DeviceChains().At(0);
  chain.mRoutingIndex = 2;
  TPlayerEngine& engine = *TPlayerEngine::CreateInstance(song.Get());
  SetPairs(engine, 0, 4);
  EXPECT_TRUE(engine.IsOutputActive(3));

  // The field is set first and SetNumOutputs then applies the same count, so both say 2 while the
  // routings are looked at.
  engine.mNumOutputs = 2;
  if (shrink.mOnGuiThread) {
    engine.SetNumOutputs(2);
  } else {
    // Gives the call a role other than the GUI's for this scope, in which case the routings stay
    // at 3, 4 and 2.
    const TScopedThreadRole file(kThreadRoleFile);
    engine.SetNumOutputs(2);
  }

  EXPECT_EQ(master.mTrackRouting.Value(), shrink.mMasterAfter);
  EXPECT_EQ(track.mTrackRouting.Value(), shrink.mTrackAfter);
  EXPECT_EQ(chain.mRoutingIndex.Value(), shrink.mChainAfter);
  // On the GUI thread the moved routings reached the audio side before the outputs were
  // recomputed: the master's new pair 1 is active.
  EXPECT_EQ(engine.IsOutputActive(1), shrink.mOnGuiThread);
  // Pair 2 lies past the new count and is inactive even where the chain still points at it.
  EXPECT_FALSE(engine.IsOutputActive(2));
  // The engine was made from the local song, so it has to go before the song does.
  TPlayerEngine::DestroyInstance();
}

// With flags 4 the chain moves from 2 to -1; with 4 | 8 it stays at 2 while master and track still
// move; off the GUI thread nothing moves although bit 8 is clear.
INSTANTIATE_TEST_SUITE_P(PairShrinks, PlayerEnginePairShrinkTest,
                         ::testing::Values(PairShrinkCase{4, true, 1, 2, -1}, PairShrinkCase{4 | 8, true, 1, 2, 2},
                                           PairShrinkCase{4, false, 3, 4, 2}));

using PlayerEngineSettingsTest = PlayerEngineTest;

TEST_F(PlayerEngineSettingsTest, ARateChangeSetsTheRampFactorOnceAndReachesTracksInstrumentsAndBlockSize) {
  AppendInstrument(Song(), u"Lead");
  TPlayerEngine& engine = MakeEngine();
  SetBlockSize(engine, 512);
  SetPairs(engine, 1, 1);
  // A known start value, so that the change made by the new rate can be seen.
  SetRampRateFactor(1.0f);

  engine.ApplySampleRate(48000);

  // The factor is the ratio of 44.1 kHz to the rate: 44100 / 48000 = 0.91875.
  EXPECT_FLOAT_EQ(RampRateFactor(), 0.91875f);
  EXPECT_EQ(engine.mSampleRate, 48000);
  EXPECT_EQ(engine.mTimeInfo.mSampleRate.Load(), 48000);
  TPlayerSong& song = engine.PlayerSong();
  EXPECT_EQ(song.Track(0)->SampleRate(), 48000);
  EXPECT_EQ(song.Instrument(0)->SampleRate(), 48000);
  EXPECT_EQ(song.InternalInstrument(0)->SampleRate(), 48000);
  EXPECT_EQ(song.InternalInstrument(1)->SampleRate(), 48000);
  // The block size is applied again with the rate.
  EXPECT_EQ(song.Track(0)->MaxBlockSize(), 512);
  EXPECT_EQ(song.Instrument(0)->MaxBlockSize(), 512);
  EXPECT_EQ(engine.Mixer().BlockSize(), 512);

  // The same rate again changes nothing.
  SetRampRateFactor(1.0f);
  // A mark for the repeated call to overwrite: had it run through, the track would be back at
  // 48000 and the factor at 0.91875.
  song.Track(0)->SetSampleRate(0);
  engine.ApplySampleRate(48000);
  EXPECT_FLOAT_EQ(RampRateFactor(), 1.0f);
  EXPECT_EQ(song.Track(0)->SampleRate(), 0);
  SetRampRateFactor(1.0f);
}

TEST_F(PlayerEngineSettingsTest, RatesAndBlockSizesOfZeroOrBelowAreIgnored) {
  TPlayerEngine& engine = MakeEngine();
  SetBlockSize(engine, 256);
  engine.ApplySampleRate(96000);
  // Set after the valid rate, which changes the factor too (44100 / 96000 is about 0.459). A bad
  // rate let through would divide by zero or turn the factor negative.
  SetRampRateFactor(1.0f);

  for (const int bad : {0, -44100}) {
    engine.ApplySampleRate(bad);
    EXPECT_EQ(engine.mSampleRate, 96000) << bad;
    EXPECT_EQ(engine.mTimeInfo.mSampleRate.Load(), 96000) << bad;
    SetBlockSize(engine, bad);
    EXPECT_EQ(engine.mBlockSize, 256) << bad;
    EXPECT_EQ(engine.PlayerSong().Track(0)->MaxBlockSize(), 256) << bad;
  }
  EXPECT_FLOAT_EQ(RampRateFactor(), 1.0f);
}

// The whole block is captured from an input that is also the output, so a copy buffer shorter than
// 2048 samples could not deliver -1 up to the last frame.
TEST_F(PlayerEngineSettingsTest, ABlockSizeSizesTheInPlaceCopiesSoThatABlockOfThatLengthIsCopiedWhole) {
  TPlayerEngine& engine = MakeEngine();
  SetPairs(engine, 1, 1);
  SetBlockSize(engine, 2048);
  TEngineTestChannels host(1, 2048);
  host.Fill(-1.0f);

  TChannelsInBlock seen;
  Devices().mOnMidiInputSync = [&] {
    if (engine.OutputLeft(0)) {
      seen = ChannelsInBlockNow(engine, 1, 2048);
    }
  };
  ProcessBlock(engine, host, host, 2048, nullptr);
  Devices().mOnMidiInputSync = nullptr;

  ASSERT_EQ(seen.mInputsLeft.size(), 1u);
  EXPECT_TRUE(AllSamplesAre(seen.mInputLeftSamples[0].data(), 2048, -1.0f));
  EXPECT_TRUE(AllSamplesAre(host.LeftChannel(0), 2048, 0.0f));
}

TEST_F(PlayerEngineSettingsTest, AChangedSlaveThreadValueRestartsTheMixersSlaves) {
  TPlayerEngine& engine = MakeEngine();
  // Its address is all that matters; the value is not read here.
  int context = 0;
  engine.mDeviceContext = &context;
  engine.SetDeviceContext(&context);
  EXPECT_EQ(engine.Mixer().SlaveThreadValue(), &context);
  EXPECT_TRUE(engine.Mixer().AreSlaveThreadsRunning());
}

TEST_F(PlayerEngineSettingsTest, TheSyncOutputFollowsItsNameAndTheMidiDeviceList) {
  // The device is reported as an index into this list, and as -1 when the wanted name is not in
  // it.
  Devices().mMidiOutputs = {TString(u"Port A"), TString(u"Port B")};
  Devices().mSyncOutDeviceName = TString(u"Port B");
  TPlayerEngine& engine = MakeEngine();
  EXPECT_EQ(engine.SyncOutputDevice(), 1);

  Devices().mSyncOutDeviceName = TString(u"Port A");
  PumpUntilIdle();
  EXPECT_EQ(engine.SyncOutputDevice(), 0);

  // The wanted name is still Port A, so the remaining Port B must not be taken in its place.
  Devices().mMidiOutputs = {TString(u"Port B")};
  Devices().MidiDeviceListObservable().Notify(TObservable::kDidChange);
  PumpUntilIdle();
  EXPECT_EQ(engine.SyncOutputDevice(), -1);
}

// In version 2 the real tempo is the song's times 6 / ticks per line: 125 at 3 ticks gives 250.
// Versions 3 and 6 leave the tempo alone.
TEST_F(PlayerEngineSettingsTest, TimingQueriesFollowThePlaybackEngineVersion) {
  struct TimingCase {
    int mEngineVersion;
    bool mAdjust;
    int mTicksPerLine;
    int mLinesPerBeat;
    float mBpm;
    int mExpectedLinesPerBeat;
    float mExpectedRealBpm;
  };
  // With the adjustment on, version 2 raises the lines per beat instead: 4 * 6 / 3 = 8, which
  // brings the tempo back to 125. Above 6 ticks the lines stay: 12 ticks keep 4 lines and give 125
  // * 6 / 12 = 62.5.
  const TimingCase cases[] = {
      {6, true, 3, 4, 125.0f, 4, 125.0f},  {2, false, 6, 4, 125.0f, 4, 125.0f},
      {2, false, 3, 4, 125.0f, 4, 250.0f}, {2, true, 3, 4, 125.0f, 8, 125.0f},
      {2, true, 1, 4, 125.0f, 24, 125.0f}, {2, true, 12, 4, 125.0f, 4, 62.5f},
      {2, false, 6, 4, 0.0f, 4, 0.0f},     {3, false, 2, 8, 90.0f, 8, 90.0f},
  };
  for (const TimingCase& timing : cases) {
    TGlobalSongData& data = Song().GlobalSongData();
    data.mPlaybackEngineVersion = timing.mEngineVersion;
    data.mAdjustVstTempoWithTPL = timing.mAdjust;
    data.mTicksPerLine = timing.mTicksPerLine;
    data.mLinesPerBeat = timing.mLinesPerBeat;
    data.mBeatsPerMin = timing.mBpm;
    // Made after the song's values are set, so the records published without any block already
    // carry them.
    TPlayerEngine& engine = MakeEngine();
    EXPECT_EQ(engine.LinesPerBeat(), timing.mExpectedLinesPerBeat) << timing.mEngineVersion << " " << timing.mTicksPerLine;
    EXPECT_FLOAT_EQ(engine.RealBpm(timing.mBpm, timing.mTicksPerLine), timing.mExpectedRealBpm)
        << timing.mEngineVersion << " " << timing.mTicksPerLine;
    EXPECT_FLOAT_EQ(engine.mTimeInfo.mTempo.Load(), timing.mExpectedRealBpm);
    EXPECT_EQ(engine.mTimeInfo.mLinesPerBeat.Load(), timing.mExpectedLinesPerBeat);
    TPlayerEngine::DestroyInstance();
  }
}

TEST_F(PlayerEngineSettingsTest, AudioCopiesOfSettingsFollowTheirPreferenceOnTheAudioThread) {
  TPlayerEngine& engine = MakeEngine();
  SetPairs(engine, 0, 1);
  // Set by hand to give the compensation a known distance of 441 samples.
  engine.Pdc().mTotalLatency = 441;
  TEngineTestChannels none(0, 0);
  TEngineTestChannels outputs(1, 64);
  ProcessBlock(engine, none, outputs, 64, nullptr);
  EXPECT_EQ(engine.mCompensatedTimeInfo.mSamplePosition.Load(), engine.mTimeInfo.mSamplePosition.Load());

  Prefs().mCompensateLatenciesAsTransportSlave = true;
  // Not yet delivered to the audio side.
  ProcessBlock(engine, none, outputs, 64, nullptr);
  EXPECT_EQ(engine.mCompensatedTimeInfo.mSamplePosition.Load(), engine.mTimeInfo.mSamplePosition.Load());

  // Carries the preference to the audio side; until then the audio copy keeps its old value and
  // both records agree.
  PumpUntilIdle();
  ProcessBlock(engine, none, outputs, 64, nullptr);
  EXPECT_EQ(engine.mCompensatedTimeInfo.mSamplePosition.Load(), engine.mTimeInfo.mSamplePosition.Load() - 441.0);
}
