#pragma once

// The note column tests' fixture: one instrument of sine samples on one track, a column bound
// to the track, line notes and rendering into scratch buffers.

#include "dsp/resampler/Resampler.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/Sample.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/voices/PlayerNoteColumn.h"
#include "player/voices/PlayerSampleChannel.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/player/voices/NoteColumnTestDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

inline constexpr TCharacterPair kEmptyField = MakeCharacterPair('F', 'F');
inline constexpr int kColumnTestRate = 44100;

// One instrument on one track; the column under test is bound to the track.
class PlayerNoteColumnTest : public PlayerEngineTest, protected TNoteColumnTestDriver {
protected:
  void SetUp() override {
    PlayerEngineTest::SetUp();
    mpInstrument = AppendInstrument(Song(), u"Sines");
  }
  void TearDown() override {
    mpColumn.reset();
    PumpUntilIdle();
    PlayerEngineTest::TearDown();
  }
  // Sample `index` of instrument 0: a sine of `hertz` at 44.1 kHz, `frames` long.
  TSample& AddSample(int index, unsigned frames, double hertz = 1000.0) {
    return AddSineSample(mpInstrument->SampleGenerator(), index, frames, hertz);
  }
  void Start(int engineVersion = 6, int ticksPerLine = 12) {
    Song().GlobalSongData().mPlaybackEngineVersion = engineVersion;
    Song().GlobalSongData().mTicksPerLine = ticksPerLine;
    InsertTrack(Song(), 0, u"T");
    PumpUntilIdle();
    mpEngine = &MakeEngine();
    PumpUntilIdle();
    MakeColumn().Bind(&mpEngine->PlayerSong(), mpEngine->PlayerSong().Track(0), nullptr, 0, -1);
  }

  TKorvaneInstrument* mpInstrument = nullptr;
  TPlayerEngine* mpEngine = nullptr;
};
