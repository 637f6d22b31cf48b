// The sample split map: zone order and ranges given either way round, the selection by the
// keyzone overlapping mode with its per-key counters, the new table after layer and range
// changes, and lookups without allocation.

#include "base/system/RuntimeRandom.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/SampleSplitMapping.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/song/PlayerSong.h"
#include "player/voices/PlayerSample.h"
#include "player/voices/PlayerSampleSplitMap.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One sample's zone. The bounds may be given either way round. Layer 0 answers ordinary lookups, 1
// the note-off lookups, and a zone on 2 is found by neither.
struct TZone {
  int mLayer;
  int mNoteStart;
  int mNoteEnd;
  int mVelocityStart;
  int mVelocityEnd;
  // The tests that do not care about the base note leave it out. 48 is also what GetMatch hands
  // out when nothing matches.
  int mBaseNote = 48;
};

using TMatchRange = TPlayerSampleSplitMap::TMatchRange;

// An instrument whose samples carry the given zones, played by the engine's song.
class PlayerSampleSplitMapTest : public PlayerEngineTest {
protected:
  // Fills the document first and starts the engine afterwards, so the map is built from the
  // finished zones. The returned map belongs to that engine: destroying the engine ends the
  // reference, and a test that calls this twice has to destroy the first engine in between.
  TPlayerSampleSplitMap& MakeMap(const std::vector<TZone>& zones, int overlappingMode = 0) {
    TKorvaneInstrument* instrument = AppendInstrument(Song(), u"Zones");
    TInstrumentSampleGenerator& generator = instrument->SampleGenerator();
    // Inserts only the samples still missing, as a new instrument may already have some. Sample
    // index and zone index are then the same.
    while (generator.Samples().Count() < static_cast<int>(zones.size())) {
      generator.InsertSample(generator.Samples().Count());
    }
    for (std::size_t index = 0; index < zones.size(); ++index) {
      TSampleSplitMapping& mapping = generator.Samples().At(static_cast<int>(index))->Mapping();
      mapping.mLayer.SetValue(zones[index].mLayer);
      mapping.mNoteStart = zones[index].mNoteStart;
      mapping.mNoteEnd = zones[index].mNoteEnd;
      mapping.mVelocityStart = zones[index].mVelocityStart;
      mapping.mVelocityEnd = zones[index].mVelocityEnd;
      mapping.mBaseNote = zones[index].mBaseNote;
    }
    generator.mKeyzoneOverlappingMode.SetValue(overlappingMode);
    // The new instrument is the last one. The index is used on the document's side by Zone and on
    // the engine's side by Generator.
    mInstrument = Song().Instruments().Count() - 1;
    PumpUntilIdle();
    mpEngine = &MakeEngine();
    PumpUntilIdle();
    return Generator().SplitMap();
  }

  TPlayerInstrumentSampleGenerator& Generator() const {
    return mpEngine->PlayerSong().Instrument(mInstrument)->SampleGenerator();
  }
  // Gives the document's mapping and not the engine's table, so an edit shows in lookups only
  // after PumpUntilIdle.
  TSampleSplitMapping& Zone(int sample) const {
    return Song().Instruments().At(mInstrument)->SampleGenerator().Samples().At(sample)->Mapping();
  }
  // The sample indices of the layer's matches, in match order.
  std::vector<int> Matches(int layer, int note, int velocity) const {
    // Only reads the map, so calling it does not disturb the cycle counters that Select moves.
    std::vector<int> indices;
    const TPlayerSampleSplitMap& map = Generator().SplitMap();
    for (int n = 0; n < map.CountMatches(layer, note, velocity); ++n) {
      indices.push_back(map.GetMatch(layer, note, velocity, n)->mSampleIndex);
    }
    return indices;
  }
  // Selecting is done in the audio role and can advance a key's counter, so two equal calls may
  // give different ranges.
  TMatchRange Select(int layer, int note, int velocity) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    return Generator().SplitMap().SelectMatches(layer, note, velocity);
  }

  // Valid once MakeMap has run, like the engine pointer below.
  int mInstrument = -1;
  TPlayerEngine* mpEngine = nullptr;
};

TEST_F(PlayerSampleSplitMapTest, RangesCountFromTheSmallerToTheLargerBound) {
  // Both pairs are reversed and must be read as notes 48..60 and velocities 20..100, with the
  // bounds included. The cases test the bounds themselves and the values just outside them.
  MakeMap({{0, 60, 48, 100, 20}});
  struct TContainsCase {
    int mNote;
    int mVelocity;
    bool mMatches;
  } cases[] = {{48, 20, true}, {60, 100, true}, {54, 64, true}, {47, 64, false},
               {61, 64, false}, {54, 19, false}, {54, 101, false}};
  for (const TContainsCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mNote << "/" << c.mVelocity);
    EXPECT_EQ(Generator().SplitMap().CountMatches(0, c.mNote, c.mVelocity), c.mMatches ? 1 : 0);
  }
}

TEST_F(PlayerSampleSplitMapTest, ListsAreSortedByLowNoteThenLowVelocityStableBySampleOrder) {
  // Sample 1 runs from 80 down to 30 and sorts by its low note 30. Sorted by its given start it
  // would come last on layer 0.
  MakeMap({{0, 40, 80, 64, 127},
           {0, 80, 30, 0, 127},
           {0, 30, 90, 0, 63},
           {2, 0, 119, 0, 127},
           {0, 30, 60, 0, 127},
           {1, 0, 119, 0, 127}});
  // Sample 3 plays on no layer; sample 5 only on note-off lookups, of any layer other than 0.
  EXPECT_EQ(Matches(0, 50, 10), (std::vector<int>{1, 2, 4}));
  // Velocity 100 is above sample 2's range and inside that of sample 0, whose low note 40 puts it
  // behind the two that start at 30.
  EXPECT_EQ(Matches(0, 50, 100), (std::vector<int>{1, 4, 0}));
  EXPECT_EQ(Matches(1, 50, 100), (std::vector<int>{5}));
  EXPECT_EQ(Matches(2, 50, 100), (std::vector<int>{5}));
  EXPECT_EQ(Matches(7, 50, 100), (std::vector<int>{5}));
}

TEST_F(PlayerSampleSplitMapTest, GetMatchHandsOutTheZonesBaseNoteAndFlagsOrTheDefaults) {
  MakeMap({{0, 0, 119, 0, 127, 60}});
  Zone(0).mMapKeyToPitch = false;
  PumpUntilIdle();
  // The three start with values other than the expected ones, so a lookup that wrote nothing would
  // be noticed.
  int baseNote = 0;
  bool keyToPitch = true;
  bool velocityToVolume = false;
  // The reference is kept across the edits below: the map object stays and only its table is
  // replaced.
  const TPlayerSampleSplitMap& map = Generator().SplitMap();
  EXPECT_EQ(map.GetMatch(0, 70, 64, 0, &baseNote, &keyToPitch, &velocityToVolume), Generator().Sample(0));
  EXPECT_EQ(baseNote, 60);
  EXPECT_FALSE(keyToPitch);
  EXPECT_TRUE(velocityToVolume);

  // Base note and flags take effect at the next lookup after the editing thread's new table.
  Zone(0).mBaseNote = 36;
  Zone(0).mMapVelocityToVolume = false;
  PumpUntilIdle();
  EXPECT_EQ(map.GetMatch(0, 70, 64, 0, &baseNote, &keyToPitch, &velocityToVolume), Generator().Sample(0));
  EXPECT_EQ(baseNote, 36);
  EXPECT_FALSE(velocityToVolume);

  // Set to false so that the defaults must be written even when there is no match. Index 1 is one
  // past the only zone.
  keyToPitch = false;
  velocityToVolume = false;
  EXPECT_EQ(map.GetMatch(0, 70, 64, 1, &baseNote, &keyToPitch, &velocityToVolume), nullptr);
  EXPECT_EQ(baseNote, 48);
  EXPECT_TRUE(keyToPitch);
  EXPECT_TRUE(velocityToVolume);
  // The flags can be left out when a caller needs only the base note.
  EXPECT_EQ(map.GetMatch(1, 70, 64, 0, &baseNote), nullptr);
}

TEST_F(PlayerSampleSplitMapTest, MovingAZoneBetweenLayersOrRangesRebuildsTheMap) {
  // Neither zone answers at first: the one on layer 2 is not played, and the other ends at note
  // 59, below the 64 asked for.
  MakeMap({{2, 0, 119, 0, 127}, {0, 0, 59, 0, 127}});
  EXPECT_EQ(Matches(1, 64, 64), std::vector<int>{});
  Zone(0).mLayer.SetEnumValue(TInstrumentTypes::kSampleSplitNoteOffLayer);
  PumpUntilIdle();
  EXPECT_EQ(Matches(1, 64, 64), std::vector<int>{0});
  EXPECT_EQ(Matches(0, 64, 64), std::vector<int>{});

  // Moving the end from 59 to 100 takes in note 64. Raising the lowest velocity to 70 then shuts
  // out velocity 64.
  Zone(1).mNoteEnd = 100;
  PumpUntilIdle();
  EXPECT_EQ(Matches(0, 64, 64), std::vector<int>{1});
  Zone(1).mVelocityStart = 70;
  PumpUntilIdle();
  EXPECT_EQ(Matches(0, 64, 64), std::vector<int>{});
}

TEST_F(PlayerSampleSplitMapTest, SelectionFollowsTheOverlappingMode) {
  const std::vector<TZone> two = {{0, 0, 119, 0, 127}, {0, 0, 119, 0, 127}};
  // The range holds the first and last match to play, both included: {0, 1} plays both zones and
  // {1, 1} only the second.
  struct TSelectionCase {
    const char* mName;
    int mMode;
    // Notes played in turn, and the range each gets.
    std::vector<int> mNotes;
    std::vector<TMatchRange> mRanges;
  };
  const TSelectionCase cases[] = {
      {"Play All", 0, {60, 60, 61}, {{0, 1}, {0, 1}, {0, 1}}},
      // Key 61 keeps its own counter.
      {"Cycle", 1, {60, 60, 61, 60, 61, 60}, {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {1, 1}, {1, 1}}},
  };
  for (const TSelectionCase& c : cases) {
    SCOPED_TRACE(c.mName);
    MakeMap(two, c.mMode);
    for (std::size_t turn = 0; turn < c.mNotes.size(); ++turn) {
      SCOPED_TRACE(turn);
      EXPECT_EQ(Select(0, c.mNotes[turn], 64), c.mRanges[turn]);
    }
    // The engine has to go before the next MakeMap starts one with another instrument.
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
  }
}

TEST_F(PlayerSampleSplitMapTest, RandomNeverPlaysTheSameOfTwoZonesTwiceInARow) {
  MakeMap({{0, 0, 119, 0, 127}, {0, 0, 119, 0, 127}}, 2);
  // Makes the run repeatable. The expectation does not depend on the seed: with two zones and the
  // last one excluded, one choice is left.
  SeedRuntimeRandom(7);
  TMatchRange previous = Select(0, 60, 64);
  // A single zone is selected, so the range has equal ends.
  EXPECT_EQ(previous.mFirst, previous.mLast);
  for (int turn = 0; turn < 32; ++turn) {
    const TMatchRange next = Select(0, 60, 64);
    ASSERT_EQ(next.mFirst, next.mLast);
    EXPECT_EQ(next.mFirst, 1 - previous.mFirst);
    previous = next;
  }
}

TEST_F(PlayerSampleSplitMapTest, OneOrNoMatchGivesTheFirstIndexAndLeavesTheCounters) {
  // Cycling mode, with the second zone on note 60 alone.
  MakeMap({{0, 0, 119, 0, 127}, {0, 60, 60, 0, 127}}, 1);
  // Note 59 has one zone, note 60 two: cycling 59 must not move 60's counter, and an empty
  // velocity range touches nothing either.
  EXPECT_EQ(Select(0, 59, 64), (TMatchRange{0, 0}));
  // No zone on this layer, yet the range is {0, 0}, the same as for a single match. Whether there
  // is something to play is known only from GetMatch, which returns null in the last check.
  EXPECT_EQ(Select(1, 60, 64), (TMatchRange{0, 0}));
  EXPECT_EQ(Select(0, 60, 64), (TMatchRange{0, 0}));
  EXPECT_EQ(Select(0, 60, 64), (TMatchRange{1, 1}));
  // Notes outside 0..119 have no counters.
  EXPECT_EQ(Select(0, 120, 64), (TMatchRange{0, 0}));
  // A note below or far above the keys must not be used as an index into the counters.
  EXPECT_EQ(Select(0, -1, 64), (TMatchRange{0, 0}));
  EXPECT_EQ(Select(0, 100000, 64), (TMatchRange{0, 0}));
  EXPECT_EQ(Generator().SplitMap().GetMatch(1, 60, 64, 0), nullptr);
}

TEST_F(PlayerSampleSplitMapTest, LookupsAndSelectionAllocateNothing) {
  MakeMap({{0, 0, 119, 0, 127}, {0, 0, 119, 0, 127}, {1, 0, 119, 0, 127}}, 2);
  TPlayerSampleSplitMap& map = Generator().SplitMap();
  int sum = 0;
  const int64_t allocations = AudioRoleAllocations([&] {
    for (int note = 0; note < 120; ++note) {
      // Each note adds 2 matches on layer 0 and 1 on layer 1.
      sum += map.CountMatches(0, note, 64) + map.CountMatches(1, note, 64);
      int baseNote = 0;
      bool keyToPitch = false;
      // Index 1 is the second of the two zones, so this adds 1 per note.
      sum += map.GetMatch(0, note, 64, 1, &baseNote, &keyToPitch) ? 1 : 0;
      const TMatchRange range = map.SelectMatches(0, note, 64);
      // "Random" plays one zone.
      sum += range.mLast - range.mFirst;
    }
  });
  EXPECT_EQ(allocations, 0);
  // Three matches and one hit for each of 120 notes make 480. The selection adds 0, as a single
  // zone has equal ends.
  EXPECT_EQ(sum, 120 * 3 + 120);
}

}  // namespace
