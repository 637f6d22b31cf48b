// A note column's voice allocation over a fake voice context and instrument: the slots a new
// note takes and the voices it steals, by engine version.

#include "tests/player/voices/NoteColumnVoicesFixture.h"

#include <gtest/gtest.h>

TEST_F(NoteColumnVoicesTest, ThirteenSlotsStealTheOldestAheadOfNeed) {
  // New notes leave the sounding ones alone.
  AddSample(0, 200000).mNewNoteAction.SetEnumValue(TInstrumentTypes::kSampleNewNoteActionNone);
  Start(6);
  const TScopedThreadRole audio(kThreadRoleAudio);
  // Twelve notes, each older than the next.
  for (int note = 0; note < 12; ++note) {
    Line(40 + note, 0);
    Render(256);
  }
  EXPECT_EQ(VoicesIn(TVoice::kPlaying), 12);
  // The 13th takes the last idle slot and the oldest (note 40) fades out at speed 1.
  Line(60, 0);
  EXPECT_EQ(VoicesIn(TVoice::kStopped), 0);
  const int oldest = VoiceOf(40, TVoice::kFading);
  ASSERT_GE(oldest, 0);
  EXPECT_EQ(Column().Voice(oldest).FadeSpeed(), 1);
  EXPECT_NE(VoiceOf(60, TVoice::kPlaying), -1);
  Render(64);
  // The 14th reuses the fading voice and fades the next oldest.
  Line(61, 0);
  EXPECT_EQ(VoiceOf(61, TVoice::kPlaying), oldest);
  EXPECT_NE(VoiceOf(41, TVoice::kFading), -1);
  EXPECT_EQ(VoiceOf(40, TVoice::kFading), -1);
}

TEST_F(NoteColumnVoicesTest, SevenSlotsBelowVersionFiveStealTheQuietest) {
  AddSample(0, 200000).mNewNoteAction.SetEnumValue(TInstrumentTypes::kSampleNewNoteActionNone);
  Start(4);
  const TScopedThreadRole audio(kThreadRoleAudio);
  const float volumes[] = {0.9f, 0.8f, 0.3f, 0.7f, 0.6f, 0.5f};
  for (int note = 0; note < 6; ++note) {
    Line(40 + note, 0, volumes[note]);
    Render(256);
  }
  EXPECT_EQ(VoicesIn(TVoice::kPlaying), 6);
  Line(60, 0);
  // The seventh slot was idle; the quietest (note 42) fades; slots 7..12 stay unused.
  EXPECT_NE(VoiceOf(42, TVoice::kFading), -1);
  EXPECT_EQ(VoicesIn(TVoice::kPlaying), 6);
  EXPECT_EQ(VoicesIn(TVoice::kStopped), TPlayerNoteColumn::kVoiceCount - 7);
  for (int slot = 7; slot < TPlayerNoteColumn::kVoiceCount; ++slot) {
    EXPECT_EQ(Column().Voice(slot).State(), TVoice::kStopped) << slot;
  }
}
