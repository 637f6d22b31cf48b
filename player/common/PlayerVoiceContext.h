#pragma once

// TPlayerVoiceContext: what the voices and the modulation of a song read of the song and the
// engine that play them, which live in the player's upper parts. The playing song implements
// it (TPlayerSong derives from it), so voice code holds a context pointer instead of the song's
// or the engine's header, and a test gives voices a small fake context without an engine.
//
//   const int rate = context->PlayerSampleRate();
//   TPlayerTimeStretcher* stretcher = context->TakeTimeStretcher(rate);
//   ...
//   context->ReturnTimeStretcher(stretcher);
//
// Threads and real time: voice code runs on the Audio role (kVoiceThreadRole); every call here
// is made there, takes no blocking lock beyond the time-stretcher pool's short one, allocates
// nothing and does no I/O. A role-bound entry point of voice code asserts the role with
// LUMBO_ASSERT_THREAD_ROLE(TPlayerVoiceContext::kVoiceThreadRole) (base/threads/ThreadManager.h).
// Voices and modulation that have no context (tests of a state alone) use values of their own.

#include "base/threads/ThreadRole.h"

#include <cstdint>

class TCommand;
class TEnvelopePlayPositionBoard;
class TModulationSlotStock;
class TPlayerInstrumentSampleGenerator;
class TPlayerTimeStretcher;
class TPlayerTrackNoteColumnPlayer;
class TPlayerVoiceInstrument;
class TTickTimeCounter;

class TPlayerVoiceContext {
public:
  // The role every voice and modulation call runs on.
  static constexpr EThreadRole kVoiceThreadRole = kThreadRoleAudio;

  // ---- the engine's timing
  // The engine's processing sample rate.
  virtual int PlayerSampleRate() const = 0;
  // The length of the current line in samples at that rate.
  virtual double SamplesPerLine() const = 0;
  virtual int CurrentTicksPerLine() const = 0;
  virtual int CurrentLinesPerBeat() const = 0;
  // The engine's sample time stamp of the current processing position.
  virtual int64_t CurrentStamp() const = 0;
  // The song's lines per beat and its nominal and effective tempo.
  virtual int LinesPerBeat() const = 0;
  virtual float NominalBpm() const = 0;
  virtual float EffectiveBpm() const = 0;
  // The engine's tick counter (ticks per line, tempo adjustment, rate, samples per line).
  virtual const TTickTimeCounter& SongTickCounter() const = 0;
  // The samples of the current block the engine has processed before the caller runs.
  virtual int SamplesDoneInBlock() const = 0;
  // The engine replays the song up to a position it seeks to, silently.
  virtual bool IsAutoseekReplaying() const = 0;
  // The engine plays this song already (not while it is being built).
  virtual bool EngineHasSong() const = 0;

  // ---- the song's compatibility settings
  virtual int PlaybackEngineVersion() const = 0;
  virtual bool SampleOffsetCompatibility() const = 0;

  // ---- the song's instruments and shared resources
  // The voices' view of the instrument of an index (player/voices/PlayerVoiceInstrument.h),
  // -1 and -2 for the internal ones; null outside.
  virtual TPlayerVoiceInstrument* ResolveVoiceInstrument(int instrument) const = 0;
  // Whether any sample of the generator seeks to the song position when it starts.
  virtual bool GeneratorAutoSeeks(const TPlayerInstrumentSampleGenerator& generator) const = 0;
  // A free time stretcher made for the rate, in its made state with its stretched read state
  // (never null), and its return (free again; the pool resets it off the audio thread before
  // it hands it out again).
  virtual TPlayerTimeStretcher* TakeTimeStretcher(int sampleRate) = 0;
  virtual void ReturnTimeStretcher(TPlayerTimeStretcher* stretcher) = 0;
  // Off the audio thread (the one call here that is): a sample starts to stretch, so the
  // stretchers its notes will take are made now, ahead of the change reaching the Audio role.
  virtual void PrepareTimeStretchers() {}
  // The stock the song's voices keep their modulation processors in
  // (player/modulation/ModulationSlotStock.h); a set that grows asks it for room off the audio
  // thread before the Audio role sees the change. Null: the voices hold room for a full set.
  virtual TModulationSlotStock* ModulationSlots() const { return nullptr; }

  // ---- what the voices ask of the song
  // The engine's mixer plans its processing anew before the next block.
  virtual void RequestMixerReplan() = 0;
  // The engine measures the latencies anew before the next block.
  virtual void RequestLatencyUpdate() = 0;
  // Asked by an instrument whose sample chains changed in the Audio role's drain that runs now:
  // true when the engine runs every instrument's deferred chain bookkeeping once at the drain's
  // end (RunDeferredChainUpdates), so that a step that changes many chains at once measures
  // them once; false (no engine drain around the call) when the caller does it at once.
  virtual bool DeferChainUpdate() { return false; }
  // The column player's phrase notes begun before `line` (and `samples` into it) sound as if
  // the phrase had played from its start: the engine's autoseek replays them silently.
  virtual void AutoseekPhrase(TPlayerTrackNoteColumnPlayer& player, int line, double samples, bool backwards) = 0;
  // Runs the command on the Audio role at the start of the engine's next block (from any
  // thread; the one call here that is not made on the Audio role).
  virtual void PostToAudio(TCommand* command) = 0;
  // Every voice playing the sample of the instrument stops at once.
  virtual void StopSampleVoices(int instrument, int sample) = 0;
  // Every voice playing the sample of the instrument takes it again (see TPlayerSong).
  virtual void UpdateSampleVoices(int instrument, int sample, bool pitchChanged) = 0;
  // Where the voices' envelope devices show the editor their positions; null when nobody looks
  // (a context without an editor).
  virtual TEnvelopePlayPositionBoard* EnvelopePlayPositions() { return nullptr; }

protected:
  TPlayerVoiceContext() = default;
  TPlayerVoiceContext(const TPlayerVoiceContext&) = default;
  TPlayerVoiceContext& operator=(const TPlayerVoiceContext&) = default;
  // Never deleted through the context: its implementer owns itself.
  ~TPlayerVoiceContext();
};
