#pragma once

// TPlayerSong: the playing song, the audio-side mirror of the song document that the engine
// plays. It owns every other audio-side object of the song: the audio copies of the global
// song data, the song time, the pattern pool and sequence, the three preallocated pools, the
// MIDI and OSC mappers, the record manager, one player instrument per document instrument
// (plus the internal instruments -1 and -2) and one player track per document track, in
// document order: sequencer and group tracks, the master, then the send tracks.
//
// Keeping the lists in step with the document: an inserted instrument or track gets its player
// on the editing thread (rate, block size and notifiers set there), which travels to the audio
// thread in a hand-off (PlayerSongHandOff.h) together with grown list storage when the list
// has no spare room; the audio thread only links it in, renumbers and tells the tracks and the
// engine. Removals and swaps happen on the audio thread; what they unlink is released through
// the GUI role. So following the lists allocates nothing on the audio thread unless a player
// has to be made there (a change made on the Audio role itself).
//
// Threads: construction and destruction on the thread that builds the engine; the preparing
// notifiers on the editing thread; everything else on the audio thread (Audio role). Other
// threads read mTracks only under TracksLock(), which the audio thread holds around each change
// of it (its own reads take no lock).

#include "base/core/CriticalSection.h"
#include "base/core/Ptr.h"
#include "base/threads/PendingCommandList.h"
#include "dsp/audio/AudioObject.h"
#include "dsp/audio/AudioValue.h"
#include "player/common/EnvelopePlayPositionBoard.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSongContext.h"
#include "player/modulation/ModulationSlotStock.h"
#include "player/song/PlayerPatternSongContext.h"
#include "player/song/PlayerPatternTrackAutomationCache.h"
#include "player/song/PlayerRecordManager.h"
#include "player/song/PlayerSongTime.h"
#include "player/song/PlayerTrackSongContext.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <utility>
#include <vector>

class TSampleModulationDevice;
class TDspDevice;
class TKorvaneInstrument;
class TKorvaneSong;
class TObservable;
class TPlayerSongEngine;
class TPlayerGlobalSongData;
class TPlayerInstrument;
class TCalcSampleModulationGraphContextImpl;
class TPlayerMidiMapper;
class TPlayerNoteColumnPool;
class TPlayerOscMapper;
class TPlayerPatternPool;
class TPlayerPatternSequence;
class TPlayerInstrumentPhraseScriptDevice;
class TPlayerPhraseScriptProcessorPool;
class TPlayerTimeStretcherPool;
class TPlayerTrack;
class TSequencerTrack;

class TPlayerSong : public TAudioObject,
                    public TPlayerTrackSongContext,
                    public TPlayerPatternSongContext,
                    public TPlayerRecordSongContext,
                    public TPlayerSongTimeContext {
public:
  // The lists' spare room beyond their first size.
  static constexpr std::size_t kListReserve = 64;
  // The phrase script processor pool: 4 entries per instrument with script phrases, at least 12;
  // the phrase script memory pool holds 128 KiB for each such instrument and 16 more.
  static constexpr int kMinPhraseScriptProcessors = 12;
  static constexpr int kPhraseScriptProcessorsPerInstrument = 4;
  static constexpr std::size_t kPhraseScriptMemoryRegion = 131072;
  static constexpr int kPhraseScriptMemorySpareRegions = 16;

  // Makes the player of a document track at an index; the playing song's own picks the class
  // by the track's kind. Tests pass their own.
  using TTrackMaker = TPtr<TPlayerTrack> (*)(TPlayerSong* song, TSequencerTrack* track, int index);
  static TPtr<TPlayerTrack> MakePlayerTrack(TPlayerSong* song, TSequencerTrack* track, int index);

  // Builds everything from the document; an exception leaves nothing built.
  TPlayerSong(TPlayerSongEngine* engine, TKorvaneSong* song, TTrackMaker trackMaker = &MakePlayerTrack);
  ~TPlayerSong() override;

  TPlayerSongEngine& Engine() const { return *mpEngine; }
  TKorvaneSong& SongDocument() const { return *mpSong; }
  TPlayerGlobalSongData& GlobalSongData() const { return *mpGlobalSongData; }
  TPlayerSongTime& SongTime() const { return *mpSongTime; }
  TPlayerPatternPool& PatternPool() const { return *mpPatternPool; }
  TPlayerPatternSequence& PatternSequence() const { return *mpPatternSequence; }
  TPlayerNoteColumnPool& NoteColumnPool() const { return *mpNoteColumnPool; }
  TPlayerPhraseScriptProcessorPool& PhraseScriptProcessorPool() const { return *mpPhraseScriptProcessorPool; }
  TPlayerTimeStretcherPool& TimeStretcherPool() const { return *mpTimeStretcherPool; }
  TPlayerMidiMapper& MidiMapper() const { return *mpMidiMapper; }
  TPlayerOscMapper& OscMapper() const { return *mpOscMapper; }
  TPlayerRecordManager& RecordManager() const { return *mpRecordManager; }
  // The memory of the pattern tracks' automation caches, so that their updates on the audio
  // thread do not touch the heap; the editing thread grows it ahead of need.
  TPlayerPatternTrackAutomationCache::TMemory& AutomationCacheMemory() const { return *mpAutomationCacheMemory; }
  void GrowAutomationCacheMemory() { mpAutomationCacheMemory->Grow(); }

  // ---- the lists (audio thread; other threads under TracksLock for the tracks)
  int TrackCount() const { return static_cast<int>(mTracks.size()); }
  TPlayerTrack* Track(int index) const { return mTracks[static_cast<std::size_t>(index)].Get(); }
  // The most recently linked track of kind master; null before one.
  TPlayerTrack* MasterTrack() const { return mpMasterTrack.Get(); }
  // The master track's index; -1 without one.
  int MasterTrackIndex() const override;
  TCriticalSection& TracksLock() { return mTracksLock; }
  int InstrumentCount() const { return static_cast<int>(mInstruments.size()); }
  TPlayerInstrument* Instrument(int index) const { return mInstruments[static_cast<std::size_t>(index)].Get(); }
  // Index 0 the preview instrument (-2), 1 the prehear instrument (-1).
  TPlayerInstrument* InternalInstrument(int index) const {
    return index == 0 ? mpInternalInstrumentMinus2.Get() : mpInternalInstrumentMinus1.Get();
  }
  // The selection clamped into the list; the prehear instrument (-1) when the list is empty.
  TPlayerInstrument* SelectedInstrument() const;
  int SelectedTrackIndex() const { return mSelectedTrackIndex; }
  // The track the phrase previews play on (the editor's and the playback sync's alike): the
  // selected one within the sequencer tracks, since the master and the send tracks have no
  // note columns to play a phrase on.
  int PhrasePreviewTrackIndex() const;
  // The cursor column inside the selected track, in sub-columns.
  int SelectedSubColumn() const { return mSelectedSubColumn; }

  // ---- the engine's per-piece, per-tick and per-line work (audio thread)
  // Once per piece of the event pass, before the tracks' note columns render: the plug-in
  // instruments the song runs itself, then the timed MIDI of every track, each command at its
  // own offset within the `frames` samples.
  void RunTrackDevicePlayers(int frames);
  // The event pass: the phrase players of the tracks with active phrases that are
  // phrase-active or hold a command advance their phrases by the frames.
  void ProcessPhrasePlayers(int frames);
  // Every device of every track chain, sample effect chain and own plug-in gets the tick; the
  // instruments' macros apply their pending mapping changes first.
  void OnTick();
  // The devices get the line; then every instrument's played-notes history moves on a line.
  void OnLine();
  // The tracks' line and tick processing while playing: every track, in track order, plays
  // the engine's current line.
  // At a line start the song commands of every track come first, then track by track the
  // line, its line-start effects and its track commands.
  void ProcessTrackLines();
  // At every tick of the line: track by track its tick commands, then its pattern automation.
  void ProcessTrackTicks();

  // The tracks the track's devices depend on (side-chain sources, modulated tracks), appended
  // to `out` in the devices' order without the track itself and without indices outside the
  // list. Its scratch memory is on the stack.
  void CollectLinkedTracks(int track, std::pmr::vector<int32_t>& out) const;
  // The device's send-target, modulation-target and latency notifiers.
  void AttachDeviceNotifiers(TDspDevice* device) override;
  void DetachDeviceNotifiers(TDspDevice* device) override;

  // ---- song-wide broadcasts (audio thread; PlayerSongBroadcasts.cpp). The device events go,
  // in this order, to every device of every track chain, to every device of every sample
  // effect chain of every instrument and, right after an instrument's chains, to its own
  // plug-in device unless its plug-in generator aliases another one (so an aliased plug-in
  // hears each event once). Plain loops over the lists: nothing allocates.
  // Playback really starts at `beats`: devices snap, hear it and wake; activity indicators reset.
  void OnPlaybackStarted(double beats);
  void OnPlaybackPositionJump(double beats);
  // Devices hear the stop; every instrument document's held-note set is cleared.
  void OnPlaybackStopped();
  // The effective tempo for the devices; the phrase players re-synchronise.
  void OnBeatsPerMinuteChanged(double bpm);
  void OnLinesPerBeatOrTicksPerLineChanged(int linesPerBeat, int ticksPerLine);
  // The engine's beats per bar changed (the phrase script processors' time base).
  void OnSignatureChanged();
  // The engine's sample rate, tempo and beats per bar to every running phrase script
  // processor (Audio role, or while the engine processes nothing).
  void ApplyScriptTimeBase();
  // A phrase's script device recompiled (Audio role): the running processors of its phrase
  // make their instances again.
  void OnPhraseScriptRecompiled(const TPlayerInstrumentPhraseScriptDevice& device) override;
  // The track's MIDI or plug-in device player releases every note it holds (none: nothing).
  void ReleaseTrackMidiNotes(int track);
  void ReleaseTrackPluginNotes(int track);
  // The track's voices fade out and its note columns drop their pending commands.
  void FadeOutTrackVoices(int track);
  // Every track's voices stop at once.
  void StopAllTrackVoices();
  // Every track's MIDI device player releases all notes; or rebuilds its entries (all tracks).
  void ReleaseAllMidiGeneratorNotes() override;
  void RebuildMidiDevicePlayers() override { RebuildMidiDevicePlayers(TrackCount()); }
  // The voices of the instrument take its current settings; with `pitchChanged` they also
  // recompute pitch and loop.
  void RefreshInstrumentVoices(int instrument, bool pitchChanged) override;
  // The phrase timing of an instrument's phrases changed (a phrase's lines per beat): every
  // note column player that plays a phrase of the instrument re-reads its phrase timing, then
  // the instrument's voices take the change.
  void OnPhraseChanged(int instrument) override;

  // ---- the contexts of the parts below the song (PlayerSongContexts.cpp; audio thread)
  // The instruments' context: what an instrument and its generators read of the song.
  int PlayerInstrumentCount() const override { return InstrumentCount(); }
  int PlayerTrackCount() const override { return TrackCount(); }
  TPlayerDspDeviceChain* TrackDeviceChain(int track) const override;
  TPlayerTrack* InstrumentOutputTrack(int routing) const override;
  void ScheduleOnTrack(TPlayerTrack& track, TCommand* command, int frames) override;
  void AwaitTrackProcessing() override;
  void AddPluginDeviceEntries(int instrument, TAudioPluginInstrumentDspDevice* device) override;
  void AddPluginAliasEntries(int instrument) override;
  void RemovePluginDeviceEntries(int instrument) override;
  void StopPhrasePlayers(int instrument, int phrase) override;
  void ShiftPhrasePlayers(int instrument, int from, int delta) override;
  void SwapPhrasePlayers(int instrument, int first, int second) override;
  // The chains' context: what device chains and their mixers read of the song.
  TPlayerSongEngine& SongEngine() const override { return *mpEngine; }
  const TReferenceCountable& SongObject() const override { return *this; }
  TPlayerSong* PlayingSong() override { return this; }
  float TrackHeadroom() const override;
  bool RoutesInstrumentOutputToTracks() const override;
  void TakeRoutedContributions(const void* receiver, float* left, float* right, int frames) override;
  void MixIntoInstrumentTarget(int routing, const TPlayerSampleChainOwner* owner, const float* left,
                               const float* right, int frames) override;
  // The tracks' context.
  TPlayerTrack* SongTrack(int index) const override { return Track(index); }
  TPlayerTrack* SongMasterTrack() const override { return MasterTrack(); }
  const TPlayerPatternPool& SongPatternPool() const override { return *mpPatternPool; }
  const TPlayerPatternSequence& SongPatternSequence() const override { return *mpPatternSequence; }
  int DocumentInstrumentCount() const override;
  // The track players' context.
  TPlayerNoteColumnPool& PlayerColumnPool() const override { return *mpNoteColumnPool; }
  // The plug-in device players' context.
  TPlayerTrackPluginDevicePlayer* MasterPluginDevicePlayer() const override;
  TPlayerTrackPluginDevicePlayer* TrackPluginDevicePlayer(int track) const override;
  int NotePlayingTrackCount() const override;
  TPlayerTrackMixerDspDevice* RoutedOutputMixer(int track) const override;
  // The record manager's context (besides the engine and the headroom above).
  int MasterTrackOutput() const override;
  // The pattern side's context (besides the engine, the tracks and the version here).
  TPlayerTrackColumnLayout TrackColumnLayout(int track) const override;
  int ParentGroupTrackIndex(int track) const override;
  int DocumentPlaybackEngineVersion() const override;
  TPlayerPatternTrackAutomationCache::TMemory& PatternAutomationCacheMemory() const override {
    return AutomationCacheMemory();
  }
  void GrowPatternAutomationCacheMemory() override { GrowAutomationCacheMemory(); }
  // The song time's context (besides the engine, the tracks and their columns above).
  const TPlayerGlobalSongData& TimingSongData() const override { return *mpGlobalSongData; }
  const TPlayerPatternPool& TimingPatternPool() const override { return *mpPatternPool; }
  const TPlayerPatternSequence& TimingPatternSequence() const override { return *mpPatternSequence; }
  TFilterDevice* MasterParameterDevice() const override;
  // The voice context: what voices and modulation read of the song and the engine.
  int PlayerSampleRate() const override;
  double SamplesPerLine() const override;
  int CurrentTicksPerLine() const override;
  int CurrentLinesPerBeat() const override;
  int64_t CurrentStamp() const override;
  int LinesPerBeat() const override;
  float NominalBpm() const override;
  float EffectiveBpm() const override;
  const TTickTimeCounter& SongTickCounter() const override;
  int SamplesDoneInBlock() const override;
  bool IsAutoseekReplaying() const override;
  bool EngineHasSong() const override;
  int PlaybackEngineVersion() const override;
  bool SampleOffsetCompatibility() const override;
  bool PitchEffectsCompatibility() const override;
  bool GeneratorAutoSeeks(const TPlayerInstrumentSampleGenerator& generator) const override;
  TPlayerTimeStretcher* TakeTimeStretcher(int sampleRate) override;
  void ReturnTimeStretcher(TPlayerTimeStretcher* stretcher) override;
  void PrepareTimeStretchers() override;
  TModulationSlotStock* ModulationSlots() const override { return mpModulationSlots.Get(); }
  void RequestMixerReplan() override;
  void RequestLatencyUpdate() override;
  bool DeferChainUpdate() override;
  // Every instrument of the song (the internal ones included) runs the chain bookkeeping it
  // deferred. Audio role.
  void RunDeferredChainUpdates();
  void PostToAudio(TCommand* command) override;
  void AutoseekPhrase(TPlayerTrackNoteColumnPlayer& player, int line, double samples, bool backwards) override;

  // The phrase editor's preview plays on a track's last note column.
  static constexpr int kPhrasePreviewColumn = 11;

  // A sample played directly on a track's note column: the metronome's click. This form only
  // keeps the last one and counts them.
  struct TDirectSampleTrigger {
    int mInstrument = 0;
    int mSample = 0;
    int mTrack = -1;
    int mColumn = 0;
    int mNote = 0;
    float mVolume = 0.0f;
    float mPanning = 0.0f;
  };
  void TriggerDirectSample(const TDirectSampleTrigger& trigger) {
    mLastDirectSampleTrigger = trigger;
    ++mDirectSampleTriggerCount;
  }
  const TDirectSampleTrigger& LastDirectSampleTrigger() const { return mLastDirectSampleTrigger; }
  int DirectSampleTriggerCount() const { return mDirectSampleTriggerCount; }

  // ---- the voices of one sample (audio thread). The tracks' note columns play no sample voices
  // yet, so these two find none.
  // Every voice that plays the sample of the instrument stops at once, in every track's note
  // columns (those kept for new note actions too). Virtual for the tests' spy songs.
  void StopSampleVoices(int instrument, int sample) override {}
  // Every voice that plays the sample of the instrument takes the sample again (a voice whose
  // sample lost its data stops); with `pitchChanged` the others also recompute pitch and
  // stretching. Virtual for the tests' spy songs.
  void UpdateSampleVoices(int instrument, int sample, bool pitchChanged) override {}

  // ---- note and MIDI routing (PlayerSongRouting.cpp; audio thread). Instruments are indices
  // into the list or -1 and -2 for the internal ones; an index at or above the count makes an
  // operation do nothing. Tracks and columns are indices into the track list and the track's
  // 12 note column players. Delays are in 1/256 of a line (below 1: none), velocity and
  // panning 0 … 1; `compensate` adds the instrument's latency compensation. A sample selector
  // of -1 lets the keyzones choose; any other value c plays sample c directly, and on the MIDI
  // and plug-in paths it is the channel c - 1 limited to 0 … 15 (-1: the instrument's own).
  static int MidiVelocity(float velocity);
  static int MidiPanning(float panning);
  static int MappedChannel(int sampleSelector);
  // The player instrument of an index; null for one outside the list and below -2.
  TPlayerInstrument* ResolveInstrument(int instrument) const override;
  TPlayerVoiceInstrument* ResolveVoiceInstrument(int instrument) const override;
  // The track or one of its enclosing groups is not active, or the current sequence position
  // mutes one of them.
  bool IsTrackSilenced(int track) const;
  void TriggerNoteOn(int track, int column, int note, int instrument, int sampleSelector, float velocity,
                     float panning, int phraseTrigger, bool glide, bool compensate);
  void TriggerKeyNoteOn(int track, int note, int instrument, int sampleSelector, float velocity, float panning,
                        bool glide, bool compensate);
  void TriggerNoteOff(int track, int column, bool force, bool compensate);
  void StopColumn(int track, int column);
  void StopTrack(int track, int delay, bool compensate) override;
  void ReleaseMidiKey(int instrument, int track, int key, bool compensate);
  void ReleasePluginKey(int instrument, int track, int key, bool compensate);
  void TriggerRawSample(int instrument, int sample, int track, int note, int column, float velocity, float panning,
                        int sampleStart, bool firstFlag, bool secondFlag, bool compensate);
  void CutRawSample(int track, int column);
  void KillRawSample(int track, int column);
  void StartPhrasePreview(int instrument, int track, int note, int phraseIndex, int sampleStart);
  void StopPhrasePreview(int track);
  // The MIDI generator's path (the track's MIDI device player). Those naming an instrument do
  // nothing on a silenced track or when the instrument has no active MIDI output entry there.
  void MidiNoteOn(int instrument, int track, int column, int phraseColumn, int channel, int note, int velocity,
                  int delay, bool compensate) override;
  void MidiNoteOff(int track, int column, int phraseColumn, int delay, bool compensate) override;
  void MidiStopColumn(int track, int column, int phraseColumn, bool compensate);
  void MidiPolyAftertouch(int instrument, int track, int column, int phraseColumn, int channel, int note, int value,
                          int delay, bool compensate) override;
  void MidiController(int instrument, int track, int column, int phraseColumn, int controller, int value, int delay,
                      bool compensate) override;
  void MidiChannelPressure(int instrument, int track, int column, int phraseColumn, int value, int delay,
                           bool compensate) override;
  void MidiPitchBend(int instrument, int track, int column, int phraseColumn, int high, int low, int delay,
                     bool compensate) override;
  void MidiProgramChange(int instrument, int track, int column, int phraseColumn, int program, int delay,
                         bool compensate) override;
  // The plug-in generator's path (the track's plug-in device player), each inside a re-plan
  // check; those naming an instrument do nothing when it resolves no plug-in device.
  void PluginNoteOn(int instrument, int track, int column, int phraseColumn, int channel, int note, int velocity,
                    int delay, bool compensate) override;
  void PluginKeyNoteOn(int instrument, int track, int channel, int note, int velocity, bool compensate);
  void PluginNoteOff(int track, int column, int phraseColumn, int delay, bool compensate) override;
  void PluginStopColumn(int track, int column, int phraseColumn, bool compensate);
  void PluginPolyAftertouch(int instrument, int track, int column, int phraseColumn, int channel, int note, int value,
                            int delay, bool compensate) override;
  void PluginController(int instrument, int track, int column, int phraseColumn, int controller, int value, int delay,
                        bool compensate) override;
  void PluginChannelPressure(int instrument, int track, int column, int phraseColumn, int value, int delay,
                             bool compensate) override;
  void PluginPitchBend(int instrument, int track, int column, int phraseColumn, int high, int low, int delay,
                       bool compensate) override;
  void PluginProgramChange(int instrument, int track, int column, int phraseColumn, int program, int delay,
                           bool compensate) override;
  // The instrument's own handling (global properties, phrase generator): only channel -1.
  void InstrumentController(int instrument, int track, int channel, int controller, int value, int delay,
                            bool compensate) override;
  void InstrumentChannelPressure(int instrument, int track, int channel, int value, int delay) override;
  void InstrumentPitchBend(int instrument, int track, int channel, int high, int low, int delay) override;
  // Switches the phrase program at the delay's sample offset through an engine command (the
  // one allocation of these paths).
  void InstrumentProgramChange(int instrument, int track, int channel, int program, int delay) override;
  // The same without a track: the instrument's phrase program becomes `program` at the delay
  // (1/256 line); nothing outside the instruments or for a channel other than -1.
  void SetInstrumentPhraseProgram(int instrument, int channel, int program, int delay);

  // ---- playing-state queries (PlayerSongQueries.cpp; any thread). Off the audio thread they
  // take TracksLock() and inside it a device player's entries lock, never the other way round;
  // on the audio thread, which alone changes both lists, they take neither. Only tracks up to
  // the master's index count (send tracks have no note columns): others answer false or empty.
  bool IsColumnBusy(int track, int column) const;
  bool IsColumnSounding(int track, int column) const;
  bool MidiSlotHoldsNote(int track, int column, int phraseColumn) const override;
  bool PluginSlotHoldsNote(int track, int column, int phraseColumn) const override;
  bool IsColumnPlaying(int track, int column) const;
  bool IsTrackPlaying(int track) const;
  bool IsPhrasePreviewPlaying(int track) const;
  bool IsPhrasePlaying(int instrument, int phrase) const;
  std::vector<int32_t>& PhrasePlayPositions(std::vector<int32_t>& out, int track, int instrument, int phrase) const;
  // The same for every track that plays phrases, under one take of the lock (the phrase
  // editor's grid asks once per frame).
  std::vector<int32_t>& AllPhrasePlayPositions(std::vector<int32_t>& out, int instrument, int phrase) const;
  // The script positions (samples into the script) of every note column that plays the
  // phrase as a script, on all tracks.
  std::vector<int64_t>& PhraseScriptPlayPositions(std::vector<int64_t>& out, int instrument, int phrase) const;
  // (phrase index, line) of every note column that plays one of the instrument's phrases, on
  // every track that plays phrases, under one take of the lock (the phrase grid asks once per
  // frame for all its tiles). The list is cleared first.
  std::vector<std::pair<int, int32_t>>& InstrumentPhrasePlayPositions(std::vector<std::pair<int, int32_t>>& out,
                                                                      int instrument) const;
  bool IsSamplePlaying(int instrument, int sample) const;
  // IsSamplePlaying for every sample at once, under one take of the lock: the list's flags
  // (kept at its size) say which of the instrument's samples sound.
  std::vector<bool>& PlayingSamplesOfInstrument(std::vector<bool>& sounding, int instrument) const;
  struct TNoteAndVelocity {
    int mNote = -1;
    int mVelocity = -1;
    bool operator==(const TNoteAndVelocity&) const = default;
  };
  // Per column of every track: the column player's note, its voices' note, then the plug-in
  // and the MIDI slot of the column, each pair with note and velocity set.
  std::vector<TNoteAndVelocity>& PlayingNotesOfInstrument(std::vector<TNoteAndVelocity>& out, int instrument) const;
  bool ColumnPlaysInstrument(int track, int column, int instrument) const;
  std::vector<uint64_t>& SamplePlayPositions(std::vector<uint64_t>& out, int instrument, int sample) const;
  // The same voices as (frame, channel) pairs for the sample editor: the channel is 0 for a
  // voice that plays only the left channel, 1 only the right, anything else both.
  struct TSamplePlayPosition {
    int32_t mFrame = 0;
    float mChannel = 0.5f;
    bool operator==(const TSamplePlayPosition&) const = default;
  };
  std::vector<TSamplePlayPosition>& GetSamplePlayPositions(std::vector<TSamplePlayPosition>& out, int instrument,
                                                           int sample) const;
  // The current output of the modulation device in the track's voices of the instrument's
  // sample (TPlayerTrack::CollectModulationValues); empty for a track beyond the master track.
  std::vector<float>& TrackModulationValues(std::vector<float>& out, const TSampleModulationDevice* device,
                                            int instrument, int sample, int track) const;

  // The graph note and velocity of the instrument editor's modulation graphs.
  int mGraphNote = 48;
  int mGraphVelocity = 127;
  // ---- modulation graphs (PlayerSongGraphs.cpp; Audio role). Begin answers false, with the
  // values all 0, for an instrument or set that does not exist; `longAxis` tells whether the set
  // runs on the beat-synchronised long axis (a tenth of the points). Continue computes the next
  // portion and answers whether every point is done. The values' size is the points wanted.
  bool BeginModulationGraph(TCalcSampleModulationGraphContextImpl& context, int instrument, int set,
                            std::vector<float>& values, uint8_t& longAxis, int target);
  bool ContinueModulationGraph(TCalcSampleModulationGraphContextImpl& context, std::vector<float>& values);
  // The play positions of the track's held and released voices of instruments with modulation
  // sets (PlayerSongQueries.cpp; any thread, under the tracks lock). An instrument index of 0 or
  // more lists only that instrument's voices, and a sample list only the voices of those samples
  // (the editor's preview follows the samples of one set).
  struct TModulationGraphPositions {
    std::vector<double> mHeld;
    std::vector<double> mReleased;
  };
  TModulationGraphPositions ModulationGraphPlayPositions(int track, int instrument = -1,
                                                         const std::vector<int>* samples = nullptr) const;
  // The positions the voices' envelope devices show, written by the voices and read by the
  // editor without a lock (any thread).
  TEnvelopePlayPositionBoard* EnvelopePlayPositions() override { return &mEnvelopePlayPositions; }
  const TEnvelopePlayPositionBoard& EnvelopePlayPositionBoard() const { return mEnvelopePlayPositions; }

  // The track's automation envelopes in every pattern follow the devices of its chain: those
  // addressing a device at `first` or later move by `delta`; a swap exchanges the two indices.
  void MoveTrackAutomationDeviceIndices(TPlayerTrack* track, int first, int delta) override;
  void SwapTrackAutomationDeviceIndices(TPlayerTrack* track, int first, int second) override;

private:
  template <class TPlayer>
  friend class TPlayerSongHandOff;

  // Hands every voice that plays the sample (for a sliced sample also its slices' voices, at
  // their place in it) to `visit`, under the tracks lock (PlayerSongQueries.cpp).
  template <class TVisit>
  void VisitSamplePlayPositions(int instrument, int sample, TVisit visit) const;

  // Runs `operation` on the track's plug-in device player and sets the engine mixer's
  // mNeedsReplan when the player's multi-processing answer, its routed-output answer or the
  // tracks it fills changed.
  template <class TOperation>
  void WithPluginReplanCheck(int track, TOperation&& operation);
  // A channel message (status without channel) on the MIDI or the plug-in path.
  void SendMidiChannelMessage(int instrument, int track, int column, int phraseColumn, int status, int data1,
                              int data2, int delay, bool compensate);
  void SendPluginChannelMessage(int instrument, int track, int column, int phraseColumn, int status, int data1,
                                int data2, int delay, bool compensate);
  // The track when it exists and has note column players (index up to the master's); null else.
  TPlayerTrack* QueryTrack(int track) const;

  // Construction steps.
  void RegisterListNotifiers();
  void ReserveLists();
  int ScriptPhraseInstrumentCount() const;
  void GrowPhraseScriptMemory(int scriptInstruments);
  void BindPluginGenerators();
  void ApplyTriggerTracks();
  // Rebuilds the MIDI device players' entries of the tracks before `end`.
  void RebuildMidiDevicePlayers(int end);

  // ---- following the instrument list (PlayerSongLists.cpp)
  void OnInstrumentInsertedPrepare(TObservable* sender, int code);
  void OnInstrumentInserted(TObservable* sender, int code);
  void OnInstrumentRemoved(TObservable* sender, int code);
  void OnInstrumentsSwapped(TObservable* sender, int code);
  TPtr<TPlayerInstrument> PrepareInstrument(TKorvaneInstrument* instrument, int index);
  class TInstrumentDetachCommand;
  // The song's notifiers on a removed instrument's plug-in generator, off the Audio role.
  void DetachInstrumentNotifiers(TPlayerInstrument& instrument);
  void LinkInstrument(TPtr<TPlayerInstrument> instrument, int index);
  // The device players with room for fewer than `instruments` entries swap in the grown
  // vectors the instrument's hand-off carried (null: none); then the room is measured anew.
  void AdoptEntryStorage(TReferenceCountable* storage, std::size_t instruments);
  // The least entry room of the tracks' MIDI and plug-in device players.
  void UpdateEntryRoom();
  void RenumberInstrumentsFrom(int index);
  // ---- following the track list
  void OnTrackInsertedPrepare(TObservable* sender, int code);
  void OnTrackInserted(TObservable* sender, int code);
  void OnTrackRemoved(TObservable* sender, int code);
  void OnTracksSwapped(TObservable* sender, int code);
  TPtr<TPlayerTrack> PrepareTrack(TSequencerTrack* track, int index);
  void LinkTrack(TPtr<TPlayerTrack> track, int index);
  void RenumberTracksFrom(int index);
  void ForEachDeviceOf(const TPlayerTrack& track, void (TPlayerSong::*action)(TDspDevice*));
  // Every instrument's three stored track indices (trigger track, sample and plug-in
  // generators) through the mapping (int -> int).
  template <class TMap>
  void MapStoredTrackIndices(TMap&& map);

  // ---- change notifiers
  void RefreshAutomationState();
  void ReplanMixer();
  void ReplanMixerAndLatency();
  void UpdateLatency();

  TPtr<TPlayerPatternTrackAutomationCache::TMemory> mpAutomationCacheMemory;
  TPtr<TPlayerGlobalSongData> mpGlobalSongData;
  TPtr<TPlayerSongTime> mpSongTime;
  TPtr<TPlayerPatternPool> mpPatternPool;
  TPtr<TPlayerPatternSequence> mpPatternSequence;
  // Made first: the tracks' columns and the instruments' modulation sets use it.
  TPtr<TModulationSlotStock> mpModulationSlots{new TModulationSlotStock()};
  TPtr<TPlayerNoteColumnPool> mpNoteColumnPool;
  TPtr<TPlayerPhraseScriptProcessorPool> mpPhraseScriptProcessorPool;
  TPtr<TPlayerTimeStretcherPool> mpTimeStretcherPool;
  TPtr<TPlayerMidiMapper> mpMidiMapper;
  TPtr<TPlayerOscMapper> mpOscMapper;
  TPtr<TPlayerRecordManager> mpRecordManager;
  std::vector<TPtr<TPlayerInstrument>> mInstruments;
  // The instruments as the playing-state queries read them off the audio thread
  // (PlayerSongQueries.cpp), which changes the list above while the editors ask what plays:
  // published by the audio thread after every change of the list, the first kQueryInstruments.
  // A removed instrument's last reference goes to the GUI role, so one that a query on the GUI
  // role still finds here lives until the query ends.
  static constexpr int kQueryInstruments = 256;
  std::atomic<TPlayerInstrument*> mQueryInstruments[kQueryInstruments] = {};
  std::atomic<int> mQueryInstrumentCount{0};
  void PublishQueryInstrumentsFrom(int index);
  int QueryInstrumentCount() const;
  TPlayerInstrument* QueryInstrument(int index) const;
  TAudioValue<int> mSelectedInstrumentIndex;
  TPtr<TPlayerInstrument> mpInternalInstrumentMinus2;
  TPtr<TPlayerInstrument> mpInternalInstrumentMinus1;
  mutable TCriticalSection mTracksLock;
  TEnvelopePlayPositionBoard mEnvelopePlayPositions;
  std::vector<TPtr<TPlayerTrack>> mTracks;
  TPtr<TPlayerTrack> mpMasterTrack;
  TAudioValue<int> mSelectedTrackIndex;
  TAudioValue<int> mSpectrumTrackDisplayA;
  TAudioValue<int> mSpectrumTrackDisplayB;
  TAudioValue<int> mSelectedSubColumn;
  // Hand-offs of players made on the editing thread, waiting for their insertion.
  TPendingCommandList mPreparedInstruments;
  TPendingCommandList mPreparedTracks;
  // The lists' capacities as the audio thread left them, for the editing thread's decision
  // whether a hand-off carries grown storage.
  std::atomic<std::size_t> mInstrumentCapacity{0};
  std::atomic<std::size_t> mTrackCapacity{0};
  // The least room of the device players' entries (UpdateEntryRoom), for the editing thread's
  // decision whether an instrument's hand-off carries grown entry storage.
  std::atomic<std::size_t> mEntryRoom{0};
  // The room the entry storage of the latest hand-off not yet taken makes (0: none in flight).
  std::atomic<std::size_t> mPromisedEntryRoom{0};
  TTrackMaker mTrackMaker;
  TPlayerSongEngine* mpEngine;
  TPtr<TKorvaneSong> mpSong;
  TDirectSampleTrigger mLastDirectSampleTrigger;
  int mDirectSampleTriggerCount = 0;
};
