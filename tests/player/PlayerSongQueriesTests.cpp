// The playing song's playing-state queries: send tracks and tracks past the master answer
// nothing, a MIDI note alone keeps a track playing, phrase positions skip players before their
// first line, sample positions of a sample the instrument lacks are empty while those of a
// playing voice come as fixed-point positions and as frames with their channel, and the playing
// notes of an instrument come per column in the order column player, voices, plug-in, MIDI.

#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackNoteColumnPlayer.h"
#include "tests/player/PlayerSongRoutingTestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using PlayerSongQueriesTest = PlayerSongRoutingTest;
using TPairs = std::vector<TPlayerSong::TNoteAndVelocity>;

TEST_F(PlayerSongQueriesTest, SendTracksAndTracksPastTheMasterAnswerNothing) {
  TPlayerEngine& engine = Build();
  TPlayerSong& song = engine.PlayerSong();
  ASSERT_EQ(song.MasterTrackIndex(), 2);
  ASSERT_TRUE(song.Track(3)->IsSendTrack());
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    song.TriggerNoteOn(2, 0, 60, 0, -1, 1.0f, 0.5f, -1, false, false);
    // Notes addressed to the send track's columns go nowhere.
    song.TriggerNoteOn(3, 0, 60, 0, -1, 1.0f, 0.5f, -1, false, false);
  }
  EXPECT_TRUE(song.IsTrackPlaying(2));
  EXPECT_TRUE(song.IsColumnSounding(2, 0));
  for (const int track : {3, 4, -1}) {
    EXPECT_FALSE(song.IsTrackPlaying(track)) << track;
    EXPECT_FALSE(song.IsColumnPlaying(track, 0)) << track;
    EXPECT_FALSE(song.IsColumnBusy(track, 0)) << track;
    EXPECT_FALSE(song.MidiSlotHoldsNote(track, 0, -1)) << track;
    EXPECT_FALSE(song.PluginSlotHoldsNote(track, 0, -1)) << track;
    EXPECT_FALSE(song.IsPhrasePreviewPlaying(track)) << track;
    std::vector<int32_t> lines;
    EXPECT_TRUE(song.PhrasePlayPositions(lines, track, 2, 0).empty()) << track;
  }
  EXPECT_FALSE(song.IsColumnPlaying(0, 12));
  EXPECT_FALSE(song.IsColumnPlaying(0, -1));
}

TEST_F(PlayerSongQueriesTest, AMidiNoteInOneColumnKeepsTheTrackPlaying) {
  TPlayerEngine& engine = Build();
  TPlayerSong& song = engine.PlayerSong();
  EXPECT_FALSE(song.IsTrackPlaying(1));
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    song.MidiNoteOn(0, 1, 3, -1, -1, 60, 100, -1, false);
  }
  EXPECT_TRUE(song.MidiSlotHoldsNote(1, 3, -1));
  EXPECT_FALSE(song.MidiSlotHoldsNote(1, 2, -1));
  EXPECT_FALSE(song.IsColumnSounding(1, 3));
  EXPECT_TRUE(song.IsColumnPlaying(1, 3));
  EXPECT_TRUE(song.IsTrackPlaying(1));
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    song.MidiNoteOff(1, 3, -1, -1, false);
    // A plug-in note alone plays too; a key played on the direct sample player as well.
    song.PluginNoteOn(1, 0, 4, -1, -1, 60, 100, -1, false);
  }
  EXPECT_FALSE(song.MidiSlotHoldsNote(1, 3, -1));
  EXPECT_TRUE(song.PluginSlotHoldsNote(0, 4, -1));
  EXPECT_FALSE(song.PluginSlotHoldsNote(1, 4, -1));
  EXPECT_TRUE(song.IsTrackPlaying(0));
  EXPECT_FALSE(song.IsTrackPlaying(1));
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    song.TriggerKeyNoteOn(1, 40, 0, 0, 1.0f, 0.5f, false, false);
  }
  EXPECT_TRUE(song.IsTrackPlaying(1));
  EXPECT_TRUE(song.IsSamplePlaying(0, 0));
  EXPECT_FALSE(song.IsSamplePlaying(0, 1));
  EXPECT_FALSE(song.IsSamplePlaying(2, 0));
  // The snapshot of every sample agrees with the single queries and keeps the list's size.
  std::vector<bool> sounding(3, true);
  EXPECT_EQ(song.PlayingSamplesOfInstrument(sounding, 0), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(song.PlayingSamplesOfInstrument(sounding, 2), (std::vector<bool>{false, false, false}));
  std::vector<bool> none;
  EXPECT_TRUE(song.PlayingSamplesOfInstrument(none, 0).empty());
}

TEST_F(PlayerSongQueriesTest, PhrasePositionsListTheLinesOfThePlayersOfThePhrase) {
  TPlayerEngine& engine = Build();
  TPlayerSong& song = engine.PlayerSong();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    song.TriggerNoteOn(1, 2, 48, 2, -1, 1.0f, 0.5f, -1, false, false);
    // Columns 5 and 7 start phrase 0 at lines 3 and 0.
    for (const auto& [column, line] : {std::pair{5, 3}, std::pair{7, 0}}) {
      song.Track(1)->ColumnPlayer(column)->TriggerPhraseNoteOn({.mInstrument = 2,
                                                                .mInstrumentByte = 2,
                                                                .mVolumeGiven = false,
                                                                .mPanningGiven = false,
                                                                .mLineOffset = line,
                                                                .mPhraseValue = 1},
                                                               -1);
    }
    song.Track(1)->ColumnPlayer(2)->Stop();
  }
  std::vector<int32_t> lines;
  EXPECT_EQ(song.PhrasePlayPositions(lines, 1, 2, 0), (std::vector<int32_t>{3, 0}));
  lines.clear();
  EXPECT_TRUE(song.PhrasePlayPositions(lines, 1, 2, 1).empty());
  EXPECT_TRUE(song.PhrasePlayPositions(lines, 1, 0, 0).empty());
  EXPECT_TRUE(song.IsPhrasePlaying(2, 0));
  EXPECT_FALSE(song.IsPhrasePlaying(2, 1));
  EXPECT_TRUE(song.IsColumnBusy(1, 5));
  EXPECT_FALSE(song.IsColumnBusy(1, 2));
  EXPECT_FALSE(song.IsPhrasePreviewPlaying(1));
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    song.StartPhrasePreview(2, 0, 48, 0, 0);
  }
  EXPECT_TRUE(song.IsPhrasePreviewPlaying(0));
  EXPECT_EQ(song.Track(0)->ColumnPlayer(11)->Kind(), TPlayerTrackNoteColumnPlayer::kKindPreview);
  // All tracks under one take of the lock, in track order.
  lines.clear();
  EXPECT_EQ(song.AllPhrasePlayPositions(lines, 2, 0), (std::vector<int32_t>{0, 3, 0}));
  lines.clear();
  EXPECT_TRUE(song.AllPhrasePlayPositions(lines, 2, 1).empty());
  // Every phrase of the instrument at once, as (phrase, line) pairs in track order.
  std::vector<std::pair<int, int32_t>> pairs{{9, 9}};
  EXPECT_EQ(song.InstrumentPhrasePlayPositions(pairs, 2),
            (std::vector<std::pair<int, int32_t>>{{0, 0}, {0, 3}, {0, 0}}));
  EXPECT_TRUE(song.InstrumentPhrasePlayPositions(pairs, 0).empty()) << "another instrument, and the list cleared";
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    song.StopPhrasePreview(0);
    song.Track(1)->ColumnPlayer(5)->Stop();
    song.Track(1)->ColumnPlayer(7)->Stop();
  }
  EXPECT_FALSE(song.IsPhrasePreviewPlaying(0));
  EXPECT_FALSE(song.IsPhrasePlaying(2, 0));
}

TEST_F(PlayerSongQueriesTest, APhrasePreviewStartsAtTheSampleStartItIsGiven) {
  TPlayerEngine& engine = Build();
  TPlayerSong& song = engine.PlayerSong();
  std::vector<int32_t> lines;
  for (const auto& [sampleStart, line] : {std::pair{3, 3}, std::pair{0, 0}}) {
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      song.StartPhrasePreview(2, 0, 48, 0, sampleStart);
    }
    lines.clear();
    EXPECT_EQ(song.PhrasePlayPositions(lines, 0, 2, 0), std::vector<int32_t>{line}) << sampleStart;
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      song.Track(0)->ColumnPlayer(11)->Stop();
    }
  }
}

TEST_F(PlayerSongQueriesTest, SamplePositionsOfASampleTheInstrumentLacksAreEmpty) {
  TPlayerEngine& engine = Build();
  TPlayerSong& song = engine.PlayerSong();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    song.TriggerNoteOn(0, 0, 60, 0, 0, 1.0f, 0.5f, -1, false, false);
  }
  std::vector<uint64_t> positions;
  for (const auto& [instrument, sample] : {std::pair{0, 1}, std::pair{0, -1}, std::pair{9, 0}, std::pair{-1, 0}}) {
    EXPECT_TRUE(song.SamplePlayPositions(positions, instrument, sample).empty()) << instrument << " " << sample;
  }
}

TEST_F(PlayerSongQueriesTest, SampleEditorPositionsAreTheVoicesFramesWithTheirChannel) {
  TPlayerEngine& engine = Build();
  TPlayerSong& song = engine.PlayerSong();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    song.TriggerNoteOn(0, 0, 60, 0, 0, 1.0f, 0.5f, -1, false, false);
  }
  std::vector<uint64_t> fixed;
  std::vector<TPlayerSong::TSamplePlayPosition> frames;
  song.SamplePlayPositions(fixed, 0, 0);
  song.GetSamplePlayPositions(frames, 0, 0);
  ASSERT_FALSE(frames.empty());
  ASSERT_EQ(frames.size(), fixed.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(uint64_t(frames[i].mFrame), fixed[i] >> 32);
    // A centred voice sounds on both channels.
    EXPECT_NE(frames[i].mChannel, 0.0f);
    EXPECT_NE(frames[i].mChannel, 1.0f);
  }
  frames.clear();
  EXPECT_TRUE(song.GetSamplePlayPositions(frames, 0, 1).empty());
  EXPECT_TRUE(song.GetSamplePlayPositions(frames, 9, 0).empty());
}

TEST_F(PlayerSongQueriesTest, PlayingNotesComeAsColumnPlayerVoicesPluginAndMidiPerColumn) {
  TPlayerEngine& engine = Build();
  TPlayerSong& song = engine.PlayerSong();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // Column 1 of track 0: the instrument's voices and its MIDI note; column 0 of track 1:
    // its plug-in note only (instrument 0 has no plug-in: the slot is written directly).
    song.TriggerNoteOn(0, 1, 60, 0, -1, 0.5f, 0.5f, -1, false, false);
    song.Track(1)->PluginDevicePlayer()->AddAliasEntry(0);
    TPlayerTrackPluginDevicePlayer::TSlot& slot =
        song.Track(1)->PluginDevicePlayer()->FindEntry(0)->mSlots[TPlayerTrackPluginDevicePlayer::SlotIndex(0, -1)];
    slot.mKey = 62;
    slot.mNote = 62;
    slot.mVelocity = 90;
    // The phrase instrument's column player plays its note.
    song.TriggerNoteOn(1, 3, 50, 2, -1, 1.0f, 0.5f, -1, false, false);
  }
  TPairs notes;
  EXPECT_EQ(song.PlayingNotesOfInstrument(notes, 0), (TPairs{{60, 63}, {60, 64}, {62, 90}}));
  EXPECT_TRUE(song.ColumnPlaysInstrument(1, 0, 0));
  EXPECT_FALSE(song.ColumnPlaysInstrument(1, 1, 0));
  notes.clear();
  EXPECT_EQ(song.PlayingNotesOfInstrument(notes, 2), (TPairs{{50, 127}}));
  notes.clear();
  EXPECT_TRUE(song.PlayingNotesOfInstrument(notes, 3).empty());
}
