#pragma once

// A note column bound to a fake song side (without a track), playing one instrument document
// of sine samples through a fake voice instrument: line notes and rendering into scratch
// buffers, without a song, track or engine.

#include "base/core/Ptr.h"
#include "base/threads/ThreadManager.h"
#include "dsp/resampler/Resampler.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "player/voices/PlayerNoteColumn.h"
#include "player/voices/PlayerNoteColumnContext.h"
#include "player/voices/PlayerSampleChannel.h"
#include "tests/player/modulation/FakeVoiceContext.h"
#include "tests/player/voices/FakeVoiceInstrument.h"
#include "tests/player/voices/NoteColumnTestDriver.h"
#include "tests/player/voices/SilentNoteColumnContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

inline constexpr TCharacterPair kVoicesEmptyField = MakeCharacterPair('F', 'F');
inline constexpr int kVoicesColumnRate = 44100;
using TVoice = TPlayerSampleChannel;

// The song side of a column: the voice context's answers from a fake one the test sets, the
// pitch effects compatibility, and MIDI and plug-in paths that hold no notes and drop messages.
class TNoteColumnVoicesFakeSong final : public TSilentNoteColumnContext {
public:
  TFakeVoiceContext mVoice;
  bool mPitchEffectsCompatibility = false;

  int PlayerSampleRate() const override { return mVoice.PlayerSampleRate(); }
  double SamplesPerLine() const override { return mVoice.SamplesPerLine(); }
  int CurrentTicksPerLine() const override { return mVoice.CurrentTicksPerLine(); }
  int CurrentLinesPerBeat() const override { return mVoice.CurrentLinesPerBeat(); }
  int64_t CurrentStamp() const override { return mVoice.CurrentStamp(); }
  int LinesPerBeat() const override { return mVoice.LinesPerBeat(); }
  float NominalBpm() const override { return mVoice.NominalBpm(); }
  float EffectiveBpm() const override { return mVoice.EffectiveBpm(); }
  const TTickTimeCounter& SongTickCounter() const override { return mVoice.SongTickCounter(); }
  int SamplesDoneInBlock() const override { return mVoice.SamplesDoneInBlock(); }
  bool IsAutoseekReplaying() const override { return mVoice.IsAutoseekReplaying(); }
  bool EngineHasSong() const override { return true; }
  int PlaybackEngineVersion() const override { return mVoice.PlaybackEngineVersion(); }
  bool SampleOffsetCompatibility() const override { return mVoice.SampleOffsetCompatibility(); }
  TPlayerVoiceInstrument* ResolveVoiceInstrument(int index) const override {
    return mVoice.ResolveVoiceInstrument(index);
  }
  bool GeneratorAutoSeeks(const TPlayerInstrumentSampleGenerator& generator) const override {
    return mVoice.GeneratorAutoSeeks(generator);
  }
  TPlayerTimeStretcher* TakeTimeStretcher(int rate) override { return mVoice.TakeTimeStretcher(rate); }
  void ReturnTimeStretcher(TPlayerTimeStretcher* stretcher) override {
    mVoice.ReturnTimeStretcher(stretcher);
  }
  void RequestMixerReplan() override { mVoice.RequestMixerReplan(); }
  void RequestLatencyUpdate() override { mVoice.RequestLatencyUpdate(); }
  void AutoseekPhrase(TPlayerTrackNoteColumnPlayer&, int, double, bool) override {}
  void PostToAudio(TCommand* command) override { mVoice.PostToAudio(command); }
  void StopSampleVoices(int instrument, int sample) override { mVoice.StopSampleVoices(instrument, sample); }
  void UpdateSampleVoices(int instrument, int sample, bool pitch) override {
    mVoice.UpdateSampleVoices(instrument, sample, pitch);
  }

  bool PitchEffectsCompatibility() const override { return mPitchEffectsCompatibility; }
};

class NoteColumnVoicesTest : public ::testing::Test, protected TNoteColumnTestDriver {
protected:
  void SetUp() override { mpDocument = TPtr<TKorvaneInstrument>(new TKorvaneInstrument()); }
  void TearDown() override {
    mpColumn.reset();
    mpInstrument.reset();
    mpSecondInstrument.reset();
  }
  // Sample `index` of the instrument: a sine of `hertz` at 44.1 kHz, `frames` long.
  TSample& AddSample(int index, unsigned frames, double hertz = 1000.0) {
    return AddSineSample(mpDocument->SampleGenerator(), index, frames, hertz);
  }
  // The player side of the document as it stands, and the column bound to the context.
  void Start(int engineVersion = 6, int ticksPerLine = 12) {
    mSong.mVoice.mSampleRate = kVoicesColumnRate;
    mSong.mVoice.mPlaybackEngineVersion = engineVersion;
    mSong.mVoice.mTicksPerLine = ticksPerLine;
    mpInstrument = std::make_unique<TFakeVoiceInstrument>();
    mpInstrument->BuildFrom(mSong, *mpDocument);
    mSong.mVoice.mpInstrument = mpInstrument.get();
    MakeColumn().Bind(&mSong, nullptr, nullptr, 0, -1);
  }
  // Instrument 1 of the context, once the column plays: one sample of silence, `frames` long.
  void AddSecondInstrument(unsigned frames) {
    mpSecondDocument = TPtr<TKorvaneInstrument>(new TKorvaneInstrument());
    mpSecondDocument->SampleGenerator().InsertSample(0);
    EXPECT_TRUE(
        mpSecondDocument->SampleGenerator().Samples().At(0)->CreateSampleBuffer(frames, 1, 16, kVoicesColumnRate));
    mpSecondInstrument = std::make_unique<TFakeVoiceInstrument>();
    mpSecondInstrument->BuildFrom(mSong, *mpSecondDocument, 1);
    mSong.mVoice.mpSecondInstrument = mpSecondInstrument.get();
  }

  TNoteColumnVoicesFakeSong mSong;
  TPtr<TKorvaneInstrument> mpDocument;
  TPtr<TKorvaneInstrument> mpSecondDocument;
  std::unique_ptr<TFakeVoiceInstrument> mpInstrument;
  std::unique_ptr<TFakeVoiceInstrument> mpSecondInstrument;
};
