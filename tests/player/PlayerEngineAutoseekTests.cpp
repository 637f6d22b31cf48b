/*
 * Drives the engine's autoseek from two sides: FindSeekStart is asked which earlier lines sounding
 * notes come from, and Seek runs a whole AutoseekSong and measures how many samples a column's
 * voices moved. Expected distances are written as counts of lines times LineSamples, so a failing
 * number can be read as lines gained or lost. Tests that edit the song after the engine exists
 * pump the queues before they search or seek again. Engine work on voices, chains and seeks is
 * done while the test thread holds the Audio role, and the role is given back before the queues
 * are pumped.
 */
#include "player/engine/PlayerEngineAutoseek.h"

#include "model/devices/Envelope.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/pattern/Pattern.h"
#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternSequence.h"
#include "model/pattern/PatternSequenceEntry.h"
#include "model/pattern/PatternTrack.h"
#include "model/pattern/PatternTrackAutomation.h"
#include "model/GlobalSongData.h"
#include "player/chains/DspDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/common/TickTimeCounter.h"
#include "player/engine/PlayerEngine.h"
#include "player/song/PlayerPatternTrack.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackNoteColumnPlayer.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kSeekRate = 44100;
constexpr uint8_t kSeekNote = 48;

}  // namespace

// One track "A" and one instrument whose only sample has data and autoseek on.
class PlayerEngineAutoseekTest : public PlayerEngineTest {
protected:
  void SetUp() override {
    PlayerEngineTest::SetUp();
    SetSongTiming(120.0f, 4);
    Devices().mSampleRate = kSeekRate;
    InsertTrack(Song(), 0, u"A");
    // The sequence tests put different patterns at different positions, so a second pattern must
    // exist; the loop appends just what the song lacks.
    while (Song().PatternPool().NumberOfPatterns() < 2) {
      Song().PatternPool().AppendPattern();
    }
    TKorvaneInstrument* instrument = AppendInstrument(Song(), u"Pad");
    mpSample = instrument->SampleGenerator().Samples().At(0);
    ASSERT_TRUE(mpSample->CreateSampleBuffer(1000, 1, 16, kSeekRate));
    mpSample->mAutoSeek = true;
  }

  // A note (or note-off) in a column of track 0 of a pattern, with an optional effect.
  void Put(int pattern, int row, int column, uint8_t note, TCharacterPair effect = 0, uint8_t value = 0) {
    // The line is read, changed and written back whole, so notes put earlier into other columns of
    // the same row survive. An effect of 0 means no effect, and the value is then ignored.
    TPatternTrack* track = Song().PatternPool().PatternAt(pattern)->Track(0);
    TPatternLine line = track->GetLine(row);
    line.SetNoteColumnNote(column, note);
    // Real notes name instrument 0, whose sample the autoseek depends on; a note-off starts no
    // sound and goes in without an instrument.
    if (note < TPatternLineNoteColumn::kNoteOff) {
      line.SetNoteColumnInstrument(column, 0);
    }
    if (effect != 0) {
      line.SetNoteColumnEffectNumber(column, effect);
      line.SetNoteColumnEffectValue(column, value);
    }
    track->SetLine(row, line, true);
  }
  // An effect in effect column 0 of a line of track 0.
  void PutEffect(int pattern, int row, TCharacterPair number, uint8_t value) {
    TPatternTrack* track = Song().PatternPool().PatternAt(pattern)->Track(0);
    TPatternLine line = track->GetLine(row);
    line.SetEffectColumnNumber(0, number);
    line.SetEffectColumnValue(0, value);
    track->SetLine(row, line, true);
  }
  TPlayerEngine& Start() {
    // The queues are drained before and after the engine is made, so that neither earlier song
    // edits nor work posted during set-up is still pending when a test seeks.
    PumpUntilIdle();
    TPlayerEngine& engine = MakeEngine();
    engine.SetSampleRate(kSeekRate);
    PumpUntilIdle();
    return engine;
  }
  // A full seek towards (position, line); answers what the column's voices were advanced by.
  // The pattern line processing does not start a column's sample voices itself yet, so the
  // column's note is started here, as the replay's first line would start it.
  static int64_t Seek(TPlayerEngine& engine, int position, int line, int column = 0) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    TPlayerTrackNoteColumnPlayer& player = *engine.PlayerSong().Track(0)->ColumnPlayer(column);
    player.MainVoiceSet().TriggerSampleNote(kSeekNote, 0, -1, 1.0f, 0.5f, -1, false, false);
    // The count is read after the trigger and subtracted at the end, so several seeks on one
    // engine each report their own advance and not a running total.
    const int64_t before = player.SeekAdvancedSamples();
    engine.Autoseek().RequestSeek();
    engine.Autoseek().AutoseekSong(position, line);
    return player.SeekAdvancedSamples() - before;
  }
  // At 120 BPM a line is 44100 * 60 / 120 / 4 = 5512.5 samples. The 4 has to match the second
  // argument of SetSongTiming in SetUp, or the expected distances no longer fit the song.
  static double LineSamples(float bpm) { return kSeekRate * 60.0 / bpm / 4.0; }

  TSample* mpSample = nullptr;
};

TEST_F(PlayerEngineAutoseekTest, ASoundingNoteIsAdvancedByTheLinesBeforeTheTarget) {
  struct SeekCase {
    float mBpm;
    int mTarget;
  };
  // Sixteen lines at 120 BPM are 88200 samples, while seven lines at 133 BPM are about 34815.8;
  // the fraction is why the comparison allows one sample. A target of 1 is the shortest replay, a
  // single line.
  for (const SeekCase& seek : {SeekCase{120.0f, 16}, SeekCase{100.0f, 16}, SeekCase{133.0f, 7}, SeekCase{120.0f, 1}}) {
    Song().GlobalSongData().mBeatsPerMin = seek.mBpm;
    Put(0, 0, 0, kSeekNote);
    TPlayerEngine& engine = Start();
    const int64_t advanced = Seek(engine, 0, seek.mTarget);
    EXPECT_NEAR(static_cast<double>(advanced), seek.mTarget * LineSamples(seek.mBpm), 1.0)
        << seek.mBpm << " " << seek.mTarget;
    // Once the seek has returned, the request is used up and the replay state is over, so nothing
    // is left to trigger a second seek.
    EXPECT_FALSE(engine.Autoseek().IsRequested());
    EXPECT_FALSE(engine.Autoseek().IsReplaying());
    TPlayerEngine::DestroyInstance();
  }
}

TEST_F(PlayerEngineAutoseekTest, TheReplayFollowsTheShuffle) {
  TGlobalSongData& data = Song().GlobalSongData();
  data.mShuffleIsActive = true;
  for (int slot = 0; slot < data.mShuffleAmounts.Count(); ++slot) {
    *data.mShuffleAmounts.At(slot) = 30;
  }
  Put(0, 0, 0, kSeekNote);
  TPlayerEngine& engine = Start();
  const TTickTimeCounter& counter = engine.TickTimeCounter();
  // With a factor of zero the shuffled and the straight line would be equally long, and the
  // comparisons below would prove nothing.
  ASSERT_NE(counter.ShuffleFactor(), 0.0);
  // An odd number of lines ends inside a shuffled pair: one line shortened or lengthened.
  const double firstLine = LineSamples(120.0f) * counter.FactorOfSlot(counter.ShuffleSlotOfLine(0, 4));
  EXPECT_NE(firstLine, LineSamples(120.0f));
  EXPECT_NEAR(static_cast<double>(Seek(engine, 0, 1)), firstLine, 1.0);
  // Over a full pair the shortening and the lengthening cancel out, so two lines come to 2 *
  // 5512.5 = 11025 samples whatever the shuffle amount.
  EXPECT_NEAR(static_cast<double>(Seek(engine, 0, 2)), 2 * LineSamples(120.0f), 1.0);
}

TEST_F(PlayerEngineAutoseekTest, WhatEndsOrContinuesTheSearchOfAColumn) {
  struct SearchNote {
    int mRow;
    int mColumn;
    uint8_t mNote;
    bool mGlide;
  };
  struct SearchCase {
    const char* mName;
    std::vector<SearchNote> mNotes;
    bool mFound;
    int mEarliest;
    int mLatest;
  };
  constexpr uint8_t kOff = TPatternLineNoteColumn::kNoteOff;
  const SearchCase cases[] = {
      {"plain note", {{0, 0, kSeekNote, false}}, true, 0, 0},
      {"note-off after it", {{0, 0, kSeekNote, false}, {8, 0, kOff, false}}, false, 0, 0},
      {"a later note hides it", {{0, 0, kSeekNote, false}, {8, 0, kSeekNote, false}}, true, 8, 8},
      {"a glide note continues to it", {{0, 0, kSeekNote, false}, {4, 0, kSeekNote, true}}, true, 0, 0},
      {"the target line's note is played", {{0, 0, kSeekNote, false}, {16, 0, kSeekNote, false}}, false, 0, 0},
      {"two columns", {{2, 0, kSeekNote, false}, {6, 1, kSeekNote, false}}, true, 2, 6},
      {"a hidden column is not read", {{3, 2, kSeekNote, false}}, false, 0, 0},
  };
  for (const SearchCase& search : cases) {
    for (const SearchNote& note : search.mNotes) {
      Put(0, note.mRow, note.mColumn, note.mNote, note.mGlide ? MakeCharacterPair('0', 'G') : 0, 0x20);
    }
    // Two visible columns are indices 0 and 1, which makes the note in column 2 of the last case a
    // hidden one.
    Song().Tracks().At(0)->mNumberOfVisibleNoteColumns = 2;
    TPlayerEngine& engine = Start();
    const TPlayerEngineAutoseek::TSeekStart start =
        engine.Autoseek().FindSeekStart(*engine.PlayerSong().Track(0), 0, 16, false);
    EXPECT_EQ(start.mFound, search.mFound) << search.mName;
    // Cases that expect nothing carry zeros for the lines; these are fillers and are not compared.
    if (search.mFound && start.mFound) {
      EXPECT_EQ(start.mEarliestLine, search.mEarliest) << search.mName;
      EXPECT_EQ(start.mLatestLine, search.mLatest) << search.mName;
    }
    TPlayerEngine::DestroyInstance();
    // Empty lines replace the notes of this case, otherwise they would still be in pattern 0 when
    // the next case searches it.
    for (const SearchNote& note : search.mNotes) {
      Song().PatternPool().PatternAt(0)->Track(0)->SetLine(note.mRow, TPatternLine(), true);
    }
  }
}

TEST_F(PlayerEngineAutoseekTest, ColumnsSoundingNowAreLeftAloneWhenOnlySilentOnesAreSought) {
  Put(0, 0, 0, kSeekNote);
  TPlayerEngine& engine = Start();
  TPlayerTrack& track = *engine.PlayerSong().Track(0);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // Starts the voice by hand, so column 0 is already sounding although no line has been played.
    // The inner scope ends the Audio role before the searches.
    track.ColumnPlayer(0)->MainVoiceSet().TriggerSampleNote(kSeekNote, 0, -1, 1.0f, 0.5f, -1, false,
                                                            false);
  }
  EXPECT_FALSE(engine.Autoseek().FindSeekStart(track, 0, 16, true).mFound);
  EXPECT_TRUE(engine.Autoseek().FindSeekStart(track, 0, 16, false).mFound);
}

TEST_F(PlayerEngineAutoseekTest, NothingIsSoughtForSamplesWithoutAutoseekOrData) {
  Put(0, 0, 0, kSeekNote);
  mpSample->mAutoSeek = false;
  TPlayerEngine& engine = Start();
  EXPECT_FALSE(engine.Autoseek().FindSeekStart(*engine.PlayerSong().Track(0), 0, 16, false).mFound);
  // Seek still starts a voice itself, so the zero means that a sounding voice was not advanced,
  // not that there was none to advance.
  EXPECT_EQ(Seek(engine, 0, 16), 0);
}

TEST_F(PlayerEngineAutoseekTest, ASpeedTimedSongIsNeverSought) {
  Song().GlobalSongData().mPlaybackEngineVersion = 2;
  Put(0, 0, 0, kSeekNote);
  TPlayerEngine& engine = Start();
  EXPECT_EQ(Seek(engine, 0, 16), 0);
  // The request is dropped even though no seek took place, so it does not stay pending.
  EXPECT_FALSE(engine.Autoseek().IsRequested());
}

TEST_F(PlayerEngineAutoseekTest, AMutedSequenceSlotEndsTheSearch) {
  TPatternSequence& sequence = Song().PatternSequence();
  sequence.SetSongLength(3);
  sequence.SetPatternAt(0, 0);
  sequence.SetPatternAt(1, 1);
  sequence.SetPatternAt(2, 1);
  Put(0, 0, 0, kSeekNote);
  TPlayerEngine& engine = Start();
  const int patternLines = Song().PatternPool().PatternAt(0)->NumberOfLines();
  // The note stands in pattern 0 at position 0 and nothing follows it, so it sounds through two
  // whole patterns and four more lines; patterns of 64 lines would give 132 lines.
  EXPECT_NEAR(static_cast<double>(Seek(engine, 2, 4)), (2 * patternLines + 4) * LineSamples(120.0f), 1.0);
  // Muting track 0 at position 1 puts a barrier between the target at position 2 and the note at
  // position 0, so the same search now finds nothing.
  sequence.EntryAt(1)->mMutedTracks.Append(0);
  PumpUntilIdle();
  EXPECT_FALSE(engine.Autoseek().FindSeekStart(*engine.PlayerSong().Track(0), 2, 4, false).mFound);
}

TEST_F(PlayerEngineAutoseekTest, BreaksAndLineDelaysMoveTheReplay) {
  TPatternSequence& sequence = Song().PatternSequence();
  sequence.SetSongLength(2);
  sequence.SetPatternAt(1, 1);
  Put(0, 0, 0, kSeekNote);
  // Line 1 breaks to line 4 of the next position.
  PutEffect(0, 1, MakeCharacterPair('Z', 'B'), 4);
  TPlayerEngine& engine = Start();
  // Lines 0 and 1, then 4 to 7 of the next pattern.
  EXPECT_NEAR(static_cast<double>(Seek(engine, 1, 8)), 6 * LineSamples(120.0f), 1.0);
  TPlayerEngine::DestroyInstance();

  PutEffect(0, 1, MakeCharacterPair('Z', 'D'), 2);
  TPlayerEngine& delayed = Start();
  // Line 1 plays three times.
  EXPECT_NEAR(static_cast<double>(Seek(delayed, 0, 4)), 6 * LineSamples(120.0f), 1.0);
}

TEST_F(PlayerEngineAutoseekTest, ATrackStateChangeSeeksOnlySilentColumnsUnlessAFullSeekIsPending) {
  TPlayerEngine& engine = Start();
  TPlayerEngineAutoseek& seek = engine.Autoseek();
  seek.RequestSeekOfSilentColumns();
  EXPECT_TRUE(seek.IsRequested());
  EXPECT_TRUE(seek.SeeksOnlySilentColumns());
  seek.ClearRequest();
  seek.RequestSeek();
  // The narrower request comes after the full one and must not weaken it; in the opposite case
  // above, with no full request pending, it does limit the seek to silent columns.
  seek.RequestSeekOfSilentColumns();
  EXPECT_FALSE(seek.SeeksOnlySilentColumns());
}

TEST_F(PlayerEngineAutoseekTest, AWholeSongSeekAllocatesNothing) {
  Put(0, 0, 0, kSeekNote);
  Put(0, 4, 1, kSeekNote);
  Song().Tracks().At(0)->mNumberOfVisibleNoteColumns = 2;
  TPlayerEngine& engine = Start();
  Seek(engine, 0, 16);
  const int64_t allocations = AudioRoleAllocations([&] {
    engine.Autoseek().RequestSeek();
    engine.Autoseek().AutoseekSong(0, 20);
  });
  EXPECT_EQ(allocations, 0);
}

TEST_F(PlayerEngineAutoseekTest, TheMastersTempoEnvelopeTimesTheReplayAndTheTempoReturnsAfterwards) {
  Put(0, 0, 0, kSeekNote);
  TPlayerEngine& engine = Start();
  TPlayerSong& song = engine.PlayerSong();
  const int master = song.MasterTrackIndex();
  TPtr<TPlayerDspDeviceChain> chain;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    chain = new TPlayerDspDeviceChain(&song, song.MasterTrack(), nullptr, nullptr,
                                      &Song().Tracks().At(master)->FilterDevices());
    chain->Build();
    song.MasterTrack()->SetDeviceChain(chain.Get());
  }
  TDspDevice& mixer = *chain->Device(0);
  // The tempo parameter is looked up by its key because its index is not assumed. If no key
  // matches, -1 remains and the assertion ends the test before the index is used.
  int bpm = -1;
  for (int index = 0; index < mixer.ParameterCount(); ++index) {
    bpm = mixer.Parameter(index)->KeyName() == TString(u"BPM") ? index : bpm;
  }
  ASSERT_GE(bpm, 0);
  const TFilterDeviceParameter& tempo = *mixer.Parameter(bpm);
  // 120 BPM from line 0, 240 BPM from line 8 (a Points envelope: a value holds to the next).
  Song().PatternPool().PatternTrackAt(0, master)->Automation().CreateEnvelope(
      0, bpm, TEnvelope::kUnipolar, 0.0f, 1,
      {{0x000, tempo.ValueToNormalized(120.0f)}, {0x800, tempo.ValueToNormalized(240.0f)}});
  PumpUntilIdle();
  const int64_t advanced = Seek(engine, 0, 16);
  // Eight lines at 5512.5 samples and eight at 2756.25 make 44100 + 22050 = 66150.
  EXPECT_NEAR(static_cast<double>(advanced), 8 * LineSamples(120.0f) + 8 * LineSamples(240.0f), 2.0);
  // The replay ends under the envelope's 240 BPM, so the nominal tempo, the effective tempo and
  // the line length must each be put back, or playback would go on at the replay's speed.
  EXPECT_FLOAT_EQ(engine.NominalBpm(), 120.0f);
  EXPECT_FLOAT_EQ(engine.EffectiveBpm(), 120.0f);
  EXPECT_NEAR(engine.TickTimeCounter().mSamplesPerLine, LineSamples(120.0f), 1e-6);
  // Without the envelope the replay keeps the engine's tempo.
  Song().PatternPool().PatternTrackAt(0, master)->Automation().RemoveAllEnvelopes();
  PumpUntilIdle();
  EXPECT_NEAR(static_cast<double>(Seek(engine, 0, 16)), 16 * LineSamples(120.0f), 2.0);
  const TScopedThreadRole audio(kThreadRoleAudio);
  // Takes the chain built by this test off the master track again, so the song does not keep it
  // beyond the test.
  song.MasterTrack()->SetDeviceChain(nullptr);
}

TEST_F(PlayerEngineAutoseekTest, AFlaggedAutomationStateIsAppliedBeforeTheSeekAndStaysFlagged) {
  // A "ZG" 01 at line 2 is the state at line 4.
  TPatternTrack* track = Song().PatternPool().PatternAt(0)->Track(0);
  TPatternLine line = track->GetLine(2);
  line.SetEffectColumnNumber(0, MakeCharacterPair('Z', 'G'));
  line.SetEffectColumnValue(0, 1);
  track->SetLine(2, line, true);
  Song().GlobalSongData().mShuffleIsActive = false;
  TPlayerEngine& engine = Start();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.Autoseek().RequestSeek();
    engine.Autoseek().AutoseekSong(0, 4);
  }
  PumpUntilIdle();
  EXPECT_FALSE(Song().GlobalSongData().mShuffleIsActive.Value());
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.RequestAutomationStateRefresh();
    engine.Autoseek().RequestSeek();
    engine.Autoseek().AutoseekSong(0, 4);
  }
  PumpUntilIdle();
  EXPECT_TRUE(Song().GlobalSongData().mShuffleIsActive.Value());
  // The seek applies the state but does not use up the flag, so the refresh is still requested
  // afterwards.
  EXPECT_TRUE(engine.IsAutomationStateUpdateRequested());
}
