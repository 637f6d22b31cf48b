#pragma once

// TPlayerNoteColumn: one note column of sample voices. A note from a pattern line, a phrase,
// live input or the host arrives here, and the column decides which of its 13 voices sound,
// what happens to the voices already sounding (new note actions, mute groups, stealing), at
// which sample of the block each event takes effect (its own command scheduler), and which
// MIDI, plug-in and device listeners hear of it.
//
// Columns are made twelve at a time in blocks of the song's note column pool and bound to
// their owner when first used: a track's direct sample player, or a note column player (its
// own column, or one of its twelve phrase columns). Engine version 5 and above uses 13 voice
// slots and steals the oldest voice; below it 7 slots and the quietest voice.
//
// Delays are in 1/256 of a line; -1 means now (the event was scheduled already). An event
// whose offset lands after the current sample waits as a command; note-on and preview
// commands count as pending note-ons, the stop-like ones as pending stops, each counted down
// exactly once whether the command runs or dies unrun.
//
// Threads: everything runs on the thread that processes the column (the Audio role, or one
// mixing thread at a time). The queries other threads ask while it plays (IsActive, the
// sounding samples and instruments, the play positions) read a per-voice snapshot the column
// publishes as relaxed atomics after each operation and each rendered chunk; they may lag a
// chunk behind.

#include "base/threads/CommandScheduler.h"
#include "model/pattern/CharacterPair.h"
#include "player/common/RelaxedAtomic.h"
#include "player/voices/PlayerPatternLineFxProcessor.h"
#include "player/voices/PlayerVoiceColumn.h"

#include <cstdint>
#include <vector>

class TPlayerVoiceInstrument;
class TPlayerSample;
class TPlayerSampleChannel;
class TPlayerNoteColumnContext;
class TPlayerNoteColumnOwner;
class TPlayerNoteColumnTrack;
class TPlayerVoiceContext;
class TModulationSlotStock;
class TResampler;
class TSampleModulationDevice;

class TPlayerNoteColumn : public TPlayerPatternLineFxProcessor, public TPlayerVoiceColumn {
public:
  static constexpr int kVoiceCount = 13;
  // The voice slots below engine version 5.
  static constexpr int kLegacyVoiceCount = 7;
  static constexpr int kEmptyNote = 121;
  static constexpr int kNoteOff = 120;
  static constexpr int kEmptyInstrument = 0xFF;
  // The pending counters.
  enum TPendingKind : int { kPendingNoteOn = 0, kPendingStop = 1 };

  struct TPlayPosition {
    double mPosition = 0.0;
    float mBalance = 0.0f;
  };
  // One sample a note starts: its keyzone's base note and mapping flags. Lists of them live in
  // stack memory while a note starts.
  struct TSampleEntry {
    TPlayerSample* mpSample = nullptr;
    int mSampleIndex = 0;
    int mBaseNote = 48;
    bool mMapKeyToPitch = true;
    bool mMapVelocityToVolume = true;
  };
  // What a note-on carries from the trigger to the voices (and into its command). Volume and
  // panning are numbers 0..1; a start that gives neither instrument nor retrigger keeps the
  // column's running volume (panning) unless it gives one (the given flags; a pattern cell
  // gives one when it holds a level, see TriggerNoteOn).
  struct TNoteOn {
    int mNote = 48;
    int mNoteByte = 48;
    int mBaseNote = 48;
    int mInstrument = 0;
    int mInstrumentByte = kEmptyInstrument;
    float mVolume = 1.0f;
    bool mVolumeGiven = true;
    int mBaseVelocity = 127;
    float mPanning = 0.5f;
    bool mPanningGiven = true;
    int mSampleOffset = -1;
    bool mGlide = false;
    bool mBackwards = false;
    bool mRetrigger = false;
    bool mAutoSeek = false;
  };

  // `slots`: the song's stock that the voices keep their modulation processors in (null: each
  // voice holds room for a full set).
  explicit TPlayerNoteColumn(TModulationSlotStock* slots = nullptr);
  ~TPlayerNoteColumn() override;
  TPlayerNoteColumn(const TPlayerNoteColumn&) = delete;
  TPlayerNoteColumn& operator=(const TPlayerNoteColumn&) = delete;

  // The owners (non-owning); every voice learns the song. The owner is the track's column
  // player (null for a column on its own); a phrase column has a phrase column index 0..11,
  // the column player's own column -1.
  void Bind(TPlayerNoteColumnContext* song, TPlayerNoteColumnTrack* track, TPlayerNoteColumnOwner* owner,
            int column, int phraseColumn);
  // A direct sample player's column: its owner and index 0..11; it plays no phrase.
  void BindToDirectSamplePlayer(TPlayerNoteColumnContext* song, TPlayerNoteColumnTrack* track,
                                TPlayerNoteColumnOwner* owner, int column);
  // A column that reads only a voice context (its timing and instruments), without a song or
  // track to send MIDI and plug-in notes to; the owner and indices as in Bind.
  void BindToContext(TPlayerVoiceContext* context, TPlayerNoteColumnOwner* owner, int column, int phraseColumn);
  int ColumnIndex() const { return mColumnIndex; }
  int PhraseColumnIndex() const { return mPhraseColumnIndex; }
  TPlayerNoteColumnOwner* Owner() const { return mpOwner; }

  // ---- the effect receiver: getters and note events
  int CurrentNote() const override { return mCurrentNote; }
  int BaseNote() const override { return mBaseNote; }
  // The instrument values as written in the line.
  int CurrentInstrument() const override { return mCurrentInstrumentValue; }
  int BaseInstrument() const override { return mBaseInstrumentValue; }
  int CurrentVelocity() const override { return mCurrentVelocity; }
  int BaseVelocity() const override { return mBaseVelocity; }
  // A pattern cell's note start: the cell's volume and panning characters say whether it gives
  // a level (a hex value up to 80) or not (empty "FF", or a column command); read here, the
  // start goes on as TriggerNoteStart.
  void TriggerNoteOn(int note, int instrument, float volume, TCharacterPair volumeCharacters, float panning,
                     TCharacterPair panningCharacters, int sampleOffset, int phraseTrigger, bool glide,
                     bool backwards, int delay, bool retrigger) override;
  // A line note start with its levels as numbers (a read pattern cell, a phrase script's note).
  struct TNoteStart {
    // The note byte (kNoteOff and kEmptyNote as in a line) and instrument byte.
    int mNoteByte = kEmptyNote;
    int mInstrumentByte = kEmptyInstrument;
    float mVolume = 1.0f;
    bool mVolumeGiven = true;
    float mPanning = 0.5f;
    bool mPanningGiven = true;
    int mSampleOffset = -1;
    bool mGlide = false;
    bool mBackwards = false;
    bool mRetrigger = false;
  };
  void TriggerNoteStart(const TNoteStart& start, int delay);
  // Tells the chains' devices of the note-off and ends the MIDI and plug-in notes (neither while
  // the engine autoseeks), then releases the voices.
  void TriggerNoteOff(int delay, int releaseVelocity) override;
  void StopOutputNotes(int delay) override;
  // Ends the MIDI and plug-in notes, then cuts the voices at fade speed 1.
  void TriggerNoteCut(int delay) override;

  // ---- the effect operations (PlayerNoteColumnEffects.cpp)
  // Each takes effect now, or later as its command when its delay lands after the current
  // point. The per-tick amounts come from the shared effect steps (ColumnEffectSteps.h). The
  // voices effects act on are the held and released ones (and, below engine version 3, those
  // released by a new note action); the volume and panning slides act on every sounding voice.
  //
  // The current voice's position in 256ths of its sample (-1 when it does not sound); -1.
  void MemorizeRetriggerOffset(int delay) override;
  void ResetRetriggerOffset(int delay) override;
  // Polyphonic aftertouch (value 0..127, scaled by the external volume) to the track's devices,
  // the instrument's sample chains (for every sample the note selects) and the MIDI and
  // plug-in players; the voices are left alone.
  void TriggerAftertouch(int instrument, int note, int value, int delay) override;
  // The MIDI messages go to the track's MIDI and plug-in players and, outside phrase columns,
  // to the instrument itself (its controllers, the channel pressure and pitch bend macros, its
  // phrase program).
  void SendControlChange(int instrument, int controller, int value, int delay) override;
  void SendChannelPressure(int instrument, int value, int delay) override;
  void SendPitchBend(int instrument, int high, int low, int delay) override;
  void SendProgramChange(int instrument, int program, int delay) override;
  // Set by an arpeggio, vibrato, tremolo or auto-pan since the last reset; the reset clears
  // their offsets and restores the note volume and panning (nothing when it is clear).
  bool NeedsModulationReset() const override { return mModulationResetNeeded; }
  void ResetModulation(int delay) override;
  // The note volume and panning; held and released voices follow.
  void SetColumnVolume(float volume, int delay) override;
  void SetColumnPanning(float panning, int delay) override;
  void RestartColumnVolume(int delay) override;
  void SlideColumnVolume(int amount, int tick, bool down, bool noNote, int delay) override;
  void SlideColumnPanning(int amount, int tick, bool left, bool noNote, int delay) override;
  // Pitch slides move the voices' current pitch; glides move it toward the glide target, never
  // past it.
  void SlideColumnPitch(int amount, int tick, bool down, bool noNote, int delay) override;
  void GlideColumnPitch(int amount, int tick, int delay) override;
  void Arpeggio(int value, int tick, int delay) override;
  void SlidePitch(int value, int tick, bool down, bool noNote, int delay) override;
  void GlidePitch(int value, int tick, int delay) override;
  // The line volume on tick 0, high nibble / 15 from the tick of the low nibble on.
  void SliceVolume(int value, int tick, float lineVolume, int delay) override;
  void SlideVolume(int value, int tick, bool down, bool noNote, int delay) override;
  void Vibrato(int value, int tick, int delay) override;
  void Tremolo(int value, int tick, int delay) override;
  void AutoPan(int value, int tick, int delay) override;
  // Every modulated voice's envelopes to value / 256 of their course, with a tick at once.
  void SetEnvelopePosition(int value, int delay) override;
  void SetPlayingDirectionAndOffset(bool backwards, int sampleOffset, int delay) override;

  // ---- triggers
  // A note on the instrument's keyzones (instrument -1 and -2: the song's internal ones).
  void TriggerSampleNoteOn(const TNoteOn& noteOn, int delay, bool compensate);
  // A note on one sample of the instrument, whatever the keyzones say.
  void TriggerExplicitSampleNoteOn(int sample, const TNoteOn& noteOn, int delay, bool compensate);
  // The direct entry of live and host notes: sample selector -1 plays the keyzones, else the
  // sample of that index. Velocity and panning 0..1, both given; the voices get the numbers as
  // they are (no rounding to MIDI steps).
  void TriggerSampleNote(int note, int instrument, int sampleSelector, float velocity, float panning,
                         int sampleOffset, bool glide, bool compensate);
  // One sample played directly from `startFrame` (previews); a raw voice bypasses the sample's
  // modulation and effect chain.
  void TriggerSamplePreview(int note, int instrument, int sample, float volume, float panning, int startFrame,
                            bool noLoop, bool raw, int delay, bool compensate);

  // ---- stops (instrument -1: all)
  // Held voices are released (one-shot samples too) and their note-off layer starts.
  void StopNotes(int instrument, int delay, bool compensate);
  // As StopNotes, but one-shot samples keep sounding (their note-off layer starts all the same).
  void ReleaseNotes(int instrument, int delay, bool compensate);
  // Held and released voices fade out at the speed (0..3).
  void CutNotes(int instrument, int delay, bool compensate, int fadeSpeed = 1);
  // Sounding voices stop at once.
  void KillNotes(int instrument, int delay, bool compensate);
  void TriggerNewNoteAction(int instrument, int delay);
  // Drops every command; sounding voices fade out at speed 1.
  void StopAll();
  // Drops every command; every voice stops at once.
  void KillAll();
  void KillSample(int instrument, int sample);
  void ClearScheduledCommands();
  // Drops the commands due at or after the current trigger point.
  void ClearLaterCommands();
  void FinishAutoseek();

  // ---- rendering
  // Renders the block (chunked at the scheduler's commands) into the outputs, added. The voice
  // buffers hold four times `frames` frames each (oversampled reads); they advance with the
  // outputs from chunk to chunk, the stretch scratch of time-stretched voices (at least
  // TPlayerSampleChannel::kStretchScratchFrames per channel) does not. Without stretch scratch
  // a time-stretched voice plays as without beat sync. True when any voice added into the
  // outputs.
  bool Render(const TResampler& resampler, float* left, float* right, int frames, int blockOffset,
              float* voiceLeft, float* voiceRight, float* stretchLeft = nullptr, float* stretchRight = nullptr);
  void AdvanceSilently(int frames);

  // ---- instrument and sample changes
  void OnInstrumentRemoved(int index);
  void OnInstrumentMoved(int from, int to);
  void OnInstrumentsSwapped(int first, int second);
  void RefreshInstrumentVoices(int instrument, bool pitchChanged);
  void RefreshSampleVoices(int instrument, int sample, bool pitchChanged);
  void RefreshAllVoices();
  void RefreshStretchedVoices();

  // ---- external values of the owning phrase player
  void SetExternalVolume(float factor, bool apply);
  void SetExternalPanning(float offset, bool apply);
  void SetExternalPitch(double semitones, bool apply);
  float ExternalVolume() const { return mExternalVolume; }
  float ExternalPanning() const { return mExternalPanning; }
  double ExternalPitch() const { return mExternalPitch; }

  // ---- queries of the processing thread
  // A voice is held and no stop is pending, or a note-on is pending.
  bool IsNoteHeld() const;
  // The first held voice's velocity min(127, trunc(volume × 127)) for the instrument; -1.
  int HeldVelocity(int instrument) const;
  // Every instrument whose non-idle voices use a modulation set, once; with no list true at
  // the first.
  bool CollectSoundingInstruments(std::vector<int>* instruments) const;
  int PendingNoteOns() const { return mPendingNoteOns; }
  int PendingStops() const { return mPendingStops; }
  int CurrentInstrumentIndex() const { return mCurrentInstrumentIndex; }
  int BaseInstrumentIndex() const { return mBaseInstrumentIndex; }
  int CurrentVoice() const { return mCurrentVoice; }
  int64_t LastTriggerTime() const { return mLastTriggerTime; }
  float NoteVolume() const { return mNoteVolume; }
  float NotePanning() const { return mNotePanning; }
  int RetriggerOffset() const { return mRetriggerOffset; }
  int LastExplicitValue() const { return mLastExplicitValue; }
  // The voice slots of the song's engine version (13 or 7).
  int VoiceSlotCount() const;
  TPlayerSampleChannel& Voice(int index) { return VoiceAt(index); }
  const TPlayerSampleChannel& Voice(int index) const { return VoiceAt(index); }
  const TCommandScheduler& Scheduler() const { return mScheduler; }

  // ---- queries of any thread (the published snapshot)
  // A voice is not idle or commands are pending.
  bool IsActive() const { return mActive; }
  // A voice is held or released.
  bool IsSounding() const;
  bool IsSampleSounding(int instrument, int sample) const;
  // Sets the flag of every sample of the instrument that a voice sounds (flags past the end
  // are not added: the caller sizes the list).
  void MarkSoundingSamples(int instrument, std::vector<bool>& sounding) const;
  bool PlaysInstrument(int instrument) const;
  // The note and trigger volume of the first sounding voice of the instrument; false when none.
  bool SoundingNote(int instrument, int* note, float* volume) const;
  // Appends the read positions (frames, the stretched position of a beat-synced voice; with
  // mapToSliced plus the slice's start) and balances of the voices of the instrument's sample.
  void CollectPlayPositions(std::vector<TPlayPosition>& positions, int instrument, int sample,
                            bool mapToSliced) const;
  // The modulation set's play position of held and released voices of the sample.
  void CollectModulationPositions(std::vector<double>& positions, int instrument, int sample) const;
  void CollectReleasePositions(std::vector<double>& positions, int instrument, int sample) const;
  // The modulation play position of the held voices only.
  void CollectHeldModulationPositions(std::vector<double>& positions, int instrument, int sample) const;
  // Per held or released voice of the sample, the step of the first stepper device of its
  // modulation, -1 when it has none. Takes each voice's modulation lock while reading.
  void CollectStepperPositions(std::vector<int>& positions, int instrument, int sample) const;
  // Per held or released voice of the sample whose modulation runs the device (its document),
  // that device's output of the last tick. Takes each voice's modulation lock while reading.
  void CollectModulationValues(std::vector<float>& values, const TSampleModulationDevice* device, int instrument,
                               int sample) const;

  // A voice went from idle to active or back, or its commands came or went: the column
  // recomputes whether it is active and tells its owner.
  void UpdateActivity() final;

  // Called by the commands: lowers a pending counter once.
  void LowerPending(TPendingKind kind);

  // The offset (samples from now) at which an event of the delay takes effect.
  int TriggerDelay(bool compensate, int delay) const;
  // The length of a line in samples for the column's events and its beat-synced voices: the
  // phrase timing on a phrase column, else the engine's.
  double SamplesPerLine() const final;

  // The new note action on the voices of the instrument (-1 all); forced: they all fade at
  // speed 1.
  void ApplyNewNoteAction(int instrument, bool forced);
  // The note-on of a command: the range of the keyzones (or the explicit sample) goes on.
  void StartSampleNoteOn(int firstMatch, int lastMatch, const TNoteOn& noteOn, bool compensate);
  void StartExplicitSampleNoteOn(int sample, const TNoteOn& noteOn, bool compensate);
  // The mute group cut of a trigger on the column's track (also on the other columns).
  void MuteGroupCut(int instrument, int group);
  // The voice a new note takes; steals ahead of need when nearly all slots sound.
  int AllocateVoice();

private:
  struct TVoiceSnapshot {
    TRelaxedAtomic<int> mState{1};
    TRelaxedAtomic<int> mInstrument{0};
    TRelaxedAtomic<int> mSample{0};
    TRelaxedAtomic<int> mNote{0};
    TRelaxedAtomic<float> mVolume{0.0f};
    TRelaxedAtomic<double> mPosition{0.0};
    TRelaxedAtomic<double> mSliceStart{0.0};
    TRelaxedAtomic<float> mBalance{0.5f};
    TRelaxedAtomic<double> mModulationPosition{-1.0};
    TRelaxedAtomic<double> mReleasePosition{-1.0};
  };
  struct TNoteOffLayerEntry {
    int mInstrument = 0;
    int mNote = 48;
    int mVelocity = 127;
    int mVoice = -1;
  };

  TPlayerSampleChannel& VoiceAt(int index) const;
  TPlayerVoiceInstrument* FindInstrument(int index) const;
  int PlaybackEngineVersion() const;
  bool IsAutoseeking() const;
  int64_t EngineStamp() const;
  bool IsValidInstrument(int index) const;
  bool InstrumentColumnSelectsSamples() const;
  bool IsSampleSelection(int instrumentByte) const;
  bool InPhraseScriptMode() const;
  int MidiChannelOfValue() const;
  void StartVoices(const TSampleEntry* samples, int count, TNoteOn noteOn, bool compensate);
  void TriggerNoteOffLayer(int instrument, int note, int velocity, int releaseState, int continueFrom);
  void ReleaseHeldVoices(int instrument, bool keepOneShots);
  void ScheduleCommand(TCommand* command, int offset);
  void TellSampleChainsOfNote(TPlayerVoiceInstrument& instrument, int sample, int note, int velocity, int delay);
  // The track chain's devices and the sample chains of the held voices' samples.
  void TellChainsOfNoteOff(int releaseVelocity, int delay);
  void EndOutputNotes(int delay, bool cut);
  void RemoveNoteOnCommands(int instrument);
  // A stop-like event that lands later is scheduled as its command (made with the column, the
  // instrument and the arguments) and counts as a pending stop: true.
  template <class TStopCommand, class... TArguments>
  bool ScheduleStop(int instrument, int delay, bool compensate, TArguments... arguments);
  // An effect that lands later is scheduled as its command (a TPlayerNoteColumnCommands
  // class made with the column and the arguments): true.
  template <class TEffectCommand, class... TArguments>
  bool ScheduleEffect(int delay, TArguments... arguments);
  int TicksPerLine() const;
  bool PitchCompatibility() const;
  // Every voice in a state of the mask (bit per voice state).
  template <class TApply>
  void ForEachVoiceIn(unsigned stateMask, TApply&& change);
  // The voices effects act on: held and released (and, below engine version 3, released by a
  // new note action).
  template <class TApply>
  void ForEachEffectVoice(TApply&& change);
  // Moves the effect voices' pitch toward their glide targets by the step (semitones; a jump
  // when negative); the step may depend on the voice's current pitch.
  template <class TStep>
  void GlideEffectVoices(TStep&& step);
  // The effect voices' effect pitch offsets grow by the semitones (arpeggio, vibrato).
  void AddEffectPitchOffset(double semitones);
  // The note volume reaches the sounding voices (× the external volume) with the fade speed;
  // a fade speed of -1 keeps theirs.
  void ApplyNoteVolumeToSoundingVoices(int fadeSpeed);
  float EffectPanning() const;
  // The instrument and MIDI channel an aftertouch or MIDI message of a value goes to.
  int MessageInstrument(int value) const;
  // The column's note, velocity and instrument of a trigger (the base ones without glide);
  // returns the velocity.
  int RecordTrigger(TNoteOn& noteOn, int value);
  // The instrument learns the track that plays it.
  void RouteTrigger(TPlayerVoiceInstrument& instrument);
  // Rebinds the voices of the instrument's sample (-1 every sample).
  void RefreshVoices(int instrument, int sample, bool pitchChanged);
  // Rebinds one voice to its sample (stopped when the sample is gone or empty); the pitch,
  // stretching and loop again when asked.
  void RefreshVoice(TPlayerSampleChannel& voice, bool pitchChanged);
  // Voices in states 0 and 3 (unless a stop is pending, or even then).
  template <class TApply>
  void ApplyToHeldAndReleased(bool apply, TApply&& change, bool evenWhileStopping = false);
  // Moves (first to second) or swaps the two instrument indices everywhere.
  void RenumberInstruments(int first, int second, bool swap);
  void PublishVoices();
  void NotifyOwner();

  TRelaxedAtomic<bool> mActive{false};
  bool mModulationResetNeeded = false;
  int mPendingNoteOns = 0;
  int mPendingStops = 0;
  int64_t mLastTriggerTime = 0;
  int mCurrentNote = 48;
  int mBaseNote = 48;
  int mRangeFirst = -1;
  int mRangeLast = -1;
  int mCurrentInstrumentIndex = 0;
  int mBaseInstrumentIndex = 0;
  int mCurrentInstrumentValue = 0;
  int mBaseInstrumentValue = 0;
  int mLastExplicitValue = -1;
  int mCurrentVelocity = 127;
  int mBaseVelocity = 127;
  int mCurrentVoice = 0;
  float mExternalVolume = 1.0f;
  float mExternalPanning = 0.0f;
  double mExternalPitch = 0.0;
  float mNoteVolume = 1.0f;
  float mNotePanning = 0.5f;
  // Effect state.
  int mVibratoDepth = 0;
  int mVibratoSpeed = 0;
  double mVibratoPhase = 0.0;
  int mTremoloDepth = 0;
  int mTremoloSpeed = 0;
  double mTremoloPhase = 168.0;
  int mAutoPanDepth = 0;
  int mAutoPanSpeed = 0;
  double mAutoPanPhase = 0.0;
  int mArpeggioIndex = 0;
  int mRetriggerOffset = 0;

  TCommandScheduler mScheduler;
  // kVoiceCount voices, made with the column.
  TPlayerSampleChannel* mpVoices = nullptr;
  TVoiceSnapshot mSnapshots[kVoiceCount];

  // What the column reads of the engine's timing and the instruments: the song when bound to
  // one. The song itself only for what goes out (MIDI, plug-in and instrument messages).
  TPlayerVoiceContext* mpContext = nullptr;
  TPlayerNoteColumnContext* mpSong = nullptr;
  TPlayerNoteColumnTrack* mpTrack = nullptr;
  TPlayerNoteColumnOwner* mpOwner = nullptr;
  int mColumnIndex = 0;
  int mPhraseColumnIndex = -1;
  bool mOwnerActive = false;
};
