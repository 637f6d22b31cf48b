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

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

inline constexpr TCharacterPair kEmptyField = MakeCharacterPair('F', 'F');
inline constexpr int kColumnTestRate = 44100;

// One instrument on one track; the column under test is bound to the track.
class PlayerNoteColumnTest : public PlayerEngineTest {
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
    TInstrumentSampleGenerator& generator = mpInstrument->SampleGenerator();
    while (generator.Samples().Count() <= index) {
      generator.InsertSample(generator.Samples().Count());
    }
    TSample& sample = *generator.Samples().At(index);
    EXPECT_TRUE(sample.CreateSampleBuffer(frames, 1, 16, kColumnTestRate));
    float* data = sample.ChannelData(0);
    for (unsigned frame = 0; frame < frames; ++frame) {
      data[frame] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * hertz * frame / kColumnTestRate));
    }
    return sample;
  }
  void Start(int engineVersion = 6, int ticksPerLine = 12) {
    Song().GlobalSongData().mPlaybackEngineVersion = engineVersion;
    Song().GlobalSongData().mTicksPerLine = ticksPerLine;
    InsertTrack(Song(), 0, u"T");
    PumpUntilIdle();
    mpEngine = &MakeEngine();
    PumpUntilIdle();
    mpColumn = std::make_unique<TPlayerNoteColumn>();
    mpColumn->Bind(&mpEngine->PlayerSong(), mpEngine->PlayerSong().Track(0), nullptr, 0, -1);
    mpResampler = TPtr<TResampler>(new TResampler());
    mLeft.assign(4096, 0.0f);
    mRight.assign(4096, 0.0f);
    mVoiceBuffer.assign(8192, 0.0f);
  }
  TPlayerNoteColumn& Column() const { return *mpColumn; }
  // A line note with the instrument written and full volume (velocity `volume`).
  void Line(int note, int instrumentByte = 0, float volume = 1.0f,
            TCharacterPair volumeCharacters = kEmptyField, bool glide = false, bool retrigger = false,
            int delay = -1) {
    Column().TriggerNoteOn(note, instrumentByte, volume, volumeCharacters, 0.5f, kEmptyField, -1, -1, glide,
                           false, delay, retrigger);
  }
  bool Render(int frames) {
    std::fill(mLeft.begin(), mLeft.end(), 0.0f);
    std::fill(mRight.begin(), mRight.end(), 0.0f);
    return Column().Render(*mpResampler, mLeft.data(), mRight.data(), frames, 0, mVoiceBuffer.data(),
                           mVoiceBuffer.data() + frames);
  }
  int VoicesIn(int state) const {
    int count = 0;
    for (int voice = 0; voice < TPlayerNoteColumn::kVoiceCount; ++voice) {
      count += Column().Voice(voice).State() == state ? 1 : 0;
    }
    return count;
  }
  // The slot that plays the note in a state; -1 for none.
  int VoiceOf(int note, int state) const {
    for (int voice = 0; voice < TPlayerNoteColumn::kVoiceCount; ++voice) {
      if (Column().Voice(voice).Note() == note && Column().Voice(voice).State() == state) {
        return voice;
      }
    }
    return -1;
  }

  TKorvaneInstrument* mpInstrument = nullptr;
  TPlayerEngine* mpEngine = nullptr;
  std::unique_ptr<TPlayerNoteColumn> mpColumn;
  TPtr<TResampler> mpResampler;
  std::vector<float> mLeft;
  std::vector<float> mRight;
  std::vector<float> mVoiceBuffer;
};
