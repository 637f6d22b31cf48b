/*
 * Runs an instrument's sample effect chain against a small real song and checks where its signal
 * ends up and what its meters show. The fixture builds the song, the engine and one mixer chain
 * per sequencer track; a test then makes a document, wraps it in a player chain, mixes voice input
 * in and calls Process. The signal comes back in the given buffers, in a track's mixer or on the
 * engine's output buses, and Process returns true just for the first of these. Process also uses
 * up the mixed input and moves the meters, so the order of these calls is part of what is tested.
 */
#include "model/devices/FilterDeviceContainer.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/devices/MeterBlock.h"
#include "model/tracks/SequencerSendTrack.h"
#include "model/tracks/TrackMixerDevice.h"
#include "player/chains/PlayerSampleDspDeviceChain.h"
#include "player/chains/PlayerTrackMixerDspDevice.h"
#include "player/song/PlayerGlobalSongData.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "tests/player/DspDeviceTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The tests address frames up to 32 by number and also process half a block, so the length must be
// even and greater than 32.
constexpr int kSampleChainTestFrames = 64;
// Bit 3: the song routes instrument output to tracks (the plug-in's songs carry 4 alone).
constexpr int kSampleChainTrackRoutingSong = 4 | 8;

// A track chain document whose first device is the fixed mixer.
class TSampleChainTargetContainer : public TFilterDeviceContainer {
public:
  TSampleChainTargetContainer() { InitTypeName(); }
  bool HasMixerDevice() const override { return true; }
};

// A song of three sequencer tracks, the master and a send track, with its engine; every
// sequencer track has a chain with its mixer.
class PlayerSampleDspDeviceChainTest : public PlayerEngineTest {
protected:
  // Works in two phases: the song document is finished and its messages pumped before the engine
  // is created from it, then the track chains are built under the Audio role. That role ends on
  // return, so a test has to take it again before it calls the chain or a mixer itself.
  TPlayerEngine& MakeSongEngine(int songFlags) {
    mpSong = TPtr<TKorvaneSong>(new TKorvaneSong(songFlags));
    for (int i = 0; i < 3; ++i) {
      // Inserting at 0 puts the three tracks in front of what the song already holds, so indices 0
      // to 2 are the sequencer tracks the tests route to.
      InsertTrack(*mpSong, 0, u"Track");
    }
    mpSong->Tracks().InsertNode(new TSequencerSendTrack(), mpSong->Tracks().Count());
    PumpUntilIdle();
    TPlayerEngine& engine = *TPlayerEngine::CreateInstance(mpSong.Get());
    const TScopedThreadRole audio(kThreadRoleAudio);
    for (int index = 0; index < 3; ++index) {
      TPtr<TSampleChainTargetContainer> container(new TSampleChainTargetContainer());
      // Mixer() casts device 0 of the track's chain without a check and relies on this position.
      container->Devices().InsertNode(new TTrackMixerDevice(), 0);
      // The player chain is handed a bare pointer to the container, so the fixture holds a
      // reference until TearDown has destroyed the engine.
      mContainers.push_back(container);
      TPtr<TPlayerDspDeviceChain> chain(
          new TPlayerDspDeviceChain(&engine.PlayerSong(), nullptr, nullptr, nullptr, container.Get()));
      chain->Build();
      engine.PlayerSong().Track(index)->SetDeviceChain(chain.Get());
    }
    return engine;
  }
  // The order matters: the engine goes first, then the messages still queued are pumped, and after
  // that the containers and the song it worked on are let go. The base class cleans up last.
  void TearDown() override {
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
    mContainers.clear();
    mpSong = nullptr;
    PlayerEngineTest::TearDown();
  }

  // Takes the Audio role for the construction alone. The chain gets a bare document pointer, so
  // callers declare the document before the chain, which makes the chain go first at the end of
  // the scope.
  TPtr<TPlayerSampleDspDeviceChain> MakeSampleChain(TPlayerEngine& engine, TSampleFilterDeviceChain* document) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    return TPtr<TPlayerSampleDspDeviceChain>(new TPlayerSampleDspDeviceChain(&engine.PlayerSong(), nullptr, document, 0));
  }

  // Valid for tracks 0 to 2, which MakeSongEngine gives a chain with the mixer as its first
  // device.
  static TPlayerTrackMixerDspDevice& Mixer(TPlayerEngine& engine, int track) {
    return static_cast<TPlayerTrackMixerDspDevice&>(*engine.PlayerSong().Track(track)->DeviceChain()->Device(0));
  }

  TPtr<TKorvaneSong> mpSong;
  std::vector<TPtr<TSampleChainTargetContainer>> mContainers;
};

// Sends a constant 0.5 through a chain for each routing index and looks for it in the given
// buffers and in all three track mixers, so a signal that arrives twice fails as surely as one
// that is lost.
TEST_F(PlayerSampleDspDeviceChainTest, TrackRoutingIsLimitedToTheSequencerTracks) {
  TPlayerEngine& engine = MakeSongEngine(kSampleChainTrackRoutingSong);
  struct TTrackRoutingCase {
    int mRouting;
    int mTrack;  // -1: the instrument's own track (the given buffers)
  };
  // With three tracks 5 is held to the last one, 2, and -3 to the first, 0. Just -1 means the
  // chain's own track, so it must be told apart before negative values are clamped.
  const TTrackRoutingCase cases[] = {{5, 2}, {1, 1}, {0, 0}, {-3, 0}, {-1, -1}};
  for (const TTrackRoutingCase& c : cases) {
    SCOPED_TRACE(c.mRouting);
    TPtr<TSampleFilterDeviceChain> document(new TSampleFilterDeviceChain());
    document->mRoutingIndex = c.mRouting;
    TPtr<TPlayerSampleDspDeviceChain> chain = MakeSampleChain(engine, document.Get());
    const TScopedThreadRole audio(kThreadRoleAudio);
    TDspDeviceTestBlock voice(kSampleChainTestFrames, 0.5f);
    chain->MixIntoVoiceInput(voice.mLeft.data(), voice.mRight.data(), kSampleChainTestFrames, 0);
    TDspDeviceTestBlock own(kSampleChainTestFrames, 0.0f);
    // The result tells the caller whether the given buffers received signal; for a chain routed to
    // another track it is false and the buffers stay at zero.
    EXPECT_EQ(chain->Process(own.mLeft.data(), own.mRight.data(), kSampleChainTestFrames), c.mTrack == -1);
    EXPECT_EQ(own.mLeft[0], c.mTrack == -1 ? 0.5f : 0.0f);
    // Draining each mixer also empties it. The mixers live on through all the cases, so input left
    // behind here would turn up under the next routing index.
    for (int track = 0; track < 3; ++track) {
      TDspDeviceTestBlock drained(kSampleChainTestFrames, 0.0f);
      EXPECT_EQ(Mixer(engine, track).DrainInputs(drained.mLeft.data(), drained.mRight.data(), kSampleChainTestFrames),
                track == c.mTrack);
      EXPECT_EQ(drained.mRight[kSampleChainTestFrames - 1], track == c.mTrack ? 0.5f : 0.0f);
    }
  }
}

// Scheduled on the mixing pass's automation grid, the chain runs while the engine's output
// pointers stand at sample 16 of the block.
class TSampleChainOnTheMixingPassCommand : public TCommand {
public:
  // Keeps a bare pointer, so the chain has to live until the command has run inside ProcessBlock.
  explicit TSampleChainOnTheMixingPassCommand(TPlayerSampleDspDeviceChain* chain) : mpChain(chain) {}
  void Execute() override {
    // 16 frames from sample 16 on fill samples 16 to 31 of the block, which are the edges the test
    // below checks.
    TDspDeviceTestBlock voice(16, 0.5f);
    mpChain->MixIntoVoiceInput(voice.mLeft.data(), voice.mRight.data(), 16, 0);
    TDspDeviceTestBlock own(16, 0.0f);
    mResult = mpChain->Process(own.mLeft.data(), own.mRight.data(), 16);
  }
  TPlayerSampleDspDeviceChain* mpChain;
  // Starts as true so that a command that did not run fails the test's check for false.
  bool mResult = true;
};

// Runs the chain from within a real block, since its target here is the engine's output pointers,
// which move along with the mixing pass.
TEST_F(PlayerSampleDspDeviceChainTest, ThePlugInsSongsRouteToTheOutputBusesWithTheHeadroom) {
  TPlayerEngine& engine = MakeSongEngine(4);
  SetPairs(engine, 0, 4);
  SetBlockSize(engine, kSampleChainTestFrames);
  // Read from the song rather than written as a number, so the expectation follows the song's own
  // headroom value.
  const float headroom = engine.PlayerSong().GlobalSongData().mGlobalTrackHeadroom.Value();
  struct TBusRoutingCase {
    int mRouting;
    int mBus;
  };
  // With four output pairs 9 is held to the last bus, 3. Here -1 goes to bus 0 instead of the
  // given buffers, unlike in a song that routes to tracks.
  const TBusRoutingCase cases[] = {{-1, 0}, {9, 3}, {2, 2}};
  for (const TBusRoutingCase& c : cases) {
    SCOPED_TRACE(c.mRouting);
    TPtr<TSampleFilterDeviceChain> document(new TSampleFilterDeviceChain());
    document->mRoutingIndex = c.mRouting;
    TPtr<TPlayerSampleDspDeviceChain> chain = MakeSampleChain(engine, document.Get());
    TPtr<TSampleChainOnTheMixingPassCommand> command(new TSampleChainOnTheMixingPassCommand(chain.Get()));
    engine.ScheduleAutomationCommand(command.Get(), 16);
    TEngineTestChannels none(0, 0);
    TEngineTestChannels outputs(4, kSampleChainTestFrames);
    ProcessBlock(engine, none, outputs, kSampleChainTestFrames, nullptr);
    EXPECT_FALSE(command->mResult);
    // Samples 15 and 32 lie just outside the command's 16 frames and must be silent on each bus;
    // 16 and 31 are its first and last and carry the scaled signal on the chosen bus alone.
    for (int bus = 0; bus < 4; ++bus) {
      EXPECT_EQ(outputs.LeftChannel(bus)[15], 0.0f);
      EXPECT_EQ(outputs.LeftChannel(bus)[16], bus == c.mBus ? 0.5f * headroom : 0.0f);
      EXPECT_EQ(outputs.RightChannel(bus)[31], bus == c.mBus ? 0.5f * headroom : 0.0f);
      EXPECT_EQ(outputs.LeftChannel(bus)[32], 0.0f);
    }
    const TScopedThreadRole audio(kThreadRoleAudio);
    // Lets go of the chain while the Audio role is held; the role ends with this pass of the loop.
    chain = nullptr;
  }
}

TEST_F(PlayerSampleDspDeviceChainTest, WithoutOutputBusesNothingIsAdded) {
  TPlayerEngine& engine = MakeSongEngine(4);
  // Without an output pair the chain has no bus to clamp to. The signal must then be dropped, not
  // put into the given buffers as a fallback.
  SetPairs(engine, 0, 0);
  TPtr<TSampleFilterDeviceChain> document(new TSampleFilterDeviceChain());
  TPtr<TPlayerSampleDspDeviceChain> chain = MakeSampleChain(engine, document.Get());
  const TScopedThreadRole audio(kThreadRoleAudio);
  TDspDeviceTestBlock voice(kSampleChainTestFrames, 0.5f);
  chain->MixIntoVoiceInput(voice.mLeft.data(), voice.mRight.data(), kSampleChainTestFrames, 0);
  TDspDeviceTestBlock own(kSampleChainTestFrames, 0.0f);
  EXPECT_FALSE(chain->Process(own.mLeft.data(), own.mRight.data(), kSampleChainTestFrames));
  EXPECT_EQ(own.mLeft[0], 0.0f);
}

// Follows one chain through four blocks per round, each with less input than the one before, so
// that samples left over from an earlier block show up where zero is expected.
TEST_F(PlayerSampleDspDeviceChainTest, EachBlockPassesOnlyTheVoiceInputMixedSinceTheLastOne) {
  TPlayerEngine& engine = MakeSongEngine(kSampleChainTrackRoutingSong);
  TPtr<TSampleFilterDeviceChain> document(new TSampleFilterDeviceChain());
  TPtr<TPlayerSampleDspDeviceChain> chain = MakeSampleChain(engine, document.Get());
  const TScopedThreadRole audio(kThreadRoleAudio);
  chain->SetMaxBlockSize(kSampleChainTestFrames);
  ASSERT_EQ(chain->MaxBlockSize(), kSampleChainTestFrames);
  // These levels and their sums are exact in binary floating point, which lets the test compare
  // for equality.
  TDspDeviceTestBlock loud(kSampleChainTestFrames, 0.5f);
  TDspDeviceTestBlock quiet(16, 0.25f);
  TDspDeviceTestBlock low(8, -0.125f);
  // Whole blocks of input, a part of a block at an offset, a block shorter than the largest, and
  // a whole block after it.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    chain->MixIntoVoiceInput(loud.mLeft.data(), loud.mRight.data(), kSampleChainTestFrames, 0);
    // Adds to the last 8 frames, 56 to 63: frame 55 stays at 0.5 and frame 56 becomes 0.5 + 0.5 =
    // 1.0.
    chain->MixIntoVoiceInput(loud.mLeft.data(), loud.mRight.data(), 8, kSampleChainTestFrames - 8);
    TDspDeviceTestBlock first(kSampleChainTestFrames, 0.0f);
    ASSERT_TRUE(chain->Process(first.mLeft.data(), first.mRight.data(), kSampleChainTestFrames));
    EXPECT_EQ(first.mLeft[0], 0.5f);
    EXPECT_EQ(first.mRight[kSampleChainTestFrames - 9], 0.5f);
    EXPECT_EQ(first.mLeft[kSampleChainTestFrames - 8], 1.0f);
    EXPECT_EQ(first.mRight[kSampleChainTestFrames - 1], 1.0f);

    // Fills frames 16 to 31 alone; the rest held 0.5 or 1.0 in the previous block and must read
    // zero now.
    chain->MixIntoVoiceInput(quiet.mLeft.data(), quiet.mRight.data(), 16, 16);
    TDspDeviceTestBlock second(kSampleChainTestFrames, 0.0f);
    ASSERT_TRUE(chain->Process(second.mLeft.data(), second.mRight.data(), kSampleChainTestFrames));
    for (int frame = 0; frame < kSampleChainTestFrames; ++frame) {
      const float expected = frame >= 16 && frame < 32 ? 0.25f : 0.0f;
      ASSERT_EQ(second.mLeft[static_cast<std::size_t>(frame)], expected) << frame;
      ASSERT_EQ(second.mRight[static_cast<std::size_t>(frame)], expected) << frame;
    }

    chain->MixIntoVoiceInput(low.mLeft.data(), low.mRight.data(), 8, 0);
    TDspDeviceTestBlock shorter(kSampleChainTestFrames / 2, 0.0f);
    // Half a block, 32 frames: input ends at frame 7, and frames 8 and 31 must be clear of the
    // earlier blocks.
    ASSERT_TRUE(chain->Process(shorter.mLeft.data(), shorter.mRight.data(), kSampleChainTestFrames / 2));
    EXPECT_EQ(shorter.mLeft[7], -0.125f);
    EXPECT_EQ(shorter.mRight[8], 0.0f);
    EXPECT_EQ(shorter.mLeft[kSampleChainTestFrames / 2 - 1], 0.0f);

    TDspDeviceTestBlock silent(kSampleChainTestFrames, 0.0f);
    // No input was mixed since the last call, so there is nothing to pass on: the result is false
    // and the buffers keep their zeros.
    EXPECT_FALSE(chain->Process(silent.mLeft.data(), silent.mRight.data(), kSampleChainTestFrames));
    EXPECT_EQ(std::count(silent.mRight.begin(), silent.mRight.end(), 0.0f), kSampleChainTestFrames);
  }
}

TEST_F(PlayerSampleDspDeviceChainTest, SilentTailsDecayTheSixMetersAndAddNothing) {
  TPlayerEngine& engine = MakeSongEngine(kSampleChainTrackRoutingSong);
  TPtr<TSampleFilterDeviceChain> document(new TSampleFilterDeviceChain());
  // A meter view shows the chain: unwatched it follows and decays nothing.
  document->MeterBlock().mMeterViewCount = 1;
  TPtr<TPlayerSampleDspDeviceChain> chain = MakeSampleChain(engine, document.Get());
  const TScopedThreadRole audio(kThreadRoleAudio);
  TDspDeviceTestBlock voice(kSampleChainTestFrames, 1000.0f);
  chain->MixIntoVoiceInput(voice.mLeft.data(), voice.mRight.data(), kSampleChainTestFrames, 0);
  TDspDeviceTestBlock own(kSampleChainTestFrames, 0.0f);
  ASSERT_TRUE(chain->Process(own.mLeft.data(), own.mRight.data(), kSampleChainTestFrames));
  // Copies the levels out, because MeterLevels() returns a reference whose values the next Process
  // changes.
  const auto sixLevels = [&chain] {
    const TPlayerSampleDspDeviceChain::TMeterLevels& meters = chain->MeterLevels();
    return std::vector<float>{meters.mRmsLeft,      meters.mRmsRight,     meters.mFastPeakLeft,
                              meters.mFastPeakRight, meters.mSlowPeakLeft, meters.mSlowPeakRight};
  };
  const std::vector<float> loud = sixLevels();
  for (float level : loud) {
    EXPECT_GT(level, 900.0f);
  }
  TDspDeviceTestBlock silent(kSampleChainTestFrames, 0.0f);
  // A block without input still moves the meters, though it reports no signal.
  EXPECT_FALSE(chain->Process(silent.mLeft.data(), silent.mRight.data(), kSampleChainTestFrames));
  EXPECT_EQ(std::count(silent.mLeft.begin(), silent.mLeft.end(), 0.0f), kSampleChainTestFrames);
  const std::vector<float> decayed = sixLevels();
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    // Each level must fall yet stay above zero: the meters decay and are not reset by one silent
    // block.
    EXPECT_LT(decayed[i], loud[i]);
    EXPECT_GT(decayed[i], 0.0f);
  }
  EXPECT_EQ(document->MeterBlock().mRmsLeft.load(), decayed[0]) << "the decayed levels were published";
}

TEST_F(PlayerSampleDspDeviceChainTest, LevelsReachTheDocumentsMeterBlockOnlyWhileAMeterViewShowsIt) {
  TPlayerEngine& engine = MakeSongEngine(kSampleChainTrackRoutingSong);
  TPtr<TSampleFilterDeviceChain> document(new TSampleFilterDeviceChain());
  TPtr<TPlayerSampleDspDeviceChain> chain = MakeSampleChain(engine, document.Get());
  TMeterBlock& chainBlock = document->MeterBlock();
  TPlayerTrack& track = *engine.PlayerSong().Track(0);
  TMeterBlock& trackBlock = track.Document().MeterBlock();
  const TScopedThreadRole audio(kThreadRoleAudio);
  // Feeds the chain 1000 and the track 2000, so the limits of 900 and 1900 below tell their levels
  // apart. The track's meters are driven directly, not by the chain's output.
  const auto run = [&] {
    TDspDeviceTestBlock voice(kSampleChainTestFrames, 1000.0f);
    chain->MixIntoVoiceInput(voice.mLeft.data(), voice.mRight.data(), kSampleChainTestFrames, 0);
    TDspDeviceTestBlock own(kSampleChainTestFrames, 0.0f);
    chain->Process(own.mLeft.data(), own.mRight.data(), kSampleChainTestFrames);
    TDspDeviceTestBlock signal(kSampleChainTestFrames, 2000.0f);
    track.UpdateMeters(signal.mLeft.data(), signal.mRight.data(), kSampleChainTestFrames, true);
  };
  run();
  EXPECT_EQ(chainBlock.mLevelLeft.load(), 0.0f) << "no meter view, nothing published";
  EXPECT_EQ(trackBlock.mLevelLeft.load(), 0.0f);
  EXPECT_EQ(track.MeterLevels().mFastPeakLeft, 0.0f) << "an unwatched track follows nothing";
  EXPECT_EQ(chain->MeterLevels().mSlowPeakRight, 0.0f) << "nor does an unwatched chain";

  chainBlock.mMeterViewCount = 1;
  trackBlock.mMeterViewCount = 1;
  run();
  // Shows which follower feeds which published value: the fast peak becomes the level, the slow
  // peak the held peak, and the RMS goes out under its own name.
  EXPECT_EQ(chainBlock.mLevelLeft.load(), float(chain->MeterLevels().mFastPeakLeft));
  EXPECT_EQ(chainBlock.mPeakRight.load(), float(chain->MeterLevels().mSlowPeakRight));
  EXPECT_EQ(chainBlock.mRmsLeft.load(), float(chain->MeterLevels().mRmsLeft));
  EXPECT_GT(chainBlock.mLevelLeft.load(), 900.0f);
  EXPECT_GT(trackBlock.mLevelRight.load(), 1900.0f);
  EXPECT_EQ(trackBlock.mMuted.load(), 1) << "the mixer's flag";
  // The flag passed with the call is published along with the levels, so passing false turns the 1
  // from the last update back into 0.
  track.DecayMeters(kSampleChainTestFrames, false);
  EXPECT_LT(trackBlock.mLevelRight.load(), float(track.MeterLevels().mFastPeakRight) + 1.0f);
  EXPECT_EQ(trackBlock.mMuted.load(), 0);
}

// A meter view watches a loud block, goes (clearing the block), the sound plays on unwatched
// and falls silent; a view that comes back must see only the quiet block that follows, not the
// peak held from before (it would still stand near 1000).
template <class TRun, class TFallSilent, class TSlowPeak>
void ExpectAReturningViewToSeeOnlyItsOwnLevels(TMeterBlock& block, TRun&& run, TFallSilent&& fallSilent,
                                              TSlowPeak&& slowPeakRight) {
  // Shared by the chain and track tests, which pass in how to play a level, how to fall silent and
  // how to read the slow peak. The view count is changed by hand, as a view's coming and going
  // would.
  block.mMeterViewCount = 1;
  run(1000.0f);
  // A failed ASSERT leaves just this function, not the calling test, so callers should do nothing
  // after it that depends on its success.
  ASSERT_GT(block.mPeakLeft.load(), 900.0f);
  block.mMeterViewCount = 0;
  block.ClearLevels();
  run(1000.0f);
  fallSilent();
  EXPECT_EQ(block.mPeakLeft.load(), 0.0f) << "nothing published unwatched";
  block.mMeterViewCount = 1;
  run(10.0f);
  // The braced list needs a single element type, so slowPeakRight has to return a float; the
  // callers convert it.
  for (float level : {block.mPeakLeft.load(), block.mLevelRight.load(), block.mRmsLeft.load(), slowPeakRight()}) {
    // The upper bound rules out a peak held from the 1000 block, the lower one a follower that
    // climbs slowly from zero: one block of 64 frames must reach the new level.
    EXPECT_LE(level, 10.0f);
    EXPECT_GT(level, 9.9f);
  }
}

TEST_F(PlayerSampleDspDeviceChainTest, AMeterViewThatComesBackSeesTheLevelsFromItsComingOn) {
  TPlayerEngine& engine = MakeSongEngine(kSampleChainTrackRoutingSong);
  TPtr<TSampleFilterDeviceChain> document(new TSampleFilterDeviceChain());
  TPtr<TPlayerSampleDspDeviceChain> chain = MakeSampleChain(engine, document.Get());
  TMeterBlock& block = document->MeterBlock();
  const TScopedThreadRole audio(kThreadRoleAudio);
  const auto run = [&](float level) {
    TDspDeviceTestBlock voice(kSampleChainTestFrames, level);
    chain->MixIntoVoiceInput(voice.mLeft.data(), voice.mRight.data(), kSampleChainTestFrames, 0);
    TDspDeviceTestBlock own(kSampleChainTestFrames, 0.0f);
    chain->Process(own.mLeft.data(), own.mRight.data(), kSampleChainTestFrames);
  };
  ExpectAReturningViewToSeeOnlyItsOwnLevels(
      block, run,
      [&] {
        // The chain falls silent by processing a block with no voice input mixed in before it.
        TDspDeviceTestBlock silent(kSampleChainTestFrames, 0.0f);
        EXPECT_FALSE(chain->Process(silent.mLeft.data(), silent.mRight.data(), kSampleChainTestFrames));
      },
      [&] { return float(chain->MeterLevels().mSlowPeakRight); });
}

TEST_F(PlayerSampleDspDeviceChainTest, ATrackMeterViewThatComesBackSeesTheLevelsFromItsComingOn) {
  TPlayerEngine& engine = MakeSongEngine(kSampleChainTrackRoutingSong);
  TPlayerTrack& track = *engine.PlayerSong().Track(0);
  TMeterBlock& block = track.Document().MeterBlock();
  const TScopedThreadRole audio(kThreadRoleAudio);
  const auto run = [&](float level) {
    TDspDeviceTestBlock signal(kSampleChainTestFrames, level);
    track.UpdateMeters(signal.mLeft.data(), signal.mRight.data(), kSampleChainTestFrames, false);
  };
  // A track has no input of its own to run dry here, so DecayMeters stands for the silence.
  ExpectAReturningViewToSeeOnlyItsOwnLevels(
      block, run, [&] { track.DecayMeters(kSampleChainTestFrames, false); },
      [&] { return float(track.MeterLevels().mSlowPeakRight); });
}

TEST_F(PlayerSampleDspDeviceChainTest, TheSampleChainsBlockAllocatesNothing) {
  TPlayerEngine& engine = MakeSongEngine(kSampleChainTrackRoutingSong);
  TPtr<TSampleFilterDeviceChain> document(new TSampleFilterDeviceChain());
  // Routes to track 1, whose mixer is drained in the loop; the metered track 0 is updated by hand.
  document->mRoutingIndex = 1;
  // A meter view shows the chain and its track, so the levels are published too.
  document->MeterBlock().mMeterViewCount = 1;
  TPlayerTrack& track = *engine.PlayerSong().Track(0);
  track.Document().MeterBlock().mMeterViewCount = 1;
  TPtr<TPlayerSampleDspDeviceChain> chain = MakeSampleChain(engine, document.Get());
  const TScopedThreadRole audio(kThreadRoleAudio);
  TDspDeviceTestBlock voice(kSampleChainTestFrames, 0.25f);
  TDspDeviceTestBlock own(kSampleChainTestFrames, 0.0f);
  // Counted after the chain and the buffers are made, so their allocations stay out of the
  // comparison.
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  {
    const AllocationTrap::TScopedRealtimeThread realtime;
    for (int i = 0; i < 8; ++i) {
      chain->MixIntoVoiceInput(voice.mLeft.data(), voice.mRight.data(), kSampleChainTestFrames, 0);
      chain->MixIntoChainInput(voice.mLeft.data(), voice.mRight.data(), kSampleChainTestFrames, 0, 0.5f);
      // Takes the path with input; the second Process in the same round finds none and takes the
      // silent one, so both are covered.
      chain->Process(own.mLeft.data(), own.mRight.data(), kSampleChainTestFrames);
      Mixer(engine, 1).DrainInputs(own.mLeft.data(), own.mRight.data(), kSampleChainTestFrames);
      chain->Process(own.mLeft.data(), own.mRight.data(), kSampleChainTestFrames);
      track.UpdateMeters(own.mLeft.data(), own.mRight.data(), kSampleChainTestFrames, false);
      track.DecayMeters(kSampleChainTestFrames, false);
    }
  }
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
  // Signal in the drained buffer shows that the loop really routed audio and did not pass by doing
  // nothing.
  EXPECT_GT(own.mLeft[0], 0.0f);
  EXPECT_GT(document->MeterBlock().mLevelLeft.load(), 0.0f) << "the levels were published";
}

}  // namespace
