#pragma once

// TPlayerPatternLineFxProcessor: the effect receiver of one note column, the interface through
// which pattern playback and the phrase players drive a note column (a TPlayerNoteColumn, or a
// track's TPlayerTrackNoteColumnPlayer that forwards to its own and its phrase columns).
//
// Units: note bytes 0..119 are notes, 120 a note-off; volume and panning 0..1; the character
// arguments are the line's two-character fields as stored (first displayed character in the
// high byte, "FF" empty); a sample offset or phrase trigger of -1 means none; every delay is
// in 1/256 of a line (below 1 and -1: now). A delay that falls after the current point is
// carried out by a command scheduled at that position. Audio thread.

#include "model/pattern/CharacterPair.h"

class TPlayerPatternLineFxProcessor {
public:
  virtual ~TPlayerPatternLineFxProcessor() = default;

  // The last triggered note (above 119 when none) and the note that started the current glide
  // chain; the instrument values as written in the line; velocities 0..127.
  virtual int CurrentNote() const = 0;
  virtual int BaseNote() const = 0;
  virtual int CurrentInstrument() const = 0;
  virtual int BaseInstrument() const = 0;
  virtual int CurrentVelocity() const = 0;
  virtual int BaseVelocity() const = 0;

  virtual void TriggerNoteOn(int note, int instrument, float volume, TCharacterPair volumeCharacters, float panning,
                             TCharacterPair panningCharacters, int sampleOffset, int phraseTrigger, bool glide,
                             bool backwards, int delay, bool retrigger) = 0;
  // Release velocity 0..127 (127 when the line gives none).
  virtual void TriggerNoteOff(int delay, int releaseVelocity) = 0;
  // Ends the column's notes on MIDI and plug-in instruments only, ahead of a new note.
  virtual void StopOutputNotes(int delay) = 0;
  virtual void TriggerNoteCut(int delay) = 0;
  virtual void MemorizeRetriggerOffset(int delay) = 0;
  virtual void ResetRetriggerOffset(int delay) = 0;
  // Polyphonic aftertouch, value 0..127.
  virtual void TriggerAftertouch(int instrument, int note, int value, int delay) = 0;
  virtual void SendControlChange(int instrument, int controller, int value, int delay) = 0;
  virtual void SendChannelPressure(int instrument, int value, int delay) = 0;
  virtual void SendPitchBend(int instrument, int high, int low, int delay) = 0;
  virtual void SendProgramChange(int instrument, int program, int delay) = 0;
  virtual bool NeedsModulationReset() const = 0;
  virtual void ResetModulation(int delay) = 0;
  virtual void SetColumnVolume(float volume, int delay) = 0;
  virtual void SetColumnPanning(float panning, int delay) = 0;
  virtual void RestartColumnVolume(int delay) = 0;
  virtual void SlideColumnVolume(int amount, int tick, bool down, bool noNote, int delay) = 0;
  virtual void SlideColumnPanning(int amount, int tick, bool left, bool noNote, int delay) = 0;
  virtual void SlideColumnPitch(int amount, int tick, bool down, bool noNote, int delay) = 0;
  virtual void GlideColumnPitch(int amount, int tick, int delay) = 0;
  virtual void Arpeggio(int value, int tick, int delay) = 0;
  virtual void SlidePitch(int value, int tick, bool down, bool noNote, int delay) = 0;
  virtual void GlidePitch(int value, int tick, int delay) = 0;
  virtual void SliceVolume(int value, int tick, float lineVolume, int delay) = 0;
  virtual void SlideVolume(int value, int tick, bool down, bool noNote, int delay) = 0;
  virtual void Vibrato(int value, int tick, int delay) = 0;
  virtual void Tremolo(int value, int tick, int delay) = 0;
  virtual void AutoPan(int value, int tick, int delay) = 0;
  virtual void SetEnvelopePosition(int value, int delay) = 0;
  virtual void SetPlayingDirectionAndOffset(bool backwards, int sampleOffset, int delay) = 0;
};
