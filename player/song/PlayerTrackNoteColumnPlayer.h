#pragma once

// TPlayerTrackNoteColumnPlayer: plays one note column of a track. A note either plays the
// instrument's samples directly, through a note column of its own (the own column), or, when
// the instrument has a phrase for the note, starts the phrase: the player then runs the
// phrase line by line at the song's tempo and the phrase's lines per beat and plays the
// phrase's 12 note columns on 12 further note columns taken from the song's note column pool
// (the phrase columns). To the track it is the column's effect receiver; to the shared line
// code it is a line processor of its phrase lines (12 columns, never muted as a whole, no
// pattern delay), which hands the phrase lines through LineForProcessing (Line), transposed
// for key tracking.
//
// Timing: operations that take a delay (1/256 of a song line) and land at least one sample
// later wait as commands in the player's scheduler; Process advances that scheduler and the
// phrase by the engine's event pass pieces. Pending note-ons (per kind: 0 patterns and live
// input, 1 previews) and pending stops count the waiting phrase commands; the phrase-active
// condition ((playing and no stop pending) or a note-on pending) decides whether note-offs and
// effects reach the phrase.
//
// A "Script" phrase has no lines: its notes come from a phrase script processor taken from the
// song's pool when the phrase starts and given back when it stops. Each run of the processor
// hands its notes to the phrase columns at their sample offsets (RunScript, OnScriptNoteEvent);
// a recompiled script stops the phrase columns' notes (OnScriptReplaced); seeks, relocations
// and the autoseek move the script's position.
//
// Threads: construction and destruction on the GUI role; triggers, effects, Process,
// AdvanceSilently and the commands on the Audio role. The phrase-column block is guarded by a
// spin lock: the Audio role takes it to let the block go, the display collectors of other
// threads only try it and skip the phrase columns while it is taken, so the audio thread
// never waits for them. The values the playing-state queries of other threads read (note,
// velocity, playing, phrase, line, pending counters) are relaxed atomics.

#include "base/core/Ptr.h"
#include "base/threads/CommandScheduler.h"
#include "base/threads/SpinLock.h"
#include "player/common/PlayerPatternLine.h"
#include "player/common/RelaxedAtomic.h"
#include "player/common/TickTimeCounter.h"
#include "player/phrases/PlayerPhraseScriptProcessor.h"
#include "player/song/PlayerPatternLineProcessor.h"
#include "player/voices/PlayerNoteColumn.h"
#include "player/voices/PlayerNoteColumnOwner.h"
#include "player/voices/PlayerPatternLineFxProcessor.h"

#include <atomic>
#include <cstdint>
#include <vector>

class TCommand;
class TSampleModulationDevice;
class TPlayerInstrumentPhrase;
class TPlayerInstrumentPhraseMapping;
class TPlayerInstrumentPhraseTriggerOptions;
class TPlayerNoteColumnPool;
class TPlayerColumnPlayerTrack;
class TPlayerPhraseScriptProcessorPool;
class TPlayerTrackPlayersSongContext;
class TResampler;

class TPlayerTrackNoteColumnPlayer : public TPlayerPatternLineProcessor,
                                     public TPlayerPatternLineFxProcessor,
                                     public TPlayerNoteColumnOwner {
public:
  static constexpr int kPhraseColumns = 12;
  // The trigger kinds: notes of patterns and live input, and phrase previews.
  enum TKind : int { kKindPattern = 0, kKindPreview = 1 };
  // The line-processing flags of phrase lines: notes and MIDI messages.
  static constexpr int kPhraseLineFlags = kProcessNotes | kProcessMidiMessages;

  TPlayerTrackNoteColumnPlayer(TPlayerTrackPlayersSongContext* song, TPlayerColumnPlayerTrack* track, int columnIndex);
  ~TPlayerTrackNoteColumnPlayer() override;

  int ColumnIndex() const { return mColumnIndex; }
  TPlayerColumnPlayerTrack* Track() const { return mpTrack; }

  // ---- line processor: the phrase's columns
  bool IsPatternDelayActive() const override { return false; }
  bool IsMutedAt(int sequencePosition) const override { return false; }
  // A phrase is set and its note column state for the column is not "Active".
  bool IsColumnMuted(int column) const override;
  int NumberOfColumnPlayers() const override { return kColumns; }
  // The phrase column, none while the columns are not held.
  TPlayerPatternLineFxProcessor* ColumnFx(int column) const override { return PhraseColumn(column); }
  TPlayerPatternLineFxProcessor* ColumnState(int column) const override { return PhraseColumn(column); }
  // The line as the phrase plays it: empty lines as they are; others copied into the scratch
  // line, transposed by trigger - base note with key tracking "Transpose" (through the
  // instrument's scale when it applies), and, with the phrase's instrument column hidden,
  // with the running phrase's instrument written into every note.
  const TPlayerPatternLine& Line(const TPlayerPatternLineContainer& source, int line) const override;

  // ---- effect receiver
  int CurrentNote() const override { return mCurrentNote; }
  int BaseNote() const override { return mBaseNote; }
  int CurrentInstrument() const override { return mCurrentInstrument; }
  int BaseInstrument() const override { return mBaseInstrument; }
  int CurrentVelocity() const override { return mCurrentVelocity; }
  int BaseVelocity() const override { return mBaseVelocity; }
  // A note of a line: a phrase for it starts (or glides, or continues) the phrase, else the
  // own column plays it and a running phrase stops at the note's delay.
  void TriggerNoteOn(int note, int instrument, float volume, TCharacterPair volumeCharacters, float panning,
                     TCharacterPair panningCharacters, int lineOffset, int phraseValue, bool glide, bool backwards,
                     int delay, bool retrigger) override;
  void TriggerNoteOff(int delay, int releaseVelocity) override;
  void StopOutputNotes(int delay) override { mOwnColumn.StopOutputNotes(delay); }
  void TriggerNoteCut(int delay) override;
  void MemorizeRetriggerOffset(int delay) override;
  void ResetRetriggerOffset(int delay) override;
  void TriggerAftertouch(int instrument, int note, int value, int delay) override {
    mOwnColumn.TriggerAftertouch(instrument, note, value, delay);
  }
  void SendControlChange(int instrument, int controller, int value, int delay) override {
    mOwnColumn.SendControlChange(instrument, controller, value, delay);
  }
  void SendChannelPressure(int instrument, int value, int delay) override {
    mOwnColumn.SendChannelPressure(instrument, value, delay);
  }
  void SendPitchBend(int instrument, int high, int low, int delay) override {
    mOwnColumn.SendPitchBend(instrument, high, low, delay);
  }
  void SendProgramChange(int instrument, int program, int delay) override {
    mOwnColumn.SendProgramChange(instrument, program, delay);
  }
  bool NeedsModulationReset() const override { return mModulated || mOwnColumn.NeedsModulationReset(); }
  // The phrase effect handlers (PlayerTrackNoteColumnPlayerEffects.cpp): while phrase-active
  // the phrase state changes (or the handler waits as a command for its delay) and reaches
  // every phrase column as an external value; then, unless the delay is -1, the own column
  // gets the call.
  void ResetModulation(int delay) override;
  void SetColumnVolume(float volume, int delay) override;
  void SetColumnPanning(float panning, int delay) override;
  void RestartColumnVolume(int delay) override;
  void SlideColumnVolume(int amount, int tick, bool down, bool noNote, int delay) override;
  void SlideColumnPanning(int amount, int tick, bool left, bool noNote, int delay) override;
  void SlideColumnPitch(int amount, int tick, bool down, bool noNote, int delay) override;
  void GlideColumnPitch(int amount, int tick, int delay) override;
  void Arpeggio(int value, int tick, int delay) override;
  void SlidePitch(int value, int tick, bool down, bool noNote, int delay) override;
  void GlidePitch(int value, int tick, int delay) override;
  void SliceVolume(int value, int tick, float lineVolume, int delay) override;
  void SlideVolume(int value, int tick, bool down, bool noNote, int delay) override;
  void Vibrato(int value, int tick, int delay) override;
  void Tremolo(int value, int tick, int delay) override;
  void AutoPan(int value, int tick, int delay) override;
  void SetEnvelopePosition(int value, int delay) override;
  void SetPlayingDirectionAndOffset(bool backwards, int lineOffset, int delay) override;

  // ---- phrase operations (Audio role)
  // The start of a phrase note: what the pattern cell, the live input or the preview gives.
  struct TPhraseNoteOn {
    int mNote = 48;
    int mInstrument = 0;
    // The cell's instrument byte (kEmptyInstrument of the note column: none).
    int mInstrumentByte = 0xFF;
    // Volume and panning 0..1. A glide, or a continuing phrase, keeps the running phrase's
    // level unless the start gives one (the given flags: live input and previews always do; a
    // pattern cell when it holds a level, read by TriggerNoteOn).
    float mVolume = 1.0f;
    bool mVolumeGiven = true;
    float mPanning = 0.5f;
    bool mPanningGiven = true;
    // The sample offset's line offset into the phrase; -1 none.
    int mLineOffset = -1;
    // The phrase selector of the cell; -1 the generator's choice.
    int mPhraseValue = -1;
    bool mGlide = false;
    bool mBackwards = false;
    bool mRetrigger = false;
    bool mAutoseek = false;
    // kKindPattern or kKindPreview.
    int mKind = 0;
  };
  // Starts (or glides onto, or continues) the instrument's phrase for the note. Live input
  // and previews call it directly (previews with kind 1).
  void TriggerPhraseNoteOn(const TPhraseNoteOn& noteOn, int delay);
  // The phrase ends: its columns release their notes (off), stop them (stop, which also drops
  // pending phrase note-ons) or cut them (cut).
  void TriggerPhraseNoteOff(int delay);
  void TriggerPhraseNoteStop(int delay);
  void TriggerPhraseNoteCut(int delay);
  // Moves the running phrase to a beat position (phrase sync with the host).
  void RelocateToBeatPosition(double beats, int delay);
  void StartPhrase(int instrument, int note, float volume, float panning, int phraseValue, bool autoseek, int kind);
  void StopPhrase();
  // The tick counter at the running phrase's timing (its lines per beat and shuffle), else
  // at the song's; the position inside the line is kept in beats.
  void ApplyPhraseTiming();
  // The engine's event pass: the scheduler and the running phrase advance by the samples.
  void Process(int samples);
  // The autoseek: the scheduler and a phrase started during the seek advance without sound,
  // then the own column's voices advance silently.
  void AdvanceSilently(int samples);
  void FinishAutoseek();
  // The phrase chase of the autoseek: the active phrase columns' voices advance without
  // output; true while any still plays.
  bool AdvancePhraseColumnsSilently(int64_t samples);
  // Everything stops at once: the phrase, every column's voices, the commands.
  void KillAll();
  // A column's voices or commands came or went: the player's activity, the phrase columns'
  // release when idle, and the track's any-column-active flag follow.
  void UpdateActivity(const TPlayerNoteColumn& column) override;
  // What the columns read of the running phrase (see TPlayerNoteColumnOwner).
  bool ColumnsPlayPhrase() const override { return CurrentPhrase() != nullptr; }
  bool ColumnsFollowPhraseScript() const override { return PlaysScriptPhrase() && ScriptProcessor(); }
  bool PhraseInstrumentColumnIsVisible() const override;
  int ColumnPhraseInstrument() const override { return PhraseInstrument(); }
  int ColumnBlockOffset() const override { return BlockOffset(); }
  double ColumnSamplesPerLine() const override { return PhraseSamplesPerLine(); }

  // ---- state
  // (Playing and no stop pending) or a phrase note-on pending of either kind.
  bool IsPhraseActive() const {
    return (mPlaying && mPendingStops == 0) || mPendingNoteOns[0] + mPendingNoteOns[1] > 0;
  }
  bool IsPlaying() const { return mPlaying; }
  bool HasEnded() const { return mEnded; }
  int PendingNoteOns(int kind) const { return mPendingNoteOns[kind]; }
  int PendingStops() const { return mPendingStops; }
  // The kind of the running phrase's trigger.
  int Kind() const { return mKind; }
  // The phrase line (-1 while stopped) and direction.
  int PhraseLine() const { return mLine; }
  bool IsBackwards() const { return mBackwards; }
  int TriggerNote() const { return mTriggerNote; }
  int GlideTargetNote() const { return mGlideTargetNote; }
  double CurrentPitch() const { return mCurrentPitch; }
  float PhraseVolume() const { return mPhraseVolume; }
  float PhrasePanning() const { return mPhrasePanning; }
  double PhrasePitchOffset() const { return mPhrasePitchOffset; }
  double EffectPitchTerm() const { return mEffectPitchTerm; }
  // The trigger volume of the running phrase, 0 … 1.
  float CurrentVolume() const { return mTriggerVolume; }
  // The sample offset inside the current block the player works at (phrase column triggers
  // add it).
  int BlockOffset() const { return mBlockOffset; }
  int PendingDelaySamples() const { return mBlockOffset; }
  // The samples per line of the phrase timing (the song's while no phrase runs).
  double PhraseSamplesPerLine() const { return mCounter.mSamplesPerLine; }
  const TTickTimeCounter& PhraseCounter() const { return mCounter; }
  int PhraseLinesPerBeat() const { return mCounter.mLinesPerBeat; }
  const TCommandScheduler& Scheduler() const { return mScheduler; }
  // The running phrase, its mapping and trigger options; null while stopped.
  const TPlayerInstrumentPhrase* CurrentPhrase() const { return mpPhrase.Get(); }
  const TPlayerInstrumentPhraseMapping* CurrentMapping() const { return mpMapping.Get(); }
  const TPlayerInstrumentPhraseTriggerOptions* CurrentTriggerOptions() const { return mpTriggerOptions; }
  // The running phrase plays as a script.
  bool PlaysScriptPhrase() const;
  // The script processor of the running script phrase; null otherwise.
  TPlayerPhraseScriptProcessor* ScriptProcessor() const { return mpScriptProcessor; }
  // The script's sample position (-1 while no phrase plays).
  int64_t ScriptPosition() const { return mScriptPosition; }
  // The instrument of the running phrase and its position in the generator; -1 while stopped.
  int PhraseInstrument() const { return mInstrument; }
  int PhraseIndex() const { return mPhraseIndex; }
  // The phrase generator renumbers the running phrase when phrases are inserted or removed.
  void SetPhraseIndex(int index) { mPhraseIndex = index; }
  bool PlaysPhrase() const { return mPlaying; }
  bool PlaysInstrument(int instrument) const { return mPlaying && mInstrument == instrument; }

  // ---- columns
  TPlayerNoteColumn& MainVoiceSet() { return mOwnColumn; }
  const TPlayerNoteColumn& MainVoiceSet() const { return mOwnColumn; }
  // Phrase column `column` (0 … 11), null while the block is not held (Audio role).
  TPlayerNoteColumn* PhraseColumn(int column) const;
  bool HasPhraseColumns() const { return mpPhraseColumns.load(std::memory_order_acquire) != nullptr; }
  bool HasPendingPhraseCommands() const { return !mScheduler.IsEmpty(); }
  // Every note column it plays on: its own and the held phrase columns (Audio role).
  template <class TVisit>
  void ForEachNoteColumn(TVisit&& visit) {
    visit(mOwnColumn);
    if (TPlayerNoteColumn* columns = mpPhraseColumns.load(std::memory_order_acquire)) {
      for (int column = 0; column < kPhraseColumns; ++column) {
        visit(columns[column]);
      }
    }
  }
  // Ends the notes of one phrase column at once (its note column state left "Active").
  void StopPhraseColumn(int phraseColumn);

  // ---- what the track asks (any thread unless noted)
  // Any voice of the own or phrase columns is active.
  bool IsSounding() const { return mOwnColumn.IsActive() || mPhraseColumnsActive; }
  // Its own note or phrase activity: the track renders it.
  bool HasOwnActivity() const { return IsSounding() || mPlaying || !mScheduler.IsEmpty(); }
  // Whether the voices of the own and the active phrase columns play the instrument, and the
  // note and velocity (0 … 1) of the first voice that does (-1 and 0 when none does).
  bool VoicesPlayInstrument(int instrument) const;
  int VoiceNote(int instrument) const;
  float VoiceVelocity(int instrument) const;
  // The display collectors: the own column's answer while it is active, then the phrase
  // columns' while they are active and the phrase-column lock is free.
  void CollectPlayPositions(std::vector<TPlayerNoteColumn::TPlayPosition>& out, int instrument, int sample,
                            bool mapToSliced) const;
  void CollectModulationPositions(std::vector<double>& out, int instrument, int sample) const;
  void CollectReleasePositions(std::vector<double>& out, int instrument, int sample) const;
  void CollectHeldModulationPositions(std::vector<double>& out, int instrument, int sample) const;
  // Appends, per voice of the instrument's sample that runs the modulation device, the
  // device's current output (TPlayerNoteColumn::CollectModulationValues).
  void CollectModulationValues(std::vector<float>& out, const TSampleModulationDevice* device, int instrument,
                               int sample) const;
  // Renders the own column and the active phrase columns into the outputs (added); true when
  // any produced sound. The voice buffer holds two channels of `frames` frames one after the
  // other.
  bool Render(TResampler& resampler, float* left, float* right, int frames, int frameOffset, float* voiceLeft,
              float* voiceRight, float* stretchLeft, float* stretchRight);
  // Stops at once: a phrase-active player's phrase, and the own column's notes.
  void Stop();
  // The engine's clock at the newest note of the own column (live input picks columns by it).
  int64_t LastTriggerTime() const { return mOwnColumn.LastTriggerTime(); }
  void SetSampleRate(int rate) {}

  // ---- the song's autoseek (audio thread)
  // The voices advance by `samples` without output; answers whether any still plays.
  bool AdvanceVoicesWithoutOutput(int64_t samples);
  void FinishSeek() { FinishAutoseek(); }
  // The samples the seeks advanced the player by, in all.
  int64_t SeekAdvancedSamples() const { return mSeekAdvancedSamples; }

  // Instrument indices: a removed instrument's phrase stops; moves and swaps renumber. The
  // waiting phrase note-ons of a removed, moved or swapped instrument go.
  void OnInstrumentRemoved(int index);
  void OnInstrumentMoved(int from, int to);
  void OnInstrumentsSwapped(int first, int second);

  // ---- what the commands call
  void LowerPendingNoteOn(int kind);
  void LowerPendingStop();
  // Schedules the command `offset` samples on and tells the track.
  void ScheduleCommand(TCommand* command, int offset);
  // 0 for -1 and any value at or below 0, else trunc(delay / 256 × the song's samples per
  // line).
  int TriggerDelay(int delay) const;

private:
  void AdvanceLine();
  // Calls collect for the own column while it is active, then for the active phrase columns
  // while the phrase-column lock is free (the display collectors).
  template <class TCollect>
  void CollectFromActiveColumns(TCollect&& collect) const;
  void AcquirePhraseColumns();
  void ReleasePhraseColumns();
  // The phrase columns are let go when nothing plays, none is active and no command waits.
  void ReleasePhraseColumnsWhenIdle();
  // Removes the waiting phrase note-ons of the instrument.
  void DropWaitingNoteOns(int instrument);
  // Ends a running phrase: off, stop or cut (see the three triggers).
  enum TPhraseEnd : int { kEndOff, kEndStop, kEndCut };
  void EndPhrase(TPhraseEnd end);
  // A delay that lands later schedules the end's command and answers true.
  bool DelayPhraseEnd(int delay, TPhraseEnd end);
  // The song ends the MIDI and plug-in notes of the 12 phrase columns.
  void EndPhraseColumnOutputNotes(bool released);
  // The external volume, panning and pitch of every phrase column from the phrase state.
  void PushPhraseVolume(float volume, bool apply = true);
  void PushPhrasePanning(float panning, bool apply = true);
  void PushPhrasePitch(bool apply = true);
  // A (re)started phrase's volume and panning (0 … 1, centre 0.5), its pitch offsets cleared,
  // handed to the phrase columns without applying them to sounding voices.
  void SetPhraseLevels(float volume, float panning);
  // A "Script" phrase's run step: the processor runs the samples and its notes reach the phrase
  // columns at their offsets; the block offset is the run's start again afterwards.
  void RunScript(int samples);
  static void OnScriptPosition(void* receiver, int64_t time, uint64_t stepLength);
  static void OnScriptNote(void* receiver, const TPlayerPhraseScriptProcessor::TNoteEvent& event);
  void OnScriptNoteEvent(const TPlayerPhraseScriptProcessor::TNoteEvent& event);
  // The script recompiled: the phrase columns' notes stop.
  static void OnScriptReplaced(void* receiver);
  // The processor of a "Script" phrase just started (note, volume 0..1, panning 0..1).
  void TakeScriptProcessor(int note, float volume, float panning);
  void ReturnScriptProcessor();
  // The processor moves to the sample position, which becomes the script position.
  void SeekScript(int64_t position);
  // The track recomputes its activity flags.
  void TellTrack();
  // Whether the instrument's scale transposes the phrase's notes, and the transposition.
  bool ScaleApplies() const;
  int TransposeNote(int note, int semitones) const;
  // The song's ticks per line and mPlaybackEngineVersion, mPitchEffectsCompatibilityMode.
  int SongTicksPerLine() const;
  bool PitchEffectsCompatible() const;
  // The effect handlers' common road: while phrase-active, a delay that lands later schedules
  // the handler's command (make() builds it) and answers false; otherwise true while playing,
  // when the phrase state is to change now.
  template <class TMake>
  bool PhraseEffectRunsNow(int delay, TMake&& make) {
    if (!IsPhraseActive()) {
      return false;
    }
    if (const int offset = TriggerDelay(delay); offset >= 1) {
      ScheduleCommand(make(), offset);
      return false;
    }
    return mPlaying;
  }
  // The own column, unless the delay is -1.
  template <class TCall>
  void ForwardToOwnColumn(int delay, TCall&& call) {
    if (delay != -1) {
      call(mOwnColumn);
    }
  }

  TPlayerTrackPlayersSongContext* mpSongContext;
  TPlayerColumnPlayerTrack* mpTrack;
  int mColumnIndex;

  // Effect-interface memory.
  TRelaxedAtomic<int> mCurrentNote{48};
  int mBaseNote = 48;
  TRelaxedAtomic<int> mCurrentInstrument{0};
  int mBaseInstrument = 0;
  int mCurrentVelocity = 127;
  int mBaseVelocity = 127;
  int mLastLineOffset = -1;
  int mLastPhraseValue = -1;

  // Phrase playback state.
  TRelaxedAtomic<bool> mPlaying{false};
  bool mLinePlayed = false;
  bool mEnded = false;
  bool mStartedDuringAutoseek = false;
  TRelaxedAtomic<int> mKind{kKindPattern};
  TRelaxedAtomic<int> mPendingNoteOns[2] = {TRelaxedAtomic<int>{0}, TRelaxedAtomic<int>{0}};
  TRelaxedAtomic<int> mPendingStops{0};
  TRelaxedAtomic<int> mPhraseIndex{-1};
  TRelaxedAtomic<int> mInstrument{-1};
  TRelaxedAtomic<int> mTriggerNote{-1};
  int mGlideTargetNote = 48;
  double mCurrentPitch = 48.0;
  TRelaxedAtomic<int64_t> mScriptPosition{-1};
  TRelaxedAtomic<int> mLine{-1};
  bool mBackwards = false;
  float mPhraseVolume = 1.0f;
  float mPhrasePanning = 0.0f;
  double mPhrasePitchOffset = 0.0;
  double mEffectPitchTerm = 0.0;
  bool mModulated = false;
  TRelaxedAtomic<float> mTriggerVolume{1.0f};
  int mBlockOffset = 0;
  // The effect steps' state.
  int mArpeggioIndex = 0;
  int mVibratoDepth = 0;
  int mVibratoSpeed = 0;
  double mVibratoPhase = 0.0;
  int mTremoloDepth = 0;
  int mTremoloSpeed = 0;
  double mTremoloPhase = 168.0;
  int mAutoPanDepth = 0;
  int mAutoPanSpeed = 0;
  double mAutoPanPhase = 0.0;

  TPtr<TPlayerInstrumentPhrase> mpPhrase;
  TPtr<TPlayerInstrumentPhraseMapping> mpMapping;
  // Owned through the phrase or the mapping.
  const TPlayerInstrumentPhraseTriggerOptions* mpTriggerOptions = nullptr;
  mutable TPlayerPatternLine mScratchLine;
  TTickTimeCounter mCounter;
  TCommandScheduler mScheduler;
  TPlayerNoteColumn mOwnColumn;
  TPtr<TPlayerNoteColumnPool> mpColumnPool;
  // The running script phrase's processor, in a slot of the pool held here.
  TPlayerPhraseScriptProcessor* mpScriptProcessor = nullptr;
  TPtr<TPlayerPhraseScriptProcessorPool> mpScriptProcessorPool;
  // A script run's start: its block offset and script position, and the transposition.
  int mScriptRunBlockOffset = 0;
  int64_t mScriptRunStart = 0;
  int mScriptTransposition = 0;
  std::atomic<TPlayerNoteColumn*> mpPhraseColumns{nullptr};
  mutable TSpinLock mPhraseColumnsLock;
  TRelaxedAtomic<bool> mOwnColumnActive{false};
  TRelaxedAtomic<bool> mPhraseColumnsActive{false};
  int64_t mSeekAdvancedSamples = 0;
  bool mDestroying = false;
};
