// The playing song as the voices' context: the engine's timing, the song's compatibility
// settings and its shared resources, read on the audio thread.

#include "player/song/PlayerSong.h"

#include "player/common/TickTimeCounter.h"
#include "player/PlayerSongEngine.h"
#include "player/song/PlayerTimeStretcherPool.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/song/PlayerGlobalSongData.h"
#include "player/voices/PlayerSample.h"

// Like the other engine getters below, this asks the engine on each call and keeps no copy in the
// song, so a changed rate shows at the next call.
int TPlayerSong::PlayerSampleRate() const { return Engine().PlayerSampleRate(); }

double TPlayerSong::SamplesPerLine() const { return Engine().TickTimeCounter().mSamplesPerLine; }

int TPlayerSong::CurrentTicksPerLine() const { return Engine().CurrentTicksPerLine(); }

int TPlayerSong::CurrentLinesPerBeat() const { return Engine().CurrentLinesPerBeat(); }

int64_t TPlayerSong::CurrentStamp() const { return Engine().CurrentStamp(); }

int TPlayerSong::LinesPerBeat() const { return Engine().LinesPerBeat(); }

float TPlayerSong::NominalBpm() const { return Engine().NominalBpm(); }

float TPlayerSong::EffectiveBpm() const { return Engine().EffectiveBpm(); }

const TTickTimeCounter& TPlayerSong::SongTickCounter() const { return Engine().TickTimeCounter(); }

int TPlayerSong::SamplesDoneInBlock() const { return Engine().mSamplesDoneInBlock; }

bool TPlayerSong::IsAutoseekReplaying() const { return Engine().IsAutoseekReplaying(); }

bool TPlayerSong::EngineHasSong() const { return Engine().HasPlayerSong(); }

// TPlayerSongTime compares this setting with 3 to choose between tick and line timing.
int TPlayerSong::PlaybackEngineVersion() const { return GlobalSongData().mPlaybackEngineVersion.Value(); }

bool TPlayerSong::SampleOffsetCompatibility() const {
  return GlobalSongData().mSampleOffsetCompatibilityMode.Value();
}

bool TPlayerSong::PitchEffectsCompatibility() const {
  return GlobalSongData().mPitchEffectsCompatibilityMode.Value();
}

TPlayerVoiceInstrument* TPlayerSong::ResolveVoiceInstrument(int instrument) const {
  TPlayerInstrument* player = ResolveInstrument(instrument);
  // The test comes before SampleGenerator(), so an index that resolves to no instrument gives
  // null, which callers must expect.
  return player ? &player->SampleGenerator() : nullptr;
}

bool TPlayerSong::GeneratorAutoSeeks(const TPlayerInstrumentSampleGenerator& generator) const {
  return generator.AutoSeeks();
}

// The pool stays the owner: hand the stretcher back through ReturnTimeStretcher and never delete
// it. A clean one of this rate is preferred, then a returned one reset on the spot, and only then
// is a new one allocated.
TPlayerTimeStretcher* TPlayerSong::TakeTimeStretcher(int sampleRate) {
  return TimeStretcherPool().TakeStretcher(sampleRate);
}

// The pool finds the stretcher by address and ignores one it doesn't hold or that isn't taken, so
// a second return in a row changes nothing. A returned one is only marked here; its reset normally
// follows on the GUI role.
void TPlayerSong::ReturnTimeStretcher(TPlayerTimeStretcher* stretcher) {
  TimeStretcherPool().ReturnStretcher(stretcher);
}

void TPlayerSong::PrepareTimeStretchers() {
  // While the song is built its pool is not there yet: the pool counts the song's samples then.
  if (mpTimeStretcherPool) {
    // This is a target, not an amount to add: the pool subtracts the stretchers it has at the
    // current rate and those being prepared, and makes only the rest. On the Audio role the call
    // does nothing.
    mpTimeStretcherPool->PrepareStretchers(TPlayerTimeStretcherPool::kInitialStretchers);
  }
}

// This request and those below go straight to the engine; the song keeps no record of them.
void TPlayerSong::RequestMixerReplan() { Engine().RequestMixerReplan(); }

void TPlayerSong::RequestLatencyUpdate() { Engine().RequestLatencyUpdate(); }

void TPlayerSong::PostToAudio(TCommand* command) { Engine().PostCommand(command, 0); }

void TPlayerSong::AutoseekPhrase(TPlayerTrackNoteColumnPlayer& player, int line, double samples, bool backwards) {
  Engine().AutoseekPhrase(player, line, samples, backwards);
}
