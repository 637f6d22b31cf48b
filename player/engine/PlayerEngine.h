#pragma once

// TPlayerEngine: the audio engine of one plug-in instance. The plug-in engine owns it and
// calls Process once per host block on the host's audio thread. For a block it follows the
// host's transport record, runs the requests that reached it, walks the block tick by tick
// (the event pass) so that lines, ticks, notes and phrase events land at exact samples, and
// then mixes the block in sub-blocks (the mixing pass), split where device automation falls
// due, into the host's outputs. Around this it keeps its musical position, tempo and timing
// (the tick time counter), and publishes two transport records per block for its devices and
// hosted plug-ins (mTimeInfo, and mCompensatedTimeInfo moved back by the delay compensation).
//
// There is one engine per instance, in its slot of the instance's global storage: Instance()
// finds it, CreateInstance builds and installs it, DestroyInstance removes it. The installed
// engine also fills the song model's engine hook, so the model asks it questions without
// knowing it, and it implements the editors' narrow interfaces (model/hooks/EditorEngine.h),
// through which the views reach it by the doors the shell opens. The song side below it
// (player/song, player/instrument, player/chains and the rest) sees it only as
// TPlayerSongEngine (player/PlayerSongEngine.h), the interface it fills.
//
// Threads: construction, destruction, the installation and the output-pair and sample-rate
// settings run on the GUI thread of the instance; Process, the intake's consumers, the tick
// counter and the position and timing state run on the audio thread (Audio role). Other
// threads reach the engine through commands and requests, through the audio copies of its
// settings (which their notifiers keep current on the audio thread), and through the
// published records, which any thread may read at any time.
//
// Real time: Process and everything it calls allocates nothing, waits on nothing and does no
// I/O. The lists it fills are sized when the pair counts or the block size change, never in
// Process.
//
//   TPlayerEngine* engine = TPlayerEngine::CreateInstance(song);   // GUI thread
//   engine->ProcessWithoutDenormals(inLeft, inRight, outLeft, outRight, frames, &hostRecord);
//   TPlayerEngine::DestroyInstance();

#include "base/core/Ptr.h"
#include "base/system/Clock.h"
#include "base/threads/PendingCommandList.h"
#include "base/threads/SpinLock.h"
#include "dsp/audio/AudioPlayer.h"
#include "dsp/audio/AudioValue.h"
#include "dsp/audio/DspLoadMeter.h"
#include "model/hooks/EditorEngine.h"
#include "model/hooks/PlayerEngineHook.h"
#include "player/PlayerSongEngine.h"
#include "player/common/RelaxedAtomic.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class TAudioAndMidiDevicesHook;
class TCommandScheduler;
class TKorvaneSong;
class TObservable;
class TPattern;
class TPatternLine;
class TPatternTrack;
class TPlayerEngineAutoseek;
class TPlayerEngineMixer;
class TPlayerEnginePdc;
class TPlayerSong;
class TPlayerTrackNoteColumnPlayer;
class TStereoBuffer;
class TThreadCommunicator;
class TThreadManager;
class TTickTimeCounter;

class TPlayerEngine : public TPlayerSongEngine, public TEditorEngine {
public:
  // The line counter starts here, so that the first clock after a reset flushes the output.
  static constexpr int kMidiClockCountAfterReset = 23;
  // The cycle end while the sample editor renders through the engine.
  static constexpr double kOfflineCycleEnd = 100000000.0;

  // ---- the instance's engine (GUI thread)
  // The engine of the calling thread's instance, or null.
  static TPlayerEngine* Instance();
  // Builds an engine for the song and installs it in place of the current one, which stops
  // its slave threads meanwhile and dies with its last reference. When the new engine cannot
  // be built or installed, the previous one (or none) is put back in full (audio player, slave
  // threads, command hooks, sync agent) and the exception goes on.
  static TPlayerEngine* CreateInstance(TKorvaneSong* song);
  // Uninstalls and releases the instance's engine; nothing without one.
  static void DestroyInstance();
  // Stores the engine in the slot without counting a reference.
  static void SetInstance(TPlayerEngine* engine);

  // Puts itself into the instance's slot while it builds (mSettingUp raised). Throws
  // TReadableException when the instance has no player preferences. The flag is not used.
  explicit TPlayerEngine(TKorvaneSong* song, bool flag = false);
  ~TPlayerEngine() override;

  // ---- the audio player
  // True for a pair below the pair count that some track or sample effect chain plays to.
  bool IsOutputActive(int pairIndex) override;
  void SetNumInputs(int count) override;
  // On the GUI thread it first moves the routings that point past the new count back into it.
  void SetNumOutputs(int count) override;
  // A rate of 0 or less is ignored (the previous rate stays).
  void SetSampleRate(int rate) override;
  // A size of 0 or less is ignored (the previous size stays).
  void SetBlockSize(int frames) override;
  // Restarts the mixer's slave threads with a changed value.
  void SetDeviceContext(void* context) override;
  // Audio thread. More frames than the block size are a fault of the caller (the shells
  // clamp); a negative count acts as 0. The host record may be null: the engine then keeps its
  // own transport state.
  void Process(TBufferList inputsLeft, TBufferList inputsRight, TBufferList outputsLeft, TBufferList outputsRight,
               int frames, const THostTimeInfo* hostTimeInfo) override;
  // SubmitCommand.
  void PostCommand(TCommand* command, int sampleOffset) override;

  // ---- intake (any thread unless noted)
  // Offset > 0: runs at that many samples from the timed scheduler's clock (between blocks
  // the next block's start; inside a command the event pass runs, that command's position;
  // elsewhere inside the event pass the end of the current piece), in submission order among
  // equal offsets. Offset 0: runs before this call returns when the
  // caller is a command running in the event pass on the audio thread, else at the next piece
  // of the event pass. A negative offset runs at once on the audio thread and counts as 0 on
  // any other. No command runs under the intake lock.
  void SubmitCommand(TCommand* command, int sampleOffset) override;
  // Device automation on the mixing pass's 16-sample grid (the offset rounded down to a
  // multiple of 16). Below 16 it runs at once on the audio thread and at the next piece of
  // the event pass from any other.
  void ScheduleAutomationCommand(TCommand* command, int sampleOffset) override;
  // Runs at the next line start (meta devices' audio-time automation).
  void SubmitAudioTimeAutomation(TCommand* command) override;
  // Posts the request to the Audio role wrapped in a redirector: to the next line start when
  // line synchronised, else to the next block start (or at once without blocks).
  void PostRequest(TCommand* request, bool lineSynchronised);
  // The redirectors' targets: the request runs at the next block start, or the next line
  // start, in arrival order.
  void QueueTransportRequest(TCommand* request);
  void QueueLineCommand(TCommand* request);
  void RequestStopAllNotes();
  void RequestMidiIOReenabled();

  // ---- playback operations (audio thread, run by the requests)
  // GUI: posts a start from the first sequence position at its first line. Without a running
  // audio device the GUI thread also warns ("Audio IO disabled"); the start stays posted.
  void StartPlaying();
  void StartPlayingAt(int sequencePosition, int playMode, bool fromLineStart, bool restart, bool delayed);
  void StopPlaying(bool flag = false);
  void StopAllNotes();
  // Drops every pending command, stops, resets the tracks and schedules the stop of every
  // instrument and effect once the compensated audio has left the engine; run in the Audio
  // role's place (no thread serves it, so no audio leaves the engine), the stop runs at once.
  void ApplyPanic(bool flag, bool inPlace = false);
  // GUI thread: posts a panic request to the Audio role; with wait it returns once the stop of
  // every instrument and effect ran, or after 2000 ms when the audio thread does not get to it.
  // When no thread serves the Audio role, the caller runs the panic in the role's place, stop
  // included, and the wait ends with it. Then hosted plug-ins are reset and the MIDI
  // generators send their programs again. The flag is handed down to StopPlaying.
  void Panic(bool flag, bool wait);
  // GUI thread, run by the auto-panic's command: the panic with wait, then the warning shown
  // once however many auto-panics queued up.
  void OnAutoPanicApplied();
  bool WasPlayingAtPanic() const { return mWasPlayingAtPanic; }
  int PendingAutoPanics() const { return mPendingAutoPanics.load(std::memory_order_acquire); }
  float AutoPanicOverload() const { return mAutoPanicOverload; }
  // Audio thread: the immediate stop of every instrument and effect (a host's suspend).
  void StopAllInstrumentsAndEffects();
  // The delay compensation's latency in samples; withNegativeDelay adds the delay that moves
  // the most negative track delay to 0. On the audio thread pending updates run first.
  int Latency(bool withNegativeDelay) const override;
  // Every device of every track chain, and every instrument's own plug-in device, sends its
  // outputs again.
  void OnMidiIOReenabled();
  // ---- phrase playback sync (PlayerEnginePhraseSync.cpp)
  // Any thread, plug-in mode only: ApplyPhrasePlaybackSync (restart and relocate) at the
  // next piece of the event pass.
  void SyncPhrasePlayback() override;
  // The same at the next bar while playing, when the selected instrument plays phrases.
  void SyncPhrasePlaybackAtNextBar();
  // Audio role. Without restart nothing. The phrase preview of the selected track (at most
  // the master) stops; while playing, the selected instrument's phrase (the key map's selected
  // mapping's in "Keymap" mode, else the selected phrase) starts there at its base note when
  // the instrument's phrases play with playback sync on, and with relocate (or after that
  // start) the preview's phrase moves to the host's last beat position when that is valid and
  // not negative.
  void ApplyPhrasePlaybackSync(bool restart, bool relocate);
  // The syncs applied with restart since the engine was made.
  int PhrasePlaybackSyncCount() const { return mPhrasePlaybackSyncs; }
  // Audio role. With stop, every note column player that plays that phrase of the instrument
  // ends the notes of that phrase column, and its track's MIDI and plug-in device players end
  // what the column sent.
  void StopPhraseColumn(int instrument, int phrase, int phraseColumn, bool stop) override;
  // The sample editor renders through the engine: at the start the offline flag is raised and
  // the position restarts its line; between chunks the position moves on by the chunk; at the
  // end the position returns to its line start and every sound stops. Audio role.
  void BeginOfflineProcessing();
  void AdvanceOffline(int samples);
  void EndOfflineProcessing();
  // Tempo, lines per beat and ticks per line: the song's values follow through their
  // observables; with postEvent the published records switch at the sample of the event pass
  // where the change happened, else at once.
  void SetTempo(float nominalBpm, float effectiveBpm, bool postEvent) override;
  void SetLinesPerBeat(int linesPerBeat, bool postEvent) override;
  void SetTicksPerLine(int ticksPerLine, bool postEvent) override;
  void SetSignature(int numerator, int denominator);
  void SetSequencePosition(int position);
  void SetLine(int line);
  // Moves playback to a beat position of the song (wrapped into its length).
  void RelocateToBeat(double beats);
  // Position -2 and line -2 stand for the current ones: the groove ("ZG") in force at the
  // position is searched backward over the sequence, then forward from it, and with
  // chaseTracks (and the song following its automation) every track takes the automation and
  // routing in force there.
  void ChaseSongParameters(bool chaseTracks, int sequencePosition, int line);
  // The song-wide state of a line, as a chase finds it: the groove and every track's
  // automation at (sequencePosition, line). The line start runs it when the automation state
  // was flagged for an update, and so does a seek before it replays.
  void ProcessLineGlobals(int sequencePosition, int line);
  void SetShuffleActive(int value) override;
  // "ZB": at the next line step playback continues at line 0 of the next sequence position
  // (the same position while the pattern loops; after the last one, the first of the
  // sequence's loop range, else the first of the song). A jump or a stop drops it.
  void BreakPattern() override;
  bool IsPatternBreakPending() const { return mPatternBreakPending; }
  // "ZD": the line repeats `lines` times more: its ticks run again, its line start does not.
  void SetPatternDelay(int lines) override;
  // True while a line repeats for the pattern delay.
  bool IsPatternDelayActive() const override { return mPatternDelayCounter > 0; }
  // The audio-time events' work: both published records take the tempo (and the line timing).
  void ApplyTempoToRecords(float nominalBpm, float effectiveBpm, int ticksPerLine, double samplesPerLine);
  void ApplyLineTimingToRecords(float nominalBpm, float effectiveBpm, int linesPerBeat, int ticksPerLine,
                                double samplesPerLine);
  void ApplySampleRateChange(int rate);
  void RequestSongTimeRecalculation() override { mSongTimeCachesStale = true; }
  void RequestAutomationStateRefresh() override { mAutomationStateUpdateRequested = true; }
  bool IsAutomationStateUpdateRequested() const { return mAutomationStateUpdateRequested; }

  // ---- the engine hook of the song model
  bool IsSettingUp() const override { return mSettingUp; }
  int BlockLoopCoefficient() const override { return mLoopCoeff; }
  bool IsPlaying() const override { return mPlaying; }
  // The audio player's output count is in channel pairs.
  int OutputPairCount() const override { return mNumOutputs; }
  bool IsStartPending() const override { return mStartPending; }
  bool IsRenderingOffline() const override { return mRendering; }
  int CurrentLine() const override { return mLine; }
  void RelocateToLine(int line, bool redirectLine) override;
  void RequestAutomationStateUpdate() override;
  // Timing as the engine last applied it; the host decides tempo and signature while its time
  // information carries them.
  double SampleRate() const override { return mAppliedSampleRate; }
  bool IsTempoControlledExternally() const override { return mLastHostTimeInfo.Has(THostTimeInfo::kTempoValid); }
  bool IsSyncedToHostTransport() const override { return mLastHostTimeInfo.Has(THostTimeInfo::kPlayingValid); }
  float CurrentTempo() const override { return mEffectiveBpm; }
  int CurrentLinesPerBeat() const override { return mLinesPerBeat; }
  int CurrentTicksPerLine() const override { return mTicksPerLine; }
  void HostSignature(int& numerator, int& denominator) const override {
    numerator = mSignatureNumerator;
    denominator = mSignatureDenominator;
  }
  void SetCurrentPosInSequencer(int position) override;
  bool GetSequenceLoopRange(int& first, int& last) const override;
  // ---- the editors' interfaces (model/hooks/EditorEngine.h)
  // The browser's prehear and the sample editor's preview notes (PlayerEngineNoteHooks.cpp;
  // Audio role, from the commands these editors post, except the track counts, the selected
  // track and IsNotePlaying: any thread). Without a player song they answer as an engine
  // without tracks and play nothing.
  int64_t QuantisedStartOffset(int quantisation) const override;
  void SubmitCommandAtOffset(TCommand* command, int64_t sampleOffset) override;
  int PlayingSequencerTrackCount() const override;
  int PlayingTrackCount() const override;
  int PlayingSelectedTrackIndex() const override;
  int LiveInputNoteColumn(int trackIndex) const override;
  void TriggerSampleNote(int instrumentIndex, int sampleIndex, int trackIndex, int noteColumn, int note, float volume,
                         float panning) override;
  void StopNote(int trackIndex, int noteColumn) override;
  bool IsNotePlaying(int trackIndex, int noteColumn) const override;
  bool PlayingSampleInfo(int instrumentIndex, int sampleIndex, TPlayingSampleInfo& info) const override;
  double PlayingSamplesPerLine() const override;
  int PatternEditCursorColumn(int trackIndex) const override;
  void TriggerSamplePreview(int instrumentIndex, int sampleIndex, int trackIndex, int noteColumn, int note,
                            float volume, float panning, int startFrame, bool noLoop, bool raw) override;
  void CutNotes(int trackIndex, int noteColumn) override;
  void KillNotes(int trackIndex, int noteColumn) override;
  // ---- what the editors' views read and ask (PlayerEngineEditorQueries.cpp; GUI thread)
  void PlayingNotesOfInstrument(int instrument, std::vector<TPlayingNote>& notes) const override;
  bool PlayingSamplesOfInstrument(int instrument, std::vector<bool>& sounding) const override;
  void PhrasePlayPositions(int instrument, int phrase, std::vector<int32_t>& lines) const override;
  void PhraseScriptPlayPositions(int instrument, int phrase, std::vector<int64_t>& positions) const override;
  void InstrumentPhrasePlayPositions(int instrument,
                                     std::vector<std::pair<int, int32_t>>& positions) const override;
  void SamplePlayPositions(int instrument, int sample,
                           std::vector<TSamplePlayPosition>& positions) const override;
  void EnvelopePlayPositions(const TSampleModulationDevice* device, std::vector<float>& positions) const override;
  TModulationGraphPositions ModulationGraphPlayPositions(int track, int instrument,
                                                         const std::vector<int>& samples) const override;
  TEditorTiming EditorTiming() const override;
  const TDspLoadMeter* LoadMeter() const override { return &mDspLoadMeter; }
  bool TuningMasterMappedKeys(int first, int last, std::vector<int>& keys) const override;
  TPtr<TPlayerQuery> PostModulationCurveQuery(int instrument, int set, int target, int points,
                                              TModulationCurveCompletion completion) override;
  void PlayStopPhrasePreview(int instrument, int phrase, int note, int startLine, int quantisation) override;
  void StartPhrasePreview(const TPtr<TInstrumentPhrasePreviewStartCounter>& pending, int instrument,
                          int phrase, int note, int startLine, int quantisation) override;
  void StopPhrasePreview() override;
  bool IsPhrasePreviewPlaying() const override;

  // ---- tempo requests (any thread): both tempos clamped to 20 .. 999, applied at the next
  // line start while playing, else at the next block start.
  void RequestTempo(float nominalBpm, float effectiveBpm) override;

  // ---- position queries (any thread; each value a word written whole)
  int CurrentSequencePosition() const override { return mSequencePosition; }
  bool IsFreshLine() const { return mFreshLine; }
  bool IsRechaseRequested() const { return mRechaseRequested; }
  int SignatureNumerator() const override { return mSignatureNumerator; }
  int SignatureDenominator() const override { return mSignatureDenominator; }
  float NominalBpm() const override { return mNominalBpm; }
  float EffectiveBpm() const override { return mEffectiveBpm; }
  // Lines of a bar: lines per beat x numerator x 4 / denominator, at least 1.
  int LinesPerBar() const;
  double PlayingSamplePosition() const override;
  double PlayingBeatPosition() const override;
  double CurrentBeatPosition() const;
  double SongLengthBeats() const { return mSongLengthBeats; }
  double LoopStartBeats() const { return mLoopStartBeats; }
  double LoopEndBeats() const { return mLoopEndBeats; }
  double LineStartBeats() const { return mLineStartBeats; }
  double UnshuffledLineStartBeats() const { return mUnshuffledLineStartBeats; }
  double PatternStartBeats() const { return mPatternStartBeats; }
  // Samples to the next beat (kind 2) or bar (kind 3) boundary; 0 for any other kind.
  static constexpr int kUntilNextBeat = 2;
  static constexpr int kUntilNextBar = 3;
  int SamplesUntilNext(int kind) const;
  // Samples to the next point of an instrument's quantisation (0 none, 1 line, 2 beat, 3 bar):
  // the rest of the current line, or SamplesUntilNext; 0 at a line start and for none.
  int SamplesUntilQuantizationPoint(int quantize) const override;
  // Live input restarts the line grid of the stopped transport at its note: the tick counter
  // at tick 0, the stopped line count at 0, and a fresh line unless timed commands run now
  // (the event pass then walks on from the restarted line itself).
  void RestartStoppedLineGrid() override;
  // The delay compensation's latency in milliseconds and in beats at the nominal tempo.
  float DelayCompensationMs() const override;
  double DelayCompensationBeats() const;
  // The running device's output latency; 0 while none runs.
  int OutputLatencySamples() const;
  // The MIDI output time of a sample offset from the event pass's position: milliseconds from
  // now, with the output latency, the sync offset and the delay compensation added.
  float MidiOutTimeMs(int sampleOffset) const;

  // ---- timing (any thread)
  // The song's lines per beat under lines-per-beat timing, else those of speed timing.
  int LinesPerBeat() const override;
  // The tempo a host sees: the tempo itself under lines-per-beat timing; under speed timing
  // bpm * 6 / ticks per line (6 ticks for 1 to 3 with mAdjustVstTempoWithTPL), 0 for 0.
  float RealBpm(float bpm, int ticksPerLine) const;

  // ---- transport records (audio thread, and the GUI thread while setting up)
  // Refills mTimeInfo from the engine's state, and mCompensatedTimeInfo from it.
  void PublishTimeInfo();
  // The same with the system time already read (milliseconds, as SystemTickCount gives it).
  void PublishTimeInfo(uint32_t systemTickCount);
  // Moves a published record on by a mixing sub-block.
  void AdvanceTimeInfo(THostTimeInfo& record, int samples) override;

  // ---- what the playing song tells the engine (audio thread, and while the song is built)
  // The state that depends on the song's tracks and instruments (the active output pairs).
  void RefreshTrackDependentState() override;
  // The track list changed: the refresh, then a full replan of the mixer and the delay
  // compensation's latency and delay updates.
  void OnTracksChanged() override;
  void RequestMixerReplan() override;
  void RequestLatencyUpdate() override;
  void RequestDelayUpdate() override;
  // Inside a drain of the Audio role that the engine's hooks frame: true, and the song's
  // instruments run their deferred chain bookkeeping once at the drain's end. Audio role.
  bool DeferChainUpdate() override;
  // The audio-side sequence changed (positions added, removed or swapped): the sequence
  // position and the line are kept inside the sequence and the pattern, and the song times are
  // recomputed.
  void OnSequenceChanged() override;
  // The contents of patterns changed (an assignment, a length, patterns added, removed or
  // swapped): the line is kept inside the current pattern and the song times are recomputed.
  void OnPatternLengthChanged() override;
  // The muted tracks of a sequence position changed (both lists ascending). Counted; the track
  // players act on it once they keep a mute state.
  void OnTrackMuteChanged(int position, const std::vector<int>& before, const std::vector<int>& after) override;
  int TrackMuteChangeCount() const { return mTrackMuteChanges; }
  // The rate and block size the song's players are made for; any thread.
  int PlayerSampleRate() const override { return mPlayerSampleRate; }
  // The position of the engine's timed-command scheduler: the stamp voices record when a new
  // note starts (audio thread).
  int64_t CurrentStamp() const override;
  int PlayerBlockSize() const override { return mPlayerBlockSize; }

  // ---- its parts
  TKorvaneSong& SongDocument() const override { return *mpSongDocument; }
  TPlayerSong& PlayerSong() const override { return *mpPlayerSong; }
  TPlayerChainSongContext& PlayerSongContext() const override;
  // False while the engine is being built, before its playing song exists.
  bool HasPlayerSong() const override { return mpPlayerSong.Get() != nullptr; }
  TPlayerEnginePdc& Pdc() const { return *mpPdc; }
  TPlayerEngineMixer& Mixer() const { return *mpMixer; }
  TPlayerEngineAutoseek& Autoseek() const { return *mpAutoseek; }
  bool IsAutoseekReplaying() const override;
  void AutoseekPhrase(TPlayerTrackNoteColumnPlayer& player, int line, double samples, bool backwards) override;
  void RequestSeekOfSilentColumns() override;
  TTickTimeCounter& TickTimeCounter() const override { return *mpTickTimeCounter; }
  TDspLoadMeter& DspLoadMeter() { return mDspLoadMeter; }
  // The device layer the engine works with: the registered one, else one without devices.
  TAudioAndMidiDevicesHook& Devices() const override;
  // Milliseconds of Audio-role commands since the last block; added to the next block's load.
  float CommandMilliseconds() const { return mCommandMilliseconds; }
  // The index of the MIDI output named by the sync settings; -1 for none.
  int SyncOutputDevice() const { return mSyncOutputDevice; }

  // The current mixing sub-block's channels of a pair (null for a pair the host did not
  // bring, and between blocks: the host's buffers belong to the host once Process returns);
  // an input that shares a buffer with an output is its private copy.
  int InputPairCount() const override { return static_cast<int>(mInputLeft.size()); }
  float* InputLeft(int pair) const override { return mInputLeft[pair]; }
  float* InputRight(int pair) const override { return mInputRight[pair]; }
  // Whoever asks for an output channel may write it: the pair counts as written in this
  // block (ask HasOutput only to learn whether the host brought it).
  float* OutputLeft(int pair) const override {
    mOutputWritten[pair].store(true, std::memory_order_relaxed);
    return mOutputLeft[pair];
  }
  float* OutputRight(int pair) const override {
    mOutputWritten[pair].store(true, std::memory_order_relaxed);
    return mOutputRight[pair];
  }
  bool HasOutput(int pair) const { return mOutputLeft[pair] != nullptr; }
  // After a block: true when the host brought the pair and nothing asked for its channels, so
  // that they hold the zeros the block cleared them to (the shells skip scaling them).
  bool IsOutputPairSilent(int pair) const {
    return pair >= 0 && pair < mClearedOutputPairs && !mOutputWritten[pair].load(std::memory_order_relaxed);
  }
  int RemainingOutputSamples() const { return mRemainingOutputSamples; }
  // Guards additions into an output pair's channels from several mixing threads (sample chains
  // of several instruments). Pairs share locks beyond kOutputBusLockCount, which only costs
  // contention.
  static constexpr int kOutputBusLockCount = 64;
  TSpinLock* OutputBusLock(int pair) override { return &mOutputBusLocks[static_cast<unsigned>(pair) % kOutputBusLockCount]; }

  // ---- read directly by other parts (and mSamplesDoneInBlock, mOfflineProcessing, mRendering and
  // the published records of TPlayerSongEngine)
  // The clock of the timed command scheduler: the samples the event pass has walked.
  int64_t CommandClock() const override;
  // Milliseconds since the current block's processing began, and the number of blocks begun.
  float BlockElapsedMilliseconds() const override { return mBlockStopwatch.ElapsedMilliseconds(); }
  uint64_t BlockCount() const override { return mBlockCount; }
  // The repeats of the current line that the pattern delay command asked for, and those done.
  int mPatternDelayLines = 0;
  int mPatternDelayCounter = 0;

private:
  // Construction steps.
  void InitializeTransportState(const TKorvaneSong& song);
  void ConfigureTickCounter();
  void ResizeInputLists(int count);
  void ResizeOutputLists(int count);
  void AttachObservers();

  // Settings.
  void ApplyBlockSize();
  void RecomputeActiveOutputs();
  void ResolveSyncOutputDevice();

  // The block walk.
  void FollowHostTransport(const THostTimeInfo& hostTimeInfo);
  // The signed distance of the shortest way round a circle of `length` from `from` to `to`;
  // on a tie the plain difference.
  static double ShortestCircularDistance(double from, double to, double length);
  // Nudges the effective tempo so that a drift of `distance` beats closes within a beat.
  void CorrectHostDrift(double distance);
  double SongTimeBeatsAtSamples(double samples) const;
  void SnapOutputLevels();
  void ClearMasterLevelMaxima();
  void ContinuePlaying();
  void RemovePendingStarts();
  void ReleasePendingCommands();
  void RunIntakePiece(int maxSamples, int* advanced);
  // At once on the audio thread; at the next piece of the event pass from any other.
  void RunNowOrSubmitImmediately(TCommand* command);
  // What runs for every player instrument, the two internal instruments and every track.
  template <class TVisit>
  void ForEachInstrumentAndTrack(TVisit&& visit);
  void RunEventPass(int frames);
  void RunLineStart();
  void RunTickStart();
  void AdvanceLine();
  // The pattern break's step: line 0 of the next sequence position.
  void TakePatternBreak();
  // A repeat of the current line for the pattern delay: its time passes again.
  void RepeatLine();
  // The chase and the line-global processing: the groove, and the tracks with chaseTracks.
  void ChaseLineState(bool chaseTracks, int sequencePosition, int line);
  // Drops a pending break and delay (jumps and stops).
  void ClearPatternBreakAndDelay();
  void RunLineEvents();
  void PlayMetronomeClick();
  void ApplyTempoChange(bool postEvent);
  // Lines per beat, or ticks per line with `ticks`.
  void SetLineTimingValue(int value, bool postEvent, bool ticks);
  void ApplyLineTimingChange(bool postEvent, bool ticksChanged);
  int PatternLineCount(int sequencePosition) const;
  void ClampBlockLoop();

  // MIDI sync output.
  void SendSyncMessage(const uint8_t* bytes, int count, float delayMilliseconds);
  void SendMidiClocks();
  void SendSongPositionPointer();
  void SendPlaybackStartSync();
  void SendPlaybackStopSync();
  void ResetMidiClock();

  // The song document's values this engine follows.
  void OnSongTempoChanged(TObservable* sender, int code);
  void OnSongLinesPerBeatChanged(TObservable* sender, int code);
  void OnSongTicksPerLineChanged(TObservable* sender, int code);
  void ReconfigureTiming();
  void ApplyPlaybackEngineVersion();
  void RequestRechase();
  static void OnPatternLineChanged(void* engine, TPattern* pattern, TPatternTrack* track, int row,
                                   const TPatternLine& oldLine, const TPatternLine& newLine);
  void PrepareInputs(TBufferList inputsLeft, TBufferList inputsRight, TBufferList outputsLeft,
                     TBufferList outputsRight, int frames);
  void PrepareOutputs(TBufferList outputsLeft, TBufferList outputsRight, int frames);
  void RunMixerBookkeeping(int frames);
  void RunMixingPass(int frames);
  void AdvanceChannelPointers(int frames);
  // Forgets the host's channels at the end of a block.
  void ReleaseHostChannels();
  void CheckAutoPanic(int frames);

  // Position bookkeeping.
  void RefreshStaleSongTimeCaches();
  void RecomputeSamplePosition();
  void RecomputeBeatPositions();
  void RecomputeLoopRangeAndSongLength();

  // The command timing hooks of the Audio role.
  static void BeforeAudioCommands(void* engine);
  static void AfterAudioCommands(void* engine);
  // Installs the engine as the instance's audio player, the sync agent's engine, the song
  // model's engine hook and the owner of the Audio role's command hooks; Detach empties them.
  static void Attach(TPlayerEngine* engine);
  static void Detach();

  TPtr<TPlayerSong> mpPlayerSong;
  TPtr<TPlayerEnginePdc> mpPdc;
  TPtr<TPlayerEngineMixer> mpMixer;
  TPtr<TPlayerEngineAutoseek> mpAutoseek;
  TPtr<TTickTimeCounter> mpTickTimeCounter;
  TDspLoadMeter mDspLoadMeter;
  TStopwatch mCommandStopwatch;
  float mCommandMilliseconds = 0.0f;
  // The Audio role's drains under way (hooks in the Audio role, under its drain lock), and
  // whether an instrument deferred its chain bookkeeping to their end.
  int mAudioDrainDepth = 0;
  bool mChainUpdatesDeferred = false;
  TThreadManager* mpThreadManager;
  TThreadCommunicator* mpThreadCommunicator;
  // The device layer of an instance without one.
  std::unique_ptr<TAudioAndMidiDevicesHook> mpNoDevices;
  // The layer whose sync settings the audio copies follow.
  TAudioAndMidiDevicesHook* mpSettingsDevices;

  // ---- transport, position, tempo and line timing
  bool mPlaying = false;
  bool mStartPending = false;
  int mPlayMode = 0;
  int mLoopCoeff = 4;
  int mBlockLoopStart = 0;
  int mBlockLoopLength = 1;
  int mSequenceLoopRange[2] = {-1, -1};
  int mSignatureNumerator = 4;
  int mSignatureDenominator = 4;
  float mPendingEffectiveBpm = -1.0f;
  // Read by the views on the GUI thread while the audio thread writes it.
  TRelaxedAtomic<float> mEffectiveBpm{120.0f};
  float mPendingBpm = -1.0f;
  float mNominalBpm = 120.0f;
  int mPendingTicksPerLine = -1;
  int mTicksPerLine = 12;
  int mPendingLinesPerBeat = -1;
  int mLinesPerBeat = 4;
  int mLine = 0;
  bool mFreshLine = false;
  int mSequencePosition = 0;
  std::vector<int> mSequenceQueue;
  int mStoppedLines = 0;
  double mPatternStartBeats = 0.0;
  double mLineStartBeats = 0.0;
  double mUnshuffledLineStartBeats = 0.0;
  double mLoopStartBeats = 0.0;
  double mLoopEndBeats = 0.0;
  double mSongLengthBeats = 0.0;
  bool mPositionChanged = false;
  bool mTimeInfoRelocated = false;
  bool mSongPositionPointerDue = false;
  int mMidiClockCount = kMidiClockCountAfterReset;
  double mMidiClockRemainder = 0.0;
  bool mRechaseRequested = true;
  bool mSongTimeCachesStale = false;
  bool mPatternBreakPending = false;
  TStopwatch mBlockStopwatch;
  uint64_t mBlockCount = 0;
  bool mTempoChangeGuard = false;

  // ---- the block's channels
  THostTimeInfo mLastHostTimeInfo;
  std::vector<float*> mOutputLeft;
  std::vector<float*> mOutputRight;
  // One flag per output pair, set by OutputLeft and OutputRight from any mixing thread (the
  // audio thread reads them once the slaves are done) and cleared with the pair's channels.
  std::unique_ptr<std::atomic<bool>[]> mOutputWritten;
  // The pairs the current or last block cleared.
  int mClearedOutputPairs = 0;
  int mRemainingOutputSamples = 0;
  TSpinLock mOutputBusLocks[kOutputBusLockCount];
  std::vector<float*> mInputLeft;
  std::vector<float*> mInputRight;
  std::vector<std::unique_ptr<TStereoBuffer>> mInPlaceInputCopies;
  std::vector<bool> mActiveOutputs;
  // The rate and block size applied last, which a rejected setting restores.
  int mAppliedSampleRate;
  int mAppliedBlockSize;

  // ---- intake
  // Requests that run at the start of the next block.
  TPendingCommandList mTransportRequests;
  // Guards mTimedCommands and the pushes of SubmitAudioTimeAutomation.
  TSpinLock mIntakeLock;
  // Commands that run at the next piece of the event pass.
  TPendingCommandList mImmediateCommands;
  TPtr<TCommandScheduler> mTimedCommands;
  // Raised while the event pass runs mImmediateCommands and mTimedCommands.
  bool mRunningIntake = false;
  // Commands that run at the next line start.
  TPendingCommandList mLineCommands;
  TSpinLock mAutomationLock;
  // The mixing pass's commands, on the 16-sample grid.
  TPtr<TCommandScheduler> mAutomationCommands;
  bool mAutomationStateUpdateRequested = false;
  bool mWasPlayingAtPanic = false;

  std::atomic<int32_t> mPendingAutoPanics{0};
  float mAutoPanicOverload = 0.0f;
  int mPhrasePlaybackSyncs = 0;

  // ---- audio copies of settings
  TAudioValue<int> mClockSource;
  TAudioValue<bool> mSyncSendClock;
  TAudioValue<bool> mSyncSendMMC;
  TAudioValue<bool> mSyncSendSPP;
  TAudioValue<bool> mSyncSendStartStop;
  TAudioValue<bool> mMetronomeIsOn;
  TAudioValue<int> mMetronomeBeatsPerBar;
  TAudioValue<int> mMetronomeLinesPerBeat;
  TAudioValue<float> mMetronomeVolume;
  TAudioValue<bool> mMetronomePrecountIsOn;
  TAudioValue<int> mMetronomePrecountBars;
  TAudioValue<bool> mAutoPanicIsOn;
  TAudioValue<int> mAutoPanicCpuThreshold;
  TAudioValue<int> mAutoPanicTimeThreshold;
  TAudioValue<bool> mStopNotesOnSongPosChanges;
  TAudioValue<bool> mPluginDelayCompensationIsOn;
  TAudioValue<bool> mCompensateLatenciesAsTransportSlave;
  TAudioValue<bool> mAdjustVstTempoWithTPL;
  TAudioValue<int> mPlaybackEngineVersion;

  // Copies of the applied rate and block size for the editing thread, which builds players.
  TRelaxedAtomic<int> mPlayerSampleRate{0};
  TRelaxedAtomic<int> mPlayerBlockSize{0};
  int mTrackMuteChanges = 0;
  int mSyncOutputDevice = -1;
  bool mPluginMode = true;
  TPtr<TKorvaneSong> mpSongDocument;
  bool mSettingUp = false;
};
