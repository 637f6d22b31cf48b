#pragma once

// The note column phrase player's fixture: an instrument with a sample and phrases in a
// playing song at 48 kHz, 120 bpm and 4 lines per beat (6000 samples a line), the player of
// column 0 of track 0, and the triggers and line walks the tests use.

#include "dsp/converters/NoteScale.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/pattern/PatternLine.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/phrase/InstrumentPhraseMap.h"
#include "model/phrase/InstrumentPhraseMapping.h"
#include "model/phrase/InstrumentPhraseTriggerOptions.h"
#include "player/common/PlayerPatternLine.h"
#include "player/common/TickTimeCounter.h"
#include "player/phrases/PlayerInstrumentPhrase.h"
#include "player/song/PlayerGlobalSongData.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackNoteColumnPlayer.h"
#include "player/voices/ColumnEffectSteps.h"
#include "player/voices/PlayerNoteColumn.h"
#include "player/voices/PlayerSampleChannel.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

class PlayerTrackNoteColumnPlayerTest : public PlayerEngineTest {
protected:
  static constexpr TCharacterPair kEmptyPair = MakeCharacterPair('F', 'F');
  static constexpr int kPlayerRate = 48000;
  // Samples per line at 120 bpm and 4 lines per beat.
  static constexpr int kSongLine = 6000;
  // The first line's note; line n of a numbered phrase holds kFirstNote + n.
  static constexpr int kFirstNote = 40;

  void SetUp() override {
    PlayerEngineTest::SetUp();
    SetSongTiming(120.0f, 4);
    mpInstrument = AppendInstrument(Song(), u"Phrases");
    mInstrument = Song().Instruments().Count() - 1;
    Generator().PhraseMap().Mappings().Clear();
  }
  void TearDown() override {
    mpEngine = nullptr;
    PlayerEngineTest::TearDown();
  }

  TInstrumentPhraseGenerator& Generator() const { return mpInstrument->PhraseGenerator(); }
  // Sample 0: seconds of a sine at the player's rate; new notes leave the sounding ones alone.
  TSample& AddSample(bool autoseek = false) {
    TInstrumentSampleGenerator& generator = mpInstrument->SampleGenerator();
    generator.InsertSample(0);
    TSample& sample = *generator.Samples().At(0);
    EXPECT_TRUE(sample.CreateSampleBuffer(400000, 1, 16, kPlayerRate));
    float* data = sample.ChannelData(0);
    for (unsigned frame = 0; frame < 400000; ++frame) {
      data[frame] = static_cast<float>(0.5 * std::sin(frame * 0.03));
    }
    sample.mAutoSeek = autoseek;
    sample.mNewNoteAction.SetEnumValue(TInstrumentTypes::kSampleNewNoteActionNone);
    return sample;
  }
  // A phrase of `lines` lines, empty, at the end of the list.
  TInstrumentPhrase& AddPhrase(int lines) {
    TInstrumentPhrase& phrase = *Generator().InsertPhrase(Generator().Phrases().Count());
    phrase.mNumberOfLines = lines;
    for (int row = 0; row < lines; ++row) {
      phrase.SetLine(row, TPatternLine(), true);
    }
    return phrase;
  }
  static void SetLoop(TInstrumentPhrase& phrase, bool loop, int loopStart, int loopEnd) {
    phrase.TriggerOptions().mLoop = loop;
    phrase.TriggerOptions().mLoopEnd = loopEnd;
    phrase.TriggerOptions().mLoopStart = loopStart;
  }
  // Line n holds note kFirstNote + n in column 0.
  TInstrumentPhrase& AddNumberedPhrase(int lines) {
    TInstrumentPhrase& phrase = AddPhrase(lines);
    for (int row = 0; row < lines; ++row) {
      SetNote(phrase, row, 0, kFirstNote + row);
    }
    return phrase;
  }
  static void SetNote(TInstrumentPhrase& phrase, int row, int column, int note, int instrument = 0) {
    TPatternLine line = phrase.GetLine(row);
    line.SetNoteColumnNote(column, static_cast<uint8_t>(note));
    line.SetNoteColumnInstrument(column, static_cast<uint8_t>(instrument));
    phrase.SetLine(row, line, true);
  }
  void Start() {
    PumpUntilIdle();
    mpEngine = &MakeEngine();
    PumpUntilIdle();
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpEngine->SetSampleRate(kPlayerRate);
  }
  TPlayerTrackNoteColumnPlayer& Player(int column = 0) const {
    return *mpEngine->PlayerSong().Track(0)->ColumnPlayer(column);
  }
  // Phrase `phrase` (1-based phrase value) for the note; line offset and direction as given.
  void Trigger(int note, int phraseValue, int lineOffset = -1, bool backwards = false, int delay = -1) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Player().TriggerPhraseNoteOn({.mNote = note,
                                  .mInstrument = mInstrument,
                                  .mInstrumentByte = mInstrument,
                                  .mVolumeGiven = false,
                                  .mPanningGiven = false,
                                  .mLineOffset = lineOffset,
                                  .mPhraseValue = phraseValue,
                                  .mBackwards = backwards},
                                 delay);
  }
  // A line's note as a pattern line hands it over (instrument byte and phrase value given).
  void LineNote(int note, int instrumentByte, int delay = -1, bool glide = false, float volume = 1.0f,
                TCharacterPair volumeCharacters = kEmptyPair) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Player().TriggerNoteOn(note, instrumentByte, volume, volumeCharacters, 0.5f, kEmptyPair, -1,
                           instrumentByte == 0xFF ? -1 : 1, glide, false, delay, false);
  }
  void Process(int samples) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Player().Process(samples);
  }
  // The phrase line and the note phrase column 0 received, line by line.
  std::vector<int> PlayLines(int count) {
    std::vector<int> lines;
    for (int n = 0; n < count; ++n) {
      Process(kSongLine);
      const TPlayerNoteColumn* column = Player().PhraseColumn(0);
      EXPECT_TRUE(column);
      EXPECT_EQ(column ? column->CurrentNote() - kFirstNote : -1, Player().PhraseLine()) << n;
      lines.push_back(Player().PhraseLine());
    }
    return lines;
  }
  // The read position of the current voice of phrase column `column`, in frames.
  int64_t VoicePosition(int column) const {
    const TPlayerNoteColumn& phraseColumn = *Player().PhraseColumn(column);
    return static_cast<int64_t>(phraseColumn.Voice(phraseColumn.CurrentVoice()).ReadState().mPosition >> 32);
  }
  int SoundingVoices(int column) const {
    const TPlayerNoteColumn& phraseColumn = *Player().PhraseColumn(column);
    int count = 0;
    for (int voice = 0; voice < TPlayerNoteColumn::kVoiceCount; ++voice) {
      count += phraseColumn.Voice(voice).State() == TPlayerSampleChannel::kPlaying ? 1 : 0;
    }
    return count;
  }
  double InnerSamples() const {
    const TTickTimeCounter& counter = Player().PhraseCounter();
    return counter.mTick * counter.mSamplesPerTick + counter.mPositionInTick;
  }

  TKorvaneInstrument* mpInstrument = nullptr;
  int mInstrument = -1;
  TPlayerEngine* mpEngine = nullptr;
};

