// A note column's notes over a fake song side and instruments: the slots a new note takes and
// the voices it steals by engine version, line note-ons (volume memory, glides on their own
// instrument only), glides and retriggers without a voice, mute groups, one-shot samples and
// note-off layers, delays and the pending counters, the pitch of a rendered note, the column's
// volume, panning, direction and retrigger offset on the sounding note, and the audio path
// without allocation.

#include "model/instrument/SampleSplitMapping.h"
#include "tests/player/voices/NoteColumnVoicesFixture.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <vector>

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

TEST_F(NoteColumnVoicesTest, GlidesWithoutAVoiceAndRetriggersWithoutANoteStartNothing) {
  AddSample(0, 200000);
  Start();
  const TScopedThreadRole audio(kThreadRoleAudio);
  TPlayerNoteColumn::TNoteOn glide;
  glide.mNote = 60;
  glide.mNoteByte = 60;
  glide.mGlide = true;
  Column().TriggerSampleNoteOn(glide, -1, false);
  EXPECT_EQ(VoicesIn(TVoice::kStopped), TPlayerNoteColumn::kVoiceCount);
  // With compensation the glide becomes a plain note.
  Column().TriggerSampleNoteOn(glide, -1, true);
  EXPECT_EQ(VoicesIn(TVoice::kPlaying), 1);
  Column().KillAll();
  // Retriggers: an OFF never, an empty note only onto a held voice.
  Line(TPlayerNoteColumn::kNoteOff, 0, 1.0f, kVoicesEmptyField, false, true);
  Line(TPlayerNoteColumn::kEmptyNote, 0, 1.0f, kVoicesEmptyField, false, true);
  EXPECT_EQ(VoicesIn(TVoice::kStopped), TPlayerNoteColumn::kVoiceCount);
  Line(48, 0);
  Line(TPlayerNoteColumn::kEmptyNote, 0, 1.0f, kVoicesEmptyField, false, true);
  EXPECT_EQ(VoicesIn(TVoice::kPlaying), 1);
  EXPECT_EQ(VoicesIn(TVoice::kStopped) + VoicesIn(TVoice::kPlaying), TPlayerNoteColumn::kVoiceCount - 1);
  // Bad input ends the trigger: a note above 119 without a current one, a foreign instrument.
  const int before = VoicesIn(TVoice::kStopped);
  Line(48, 7);
  Column().TriggerSampleNote(48, 0, 9, 1.0f, 0.5f, -1, false, true);
  EXPECT_EQ(VoicesIn(TVoice::kStopped), before);
}

TEST_F(NoteColumnVoicesTest, AMuteGroupLayerSoundsTogetherAndTheNextNoteOfTheGroupFadesIt) {
  AddSample(0, 200000).mMuteGroupIndex = 3;
  AddSample(1, 200000).mMuteGroupIndex = 3;
  AddSample(2, 200000);
  // Sample 2 lies on another key.
  mpDocument->SampleGenerator().Samples().At(2)->Mapping().mNoteStart = 100;
  Start();
  const TScopedThreadRole audio(kThreadRoleAudio);
  Line(48, 0);
  EXPECT_TRUE(Column().IsSampleSounding(0, 0));
  EXPECT_TRUE(Column().IsSampleSounding(0, 1));
  Render(128);
  // Another column of the track cuts the group as well; here the column plays it again.
  Column().TriggerExplicitSampleNoteOn(
      0,
      [] {
        TPlayerNoteColumn::TNoteOn noteOn;
        noteOn.mNote = 50;
        noteOn.mNoteByte = 50;
        noteOn.mInstrumentByte = 0;
        return noteOn;
      }(),
      -1, true);
  EXPECT_EQ(VoicesIn(TVoice::kFading), 2);
  EXPECT_EQ(VoicesIn(TVoice::kPlaying), 1);
  EXPECT_EQ(Column().Voice(VoiceOf(48, TVoice::kFading)).FadeSpeed(), 1);
}

TEST_F(NoteColumnVoicesTest, OneShotsSoundThroughAnOffAndEveryReleasedVoiceTriggersTheNoteOffLayer) {
  AddSample(0, 200000).mOneShotTrigger = true;
  AddSample(1, 200000);
  // Sample 2 is the note-off layer.
  AddSample(2, 200000).Mapping().mLayer.SetEnumValue(TInstrumentTypes::kSampleSplitNoteOffLayer);
  Start();
  const TScopedThreadRole audio(kThreadRoleAudio);
  Line(48, 0);
  ASSERT_EQ(VoicesIn(TVoice::kPlaying), 2);
  Column().TriggerNoteOff(-1, 127);
  // The one-shot plays on, the other is released; each released voice started the layer.
  EXPECT_TRUE(Column().IsSampleSounding(0, 0));
  EXPECT_EQ(Column().Voice(VoiceOf(48, TVoice::kPlaying)).SampleIndex(), 0);
  int layers = 0;
  for (int voice = 0; voice < TPlayerNoteColumn::kVoiceCount; ++voice) {
    const TVoice& layer = Column().Voice(voice);
    if (layer.State() == TVoice::kReleased && layer.SampleIndex() == 2) {
      EXPECT_TRUE(layer.IsNoteOffLayer());
      ++layers;
    }
  }
  EXPECT_EQ(layers, 2);
  // A note stop releases the one-shot too.
  Column().StopNotes(-1, -1, true);
  EXPECT_EQ(VoiceOf(48, TVoice::kPlaying), -1);
}

TEST_F(NoteColumnVoicesTest, DelaysScheduleAtTheirLineFractionAndThePendingCountersAlwaysReturnToZero) {
  AddSample(0, 200000);
  Start();
  const TScopedThreadRole audio(kThreadRoleAudio);
  mSong.mVoice.mSamplesPerLine = 1024.0;
  Line(48, 0, 1.0f, kVoicesEmptyField, false, false, 0x80);
  EXPECT_EQ(Column().PendingNoteOns(), 1);
  EXPECT_TRUE(Column().IsNoteHeld());
  EXPECT_TRUE(Column().IsActive());
  Render(511);
  EXPECT_EQ(VoicesIn(TVoice::kPlaying), 0);
  Render(2);
  EXPECT_EQ(VoicesIn(TVoice::kPlaying), 1);
  EXPECT_EQ(Column().PendingNoteOns(), 0);
  // Half a line later the note-off comes; stops count until they run.
  Column().ReleaseNotes(-1, 0x80, false);
  Column().CutNotes(-1, 0x40, false);
  EXPECT_EQ(Column().PendingStops(), 2);
  EXPECT_FALSE(Column().IsNoteHeld());
  Render(300);
  EXPECT_EQ(Column().PendingStops(), 1);
  // Dropped unrun: the counter falls all the same.
  Column().ClearScheduledCommands();
  EXPECT_EQ(Column().PendingStops(), 0);
  // A removed instrument's later note-on goes.
  Line(50, 0, 1.0f, kVoicesEmptyField, false, false, 0x40);
  Column().TriggerSamplePreview(52, 0, 0, 1.0f, 0.5f, 0, false, false, 0x40, false);
  EXPECT_EQ(Column().PendingNoteOns(), 2);
  Column().OnInstrumentRemoved(0);
  EXPECT_EQ(Column().PendingNoteOns(), 0);
  Render(1024);
  EXPECT_EQ(VoiceOf(50, TVoice::kPlaying), -1);
  EXPECT_EQ(VoiceOf(52, TVoice::kPlaying), -1);
}

TEST_F(NoteColumnVoicesTest, AnOctaveAboveTheBaseNotePlaysTwiceTheFrequency) {
  AddSample(0, 200000, 1000.0);
  Start();
  const TScopedThreadRole audio(kThreadRoleAudio);
  ASSERT_EQ(mSong.PlayerSampleRate(), 44100);
  Line(60, 0);
  std::vector<float> played;
  for (int block = 0; block < 16; ++block) {
    ASSERT_TRUE(Render(256));
    played.insert(played.end(), mLeft.begin(), mLeft.begin() + 256);
  }
  // Rising zero crossings after the first block count the periods.
  int crossings = 0;
  for (std::size_t frame = 257; frame < played.size(); ++frame) {
    crossings += played[frame - 1] < 0.0f && played[frame] >= 0.0f ? 1 : 0;
  }
  const double seconds = (played.size() - 257) / 44100.0;
  EXPECT_NEAR(crossings / seconds, 2000.0, 40.0);
}

TEST_F(NoteColumnVoicesTest, StealingNoteOffLayersRenderingAndStopsAllocateNothing) {
  AddSample(0, 200000);
  AddSample(1, 200000).Mapping().mLayer.SetEnumValue(TInstrumentTypes::kSampleSplitNoteOffLayer);
  Start();
  const TScopedThreadRole audio(kThreadRoleAudio);
  // Warm up: every voice has played once.
  for (int note = 0; note < 14; ++note) {
    Line(40 + note, 0);
    Render(64);
  }
  Column().KillAll();
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  {
    const AllocationTrap::TScopedRealtimeThread realtime;
    for (int note = 0; note < 16; ++note) {
      Line(40 + note, 0);
      Render(64);
    }
    Column().TriggerNoteOff(-1, 127);
    Render(256);
    Column().StopAll();
    Render(256);
  }
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
}

TEST_F(NoteColumnVoicesTest, ColumnVolumePanningDirectionAndTheRetriggerOffsetActOnTheSoundingNote) {
  AddSample(0, 10000);
  Start();
  const TScopedThreadRole audio(kThreadRoleAudio);
  mSong.mVoice.mSamplesPerLine = 1024.0;
  Line(48, 0);
  TVoice& voice = Column().Voice(Column().CurrentVoice());
  Column().SetColumnVolume(0.25f, -1);
  EXPECT_FLOAT_EQ(Column().NoteVolume(), 0.25f);
  EXPECT_FLOAT_EQ(voice.VolumeTarget(), 0.25f);
  Column().SetColumnPanning(0.75f, -1);
  EXPECT_FLOAT_EQ(voice.PanningTarget(), 0.75f);
  // Later in the line: the command waits for its sample.
  Column().SetColumnVolume(0.5f, 0x40);
  Render(255);
  EXPECT_FLOAT_EQ(voice.VolumeTarget(), 0.25f);
  Render(2);
  EXPECT_FLOAT_EQ(voice.VolumeTarget(), 0.5f);
  // A quarter into the sample: a retrigger without an offset starts there again.
  Render(2500 - 257);
  Column().MemorizeRetriggerOffset(-1);
  EXPECT_EQ(Column().RetriggerOffset(), 64);
  Line(TPlayerNoteColumn::kEmptyNote, TPlayerNoteColumn::kEmptyInstrument, 1.0f, kVoicesEmptyField, false, true);
  EXPECT_EQ(Column().Voice(Column().CurrentVoice()).ReadState().mPosition >> 32, 2500u);
  Column().ResetRetriggerOffset(-1);
  EXPECT_EQ(Column().RetriggerOffset(), -1);
  // Backwards from the middle.
  Column().SetPlayingDirectionAndOffset(true, 128, -1);
  const TVoice& played = Column().Voice(Column().CurrentVoice());
  EXPECT_TRUE(played.ReadState().mBackwards);
  EXPECT_EQ(played.ReadState().mPosition >> 32, 5000u);
}

TEST_F(NoteColumnVoicesTest, LineNoteOnsKeepOrResetTheNoteVolumeAndGlideOnlyOnTheirInstrument) {
  AddSample(0, 200000);
  Start();
  AddSecondInstrument(50000);
  const TScopedThreadRole audio(kThreadRoleAudio);
  Line(48, 0, 0.5f);
  EXPECT_FLOAT_EQ(Column().NoteVolume(), 0.5f);
  // No instrument and an empty volume field: the note keeps the column's note volume.
  Line(50, TPlayerNoteColumn::kEmptyInstrument, 1.0f);
  EXPECT_FLOAT_EQ(Column().NoteVolume(), 0.5f);
  EXPECT_FLOAT_EQ(Column().Voice(Column().CurrentVoice()).Volume(), 0.5f);
  // A volume value in the field counts even without an instrument.
  Line(52, TPlayerNoteColumn::kEmptyInstrument, 0.25f, MakeCharacterPair('2', '0'));
  EXPECT_FLOAT_EQ(Column().Voice(Column().CurrentVoice()).Volume(), 0.25f);
  // With an instrument the given (default) volume replaces it.
  Line(53, 0, 1.0f);
  EXPECT_FLOAT_EQ(Column().NoteVolume(), 1.0f);
  EXPECT_FLOAT_EQ(Column().Voice(Column().CurrentVoice()).Volume(), 1.0f);

  // A glide on the same instrument moves the sounding voice; on another it is a new note whose
  // new note action releases the old one.
  const int held = Column().CurrentVoice();
  Line(55, 0, 1.0f, kVoicesEmptyField, true);
  EXPECT_EQ(VoicesIn(TVoice::kPlaying), 1);
  EXPECT_EQ(Column().Voice(held).State(), TVoice::kPlaying);
  EXPECT_DOUBLE_EQ(Column().Voice(held).TargetPitch(), Column().Voice(held).BasePitch() + 2.0);
  Line(55, 1, 1.0f, kVoicesEmptyField, true);
  EXPECT_NE(Column().CurrentVoice(), held);
  EXPECT_EQ(Column().Voice(Column().CurrentVoice()).InstrumentIndex(), 1);
  EXPECT_EQ(Column().Voice(Column().CurrentVoice()).State(), TVoice::kPlaying);
  EXPECT_NE(Column().Voice(held).State(), TVoice::kPlaying);
}

TEST_F(NoteColumnVoicesTest, ALiveVelocityReachesTheVoiceAsItsNumberAndALineCellIsReadForItsLevel) {
  AddSample(0, 200000);
  Start();
  const TScopedThreadRole audio(kThreadRoleAudio);
  // Live notes: velocities between MIDI steps (0.5 lies between 63/127 and 64/127) reach the
  // voice unrounded, with the panning as given.
  for (const float velocity : {0.5f, 0.3f, 1.0f / 3.0f, 0.999f}) {
    Column().TriggerSampleNote(48, 0, -1, velocity, 0.25f, -1, false, false);
    const TVoice& voice = Column().Voice(Column().CurrentVoice());
    EXPECT_EQ(Column().NoteVolume(), velocity);
    EXPECT_EQ(voice.Volume(), velocity);
    EXPECT_FLOAT_EQ(voice.PanningTarget(), 0.25f);
  }
  // A line note without an instrument: its cell's two characters decide whether it gives a
  // level (hex up to 80) or keeps the note volume (above 80, empty, a volume column command).
  struct TCellCase {
    char mFirst;
    char mSecond;
    float mVolume;
  };
  const TCellCase cells[] = {{'2', '0', 0.25f}, {'8', '0', 0.25f}, {'8', '1', 0.5f},
                             {'F', 'F', 0.5f},  {'I', '3', 0.5f},  {'G', '0', 0.5f}};
  for (const TCellCase& cell : cells) {
    Line(48, 0, 0.5f);
    Line(50, TPlayerNoteColumn::kEmptyInstrument, 0.25f, MakeCharacterPair(cell.mFirst, cell.mSecond));
    EXPECT_FLOAT_EQ(Column().Voice(Column().CurrentVoice()).Volume(), cell.mVolume) << cell.mFirst << cell.mSecond;
  }
  // The panning cell is read the same way.
  Column().TriggerNoteOn(48, 0, 1.0f, kVoicesEmptyField, 0.75f, kVoicesEmptyField, -1, -1, false, false, -1, false);
  Column().TriggerNoteOn(50, TPlayerNoteColumn::kEmptyInstrument, 1.0f, kVoicesEmptyField, 0.25f, kVoicesEmptyField,
                         -1, -1, false, false, -1, false);
  EXPECT_FLOAT_EQ(Column().Voice(Column().CurrentVoice()).PanningTarget(), 0.75f);
  Column().TriggerNoteOn(52, TPlayerNoteColumn::kEmptyInstrument, 1.0f, kVoicesEmptyField, 0.25f,
                         MakeCharacterPair('2', '0'), -1, -1, false, false, -1, false);
  EXPECT_FLOAT_EQ(Column().Voice(Column().CurrentVoice()).PanningTarget(), 0.25f);
}
