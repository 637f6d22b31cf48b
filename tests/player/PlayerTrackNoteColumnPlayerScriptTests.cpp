// The note column phrase player running a "Script" phrase over the stand-in library: the
// script's notes reach the phrase columns at their sample offsets (254 keeps its column
// empty, 255 releases), transposed with key tracking; a recompiled script stops the phrase
// columns' notes; relocation seeks the script; stopping the phrase gives its processor back;
// playing a script phrase allocates nothing once it runs.

#include "model/instrument/KorvaneInstrument.h"
#include "model/pattern/CharacterPair.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/phrase/InstrumentPhraseMap.h"
#include "model/phrase/InstrumentPhraseScriptDevice.h"
#include "model/phrase/InstrumentPhraseTriggerOptions.h"
#include "model/phrase/MotivixTypes.h"
#include "player/song/PlayerPhraseScriptProcessorPool.h"
#include "player/phrases/PlayerPhraseScriptProcessor.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackNoteColumnPlayer.h"
#include "player/voices/PlayerNoteColumn.h"
#include "tests/player/MotivixStandInSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/player/PlayerTrackNoteColumnPlayerTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TMotivixNoteEvent BatchNote(uint8_t note, float volume = 1.0f, float panning = 0.0f, float delay = 0.0f) {
  TMotivixNoteEvent event{};
  event.mNote = note;
  event.mInstrument = -1;
  event.mVolume = volume;
  event.mPanning = panning;
  event.mDelay = delay;
  return event;
}

class PlayerTrackNoteColumnPlayerScriptTest : public PlayerTrackNoteColumnPlayerTest {
protected:
  void SetUp() override {
    PlayerTrackNoteColumnPlayerTest::SetUp();
    mpLibrary = std::make_unique<TMotivixStandIn>();
    ASSERT_TRUE(mpLibrary->IsLoaded());
    mpLibrary->ResolveScript(mStandIn);
    // A C-4 of the sample advances one frame a sample.
    AddSample();
    mpPhrase = Generator().InsertPhrase(0);
    mpPhrase->mPlaybackMode.SetEnumValue(TInstrumentPhrase::kPlaybackModeScript);
    mpPhrase->ScriptDevice().SetParagraphs({TString(u"play()")});
    mpPhrase->ScriptDevice().CommitScript();
    Start();
  }
  void TearDown() override {
    // The processors give their instances back before the library goes.
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
    mpLibrary.reset();
    PlayerTrackNoteColumnPlayerTest::TearDown();
  }

  // The script phrase for the note, at once.
  void Trigger(int note) { PlayerTrackNoteColumnPlayerTest::Trigger(note, 1); }
  // Engine blocks of 256 frames: the phrase players run and the columns render.
  void RunBlocks(int blocks) {
    SetPairs(*mpEngine, 1, 1);
    TEngineTestChannels inputs(1, 256);
    TEngineTestChannels outputs(1, 256);
    for (int block = 0; block < blocks; ++block) {
      ProcessBlock(*mpEngine, inputs, outputs, 256, nullptr);
    }
  }
  void Commit(const char16_t* script) {
    mpPhrase->ScriptDevice().SetParagraphs({TString(script)});
    mpPhrase->ScriptDevice().CommitScript();
    PumpUntilIdle();
  }

  std::unique_ptr<TMotivixStandIn> mpLibrary;
  TMotivixStandInScript mStandIn;
  TInstrumentPhrase* mpPhrase = nullptr;
};

TEST_F(PlayerTrackNoteColumnPlayerScriptTest, AScriptPhrasePlaysTheScriptsNotesAtTheirOffsets) {
  // Column 0 at sample 100, column 2 at 1100 (1000 + half its 200-sample step), column 1 empty.
  const TMotivixNoteEvent first[] = {BatchNote(48), BatchNote(TPlayerPhraseScriptProcessor::kNoNote)};
  mStandIn.mAddBatch(100, 1000, first, 2);
  const TMotivixNoteEvent second[] = {BatchNote(TPlayerPhraseScriptProcessor::kNoNote),
                                      BatchNote(TPlayerPhraseScriptProcessor::kNoNote), BatchNote(48, 0.5f, 0.5f, 0.5f)};
  mStandIn.mAddBatch(1000, 200, second, 3);
  // Column 0 is released at 3000.
  const TMotivixNoteEvent off = BatchNote(TPlayerPhraseScriptProcessor::kNoteOff);
  mStandIn.mAddBatch(3000, 100, &off, 1);
  Trigger(48);
  ASSERT_TRUE(Player().PlaysScriptPhrase());
  ASSERT_NE(Player().ScriptProcessor(), nullptr);
  EXPECT_TRUE(Player().ScriptProcessor()->HasInstance());

  RunBlocks(8);
  EXPECT_EQ(Player().ScriptPosition(), 1000);
  const TPlayerNoteColumn& column0 = *Player().PhraseColumn(0);
  const TPlayerNoteColumn& column2 = *Player().PhraseColumn(2);
  EXPECT_TRUE(column0.IsNoteHeld());
  EXPECT_FALSE(Player().PhraseColumn(1)->IsActive());
  EXPECT_TRUE(column2.IsNoteHeld());
  EXPECT_EQ(column0.CurrentNote(), 48);
  EXPECT_NEAR(static_cast<double>(VoicePosition(0)), 2048 - 100, 1.0);
  EXPECT_NEAR(static_cast<double>(VoicePosition(2)), 2048 - 1100, 1.0);
  // Volume and panning reach the column as the characters of a line would.
  EXPECT_NEAR(column2.CurrentVelocity(), 0.5 * 127.0, 1.0);

  RunBlocks(8);
  EXPECT_FALSE(column0.IsNoteHeld());
  EXPECT_TRUE(column2.IsNoteHeld());
  EXPECT_EQ(Player().ScriptProcessor()->Position(), 4096);
}

TEST_F(PlayerTrackNoteColumnPlayerScriptTest, TheScriptsNotesVolumesAndPanningsAreClampedIntoTheirRanges) {
  // Column 0 above every range, column 1 below.
  const TMotivixNoteEvent notes[] = {BatchNote(127, 2.0f, 3.0f), BatchNote(48, -1.0f, -3.0f)};
  mStandIn.mAddBatch(10, 100, notes, 2);
  Trigger(48);
  RunBlocks(2);
  const TPlayerNoteColumn& high = *Player().PhraseColumn(0);
  const TPlayerNoteColumn& low = *Player().PhraseColumn(1);
  EXPECT_EQ(high.CurrentNote(), 119);
  EXPECT_EQ(high.CurrentVelocity(), 127);
  EXPECT_FLOAT_EQ(high.Voice(high.CurrentVoice()).Panning(), 1.0f);
  EXPECT_EQ(low.CurrentNote(), 48);
  EXPECT_EQ(low.CurrentVelocity(), 0);
  EXPECT_FLOAT_EQ(low.Voice(low.CurrentVoice()).Panning(), 0.0f);
}

TEST_F(PlayerTrackNoteColumnPlayerScriptTest, TransposeKeyTrackingMovesTheScriptsNotes) {
  mpPhrase->TriggerOptions().mKeyTracking.SetEnumValue(TInstrumentTypes::kPhraseKeyTrackingTranspose);
  PumpUntilIdle();
  const TMotivixNoteEvent note = BatchNote(60);
  mStandIn.mAddBatch(10, 100, &note, 1);
  Trigger(mpPhrase->TriggerOptions().mBaseNote.Value() + 5);
  Process(256);
  EXPECT_EQ(Player().PhraseColumn(0)->CurrentNote(), 65);
}

TEST_F(PlayerTrackNoteColumnPlayerScriptTest, ARecompiledScriptStopsThePhraseColumnsAndRelocationSeeks) {
  const TMotivixNoteEvent note = BatchNote(48);
  mStandIn.mAddBatch(10, 100, &note, 1);
  Trigger(48);
  Process(1024);
  ASSERT_TRUE(Player().PhraseColumn(0)->IsNoteHeld());
  Commit(u"play(again)");
  EXPECT_EQ(mStandIn.mInstancesMade(), 2);
  EXPECT_FALSE(Player().PhraseColumn(0)->IsNoteHeld());
  EXPECT_EQ(mStandIn.mInstancePosition(), 1024);
  EXPECT_TRUE(Player().IsPlaying());

  // One beat: the song's 4 lines of 6000 samples.
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Player().RelocateToBeatPosition(1.0, -1);
  }
  EXPECT_EQ(Player().ScriptPosition(), 24000);
  EXPECT_EQ(mStandIn.mInstancePosition(), 24000);
  EXPECT_EQ(mStandIn.mInstancesMade(), 3);

  // A note-off ends the phrase: the processor goes back to the pool with its instance.
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Player().TriggerNoteOff(-1, 127);
  }
  EXPECT_EQ(Player().ScriptProcessor(), nullptr);
  EXPECT_EQ(mStandIn.mInstancesLive(), 0);
  EXPECT_EQ(mpEngine->PlayerSong().PhraseScriptProcessorPool().BlocksInUse(), 0);
}

TEST_F(PlayerTrackNoteColumnPlayerScriptTest, PlayingAScriptPhraseAllocatesNothing) {
  const TMotivixNoteEvent notes[] = {BatchNote(48), BatchNote(TPlayerPhraseScriptProcessor::kNoNote), BatchNote(52)};
  const TMotivixNoteEvent off[] = {BatchNote(TPlayerPhraseScriptProcessor::kNoteOff)};
  for (uint64_t time = 0; time < 40000; time += 2000) {
    mStandIn.mAddBatch(time, 1000, notes, 3);
    mStandIn.mAddBatch(time + 1000, 1000, off, 1);
  }
  // The first run takes the phrase columns and warms the command pool.
  Trigger(48);
  Process(8192);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Player().TriggerNoteOff(-1, 127);
  }
  Process(1024);
  const int64_t allocations = AudioRoleAllocations([&] {
    Player().TriggerPhraseNoteOn({.mInstrument = mInstrument,
                                  .mInstrumentByte = mInstrument,
                                  .mVolumeGiven = false,
                                  .mPanningGiven = false,
                                  .mPhraseValue = 1},
                                 -1);
    for (int block = 0; block < 16; ++block) {
      Player().Process(512);
    }
    Player().RelocateToBeatPosition(0.5, -1);
    Player().Process(2048);
    Player().TriggerNoteOff(-1, 127);
  });
  EXPECT_EQ(allocations, 0);
}

}  // namespace
