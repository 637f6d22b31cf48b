// The sample generator follows its document's sample and modulation set lists: every voice of
// the instrument stops first, samples are renumbered, insertions and removals bring a new split
// map's table and swaps keep the lookup order until the keyzones next change.

#include "base/system/Clock.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/instrument/SampleSplitMap.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/modulation/SampleModulationSet.h"
#include "player/chains/PlayerSampleDspDeviceChain.h"
#include "player/engine/PlayerEngineMixer.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/modulation/PlayerSampleModulationSet.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/voices/PlayerSample.h"
#include "player/voices/PlayerSampleSplitMap.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

// Records the (instrument, sample) pairs whose voices the generator stops.
class TGeneratorSpySong : public TPlayerSong {
public:
  using TPlayerSong::TPlayerSong;
  void StopSampleVoices(int instrument, int sample) override { mStops.emplace_back(instrument, sample); }

  std::vector<std::pair<int, int>> mStops;
};

class PlayerInstrumentSampleGeneratorTest : public PlayerEngineTest {
protected:
  void SetUp() override {
    PlayerEngineTest::SetUp();
    mpDocument = AppendInstrument(Song(), u"Samples");
    mInstrument = Song().Instruments().Count() - 1;
    Generator().InsertSample(1);
  }
  void Start() {
    PumpUntilIdle();
    mpSpySong = TPtr<TGeneratorSpySong>(new TGeneratorSpySong(&MakeEngine(), &Song()));
    PumpUntilIdle();
  }
  void TearDown() override {
    mpSpySong = nullptr;
    PumpUntilIdle();
    PlayerEngineTest::TearDown();
  }

  TInstrumentSampleGenerator& Generator() const { return mpDocument->SampleGenerator(); }
  TPlayerInstrumentSampleGenerator& Played() const { return mpSpySong->Instrument(mInstrument)->SampleGenerator(); }
  static void SetZone(TSample& sample, int start, int end) {
    sample.Mapping().mNoteStart = start;
    sample.Mapping().mNoteEnd = end;
  }
  // The documents of the matches in lookup order.
  std::vector<const TSample*> Matches(int note) const {
    std::vector<const TSample*> found;
    const TPlayerSampleSplitMap& map = Played().SplitMap();
    for (int n = 0; n < map.CountMatches(0, note, 64); ++n) {
      found.push_back(&map.GetMatch(0, note, 64, n)->Document());
    }
    return found;
  }
  void ExpectIndicesInOrder() const {
    for (int index = 0; index < Played().SampleCount(); ++index) {
      EXPECT_EQ(Played().Sample(index)->mSampleIndex, index);
      EXPECT_EQ(&Played().Sample(index)->Document(), Generator().Samples().At(index));
    }
  }

  TKorvaneInstrument* mpDocument = nullptr;
  int mInstrument = -1;
  TPtr<TGeneratorSpySong> mpSpySong;
};

TEST_F(PlayerInstrumentSampleGeneratorTest, AnInsertedSampleRenumbersTheRestAndIsFoundAtOnce) {
  SetZone(*Generator().Samples().At(0), 48, 60);
  SetZone(*Generator().Samples().At(1), 61, 72);
  Start();
  TSample& inserted = *Generator().InsertSample(0);
  PumpUntilIdle();
  EXPECT_EQ(mpSpySong->mStops, (std::vector<std::pair<int, int>>{{mInstrument, 0}, {mInstrument, 1}}));
  ASSERT_EQ(Played().SampleCount(), 3);
  ExpectIndicesInOrder();
  // The new zone covers every note: it is the first match of note 50.
  EXPECT_EQ(Matches(50), (std::vector<const TSample*>{&inserted, Generator().Samples().At(1)}));

  mpSpySong->mStops.clear();
  Generator().Samples().RemoveAt(1);
  PumpUntilIdle();
  EXPECT_EQ(mpSpySong->mStops.size(), 3u);
  ASSERT_EQ(Played().SampleCount(), 2);
  ExpectIndicesInOrder();
  EXPECT_EQ(Matches(50), (std::vector<const TSample*>{&inserted}));
}

TEST_F(PlayerInstrumentSampleGeneratorTest, SwappedSamplesKeepTheLookupOrderUntilTheNextRebuild) {
  // Equal zones play in sample order.
  Start();
  TSample* first = Generator().Samples().At(0);
  TSample* second = Generator().Samples().At(1);
  EXPECT_EQ(Matches(60), (std::vector<const TSample*>{first, second}));
  Generator().Samples().SwapElements(0, 1);
  PumpUntilIdle();
  EXPECT_EQ(mpSpySong->mStops.size(), 2u);
  ExpectIndicesInOrder();
  EXPECT_EQ(Matches(60), (std::vector<const TSample*>{first, second}));
  // A keyzone change rebuilds: now the generator's order counts.
  first->Mapping().mVelocityEnd = 126;
  PumpUntilIdle();
  EXPECT_EQ(Matches(60), (std::vector<const TSample*>{second, first}));
}

// However many samples and keyzones change before the GUI role's next drain, the drain builds
// one layout, which one Audio-role drain takes without allocating; a batch (an import, a drop
// of many files) holds it to its end, also across drains of the GUI role in between.
TEST_F(PlayerInstrumentSampleGeneratorTest, ChangesBeforeADrainAndABatchMakeOneLayout) {
  Start();
  mpSpySong->mStops.reserve(1 << 13);
  const int layouts = Played().LayoutCount();
  for (int n = 0; n < 200; ++n) {
    TSample& sample = *Generator().InsertSample(Generator().Samples().Count());
    SetZone(sample, n % 120, n % 120);
    sample.Mapping().mVelocityStart = 10;
  }
  EXPECT_EQ(PumpGuiThenAudioRoleCountingCost(), TAudioRoleCost{});
  EXPECT_EQ(Played().LayoutCount(), layouts + 1);
  ASSERT_EQ(Played().SampleCount(), 202);
  ExpectIndicesInOrder();
  EXPECT_EQ(Matches(5).size(), 4u) << "the two first samples over every key and two of the new ones";

  {
    const TSampleSplitMap::TBatch batch(Generator().SplitMap());
    Generator().RemoveAllSamples();
    for (int n = 0; n < 300; ++n) {
      SetZone(*Generator().InsertSample(n), 60, 60);
    }
    PumpUntilIdle();
    EXPECT_EQ(Played().LayoutCount(), layouts + 1) << "nothing before the batch ends";
    EXPECT_EQ(Played().SampleCount(), 202);
  }
  EXPECT_EQ(PumpGuiThenAudioRoleCountingCost(), TAudioRoleCost{});
  EXPECT_EQ(Played().LayoutCount(), layouts + 2);
  ASSERT_EQ(Played().SampleCount(), 300);
  ExpectIndicesInOrder();
  EXPECT_EQ(Matches(60).size(), 300u);
  EXPECT_TRUE(Matches(59).empty());
}

// The audio thread takes an instrument's removal from the song while the GUI role builds a
// layout of the instrument's edited samples: the layout reaches the Audio role at its next
// drain, after the GUI role let the removed instrument go. It must not touch the instrument
// after its end, nor stop the voices of the instrument that took the removed one's index.
TEST_F(PlayerInstrumentSampleGeneratorTest, ALayoutArrivingAfterItsInstrumentWasRemovedTouchesNoOtherInstrument) {
  AppendInstrument(Song(), u"Next");
  Start();
  Generator().InsertSample(0);
  {
    // The removal and the command before it leave in one drain of the Audio role.
    const TQueueFlushHold hold(kThreadRoleGui);
    Communicator().PostFunction(kThreadRoleAudio, [] {
      // The audio thread has taken the removal: the GUI role builds the layout meanwhile.
      const TScopedThreadRole gui(kThreadRoleGui);
      Communicator().ProcessCommands();
    });
    Song().Instruments().RemoveAt(mInstrument);
  }
  PumpRole(kThreadRoleAudio);
  mpSpySong->mStops.clear();
  // The removed instrument's end, then the layout.
  PumpRole(kThreadRoleGui);
  PumpRole(kThreadRoleAudio);
  EXPECT_TRUE(mpSpySong->mStops.empty()) << "the layout stopped voices at the removed instrument's index";
  PumpUntilIdle();
}

TEST_F(PlayerInstrumentSampleGeneratorTest, ModulationSetsFollowTheirList) {
  TSampleModulationSet* a = Generator().InsertModulationSet(0);
  Start();
  TSampleModulationSet* b = Generator().InsertModulationSet(1);
  TSampleModulationSet* c = Generator().InsertModulationSet(0);
  PumpUntilIdle();
  ASSERT_EQ(Played().ModulationSetCount(), 3);
  EXPECT_EQ(&Played().ModulationSet(0)->Document(), c);
  EXPECT_EQ(&Played().ModulationSet(1)->Document(), a);
  EXPECT_EQ(&Played().ModulationSet(2)->Document(), b);
  Generator().ModulationSets().SwapElements(0, 2);
  Generator().ModulationSets().RemoveAt(1);
  PumpUntilIdle();
  ASSERT_EQ(Played().ModulationSetCount(), 2);
  EXPECT_EQ(&Played().ModulationSet(0)->Document(), b);
  EXPECT_EQ(&Played().ModulationSet(1)->Document(), c);
  EXPECT_EQ(Played().ModulationSet(2), nullptr);
}

TEST_F(PlayerInstrumentSampleGeneratorTest, EffectChainsFollowTheirListWithTheirIndices) {
  TSampleFilterDeviceChain* a = Generator().InsertDeviceChain(0);
  Start();
  ASSERT_EQ(Played().DeviceChainCount(), 1);
  TSampleFilterDeviceChain* b = Generator().InsertDeviceChain(1);
  PumpUntilIdle();
  mpSpySong->mStops.clear();
  // One in front: the others move up and learn their new indices.
  TSampleFilterDeviceChain* c = Generator().InsertDeviceChain(0);
  PumpUntilIdle();
  EXPECT_EQ(mpSpySong->mStops.size(), 2u);
  auto expectChains = [&](std::vector<const TSampleFilterDeviceChain*> documents) {
    ASSERT_EQ(Played().DeviceChainCount(), static_cast<int>(documents.size()));
    for (int index = 0; index < Played().DeviceChainCount(); ++index) {
      EXPECT_EQ(Played().DeviceChain(index)->ChainIndex(), index);
      EXPECT_EQ(Played().DeviceChain(index)->Document(), documents[static_cast<std::size_t>(index)]) << index;
    }
  };
  expectChains({c, a, b});
  Generator().DeviceChains().SwapElements(0, 2);
  PumpUntilIdle();
  expectChains({b, a, c});
  Generator().DeviceChains().RemoveAt(0);
  PumpUntilIdle();
  expectChains({a, c});
  EXPECT_EQ(Played().DeviceChain(2), nullptr);
}

TEST_F(PlayerInstrumentSampleGeneratorTest, TheDocumentsRoutingQueryEndsWithTheGenerator) {
  Generator().InsertDeviceChain(0);
  Start();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Played().SetOutputRouting(3, false);
  }
  EXPECT_EQ(Generator().QueryPlayingSample(), 3);
  // The engine's song and the spy both answered; once both are gone nobody does.
  mpSpySong = nullptr;
  TPlayerEngine::DestroyInstance();
  PumpUntilIdle();
  EXPECT_EQ(Generator().QueryPlayingSample(), -1);
}

TEST_F(PlayerInstrumentSampleGeneratorTest, SampleDataOfAnySample) {
  Start();
  EXPECT_FALSE(Played().HasSampleData());
  ASSERT_TRUE(Generator().Samples().At(1)->CreateSampleBuffer(10, 1, 16, 44100));
  PumpUntilIdle();
  EXPECT_TRUE(Played().HasSampleData());
}

}  // namespace

namespace {

// Sample chains routed to tracks 5, 2 and none, in a song that routes instruments to tracks
// (flag 8) or to the engine's buses (the plug-in's flags 4).
class PlayerInstrumentSampleGeneratorRoutingTest : public PlayerEngineTest {
protected:
  // Chains routed to tracks 5, 2 and none, or none routed.
  TPlayerInstrumentSampleGenerator& MakeGenerator(int songFlags, int chains = 3, int sequencerTracks = 0,
                                                  bool routed = true) {
    mpSong = TPtr<TKorvaneSong>(new TKorvaneSong(songFlags));
    for (int index = 0; index < sequencerTracks; ++index) {
      mpSong->InsertTrack(0);
    }
    TKorvaneInstrument* instrument = AppendInstrument(*mpSong, u"Routed");
    const int routings[] = {5, 2, -1};
    for (int index = 0; index < chains; ++index) {
      instrument->SampleGenerator().InsertDeviceChain(index)->mRoutingIndex = routed ? routings[index] : -1;
    }
    PumpUntilIdle();
    mpEngine = TPlayerEngine::CreateInstance(mpSong.Get());
    PumpUntilIdle();
    return mpEngine->PlayerSong().Instrument(mpSong->Instruments().Count() - 1)->SampleGenerator();
  }
  void DropGenerator() {
    SetStopwatchClock(nullptr);
    if (mpEngine) {
      TPlayerEngine::DestroyInstance();
      PumpUntilIdle();
      mpEngine = nullptr;
    }
    mpSong = nullptr;
  }
  void TearDown() override {
    DropGenerator();
    PlayerEngineTest::TearDown();
  }

  // A millisecond counter the test moves.
  static inline int64_t sRoutingTestNow = 0;
  void UseTestClock() {
    static const TStopwatchClock clock{
        [](int64_t* frequency) {
          *frequency = 1000;
          return true;
        },
        [] { return sRoutingTestNow; }, [] { return static_cast<uint32_t>(sRoutingTestNow); }};
    sRoutingTestNow = 0;
    SetStopwatchClock(&clock);
  }

  TPtr<TKorvaneSong> mpSong;
  TPlayerEngine* mpEngine = nullptr;
};

TEST_F(PlayerInstrumentSampleGeneratorRoutingTest, TheChainRoutingIsTheSmallestRoutedChain) {
  // Evaluated when the instrument joins the song.
  TPlayerInstrumentSampleGenerator& generator = MakeGenerator(4 | 8);
  EXPECT_EQ(generator.ChainRouting(), 2);
  EXPECT_EQ(generator.GetOutputRouting(), 2);
  EXPECT_EQ(generator.RoutingTrackIndex(), 2);
  // The document's routing query answers the same.
  EXPECT_EQ(generator.Document().QueryPlayingSample(), 2);
  const TScopedThreadRole audio(kThreadRoleAudio);
  // A change of the smallest routing clears the routing-change flag and orders the mixer anew.
  generator.Document().SetRoutingChangeFlag(true);
  mpEngine->Mixer().mNeedsReplan = false;
  generator.Document().DeviceChains().At(1)->mRoutingIndex = -1;
  EXPECT_EQ(generator.ChainRouting(), 5);
  EXPECT_EQ(generator.GetOutputRouting(), 5);
  EXPECT_FALSE(generator.Document().RoutingChangeFlag());
  EXPECT_TRUE(mpEngine->Mixer().mNeedsReplan);
  // Unchanged: no new ordering.
  generator.Document().SetRoutingChangeFlag(true);
  mpEngine->Mixer().mNeedsReplan = false;
  generator.UpdateChainOutputRouting();
  EXPECT_FALSE(mpEngine->Mixer().mNeedsReplan);
  EXPECT_TRUE(generator.Document().RoutingChangeFlag());
}

TEST_F(PlayerInstrumentSampleGeneratorRoutingTest, SongsThatRouteToBusesKeepNoChainRouting) {
  TPlayerInstrumentSampleGenerator& generator = MakeGenerator(4);
  const TScopedThreadRole audio(kThreadRoleAudio);
  generator.UpdateChainOutputRouting();
  EXPECT_EQ(generator.ChainRouting(), -1);
}

TEST_F(PlayerInstrumentSampleGeneratorRoutingTest, NotesFromTwoTracksInQuickSuccessionSetTheRoutingChangeFlag) {
  struct TCase {
    int64_t mMillisecondsApart;
    bool mFlagged;
  };
  for (const TCase& c : {TCase{500, true}, TCase{1500, false}}) {
    SCOPED_TRACE(c.mMillisecondsApart);
    UseTestClock();
    TPlayerInstrumentSampleGenerator& generator = MakeGenerator(8, 3, 0, false);
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      generator.SetOutputRouting(0, true);
      sRoutingTestNow += c.mMillisecondsApart;
      mpEngine->Mixer().mNeedsReplan = false;
      generator.SetOutputRouting(1, true);
      EXPECT_EQ(generator.Document().RoutingChangeFlag(), c.mFlagged);
      EXPECT_EQ(generator.GetOutputRouting(), 1);
      EXPECT_TRUE(mpEngine->Mixer().mNeedsReplan);
      // The song moving the track clears the flag.
      generator.SetOutputRouting(0, false);
      EXPECT_FALSE(generator.Document().RoutingChangeFlag());
    }
    DropGenerator();
  }
}

TEST_F(PlayerInstrumentSampleGeneratorRoutingTest, WithoutChainsOrWithAChainRoutingTheTrackIsOnlyStoredOrIgnored) {
  {
    TPlayerInstrumentSampleGenerator& generator = MakeGenerator(8, 0);
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpEngine->Mixer().mNeedsReplan = false;
    generator.SetOutputRouting(1, true);
    EXPECT_EQ(generator.TrackIndex(), -1);
    EXPECT_FALSE(mpEngine->Mixer().mNeedsReplan);
  }
  DropGenerator();
  TPlayerInstrumentSampleGenerator& generator = MakeGenerator(8);
  const TScopedThreadRole audio(kThreadRoleAudio);
  generator.UpdateChainOutputRouting();
  mpEngine->Mixer().mNeedsReplan = false;
  generator.SetOutputRouting(1, true);
  EXPECT_EQ(generator.TrackIndex(), 1);
  EXPECT_EQ(generator.GetOutputRouting(), 2);
  EXPECT_FALSE(mpEngine->Mixer().mNeedsReplan);
}

TEST_F(PlayerInstrumentSampleGeneratorRoutingTest, TheOutputTrackIsTheRoutedSequencerTrackElseTheMaster) {
  TPlayerInstrumentSampleGenerator& generator = MakeGenerator(8, 3, 2, false);
  const TPlayerSong& song = mpEngine->PlayerSong();
  int sequencerTracks = 0;
  for (int index = 0; index < song.TrackCount(); ++index) {
    sequencerTracks += song.Track(index)->TrackKind() == TSequencerTrack::kTrackKindNormal ? 1 : 0;
  }
  ASSERT_EQ(sequencerTracks, 2);
  ASSERT_NE(song.MasterTrack(), nullptr);
  const TScopedThreadRole audio(kThreadRoleAudio);
  EXPECT_EQ(generator.GetOutputTrack(), song.MasterTrack());
  generator.SetOutputRouting(sequencerTracks - 1, true);
  EXPECT_EQ(generator.GetOutputTrack(), song.Track(sequencerTracks - 1));
  generator.SetOutputRouting(song.TrackCount() + 3, true);
  EXPECT_EQ(generator.GetOutputTrack(), song.MasterTrack());
}

}  // namespace

// Structural edits reach the audio thread ready-made: the Audio role's drain of the edit's
// layout swaps the player samples in without allocating, and what it replaces ends on the GUI
// role.
TEST_F(PlayerInstrumentSampleGeneratorTest, TheAudioRoleLinksAndUnlinksSamplesWithoutAllocating) {
  Start();
  // The spy's record of stopped voices has room for every stop of the edits below.
  mpSpySong->mStops.reserve(1 << 13);
  // 70 samples cross the smallest list's room, so one insertion brings grown storage.
  const std::vector<TStructuralEdit> edits = {
      {"insert at the front", [this] { Generator().InsertSample(0); }, 3},
      {"insert past the room", [this] { for (int n = 0; n < 70; ++n) Generator().InsertSample(1); }, 73},
      {"remove", [this] { Generator().Samples().RemoveAt(2); }, 72},
      {"remove all but one", [this] { while (Generator().Samples().Count() > 1) Generator().Samples().RemoveAt(0); }, 1},
  };
  for (const TStructuralEdit& edit : edits) {
    SCOPED_TRACE(edit.mName);
    edit.mRun();
    EXPECT_EQ(PumpGuiThenAudioRoleCountingCost(), TAudioRoleCost{});
    ASSERT_EQ(Played().SampleCount(), edit.mCount) << "the counted drain took the layout";
    ExpectIndicesInOrder();
    PumpUntilIdle();
  }
}

TEST_F(PlayerInstrumentSampleGeneratorTest, TheAudioRoleLinksAndUnlinksModulationSetsWithoutAllocating) {
  Start();
  mpSpySong->mStops.reserve(1 << 13);
  const int initial = Generator().ModulationSets().Count();
  TPtr<TSampleModulationSet> removed;
  // 70 sets cross the smallest list's room, so one insertion brings grown storage.
  const std::vector<TStructuralEdit> edits = {
      {"insert at the front", [this] { Generator().InsertModulationSet(0); }, initial + 1},
      {"insert past the room", [this] { for (int n = 0; n < 70; ++n) Generator().InsertModulationSet(1); }, initial + 71},
      {"remove",
       [&] {
         removed = Generator().ModulationSets().At(2);
         Generator().ModulationSets().RemoveAt(2);
       },
       initial + 70},
      {"insert the removed set again", [&] { Generator().InsertModulationSetNode(removed.Get(), 2); }, initial + 71},
      {"remove all but one", [this] { while (Generator().ModulationSets().Count() > 1) Generator().ModulationSets().RemoveAt(0); }, 1},
  };
  for (const TStructuralEdit& edit : edits) {
    SCOPED_TRACE(edit.mName);
    edit.mRun();
    EXPECT_EQ(PumpAudioRoleCountingCost(), TAudioRoleCost{});
    PumpUntilIdle();
    ASSERT_EQ(Played().ModulationSetCount(), edit.mCount);
    for (int index = 0; index < edit.mCount; ++index) {
      EXPECT_EQ(&Played().ModulationSet(index)->Document(), Generator().ModulationSets().At(index));
    }
  }
  removed = nullptr;
}
