// The note column phrase player: phrase runs through loops and both directions, key tracking
// (line offset, transposition, the phrase's instrument), continue mode and glides, delayed
// note-ons that effects follow, every phrase effect handler delayed to its sample, relocation
// to beat positions with and without shuffle, the phrase autoseek, the phrase effect handlers
// and the audio road without allocation.

#include "dsp/converters/NoteScale.h"
#include "dsp/resampler/Resampler.h"
#include "player/common/PlayerPatternLine.h"
#include "player/common/TickTimeCounter.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentPhraseGenerator.h"
#include "player/phrases/PlayerInstrumentPhrase.h"
#include "player/voices/ColumnEffectSteps.h"
#include "tests/player/PlayerTrackNoteColumnPlayerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

TEST_F(PlayerTrackNoteColumnPlayerTest, LoopsAndDirectionsWalkTheLines) {
  struct TCase {
    const char* mName;
    bool mLoop;
    int mLoopStart;
    int mLoopEnd;
    int mLineOffset;
    bool mBackwards;
    std::vector<int> mLines;
  };
  const std::vector<TCase> cases = {
      {"loop 4..8", true, 4, 8, -1, false, {0, 1, 2, 3, 4, 5, 6, 7, 4, 5, 6, 7, 4}},
      {"backwards from 5 in loop 4..8", true, 4, 8, 250, true, {5, 4, 7, 6, 5, 4, 7}},
      {"no loop stays on its last line", false, 0, 16, 10, false, {10, 11, 12, 13, 14, 15, 15, 15}},
  };
  AddSample();
  for (const TCase& test : cases) {
    TInstrumentPhrase& phrase = AddNumberedPhrase(16);
    SetLoop(phrase, test.mLoop, test.mLoopStart, test.mLoopEnd);
  }
  Start();
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const TCase& test = cases[index];
    SCOPED_TRACE(test.mName);
    Trigger(48, static_cast<int>(index) + 1, test.mLineOffset, test.mBackwards);
    EXPECT_EQ(PlayLines(static_cast<int>(test.mLines.size())), test.mLines);
  }
  // The ended phrase processed no line after its last: six notes sound, not eight.
  EXPECT_TRUE(Player().HasEnded());
  EXPECT_EQ(SoundingVoices(0), 6);
}

TEST_F(PlayerTrackNoteColumnPlayerTest, AStopFromAPlainNoteComesAtItsDelayAndTheOwnColumnPlaysIt) {
  AddSample();
  AddNumberedPhrase(8);
  Start();
  Trigger(48, 1);
  Process(kSongLine);
  // Phrase value 0: no phrase, so the own column plays the note; the phrase stops half a line
  // later.
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Player().TriggerNoteOn(60, mInstrument, 1.0f, kEmptyPair, 0.5f, kEmptyPair, -1, 0, false, false, 128, false);
  }
  EXPECT_TRUE(Player().IsPlaying());
  EXPECT_EQ(Player().PendingStops(), 1);
  EXPECT_FALSE(Player().IsPhraseActive());
  Process(kSongLine / 2 + 1);
  EXPECT_FALSE(Player().IsPlaying());
  EXPECT_EQ(Player().PendingStops(), 0);
  EXPECT_TRUE(Player().MainVoiceSet().IsNoteHeld());
  EXPECT_EQ(Player().MainVoiceSet().CurrentNote(), 60);
}

TEST_F(PlayerTrackNoteColumnPlayerTest, ANoteWithoutPhrasePlaysExactlyAsAPlainNoteColumn) {
  // The instrument has no phrase: the player's own column takes the note.
  AddSample();
  Start();
  TPlayerNoteColumn plain;
  plain.Bind(&mpEngine->PlayerSong(), mpEngine->PlayerSong().Track(0), nullptr, 0, -1);
  const TPtr<TResampler> resampler(new TResampler());
  constexpr int kFrames = 256;
  std::vector<float> playerLeft(kFrames), playerRight(kFrames), plainLeft(kFrames), plainRight(kFrames);
  std::vector<float> playerVoices(2 * 4 * kFrames), plainVoices(2 * 4 * kFrames);
  const TScopedThreadRole audio(kThreadRoleAudio);
  const auto renderBoth = [&](int blocks) {
    for (int block = 0; block < blocks; ++block) {
      SCOPED_TRACE(block);
      std::fill(playerLeft.begin(), playerLeft.end(), 0.0f);
      std::fill(playerRight.begin(), playerRight.end(), 0.0f);
      std::fill(plainLeft.begin(), plainLeft.end(), 0.0f);
      std::fill(plainRight.begin(), plainRight.end(), 0.0f);
      Player().Process(kFrames);
      const bool playerSound = Player().Render(*resampler, playerLeft.data(), playerRight.data(), kFrames, 0,
                                               playerVoices.data(), playerVoices.data() + 4 * kFrames, nullptr,
                                               nullptr);
      const bool plainSound = plain.Render(*resampler, plainLeft.data(), plainRight.data(), kFrames, 0,
                                           plainVoices.data(), plainVoices.data() + 4 * kFrames);
      EXPECT_EQ(playerSound, plainSound);
      EXPECT_EQ(playerLeft, plainLeft);
      EXPECT_EQ(playerRight, plainRight);
    }
  };
  const auto noteOn = [this](TPlayerPatternLineFxProcessor& receiver) {
    receiver.TriggerNoteOn(52, mInstrument, 0.75f, MakeCharacterPair('6', '0'), 0.25f, MakeCharacterPair('2', '0'), -1, 0, false,
                           false, -1, false);
  };
  noteOn(Player());
  noteOn(plain);
  EXPECT_FALSE(Player().IsPlaying());
  ASSERT_TRUE(Player().MainVoiceSet().IsNoteHeld());
  renderBoth(8);
  EXPECT_NE(*std::max_element(plainLeft.begin(), plainLeft.end()), 0.0f);
  Player().TriggerNoteOff(-1, 127);
  plain.TriggerNoteOff(-1, 127);
  renderBoth(8);
}

TEST_F(PlayerTrackNoteColumnPlayerTest, KeyTrackingOffsetStartsInsideTheMappedRangeAndChasesTheLinesBefore) {
  // A 32-line phrase mapped to keys 48..59; its line 0 plays an autoseek sample.
  AddSample(true);
  TInstrumentPhrase& phrase = AddPhrase(32);
  SetNote(phrase, 0, 0, 48);
  const TPtr<TInstrumentPhraseMapping> mapping(new TInstrumentPhraseMapping());
  mapping->mPhraseIndex = 0;
  mapping->mNoteRangeStart = 59;
  mapping->mNoteRangeEnd = 48;
  mapping->TriggerOptions().mKeyTracking.SetEnumValue(TInstrumentTypes::kPhraseKeyTrackingOffset);
  Generator().PhraseMap().Mappings().AppendNode(mapping.Get());
  Start();
  Trigger(54, 127);
  EXPECT_EQ(Player().PhraseLine(), 16);
  // The chase played line 0 silently: its note sounds 16 lines on, from sample 0 of line 16.
  ASSERT_TRUE(Player().PhraseColumn(0)->IsNoteHeld());
  EXPECT_EQ(Player().PhraseColumn(0)->CurrentNote(), 48);
  EXPECT_NEAR(static_cast<double>(VoicePosition(0)), 16.0 * kSongLine, 2.0);
  EXPECT_DOUBLE_EQ(InnerSamples(), 0.0);
}

TEST_F(PlayerTrackNoteColumnPlayerTest, APhraseStartedAtALaterLineSoundsAsIfPlayedFromItsStartAtItsOwnTiming) {
  // Line 0 of both phrases plays the sample; they run at 8 and 4 lines per beat.
  TSample& sample = AddSample(true);
  for (const int linesPerBeat : {8, 4}) {
    TInstrumentPhrase& phrase = AddPhrase(16);
    phrase.mLinesPerBeat = linesPerBeat;
    SetNote(phrase, 0, 0, 48);
  }
  Start();
  struct TCase {
    int mColumn;
    int mPhraseValue;
    bool mAutoseek;
    double mPosition;
  };
  // Started at line 8: 8 lines at 8 lines per beat are half of 8 song lines.
  for (const TCase& test : {TCase{0, 1, true, 8.0 * kSongLine / 2}, TCase{1, 2, true, 8.0 * kSongLine},
                            TCase{2, 1, false, -1.0}}) {
    SCOPED_TRACE(test.mColumn);
    sample.mAutoSeek = test.mAutoseek;
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      Player(test.mColumn)
          .TriggerPhraseNoteOn({.mInstrument = mInstrument,
                                .mInstrumentByte = mInstrument,
                                .mVolumeGiven = false,
                                .mPanningGiven = false,
                                .mLineOffset = 8,
                                .mPhraseValue = test.mPhraseValue},
                               -1);
    }
    TPlayerTrackNoteColumnPlayer& player = Player(test.mColumn);
    EXPECT_EQ(player.PhraseLine(), 8);
    const TPlayerNoteColumn& column = *player.PhraseColumn(0);
    if (!test.mAutoseek) {
      // Without autoseek the note before the start line is not played at all.
      EXPECT_FALSE(column.IsNoteHeld());
      continue;
    }
    ASSERT_TRUE(column.IsNoteHeld());
    const double position = static_cast<double>(column.Voice(column.CurrentVoice()).ReadState().mPosition >> 32);
    EXPECT_NEAR(position, test.mPosition, 2.0);
  }
}

TEST_F(PlayerTrackNoteColumnPlayerTest, TransposeMovesNotesByTheTriggerThroughTheScaleAndHiddenColumnsTakeTheInstrument) {
  TInstrumentPhrase& phrase = AddPhrase(4);
  SetNote(phrase, 0, 0, 60, 5);
  SetNote(phrase, 0, 1, 119, 5);
  Start();
  const TPlayerInstrumentPhrase& mirror = *mpEngine->PlayerSong().Instrument(mInstrument)->PhraseGenerator().Phrase(0);
  // Base note 48: a trigger of 52 moves every note up 4, clamped at 119; the hidden instrument
  // column gives every note the phrase's instrument.
  Trigger(52, 1);
  const TPlayerPatternLine& up = Player().Line(mirror, 0);
  EXPECT_EQ(up.NoteColumn(0).mNote, 64);
  EXPECT_EQ(up.NoteColumn(1).mNote, 119);
  EXPECT_EQ(up.NoteColumn(0).mInstrument, mInstrument);
  // The stored line is untouched.
  EXPECT_EQ(mirror.Line(0).NoteColumn(0).mNote, 60);
  // With the instrument's scale (C major) a move by one lands in the scale.
  mpInstrument->GlobalProperties().mScale.SetEnumValue(TNoteScale::TScaleType::kNaturalMajor);
  PumpUntilIdle();
  Trigger(49, 1);
  TNoteScale major;
  major.mScale = TNoteScale::TScaleType::kNaturalMajor;
  const int expected = TransposeNoteInScale(major, 60, 1);
  ASSERT_NE(expected, 61);
  EXPECT_EQ(Player().Line(mirror, 0).NoteColumn(0).mNote, expected);
  // Shown, the instrument column names samples: its values stay.
  phrase.mInstrumentColumnIsVisible = true;
  PumpUntilIdle();
  EXPECT_EQ(Player().Line(mirror, 0).NoteColumn(0).mInstrument, 5);
}

TEST_F(PlayerTrackNoteColumnPlayerTest, ContinueModeKeepsThePlaceAndAGlideOnlyRetargets) {
  AddSample();
  AddNumberedPhrase(16);
  Start();
  LineNote(48, mInstrument);
  Process(2 * kSongLine + 1500);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Player().SetColumnVolume(0.5f, 0);
    Player().SetColumnPanning(0.25f, 0);
  }
  ASSERT_EQ(Player().PhraseLine(), 2);
  // Without an instrument: the phrase restarts at the new pitch, in place.
  LineNote(55, 0xFF);
  EXPECT_EQ(Player().TriggerNote(), 55);
  EXPECT_EQ(Player().PhraseLine(), 2);
  EXPECT_DOUBLE_EQ(InnerSamples(), 1500.0);
  EXPECT_FLOAT_EQ(Player().PhraseVolume(), 0.5f);
  EXPECT_FLOAT_EQ(Player().PhrasePanning(), -0.25f);
  // The rest of the line plays, then line 3.
  Process(kSongLine - 1500 + 1);
  EXPECT_EQ(Player().PhraseLine(), 3);
  // A glide: the target moves, nothing else.
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Player().SlidePitch(0x80, 1, false, false, 0);
  }
  EXPECT_GT(Player().PhrasePitchOffset(), 0.0);
  LineNote(60, 0xFF, -1, true);
  EXPECT_EQ(Player().TriggerNote(), 55);
  EXPECT_EQ(Player().GlideTargetNote(), 60);
  EXPECT_EQ(Player().PhraseLine(), 3);
  EXPECT_DOUBLE_EQ(Player().PhrasePitchOffset(), 0.0);
  // With an instrument: a fresh start from the trigger line at full volume.
  LineNote(50, mInstrument);
  EXPECT_EQ(Player().TriggerNote(), 50);
  EXPECT_EQ(Player().PhraseLine(), 0);
  EXPECT_DOUBLE_EQ(InnerSamples(), 0.0);
  EXPECT_FLOAT_EQ(Player().PhraseVolume(), 1.0f);
}

TEST_F(PlayerTrackNoteColumnPlayerTest, ADelayedNoteOnWaitsAndAnEffectOfItsLineFollowsIt) {
  AddSample();
  AddNumberedPhrase(8);
  Start();
  // Delay 128: half a line; an effect at 3/4 of the line reaches the phrase after it starts.
  LineNote(48, mInstrument, 128);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Player().SetColumnVolume(0.25f, 192);
  }
  EXPECT_FALSE(Player().IsPlaying());
  EXPECT_EQ(Player().PendingNoteOns(0), 1);
  EXPECT_TRUE(Player().IsPhraseActive());
  Process(kSongLine / 2);
  EXPECT_FALSE(Player().IsPlaying());
  Process(1);
  EXPECT_TRUE(Player().IsPlaying());
  EXPECT_EQ(Player().PendingNoteOns(0), 0);
  EXPECT_FLOAT_EQ(Player().PhraseVolume(), 1.0f);
  Process(kSongLine / 4);
  EXPECT_FLOAT_EQ(Player().PhraseVolume(), 0.25f);
  for (int column = 0; column < TPlayerTrackNoteColumnPlayer::kPhraseColumns; ++column) {
    EXPECT_FLOAT_EQ(Player().PhraseColumn(column)->ExternalVolume(), 0.25f) << column;
  }
}

TEST_F(PlayerTrackNoteColumnPlayerTest, AWaitingNoteOnOfAMovedOrSwappedInstrumentIsDropped) {
  AddSample();
  AddNumberedPhrase(8);
  Start();
  // Its index now names another instrument: the waiting note-on would start that one's phrase.
  const std::vector<std::function<void()>> renumberings = {
      [&] { Player().OnInstrumentMoved(mInstrument, mInstrument + 1); },
      [&] { Player().OnInstrumentsSwapped(mInstrument + 1, mInstrument); },
  };
  for (std::size_t index = 0; index < renumberings.size(); ++index) {
    SCOPED_TRACE(index);
    LineNote(48, mInstrument, 128);
    ASSERT_EQ(Player().PendingNoteOns(0), 1);
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      renumberings[index]();
    }
    EXPECT_EQ(Player().PendingNoteOns(0), 0);
    EXPECT_FALSE(Player().IsPhraseActive());
    Process(kSongLine);
    EXPECT_FALSE(Player().IsPlaying());
  }
}

TEST_F(PlayerTrackNoteColumnPlayerTest, EveryDelayedPhraseEffectRunsAtItsDelayAsItsHandlerWouldHaveThen) {
  using TPlayer = TPlayerTrackNoteColumnPlayer;
  struct TCase {
    const char* mName;
    // Runs at once on both players before the effect (a state for the effect to act on).
    void (*mSetup)(TPlayer&);
    // The effect with the given delay.
    void (*mEffect)(TPlayer&, int);
    // The phrase state the effect changes.
    double (*mProbe)(const TPlayer&);
  };
  const auto none = [](TPlayer&) {};
  const auto volume = [](const TPlayer& player) -> double { return player.PhraseVolume(); };
  const auto panning = [](const TPlayer& player) -> double { return player.PhrasePanning(); };
  const auto pitch = [](const TPlayer& player) -> double { return player.PhrasePitchOffset(); };
  const auto term = [](const TPlayer& player) -> double { return player.EffectPitchTerm(); };
  // A glide note retargets the running phrase four semitones up.
  const auto glideUp = [](TPlayer& player) {
    player.TriggerNoteOn(52, 0xFF, 1.0f, kEmptyPair, 0.5f, kEmptyPair, -1, -1, true, false, -1, false);
  };
  const std::vector<TCase> cases = {
      {"column volume", none, [](TPlayer& p, int d) { p.SetColumnVolume(0.25f, d); }, volume},
      {"column panning", none, [](TPlayer& p, int d) { p.SetColumnPanning(0.9f, d); }, panning},
      {"column volume restart", [](TPlayer& p) { p.SetColumnVolume(0.5f, 0); },
       [](TPlayer& p, int d) { p.RestartColumnVolume(d); }, volume},
      {"modulation reset",
       [](TPlayer& p) {
         p.Arpeggio(0x37, 0, 0);
         p.Arpeggio(0x37, 2, 0);
       },
       [](TPlayer& p, int d) { p.ResetModulation(d); }, term},
      {"column volume slide", none, [](TPlayer& p, int d) { p.SlideColumnVolume(4, 1, true, false, d); }, volume},
      {"column panning slide", none, [](TPlayer& p, int d) { p.SlideColumnPanning(4, 1, true, false, d); },
       panning},
      {"column pitch slide", none, [](TPlayer& p, int d) { p.SlideColumnPitch(2, 1, false, false, d); }, pitch},
      {"column pitch glide", glideUp, [](TPlayer& p, int d) { p.GlideColumnPitch(3, 1, d); }, pitch},
      {"arpeggio", [](TPlayer& p) { p.Arpeggio(0x37, 0, 0); }, [](TPlayer& p, int d) { p.Arpeggio(0x37, 2, d); },
       term},
      {"pitch slide", none, [](TPlayer& p, int d) { p.SlidePitch(0x20, 1, true, false, d); }, pitch},
      {"pitch glide", glideUp, [](TPlayer& p, int d) { p.GlidePitch(0x20, 1, d); }, pitch},
      {"volume slicer", none, [](TPlayer& p, int d) { p.SliceVolume(0x52, 2, 0.8f, d); }, volume},
      {"volume slide", none, [](TPlayer& p, int d) { p.SlideVolume(0x40, 1, true, false, d); }, volume},
      {"vibrato", [](TPlayer& p) { p.Vibrato(0x4F, 1, 0); }, [](TPlayer& p, int d) { p.Vibrato(0x4F, 2, d); }, term},
      {"tremolo", [](TPlayer& p) { p.Tremolo(0x8F, 1, 0); }, [](TPlayer& p, int d) { p.Tremolo(0x8F, 2, d); },
       [](const TPlayer& p) -> double { return p.PhraseColumn(0)->ExternalVolume(); }},
      {"auto-pan", [](TPlayer& p) { p.AutoPan(0x8F, 1, 0); }, [](TPlayer& p, int d) { p.AutoPan(0x8F, 2, d); },
       [](const TPlayer& p) -> double { return p.PhraseColumn(0)->ExternalPanning(); }},
      {"direction and offset", none, [](TPlayer& p, int d) { p.SetPlayingDirectionAndOffset(true, 250, d); },
       [](const TPlayer& p) -> double { return p.PhraseLine() + (p.IsBackwards() ? 0.5 : 0.0); }},
  };
  AddSample();
  AddNumberedPhrase(16);
  Start();
  // Player 0 gets the effect half a line late (delay 128), player 1 at once; both then run
  // the same samples.
  TPlayer& delayed = Player(0);
  TPlayer& twin = Player(1);
  const auto process = [&](int samples) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    delayed.Process(samples);
    twin.Process(samples);
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.mName);
    double before = 0.0;
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      for (TPlayer* player : {&delayed, &twin}) {
        player->TriggerPhraseNoteOn({.mInstrument = mInstrument,
                                     .mInstrumentByte = mInstrument,
                                     .mVolumeGiven = false,
                                     .mPanningGiven = false,
                                     .mPhraseValue = 1},
                                    -1);
        test.mSetup(*player);
      }
      before = test.mProbe(delayed);
      test.mEffect(delayed, 128);
      test.mEffect(twin, 0);
    }
    // A phrase effect command counts as no pending note-on or stop.
    EXPECT_TRUE(delayed.HasPendingPhraseCommands());
    EXPECT_EQ(delayed.PendingNoteOns(0) + delayed.PendingStops(), 0);
    ASSERT_NE(test.mProbe(twin), before);
    process(kSongLine / 2);
    EXPECT_DOUBLE_EQ(test.mProbe(delayed), before);
    EXPECT_TRUE(delayed.HasPendingPhraseCommands());
    process(1);
    EXPECT_FALSE(delayed.HasPendingPhraseCommands());
    EXPECT_NEAR(test.mProbe(delayed), test.mProbe(twin), 1e-6);
  }
}

TEST_F(PlayerTrackNoteColumnPlayerTest, RelocationTakesTheLineOfTheBeatPosition) {
  struct TCase {
    const char* mName;
    bool mShuffle;
    bool mLoop;
    int mLoopStart;
    int mLoopEnd;
    double mBeats;
    int mLine;
    double mInner;
    bool mEnded;
  };
  // 4 lines per beat, 6000 samples a line; shuffle 50 makes line 0 last 4/3 and line 1 2/3 of
  // a line.
  const std::vector<TCase> cases = {
      {"plain", false, true, 0, 16, 2.3, 9, 0.05 * 4 * kSongLine, false},
      {"shuffled", true, true, 0, 16, 0.3, 0, 0.3 * 4 * kSongLine, false},
      {"shuffled second line", true, true, 0, 16, 0.4, 1, (0.4 - 1.0 / 3.0) * 4 * kSongLine, false},
      // Lines 0..3 take a beat, the loop 4..8 (whose lines the first amount does not shuffle)
      // another: 40.4 beats fold to 1.4, inside line 5, which starts at 1.25.
      {"shuffled, folded into the loop", true, true, 4, 8, 40.4, 5, (1.4 - 1.25) * 4 * kSongLine, false},
      {"wrapped into the loop", false, true, 4, 8, 2.5, 6, 0.0, false},
      {"empty loop: its start", false, true, 0, 0, 3.0, 0, 0.0, false},
      {"past the end without loop", false, false, 0, 16, 5.0, 15, 0.0, true},
  };
  for (const TCase& test : cases) {
    TInstrumentPhrase& phrase = AddPhrase(16);
    phrase.mShuffleIsActive = test.mShuffle;
    phrase.mShuffleAmounts.At(0)->SetValue(50);
    SetLoop(phrase, test.mLoop, test.mLoopStart, test.mLoopEnd);
  }
  Start();
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const TCase& test = cases[index];
    SCOPED_TRACE(test.mName);
    Trigger(48, static_cast<int>(index) + 1);
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      Player().RelocateToBeatPosition(test.mBeats, -1);
    }
    EXPECT_EQ(Player().PhraseLine(), test.mLine);
    EXPECT_EQ(Player().HasEnded(), test.mEnded);
    if (!test.mEnded) {
      EXPECT_NEAR(InnerSamples(), test.mInner, 1.0);
    }
  }
}

TEST_F(PlayerTrackNoteColumnPlayerTest, EffectsReachThePhraseColumnsAndTheOwnColumnUnlessRunAsCommands) {
  AddSample();
  AddNumberedPhrase(8);
  Start();
  LineNote(48, mInstrument);
  TPlayerTrackNoteColumnPlayer& player = Player();
  auto audio = std::make_unique<TScopedThreadRole>(kThreadRoleAudio);
  // The song's engine version, as the document sets it.
  const auto setVersion = [&](int version) {
    audio.reset();
    Song().GlobalSongData().mPlaybackEngineVersion = version;
    PumpUntilIdle();
    audio = std::make_unique<TScopedThreadRole>(kThreadRoleAudio);
  };
  const auto externalVolumes = [&player](float expected) {
    for (int column = 0; column < TPlayerTrackNoteColumnPlayer::kPhraseColumns; ++column) {
      EXPECT_FLOAT_EQ(player.PhraseColumn(column)->ExternalVolume(), expected) << column;
    }
  };
  player.SetColumnVolume(0.5f, 0);
  EXPECT_FLOAT_EQ(player.PhraseVolume(), 0.5f);
  externalVolumes(0.5f);
  EXPECT_FLOAT_EQ(player.MainVoiceSet().NoteVolume(), 0.5f);
  // Delay -1: a command's run; the own column had its own call already.
  player.SetColumnVolume(0.75f, -1);
  externalVolumes(0.75f);
  EXPECT_FLOAT_EQ(player.MainVoiceSet().NoteVolume(), 0.5f);
  player.RestartColumnVolume(0);
  externalVolumes(1.0f);
  player.SetColumnPanning(1.0f, 0);
  EXPECT_FLOAT_EQ(player.PhrasePanning(), 0.5f);
  player.SetColumnPanning(0.0f, 0);
  EXPECT_FLOAT_EQ(player.PhrasePanning(), -0.5f);
  // Slices: the line volume on tick 0, the high digit / 15 from the low digit's tick on.
  player.SliceVolume(0x52, 0, 0.8f, 0);
  EXPECT_FLOAT_EQ(player.PhraseVolume(), 0.8f);
  player.SliceVolume(0x52, 1, 0.8f, 0);
  EXPECT_FLOAT_EQ(player.PhraseVolume(), 0.8f);
  player.SliceVolume(0x52, 2, 0.8f, 0);
  EXPECT_FLOAT_EQ(player.PhraseVolume(), 5.0f / 15.0f);
  // Glides toward the target of a glide note, jumping from version 6 at 15 (column) and 255.
  const int ticksPerLine = mpEngine->TickTimeCounter().mTicksPerLine;
  player.TriggerNoteOn(52, 0xFF, 1.0f, kEmptyPair, 0.5f, kEmptyPair, -1, -1, true, false, -1, false);
  ASSERT_EQ(player.GlideTargetNote(), 52);
  player.GlideColumnPitch(3, 1, 0);
  EXPECT_NEAR(player.PhrasePitchOffset(), 3.0 / ticksPerLine, 1e-9);
  player.GlideColumnPitch(15, 1, 0);
  EXPECT_DOUBLE_EQ(player.PhrasePitchOffset(), 4.0);
  player.TriggerNoteOn(44, 0xFF, 1.0f, kEmptyPair, 0.5f, kEmptyPair, -1, -1, true, false, -1, false);
  player.GlidePitch(0x20, 1, 0);
  // The pitch stands at 52, four semitones above the trigger: it moves toward 44.
  EXPECT_NEAR(player.PhrasePitchOffset(), 4.0 - 0x20 / static_cast<double>(ticksPerLine) * 0.0625, 1e-9);
  player.GlidePitch(0xFF, 1, 0);
  EXPECT_DOUBLE_EQ(player.PhrasePitchOffset(), -4.0);
  // Below version 6 the same amounts step.
  setVersion(5);
  player.TriggerNoteOn(52, 0xFF, 1.0f, kEmptyPair, 0.5f, kEmptyPair, -1, -1, true, false, -1, false);
  player.GlideColumnPitch(15, 1, 0);
  EXPECT_NEAR(player.PhrasePitchOffset(), -4.0 + 15.0 / ticksPerLine, 1e-9);
  // Slides: none on tick 0 with a note, then amount / (TPL - 1) per tick.
  setVersion(6);
  const double before = player.PhrasePitchOffset();
  player.SlideColumnPitch(2, 0, true, false, 0);
  EXPECT_DOUBLE_EQ(player.PhrasePitchOffset(), before);
  player.SlideColumnPitch(2, 1, true, false, 0);
  EXPECT_NEAR(player.PhrasePitchOffset(), before - 2.0 / (ticksPerLine - 1), 1e-9);
}

TEST_F(PlayerTrackNoteColumnPlayerTest, SlidesArpeggioAndOscillatorsRunOnThePhraseStateAndReachEveryPhraseColumn) {
  AddSample();
  AddNumberedPhrase(8);
  Start();
  LineNote(48, mInstrument);
  TPlayerTrackNoteColumnPlayer& player = Player();
  const TScopedThreadRole audio(kThreadRoleAudio);
  const int ticksPerLine = mpEngine->TickTimeCounter().mTicksPerLine;
  const int version = 6;
  const auto columns = [&player](auto&& check) {
    for (int column = 0; column < TPlayerTrackNoteColumnPlayer::kPhraseColumns; ++column) {
      SCOPED_TRACE(column);
      check(*player.PhraseColumn(column));
    }
  };
  // Slides move the phrase volume and panning, clamped.
  player.SlideColumnVolume(4, 1, true, false, 0);
  const float slid = 1.0f + VolumeSlideStep(4, true, 1, false, ticksPerLine, version);
  ASSERT_LT(slid, 1.0f);
  EXPECT_FLOAT_EQ(player.PhraseVolume(), slid);
  player.SlideVolume(0xFF, 1, false, true, 0);
  EXPECT_FLOAT_EQ(player.PhraseVolume(), 1.0f);
  player.SlideColumnPanning(15, 1, true, true, 0);
  EXPECT_FLOAT_EQ(player.PhrasePanning(), VolumeSlideStep(15, true, 1, true, ticksPerLine, version));
  // Arpeggio and vibrato add to the effect term, which every column takes with the pitch.
  int index = 0;
  int depth = 0;
  int speed = 0;
  double phase = 0.0;
  player.Arpeggio(0x37, 0, 0);
  player.Arpeggio(0x37, 2, 0);
  double term = ArpeggioStep(0x37, 0, ticksPerLine, version, index);
  term += ArpeggioStep(0x37, 2, ticksPerLine, version, index);
  ASSERT_NE(term, 0.0);
  player.Vibrato(0x4F, 1, 0);
  player.Vibrato(0x4F, 2, 0);
  term += VibratoStep(0x4F, ticksPerLine, version, depth, speed, phase);
  term += VibratoStep(0x4F, ticksPerLine, version, depth, speed, phase);
  EXPECT_NEAR(player.EffectPitchTerm(), term, 1e-9);
  columns([&](const TPlayerNoteColumn& column) { EXPECT_NEAR(column.ExternalPitch(), term, 1e-9); });
  EXPECT_TRUE(player.NeedsModulationReset());
  // Tremolo and auto-pan swing the columns around the phrase values, which stay.
  depth = 0;
  speed = 0;
  phase = 168.0;
  player.Tremolo(0x8F, 1, 0);
  player.Tremolo(0x8F, 2, 0);
  TremoloStep(0x8F, ticksPerLine, 1.0f, depth, speed, phase);
  const float tremolo = 1.0f + TremoloStep(0x8F, ticksPerLine, 1.0f, depth, speed, phase);
  ASSERT_NE(tremolo, 1.0f);
  EXPECT_FLOAT_EQ(player.PhraseVolume(), 1.0f);
  columns([&](const TPlayerNoteColumn& column) { EXPECT_FLOAT_EQ(column.ExternalVolume(), tremolo); });
  player.SetColumnPanning(0.5f, 0);
  depth = 0;
  speed = 0;
  phase = 0.0;
  player.AutoPan(0x8F, 1, 0);
  player.AutoPan(0x8F, 2, 0);
  AutoPanStep(0x8F, ticksPerLine, 0.5f, depth, speed, phase);
  const float panned = AutoPanStep(0x8F, ticksPerLine, 0.5f, depth, speed, phase);
  ASSERT_NE(panned, 0.0f);
  columns([&](const TPlayerNoteColumn& column) { EXPECT_FLOAT_EQ(column.ExternalPanning(), panned); });
  // The tick's reset takes the terms back.
  player.ResetModulation(0);
  EXPECT_FALSE(player.NeedsModulationReset());
  columns([&](const TPlayerNoteColumn& column) {
    EXPECT_DOUBLE_EQ(column.ExternalPitch(), 0.0);
    EXPECT_FLOAT_EQ(column.ExternalVolume(), 1.0f);
    EXPECT_FLOAT_EQ(column.ExternalPanning(), 0.0f);
  });
}

TEST_F(PlayerTrackNoteColumnPlayerTest, ProcessingAPhraseAllocatesNothing) {
  AddSample();
  TInstrumentPhrase& phrase = AddNumberedPhrase(16);
  phrase.TriggerOptions().mLoopStart = 4;
  phrase.TriggerOptions().mLoopEnd = 8;
  TPatternLine line = phrase.GetLine(2);
  line.SetEffectColumnNumber(0, MakeCharacterPair('0', 'U'));
  line.SetEffectColumnValue(0, 0x10);
  phrase.SetLine(2, line, true);
  Start();
  // The first run takes the phrase columns and warms the command pool.
  LineNote(48, mInstrument);
  Process(20 * kSongLine);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Player().TriggerNoteOff(-1, 127);
  }
  Process(4 * kSongLine);
  const int64_t allocations = AudioRoleAllocations([&] {
    Player().TriggerNoteOn(48, mInstrument, 1.0f, kEmptyPair, 0.5f, kEmptyPair, -1, 1, false, false, 64, false);
    Player().SetColumnVolume(0.5f, 96);
    Player().Process(20 * kSongLine);
    Player().RelocateToBeatPosition(1.75, -1);
    Player().Process(4 * kSongLine);
    Player().TriggerNoteOff(0, 127);
    Player().Process(4 * kSongLine);
  });
  EXPECT_EQ(allocations, 0);
}
