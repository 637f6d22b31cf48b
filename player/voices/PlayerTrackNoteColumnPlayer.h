#pragma once

// TPlayerTrackNoteColumnPlayer: plays one note column of a track, the instrument's samples
// directly through a note column of its own or, when the instrument has a phrase for the note,
// the phrase's 12 columns. To the track it is the column's effect receiver; to the shared line
// code it is a line processor of its phrase lines (12 columns, never muted, no pattern delay).
//
// This form keeps the effect receiver's memory (current and base note, instrument and
// velocity) and the phrase state the track asks about (the phrase's instrument, -1 while no
// phrase plays); it has no own column and no phrase columns yet, so it sounds nothing.
//
// Audio thread, except construction and destruction.

#include "player/song/PlayerPatternLineProcessor.h"
#include "player/voices/PlayerPatternLineFxProcessor.h"

class TPlayerTrack;
class TResampler;

class TPlayerTrackNoteColumnPlayer : public TPlayerPatternLineProcessor, public TPlayerPatternLineFxProcessor {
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
  // without glide.
  void TriggerNoteOn(int note, int instrument, float volume, TCharacterPair volumeCharacters, float panning,
                     TCharacterPair panningCharacters, int sampleOffset, int phraseTrigger, bool glide, bool backwards,
                     int delay, bool retrigger) override;
  void TriggerNoteOff(int delay) override {}
  void StopOutputNotes(int delay) override {}
  void TriggerNoteCut(int delay) override {}
  void MemorizeRetriggerOffset(int delay) override {}
  void ResetRetriggerOffset(int delay) override {}
  void TriggerAftertouch(int instrument, int note, int value, int delay) override {}
  void SendControlChange(int instrument, int controller, int value, int delay) override {}
  void SendChannelPressure(int instrument, int value, int delay) override {}
  void SendPitchBend(int instrument, int high, int low, int delay) override {}
  void SendProgramChange(int instrument, int program, int delay) override {}
  bool NeedsModulationReset() const override { return false; }
  void ResetModulation(int delay) override {}
  void SetColumnVolume(float volume, int delay) override {}
  void SetColumnPanning(float panning, int delay) override {}
  void RestartColumnVolume(int delay) override {}
  void SlideColumnVolume(int amount, int tick, bool down, bool noNote, int delay) override {}
  void SlideColumnPanning(int amount, int tick, bool left, bool noNote, int delay) override {}
  void SlideColumnPitch(int amount, int tick, bool down, bool noNote, int delay) override {}
  void GlideColumnPitch(int amount, int tick, int delay) override {}
  void Arpeggio(int value, int tick, int delay) override {}
  void SlidePitch(int value, int tick, bool down, bool noNote, int delay) override {}
  void GlidePitch(int value, int tick, int delay) override {}
  void SliceVolume(int value, int tick, float lineVolume, int delay) override {}
  void SlideVolume(int value, int tick, bool down, bool noNote, int delay) override {}
  void Vibrato(int value, int tick, int delay) override {}
  void Tremolo(int value, int tick, int delay) override {}
  void AutoPan(int value, int tick, int delay) override {}
  void SetEnvelopePosition(int value, int delay) override {}
  void SetPlayingDirectionAndOffset(bool backwards, int sampleOffset, int delay) override {}

  // ---- what the track asks and tells
  // Plays and no stop is pending, or triggers are pending.
  bool IsBusy() const { return false; }
  // Any voice of its own or phrase columns is active.
  bool IsSounding() const { return false; }
  // Its own note or phrase activity: the track renders it.
  bool HasOwnActivity() const { return false; }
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
  bool Render(TResampler& resampler, float* left, float* right, int frames, int frameOffset, float* voiceBuffer,
              float* scratchBuffer) {
    return false;
  }
  // Stops the column's notes at once; StopPhrase ends the running phrase.
  void Stop() {}
  void StopPhrase() { mPhraseInstrument = -1; }
  void SetSampleRate(int rate) {}

  // Instrument indices (the phrase's and the current and base instrument): a removed
  // instrument's phrase stops; moves and swaps renumber.
  void OnInstrumentRemoved(int index);
  void OnInstrumentMoved(int from, int to);
  void OnInstrumentsSwapped(int first, int second);

private:
  TPlayerTrack* mpTrack;
  int mColumnIndex;
  int mCurrentNote = 48;
  int mBaseNote = 48;
  int mCurrentInstrument = 0;
  int mBaseInstrument = 0;
  int mCurrentVelocity = 127;
  int mBaseVelocity = 127;
  int mPhraseInstrument = -1;
};
