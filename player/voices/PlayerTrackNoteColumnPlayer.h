#pragma once

// TPlayerTrackNoteColumnPlayer: plays one note column of a track, the instrument's samples
// directly through a note column of its own or, when the instrument has a phrase for the note,
// the phrase's 12 columns. To the track it is the column's effect receiver; to the shared line
// code it is a line processor of its phrase lines (12 columns, never muted, no pattern delay).
//
// This form keeps the effect receiver's memory (current and base note, instrument and
// velocity), its own column (a note column, so a note without a phrase "sounds" there) and the
// phrase state the track and the playing-state queries ask about: whether it plays, the
// phrase's instrument and index (-1 while no phrase plays), the phrase line (-1 before the
// first line and when stopped) and the trigger source of the running phrase. It has no phrase
// columns and runs no phrase lines yet, and a trigger never waits, so nothing is pending.
//
// Audio thread, except construction and destruction; the values the playing-state queries of
// other threads read (note, velocity, playing, phrase and line) are relaxed atomics.

#include "player/engine/RelaxedAtomic.h"
#include "player/song/PlayerPatternLineProcessor.h"
#include "player/voices/PlayerNoteColumn.h"
#include "player/voices/PlayerPatternLineFxProcessor.h"

class TSampleModulationDevice;
class TPlayerInstrumentPhrase;
class TPlayerTrack;
class TResampler;

class TPlayerTrackNoteColumnPlayer : public TPlayerPatternLineProcessor,
                                     public TPlayerPatternLineFxProcessor {
public:
  TPlayerTrackNoteColumnPlayer(TPlayerSong* song, TPlayerTrack* track, int columnIndex);
  ~TPlayerTrackNoteColumnPlayer() override;

  int ColumnIndex() const { return mColumnIndex; }
  TPlayerTrack* Track() const { return mpTrack; }

  // ---- line processor: the phrase's columns
  bool IsPatternDelayActive() const override { return false; }
  bool IsMutedAt(int sequencePosition) const override { return false; }
  bool IsColumnMuted(int column) const override { return false; }
  int NumberOfColumnPlayers() const override { return kColumns; }
  TPlayerPatternLineFxProcessor* ColumnFx(int column) const override { return nullptr; }
  TPlayerPatternLineFxProcessor* ColumnState(int column) const override { return nullptr; }

  // ---- effect receiver
  int CurrentNote() const override { return mCurrentNote; }
  int BaseNote() const override { return mBaseNote; }
  int CurrentInstrument() const override { return mCurrentInstrument; }
  int BaseInstrument() const override { return mBaseInstrument; }
  int CurrentVelocity() const override { return mCurrentVelocity; }
  int BaseVelocity() const override { return mBaseVelocity; }
  // Remembers the note, instrument and velocity (round(volume * 127)); the base values only
  // without glide. A note for which the instrument has no phrase plays on the own column; the
  // note-offs, cuts and effects reach the own column as well.
  void TriggerNoteOn(int note, int instrument, float volume, TCharacterPair volumeCharacters, float panning,
                     TCharacterPair panningCharacters, int sampleOffset, int phraseTrigger, bool glide,
                     bool backwards, int delay, bool retrigger) override;
  void TriggerNoteOff(int delay) override;
  void StopOutputNotes(int delay) override { mOwnColumn.StopOutputNotes(delay); }
  void TriggerNoteCut(int delay) override { mOwnColumn.TriggerNoteCut(delay); }
  void MemorizeRetriggerOffset(int delay) override { mOwnColumn.MemorizeRetriggerOffset(delay); }
  void ResetRetriggerOffset(int delay) override { mOwnColumn.ResetRetriggerOffset(delay); }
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
  bool NeedsModulationReset() const override { return mOwnColumn.NeedsModulationReset(); }
  void ResetModulation(int delay) override { mOwnColumn.ResetModulation(delay); }
  void SetColumnVolume(float volume, int delay) override { mOwnColumn.SetColumnVolume(volume, delay); }
  void SetColumnPanning(float panning, int delay) override { mOwnColumn.SetColumnPanning(panning, delay); }
  void RestartColumnVolume(int delay) override { mOwnColumn.RestartColumnVolume(delay); }
  void SlideColumnVolume(int amount, int tick, bool down, bool noNote, int delay) override {
    mOwnColumn.SlideColumnVolume(amount, tick, down, noNote, delay);
  }
  void SlideColumnPanning(int amount, int tick, bool left, bool noNote, int delay) override {
    mOwnColumn.SlideColumnPanning(amount, tick, left, noNote, delay);
  }
  void SlideColumnPitch(int amount, int tick, bool down, bool noNote, int delay) override {
    mOwnColumn.SlideColumnPitch(amount, tick, down, noNote, delay);
  }
  void GlideColumnPitch(int amount, int tick, int delay) override {
    mOwnColumn.GlideColumnPitch(amount, tick, delay);
  }
  void Arpeggio(int value, int tick, int delay) override { mOwnColumn.Arpeggio(value, tick, delay); }
  void SlidePitch(int value, int tick, bool down, bool noNote, int delay) override {
    mOwnColumn.SlidePitch(value, tick, down, noNote, delay);
  }
  void GlidePitch(int value, int tick, int delay) override { mOwnColumn.GlidePitch(value, tick, delay); }
  void SliceVolume(int value, int tick, float lineVolume, int delay) override {
    mOwnColumn.SliceVolume(value, tick, lineVolume, delay);
  }
  void SlideVolume(int value, int tick, bool down, bool noNote, int delay) override {
    mOwnColumn.SlideVolume(value, tick, down, noNote, delay);
  }
  void Vibrato(int value, int tick, int delay) override { mOwnColumn.Vibrato(value, tick, delay); }
  void Tremolo(int value, int tick, int delay) override { mOwnColumn.Tremolo(value, tick, delay); }
  void AutoPan(int value, int tick, int delay) override { mOwnColumn.AutoPan(value, tick, delay); }
  void SetEnvelopePosition(int value, int delay) override { mOwnColumn.SetEnvelopePosition(value, delay); }
  void SetPlayingDirectionAndOffset(bool backwards, int sampleOffset, int delay) override {
    mOwnColumn.SetPlayingDirectionAndOffset(backwards, sampleOffset, delay);
  }

  // ---- the playing song's note operations
  // A note as a pattern line plays it: with a phrase for the note the phrase starts, else the
  // own column plays the samples. A negative instrument is refused. Trigger source 0 pattern
  // and live notes, 1 previews.
  void TriggerNoteOn(int note, int instrument, int instrumentByte, float velocity,
                     TCharacterPair volumeCharacters, float panning, TCharacterPair panningCharacters,
                     int sampleStart, int phraseTrigger, bool glide, int delay, int triggerSource,
                     bool compensate);
  // Ends the note: a running phrase stops, else the own column releases its notes.
  void NoteOff(int delay, bool compensate);
  // Stops the note (the phrase stops, the own column stops its voices).
  void Stop(int delay, bool compensate);
  // The own column: the main voice set.
  TPlayerNoteColumn& MainVoiceSet() { return mOwnColumn; }
  const TPlayerNoteColumn& MainVoiceSet() const { return mOwnColumn; }
  int ExtraVoiceSetCount() const { return 0; }

  // ---- what the track asks and tells
  // Plays and no stop is pending, or triggers are pending.
  bool IsBusy() const { return (mPlaying && !mStopPending) || PendingTriggers(0) + PendingTriggers(1) > 0; }
  bool IsPlaying() const { return mPlaying; }
  bool IsStopPending() const { return mStopPending; }
  // The triggers of the source (0 pattern and live, 1 previews) that wait for their time.
  int PendingTriggers(int source) const { return 0; }
  // The trigger source of the running phrase.
  int TriggerSource() const { return mTriggerSource; }
  // The phrase line it is at; -1 none.
  int PhraseLine() const { return mPhraseLine; }
  // The phrase player's step onto a line.
  void SetPhraseLine(int line) { mPhraseLine = line; }
  // The velocity of the current note, 0 … 1.
  float CurrentVolume() const { return mCurrentVolume; }
  // Any voice of its own or phrase columns is active (any thread).
  bool IsSounding() const { return mOwnColumn.IsActive(); }
  // Whether the voices play the instrument, and the note and velocity (0 … 1) of the first
  // voice that does (-1 and 0 when none does); any thread.
  bool VoicesPlayInstrument(int instrument) const { return mOwnColumn.PlaysInstrument(instrument); }
  int VoiceNote(int instrument) const {
    int note = -1;
    return mOwnColumn.SoundingNote(instrument, &note, nullptr) ? note : -1;
  }
  float VoiceVelocity(int instrument) const {
    float volume = 0.0f;
    return mOwnColumn.SoundingNote(instrument, nullptr, &volume) ? volume : 0.0f;
  }
  // Every note column it plays on: its own (and the phrase columns).
  template <class TVisit>
  void ForEachNoteColumn(TVisit&& visit) {
    visit(mOwnColumn);
  }
  // A column's voices or commands came or went: the track learns whether it plays notes.
  void UpdateActivity(const TPlayerNoteColumn& column);
  // The running phrase; null while none runs.
  const TPlayerInstrumentPhrase* CurrentPhrase() const;
  // Appends the play positions of the voices that play the instrument's sample.
  void CollectPlayPositions(std::vector<TPlayerNoteColumn::TPlayPosition>& out, int instrument, int sample,
                            bool mapToSliced) const {
    mOwnColumn.CollectPlayPositions(out, instrument, sample, mapToSliced);
  }
  // Appends, per voice of the instrument's sample that runs the modulation device, the
  // device's current output (TPlayerNoteColumn::CollectModulationValues).
  void CollectModulationValues(std::vector<float>& out, const TSampleModulationDevice* device, int instrument,
                               int sample) const {
    mOwnColumn.CollectModulationValues(out, device, instrument, sample);
  }
  // Whether it plays (a phrase of) the instrument.
  bool PlaysInstrument(int instrument) const { return mPlaying && mCurrentInstrument == instrument; }
  // Its own note or phrase activity: the track renders it.
  bool HasOwnActivity() const { return IsSounding() || mPlaying; }
  bool HasPhraseColumns() const { return false; }
  bool PlaysPhrase() const { return mPhraseInstrument >= 0; }
  bool HasPendingPhraseCommands() const { return false; }
  // The samples per line of the phrase's own timing and the delay (samples) the phrase player
  // still holds for its current line; 0 while no phrase runs.
  double PhraseSamplesPerLine() const { return 0.0; }
  int PendingDelaySamples() const { return 0; }
  // The instrument of the running phrase; -1 while none runs.
  int PhraseInstrument() const { return mPhraseInstrument; }
  // Renders its own column and its phrase columns into the outputs (added); true when any
  // produced sound.
  // The voice buffer holds two channels of `frames` frames one after the other.
  bool Render(TResampler& resampler, float* left, float* right, int frames, int frameOffset,
              float* voiceBuffer, float* scratchBuffer);
  // Stops the column's notes at once; StopPhrase ends the running phrase.
  void Stop() { Stop(0, false); }
  void StopPhrase() {
    mPlaying = false;
    mPhraseInstrument = -1;
    mPhraseIndex = -1;
    mPhraseLine = -1;
    mStoppedPhraseColumns = 0;
  }
  // The running phrase's position in its instrument's phrase list (-1 while none runs); the
  // phrase generator renumbers it when phrases are inserted, removed or swapped.
  int PhraseIndex() const { return mPhraseIndex; }
  void SetPhraseIndex(int index) { mPhraseIndex = index; }
  // What starting a phrase records: its instrument and position.
  void MarkPhrasePlaying(int instrument, int phraseIndex) {
    mPhraseInstrument = instrument;
    mPhraseIndex = phraseIndex;
    mStoppedPhraseColumns = 0;
  }
  // The engine's clock at the newest note it played (live input picks columns by it).
  int64_t LastTriggerTime() const { return mLastTriggerTime; }
  // Ends the notes of one of the running phrase's 12 columns at once (its note column state
  // left "Active"). The column player has no phrase columns of its own yet: this form only
  // records the stopped columns (bit i for column i) until the phrase restarts or stops.
  void StopPhraseColumn(int phraseColumn) {
    if (phraseColumn >= 0 && phraseColumn < kColumns) {
      mStoppedPhraseColumns |= 1u << phraseColumn;
    }
  }
  unsigned StoppedPhraseColumns() const { return mStoppedPhraseColumns; }
  // Re-reads the phrase timing: the lines per beat are the running phrase's, else the song's
  // (-1 without a song). The phrase tick counter that will run at them comes with the phrase
  // columns.
  void ApplyPhraseTiming();
  int PhraseLinesPerBeat() const { return mPhraseLinesPerBeat; }
  // Moves the running phrase to a beat position (phrase sync with the host); nothing while no
  // phrase runs. This form keeps the position (-1 before any); the phrase lines follow with
  // the phrase columns.
  void RelocateToBeatPosition(double beats, int delay);
  double RelocatedBeatPosition() const { return mRelocatedBeatPosition; }
  void SetSampleRate(int rate) {}

  // ---- the autoseek (audio thread)
  // The voices advance by `samples` without output, as if they had played; answers whether
  // any still plays. This form has no voices to advance: it keeps the samples a seek advanced
  // it by since its last note started, and a started note plays on.
  bool AdvanceVoicesWithoutOutput(int64_t samples) {
    mSeekAdvancedSamples += samples;
    return IsSounding();
  }
  // The seek is over: real playback continues from here.
  void FinishSeek() {}
  int64_t SeekAdvancedSamples() const { return mSeekAdvancedSamples; }

  // Instrument indices (the phrase's and the current and base instrument): a removed
  // instrument's phrase stops; moves and swaps renumber.
  void OnInstrumentRemoved(int index);
  void OnInstrumentMoved(int from, int to);
  void OnInstrumentsSwapped(int first, int second);

private:
  TPlayerTrack* mpTrack;
  int mColumnIndex;
  TRelaxedAtomic<int> mCurrentNote{48};
  int mBaseNote = 48;
  TRelaxedAtomic<int> mCurrentInstrument{0};
  int mBaseInstrument = 0;
  int mCurrentVelocity = 127;
  int mBaseVelocity = 127;
  TRelaxedAtomic<float> mCurrentVolume{1.0f};
  TRelaxedAtomic<bool> mPlaying{false};
  TRelaxedAtomic<bool> mStopPending{false};
  TRelaxedAtomic<int> mTriggerSource{0};
  TRelaxedAtomic<int> mPhraseInstrument{-1};
  TRelaxedAtomic<int> mPhraseIndex{-1};
  TRelaxedAtomic<int> mPhraseLine{-1};
  int64_t mLastTriggerTime = 0;
  TPlayerNoteColumn mOwnColumn;
  unsigned mStoppedPhraseColumns = 0;
  int mPhraseLinesPerBeat = -1;
  double mRelocatedBeatPosition = -1.0;
  int64_t mSeekAdvancedSamples = 0;
};
