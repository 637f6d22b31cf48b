// The track's direct sample player: its columns come from the pool on the first note, a note
// retriggered reuses its column, a full player takes the earliest note's column, velocity and
// panning travel as hex characters, and the queries before the first note.

#include "player/song/PlayerNoteColumnPool.h"
#include "model/pattern/CharacterPair.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackDirectSamplePlayer.h"
#include "player/voices/PlayerSampleChannel.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The tests drive the direct sample player of track 0 through TriggerNote and read the outcome
// back from its columns and their voices. The fixture supplies a song with two instruments and one
// track, plus the engine made from it. Calls that act on the player run under the audio thread
// role, and that scope is closed again before a block is processed. Processing blocks is what
// moves the engine's clock and lets stopped voices fade, so tests that depend on either run blocks
// between their steps.
class PlayerTrackDirectSamplePlayerTest : public PlayerEngineTest {
protected:
  // The longest run below is 12 blocks of 256 frames, 3072 in all, against 20000 sample frames. A
  // voice that goes silent therefore does so because it was stopped, not because its sample ran
  // out.
  TPlayerEngine& Build() {
    // Both instruments play a sample longer than the tests' blocks.
    for (const char16_t* name : {u"A", u"B"}) {
      EXPECT_TRUE(AppendInstrument(Song(), name)->SampleGenerator().Samples().At(0)->CreateSampleBuffer(20000, 1, 16,
                                                                                                        44100));
    }
    InsertTrack(Song(), 0, u"T");
    PumpUntilIdle();
    return MakeEngine();
  }
  // The player object exists before its first note; only its columns arrive later, so this
  // reference can be taken at the start of a test.
  static TPlayerTrackDirectSamplePlayer& Player(TPlayerEngine& engine) {
    return *engine.PlayerSong().Track(0)->DirectSamplePlayer();
  }
  // The high byte is the first character: 0x3746 gives "7F".
  static std::string Characters(uint16_t pair) { return std::string{char(pair >> 8), char(pair & 0xFF)}; }
  // The voices of a column in a state.
  static int VoicesIn(const TPlayerNoteColumn& column, int state) {
    int count = 0;
    // Goes over every voice, not just the current one, so a voice still fading from an earlier
    // note shows up in the counts.
    for (int voice = 0; voice < TPlayerNoteColumn::kVoiceCount; ++voice) {
      count += column.Voice(voice).State() == state ? 1 : 0;
    }
    return count;
  }
};

}  // namespace

TEST_F(PlayerTrackDirectSamplePlayerTest, BeforeTheFirstNoteThereAreNoColumnsAndNoPositions) {
  TPlayerEngine& engine = Build();
  TPlayerTrackDirectSamplePlayer& player = Player(engine);
  EXPECT_FALSE(player.HasColumns());
  EXPECT_TRUE(player.PlayPositions(0, 0, false).empty());
  EXPECT_FALSE(player.IsPlayingInstrument(0));
  // Taken before the first note, so that the drop by one below shows that a single block serves
  // the player.
  const int stock = engine.PlayerSong().NoteColumnPool().FreeBlockCount();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    player.TriggerNote(48, 0, 1.0f, 0.5f, false, false);
    EXPECT_TRUE(player.HasColumns());
    EXPECT_EQ(engine.PlayerSong().NoteColumnPool().FreeBlockCount(), stock - 1);
    EXPECT_TRUE(player.IsPlayingInstrument(0));
    EXPECT_FALSE(player.IsPlayingInstrument(1));
    EXPECT_TRUE(engine.PlayerSong().Track(0)->IsPlayingNotes());
    // The voices fade out: the player stays active until they are silent.
    player.StopAll();
    // Stopping takes effect at once for this query, while IsActive goes on reporting the fading
    // voices.
    EXPECT_FALSE(player.IsPlayingInstrument(0));
    EXPECT_TRUE(player.IsActive());
  }
  TEngineTestChannels inputs(1, 256);
  TEngineTestChannels outputs(1, 256);
  for (int block = 0; block < 8; ++block) {
    ProcessBlock(engine, inputs, outputs, 256, nullptr);
  }
  EXPECT_FALSE(player.IsActive());
  EXPECT_FALSE(engine.PlayerSong().Track(0)->IsPlayingNotes());
  const TScopedThreadRole audio(kThreadRoleAudio);
  // Notes outside 0..119 play nothing.
  EXPECT_EQ(player.TriggerNote(120, 0, 1.0f, 0.5f, false, false), -1);
}

TEST_F(PlayerTrackDirectSamplePlayerTest, VelocityAndPanningReachTheVoiceAndTravelAsHexCharacters) {
  TPlayerEngine& engine = Build();
  TPlayerTrackDirectSamplePlayer& player = Player(engine);
  const TScopedThreadRole audio(kThreadRoleAudio);
  struct TCharacterCase {
    float mVelocity;
    float mPanning;
    const char* mVolume;
    const char* mPan;
    float mVolumeTarget;
    float mPanningTarget;
  };
  // Velocity scales to 127 and panning to 128. For 0.5 that is 63.5, rounded up to 64, and exactly
  // 64, so both read "40". For 2.0 the products 254 and 256 are capped to 127 ("7F") and 128
  // ("80"), and the voice's targets stop at 1.0.
  const TCharacterCase cases[] = {{1.0f, 1.0f, "7F", "80", 1.0f, 1.0f},
                                  {0.5f, 0.5f, "40", "40", 0.5f, 0.5f},
                                  {0.0f, 0.0f, "00", "00", 0.0f, 0.0f},
                                  {2.0f, 2.0f, "7F", "80", 1.0f, 1.0f}};
  int note = 40;
  for (const TCharacterCase& characters : cases) {
    // The note goes up with each case, so no case retriggers the note of the one before.
    const int column = player.TriggerNote(note++, 0, characters.mVelocity, characters.mPanning, false, false);
    ASSERT_GE(column, 0);
    const TPlayerNoteColumn& played = *player.Column(column);
    EXPECT_FLOAT_EQ(played.Voice(played.CurrentVoice()).VolumeTarget(), characters.mVolumeTarget);
    EXPECT_FLOAT_EQ(played.Voice(played.CurrentVoice()).PanningTarget(), characters.mPanningTarget);
    const int volume = std::min(static_cast<int>(std::lround(characters.mVelocity * 127.0f)), 127);
    const int pan = std::min(static_cast<int>(std::lround(characters.mPanning * 128.0f)), 128);
    EXPECT_EQ(Characters(HexByteCharacterPair(volume)), characters.mVolume);
    EXPECT_EQ(Characters(HexByteCharacterPair(pan)), characters.mPan);
  }
}

TEST_F(PlayerTrackDirectSamplePlayerTest, ARetriggeredNoteReusesItsColumnAndAFullPlayerTakesTheEarliest) {
  TPlayerEngine& engine = Build();
  TPlayerTrackDirectSamplePlayer& player = Player(engine);
  TEngineTestChannels inputs(1, 256);
  TEngineTestChannels outputs(1, 256);
  int columns[12] = {};
  for (int note = 0; note < 12; ++note) {
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      columns[note] = player.TriggerNote(60 + note, 0, 1.0f, 0.5f, false, false);
    }
    // The engine's clock moves on between the notes.
    ProcessBlock(engine, inputs, outputs, 256, nullptr);
  }
  const TScopedThreadRole audio(kThreadRoleAudio);
  // Sorted because the order in which columns are handed out doesn't matter here: finding 0 to 11
  // once each proves that the twelve notes got separate columns.
  std::sort(std::begin(columns), std::end(columns));
  for (int column = 0; column < 12; ++column) {
    EXPECT_EQ(columns[column], column);
  }
  // The same note of the same instrument: its own column, stopped first.
  const int again = player.TriggerNote(65, 0, 1.0f, 0.5f, false, false);
  EXPECT_EQ(player.Column(again)->CurrentNote(), 65);
  EXPECT_EQ(VoicesIn(*player.Column(again), TPlayerSampleChannel::kPlaying), 1);
  // One voice plays and all but two are stopped. The remaining one is in neither state: it belongs
  // to the note's first start and is still ending.
  EXPECT_EQ(VoicesIn(*player.Column(again), TPlayerSampleChannel::kStopped), TPlayerNoteColumn::kVoiceCount - 2);
  int firstNote = -1;
  // The column is looked up by its note, as no index was assumed above, and before the next
  // trigger replaces that note. Note 60 is still the earliest, since the retrigger only renewed
  // 65.
  for (int column = 0; column < 12; ++column) {
    if (player.Column(column)->CurrentNote() == 60) {
      firstNote = column;
    }
  }
  ASSERT_GE(firstNote, 0);
  // All twelve sound: the note that started first gives way.
  EXPECT_EQ(player.TriggerNote(90, 1, 1.0f, 0.5f, false, false), firstNote);
  EXPECT_EQ(player.Column(firstNote)->CurrentInstrument(), 1);
  EXPECT_TRUE(player.Column(firstNote)->IsSampleSounding(1, 0));
  EXPECT_EQ(VoicesIn(*player.Column(firstNote), TPlayerSampleChannel::kPlaying), 1);
  // The same balance as after the retrigger: the displaced note's voice is still ending next to
  // the new one.
  EXPECT_EQ(VoicesIn(*player.Column(firstNote), TPlayerSampleChannel::kStopped), TPlayerNoteColumn::kVoiceCount - 2);
}
