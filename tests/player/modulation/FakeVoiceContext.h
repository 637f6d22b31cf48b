/*
 * Answers a voice's questions about its surroundings from public fields, so a value a test changes
 * is seen by the voice's next call. Requests for a replan and for a latency update end in counters
 * that this class only raises, while the other commands have no effect. Asking for the song's tick
 * counter ends the process, so a voice under test must stay off any path that reads it.
 */
#pragma once

// A voice context without a song or an engine: the timing and settings a test sets, and a
// count of what the voices asked for.

#include "player/common/PlayerVoiceContext.h"

#include <cstdlib>

class TFakeVoiceContext final : public TPlayerVoiceContext {
public:
  int mSampleRate = 48000;
  double mSamplesPerLine = 6000.0;
  int mTicksPerLine = 12;
  int mLinesPerBeat = 8;
  int64_t mStamp = 0;
  int mPlaybackEngineVersion = 5;
  bool mSampleOffsetCompatibility = false;
  bool mGeneratorAutoSeeks = false;
  int mReplanRequests = 0;
  int mLatencyUpdateRequests = 0;
  // The instruments a test plays (indices 0 and 1); none by default.
  TPlayerVoiceInstrument* mpInstrument = nullptr;
  TPlayerVoiceInstrument* mpSecondInstrument = nullptr;

  int PlayerSampleRate() const override { return mSampleRate; }
  double SamplesPerLine() const override { return mSamplesPerLine; }
  int CurrentTicksPerLine() const override { return mTicksPerLine; }
  int CurrentLinesPerBeat() const override { return mLinesPerBeat; }
  int64_t CurrentStamp() const override { return mStamp; }
  int LinesPerBeat() const override { return mLinesPerBeat; }
  // Both tempos are constants: they do not follow mSamplesPerLine, mSampleRate or mLinesPerBeat
  // when a test changes those.
  float NominalBpm() const override { return 120.0f; }
  float EffectiveBpm() const override { return 120.0f; }
  // Only the note column players read the engine's counter.
  const TTickTimeCounter& SongTickCounter() const override { std::abort(); }
  int SamplesDoneInBlock() const override { return 0; }
  bool IsAutoseekReplaying() const override { return false; }
  bool EngineHasSong() const override { return false; }
  int PlaybackEngineVersion() const override { return mPlaybackEngineVersion; }
  bool SampleOffsetCompatibility() const override { return mSampleOffsetCompatibility; }
  TPlayerVoiceInstrument* ResolveVoiceInstrument(int index) const override {
    // Index 2, -1 or any other number besides 0 and 1 gives null, as does an index whose field the
    // test left unset.
    return index == 0 ? mpInstrument : index == 1 ? mpSecondInstrument : nullptr;
  }
  bool GeneratorAutoSeeks(const TPlayerInstrumentSampleGenerator&) const override { return mGeneratorAutoSeeks; }
  TPlayerTimeStretcher* TakeTimeStretcher(int) override { return nullptr; }
  void ReturnTimeStretcher(TPlayerTimeStretcher*) override {}
  void RequestMixerReplan() override { ++mReplanRequests; }
  void RequestLatencyUpdate() override { ++mLatencyUpdateRequests; }
  void AutoseekPhrase(TPlayerTrackNoteColumnPlayer&, int, double, bool) override {}
  void PostToAudio(TCommand*) override {}
  void StopSampleVoices(int, int) override {}
  void UpdateSampleVoices(int, int, bool) override {}
};
