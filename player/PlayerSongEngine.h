#pragma once

// TPlayerSongEngine: the engine as the song side of the player sees it (the playing song, its
// tracks, instruments, phrases, device chains and devices). The song side sits below the engine,
// which builds and drives it: it names no engine header and reaches the engine only through
// this interface, which the engine (TPlayerEngine, player/engine/PlayerEngine.h) fills. So the
// song side is read, built and tested without an engine; a test drives it with a fake engine of
// its own (tests/player/support/FakeSongEngine.h).
//
// What the song side asks for: posting commands to the engine's intake (timed, automation and
// audio-time commands), the timing the engine applies (rates, block size, tempo, lines and
// ticks, the transport position), the requests that let the engine re-plan its mixing threads
// and the delay compensation, the block's channels and the locks of its output buses, and the
// published transport records.
//
// Threads: as documented on TPlayerEngine for each member; the published records and the
// player rate and block size may be read from any thread.

#include "dsp/audio/AudioPlayer.h"
#include "model/hooks/PlayerEngineHook.h"
#include "player/HostTimeInfo.h"

#include <cstdint>
#include <vector>

class TAudioAndMidiDevicesHook;
class TCommand;
class TKorvaneSong;
class TPlayerChainSongContext;
class TPlayerSong;
class TPlayerTrackNoteColumnPlayer;
struct TSpinLock;
class TTickTimeCounter;

class TPlayerSongEngine : public TAudioPlayer, public TPlayerEngineHook {
public:
  // The engine of the calling thread's instance, or null.
  static TPlayerSongEngine* Instance();

  TPlayerSongEngine(int sampleRate, int blockSize) : TAudioPlayer(sampleRate, blockSize) {}
  ~TPlayerSongEngine() override = default;

  // ---- intake
  virtual void SubmitCommand(TCommand* command, int sampleOffset) = 0;
  virtual void ScheduleAutomationCommand(TCommand* command, int sampleOffset) = 0;
  virtual void SubmitAudioTimeAutomation(TCommand* command) = 0;
  // The position of the timed-command scheduler and its clock.
  virtual int64_t CurrentStamp() const = 0;
  virtual int64_t CommandClock() const = 0;

  // ---- timing and position
  virtual int PlayerSampleRate() const = 0;
  virtual int PlayerBlockSize() const = 0;
  virtual int CurrentSequencePosition() const = 0;
  virtual int SignatureNumerator() const = 0;
  virtual int SignatureDenominator() const = 0;
  virtual float NominalBpm() const = 0;
  virtual float EffectiveBpm() const = 0;
  virtual int LinesPerBeat() const = 0;
  virtual double PlayingSamplePosition() const = 0;
  virtual double PlayingBeatPosition() const = 0;
  virtual bool IsPatternDelayActive() const = 0;
  virtual int SamplesUntilQuantizationPoint(int quantize) const = 0;
  virtual float DelayCompensationMs() const = 0;
  virtual int Latency(bool withNegativeDelay) const = 0;
  virtual float BlockElapsedMilliseconds() const = 0;
  virtual uint64_t BlockCount() const = 0;
  virtual TTickTimeCounter& TickTimeCounter() const = 0;
  // Moves a published record on by a mixing sub-block.
  virtual void AdvanceTimeInfo(THostTimeInfo& record, int samples) = 0;

  // ---- what the song's commands and devices change of the transport (audio thread)
  virtual void SetTempo(float nominalBpm, float effectiveBpm, bool postEvent) = 0;
  virtual void SetLinesPerBeat(int linesPerBeat, bool postEvent) = 0;
  virtual void SetTicksPerLine(int ticksPerLine, bool postEvent) = 0;
  virtual void SetShuffleActive(int value) = 0;
  virtual void BreakPattern() = 0;
  virtual void SetPatternDelay(int lines) = 0;
  virtual void RestartStoppedLineGrid() = 0;
  virtual void SyncPhrasePlayback() = 0;
  virtual void StopPhraseColumn(int instrument, int phrase, int phraseColumn, bool stop) = 0;

  // ---- what the playing song tells the engine (audio thread, and while the song is built)
  virtual void RefreshTrackDependentState() = 0;
  virtual void OnTracksChanged() = 0;
  virtual void RequestMixerReplan() = 0;
  virtual void RequestLatencyUpdate() = 0;
  // The track delays changed: the delay compensation recomputes its per-track delays.
  virtual void RequestDelayUpdate() = 0;
  // Inside a drain of the Audio role that ends with the song's deferred chain updates
  // (TPlayerSong::RunDeferredChainUpdates): true, and the caller's chain bookkeeping waits for
  // that end; otherwise false. Audio role.
  virtual bool DeferChainUpdate() { return false; }
  virtual void OnSequenceChanged() = 0;
  virtual void OnPatternLengthChanged() = 0;
  virtual void OnTrackMuteChanged(int position, const std::vector<int>& before, const std::vector<int>& after) = 0;
  virtual void RequestSongTimeRecalculation() = 0;
  virtual void RequestAutomationStateRefresh() = 0;

  // ---- the seek that replays the song silently up to a new position
  virtual bool IsAutoseekReplaying() const = 0;
  virtual void AutoseekPhrase(TPlayerTrackNoteColumnPlayer& player, int line, double samples, bool backwards) = 0;
  virtual void RequestSeekOfSilentColumns() = 0;

  // ---- its song, document and devices
  virtual TKorvaneSong& SongDocument() const = 0;
  virtual TPlayerSong& PlayerSong() const = 0;
  // The same song as the layers below it read it (player/chains/PlayerChainSongContext.h).
  virtual TPlayerChainSongContext& PlayerSongContext() const = 0;
  virtual bool HasPlayerSong() const = 0;
  virtual TAudioAndMidiDevicesHook& Devices() const = 0;

  // ---- the current mixing sub-block's channels (see TPlayerEngine)
  virtual int InputPairCount() const = 0;
  virtual float* InputLeft(int pair) const = 0;
  virtual float* InputRight(int pair) const = 0;
  virtual float* OutputLeft(int pair) const = 0;
  virtual float* OutputRight(int pair) const = 0;
  virtual TSpinLock* OutputBusLock(int pair) = 0;

  // ---- read directly by other parts
  // Samples of the current block the event pass walked; -1 during the mixing pass; 0 between
  // blocks.
  int mSamplesDoneInBlock = 0;
  // Raised from outside while the sample editor renders through the engine.
  bool mOfflineProcessing = false;
  // Raised while the engine renders the song to a file; live input is ignored meanwhile, as
  // while mOfflineProcessing is raised.
  bool mRendering = false;
  // The published transport records: as the engine is, and moved back by the delay
  // compensation.
  THostTimeInfo mTimeInfo;
  THostTimeInfo mCompensatedTimeInfo;
};

// True while the instance's engine exists and is being built or changes its sample rate.
bool IsPlayerEngineSettingUp();
