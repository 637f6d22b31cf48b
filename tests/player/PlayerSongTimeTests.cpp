// The playing song's song time: its answers from the audio-side objects, and conversions that
// equal the document's song time on the same song.

#include "model/pattern/Pattern.h"
#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternSequence.h"
#include "model/pattern/PatternTrack.h"
#include "model/song/SongTime.h"
#include "player/common/TickTimeCounter.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerSongTime.h"
#include "tests/model/PatternLineTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

namespace {

using PlayerSongTimeTest = PlayerPatternTest;

}  // namespace

TEST_F(PlayerSongTimeTest, AnEmptySequenceHasNoLengthAndNoHighestPattern) {
  Song().PatternSequence().SetSongLength(0);
  // Makes sure that the sequence really is empty, as the expectations below would otherwise say
  // nothing about that case.
  ASSERT_EQ(Song().PatternSequence().EntryCount(), 0);
  TPlayerEngine& engine = MakeEngine();
  const TScopedThreadRole audio(kThreadRoleAudio);
  const TPlayerSongTime& time = engine.PlayerSong().SongTime();
  EXPECT_EQ(time.SequenceLength(), 0);
  // An empty sequence answers 0, the same as one that plays nothing but pattern 0. Callers that
  // need to tell them apart have to look at the sequence length.
  EXPECT_EQ(time.HighestPatternIndex(), 0);
  EXPECT_TRUE(time.UsedPatternIndices().empty());
}

TEST_F(PlayerSongTimeTest, APatternPastThePoolHasTheSongsTracksAndSixtyFourLines) {
  InsertTrack(Song(), 0, u"A");
  InsertTrack(Song(), 1, u"B");
  Song().PatternPool().AppendPattern();
  // Gives pattern 0 a length other than 64, so that its own line count can be told from the
  // default for indices outside the pool.
  Song().PatternPool().SetNumberOfLinesInPattern(0, 32);
  TPlayerEngine& engine = MakeEngine();
  const TScopedThreadRole audio(kThreadRoleAudio);
  const TPlayerSongTime& time = engine.PlayerSong().SongTime();
  const int count = Song().PatternPool().NumberOfPatterns();
  // Three tracks are A, B and the master. An index outside the pool is a valid question here, and
  // a negative one gets the default line count as well.
  EXPECT_EQ(time.TrackCount(count + 5), 3);
  EXPECT_EQ(time.NumberOfLines(count + 5), 64);
  EXPECT_EQ(time.NumberOfLines(-1), 64);
  EXPECT_EQ(time.NumberOfLines(0), 32);
  EXPECT_EQ(time.TrackCount(0), Song().PatternPool().PatternAt(0)->TrackCount());
  EXPECT_EQ(time.MasterTrackIndex(), 2);
  EXPECT_EQ(time.GlobalParameterDevice(), Song().Tracks().At(2)->FilterDevices().GetDevice(0));
}

TEST_F(PlayerSongTimeTest, SpeedTimingLinesPerBeatFollowTheTicksOnlyWithTheAdjustFlag) {
  struct TTicksCase {
    int mTicks;
    double mAdjusted;
  };
  // The adjusted value is 24 divided by the ticks: 24 / 1 = 24, 24 / 2 = 12, 24 / 3 = 8 and 24 / 6
  // = 4. At 6 ticks it equals the unadjusted 4.0, so the other three rows tell the flag's two
  // states apart.
  const TTicksCase cases[] = {{1, 24.0}, {2, 12.0}, {3, 8.0}, {6, 4.0}};
  TPlayerEngine& engine = MakeEngine();
  const TPlayerSongTime& time = engine.PlayerSong().SongTime();
  for (const bool adjust : {true, false}) {
    Song().GlobalSongData().mAdjustVstTempoWithTPL = adjust;
    PumpUntilIdle();
    // Taken inside the loop, after the pump, so that the role ends with each round and the next
    // change of the flag is made outside the audio role again.
    const TScopedThreadRole audio(kThreadRoleAudio);
    for (const TTicksCase& ticks : cases) {
      EXPECT_EQ(time.LinesPerBeatForTicks(ticks.mTicks), adjust ? ticks.mAdjusted : 4.0) << ticks.mTicks;
    }
  }
  Song().GlobalSongData().mPlaybackEngineVersion = 2;
  PumpUntilIdle();
  EXPECT_TRUE(time.IsTickBasedTiming());
}

TEST_F(PlayerSongTimeTest, ALineWithoutAShuffleSignKeepsItsLength) {
  Song().GlobalSongData().mShuffleIsActive = true;
  Song().GlobalSongData().mShuffleAmounts.At(0)->SetValue(30);
  TPlayerEngine& engine = MakeEngine();
  const TScopedThreadRole audio(kThreadRoleAudio);
  const TPlayerSongTime& time = engine.PlayerSong().SongTime();
  const TTickTimeCounter& counter = engine.TickTimeCounter();
  EXPECT_TRUE(time.DefaultGrooveActive());
  EXPECT_EQ(counter.FactorOfSlot({0, 0}), 1.0);
  // An amount of 30 changes a line by 30 / 150 = 0.2 of its length: a positive sign shortens it to
  // 0.8, a negative one lengthens it to 1.2, and the sign 0 above leaves exactly 1.0.
  EXPECT_DOUBLE_EQ(counter.FactorOfSlot({1, 0}), 1.0 - 30.0 / 150.0);
  EXPECT_DOUBLE_EQ(counter.FactorOfSlot({-1, 1}), 1.0 + 30.0 / 150.0);
  EXPECT_DOUBLE_EQ(time.GrooveFactor(0, 4), counter.FactorOfSlot(counter.ShuffleSlotOfLine(0, 4)));
}

TEST_F(PlayerSongTimeTest, ConversionsEqualTheDocumentsSongTimeOnTheSameSong) {
  InsertTrack(Song(), 0, u"A");
  TPatternPool& pool = Song().PatternPool();
  while (pool.NumberOfPatterns() < 3) {
    pool.AppendPattern();
  }
  pool.SetNumberOfLinesInPattern(1, 32);
  TPatternSequence& sequence = Song().PatternSequence();
  sequence.SetSongLength(4);
  // Pattern 2 plays twice in a row, so its commands are met at positions 1 and 2, yet it must
  // appear only once in the sorted list of used patterns.
  const int patterns[] = {0, 2, 2, 1};
  for (int position = 0; position < 4; ++position) {
    sequence.SetPatternAt(position, patterns[position]);
  }
  PutEffect(0, 0, 8, "ZT", 0x90);
  PutEffect(2, 0, 4, "ZL", 8);
  PutEffect(2, 0, 20, "ZB", 0);
  // The index equals the number of sequencer tracks, which is the master's place, so the
  // conversions also have to read commands from the master track.
  PutEffect(1, Song().GetSequencerTrackCount(), 2, "ZD", 3);
  // Made after all edits, so the playing song is built from the finished document and no pump is
  // needed before the two are compared.
  TPlayerEngine& engine = MakeEngine();
  TSongTime& document = Song().SongTime();
  TPlayerSongTime& player = engine.PlayerSong().SongTime();

  const TSongPosition positions[] = {{0, 0, 0.0}, {0, 12, 0.5}, {1, 6, 0.0}, {2, 25, 0.25}, {3, 10, 0.0}};
  const TScopedThreadRole audio(kThreadRoleAudio);
  EXPECT_EQ(player.UsedPatternIndices(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(player.HighestPatternIndex(), 2);
  // The commands count: a plain count of 4 lines per beat would give 64 / 4 beats per entry.
  EXPECT_NE(player.BeatsBetween({0, 0, 0.0}, {3, 0, 0.0}, true), (64 + 64 + 64) / 4.0);
  for (const TSongPosition& to : positions) {
    SCOPED_TRACE(testing::Message() << to.mSequenceIndex << ":" << to.mLine);
    EXPECT_DOUBLE_EQ(player.BeatsBetween({0, 0, 0.0}, to, true), document.BeatsBetween({0, 0, 0.0}, to, true));
    EXPECT_EQ(player.SamplesBetween({0, 0, 0.0}, to), document.SamplesBetween({0, 0, 0.0}, to));
    // The document's beats feed both conversions back, so a difference in the result can only come
    // from the way back and not from unequal input.
    const double beats = document.BeatsBetween({0, 0, 0.0}, to, true);
    const TSongPosition back = player.PositionAtBeats(beats, true);
    const TSongPosition expected = document.PositionAtBeats(beats, true);
    EXPECT_EQ(back.mSequenceIndex, expected.mSequenceIndex);
    EXPECT_EQ(back.mLine, expected.mLine);
  }
}
