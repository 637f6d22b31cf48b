#pragma once

// TPlayerNoteColumnContext: what a note column reads and sends beyond the voice context, where
// its notes and messages go besides its own voices: the track's MIDI and plug-in device players
// and the instrument's own handling (global properties, phrase generator). The playing song
// implements it (TPlayerSong derives from it), so the column holds no song header.
//
//   column.Bind(song, track, owner, columnIndex, -1);             // a TPlayerSong*
//   ...
//   if (mpSong->MidiSlotHoldsNote(track, column, phraseColumn))   // in the column
//     mpSong->MidiNoteOff(track, column, phraseColumn, delay, true);
//
// Threads and real time as the voice context (kVoiceThreadRole); the two slot queries may be
// asked from any thread. Track, column and phrase column are indices (phrase column -1 for a
// column player's own column); delays are in 1/256 line, as in the pattern.

#include "player/common/PlayerVoiceContext.h"

class TPlayerNoteColumnContext : public TPlayerVoiceContext {
public:
  // ---- the song's compatibility settings
  virtual bool PitchEffectsCompatibility() const = 0;

  // ---- the MIDI generator's path
  virtual void MidiNoteOn(int instrument, int track, int column, int phraseColumn, int channel, int note,
                          int velocity, int delay, bool compensate) = 0;
  virtual void MidiNoteOff(int track, int column, int phraseColumn, int delay, bool compensate) = 0;
  virtual void MidiPolyAftertouch(int instrument, int track, int column, int phraseColumn, int channel, int note,
                                  int value, int delay, bool compensate) = 0;
  virtual void MidiController(int instrument, int track, int column, int phraseColumn, int controller, int value,
                              int delay, bool compensate) = 0;
  virtual void MidiChannelPressure(int instrument, int track, int column, int phraseColumn, int value, int delay,
                                   bool compensate) = 0;
  virtual void MidiPitchBend(int instrument, int track, int column, int phraseColumn, int high, int low, int delay,
                             bool compensate) = 0;
  virtual void MidiProgramChange(int instrument, int track, int column, int phraseColumn, int program, int delay,
                                 bool compensate) = 0;

  // ---- the plug-in generator's path
  virtual void PluginNoteOn(int instrument, int track, int column, int phraseColumn, int channel, int note,
                            int velocity, int delay, bool compensate) = 0;
  virtual void PluginNoteOff(int track, int column, int phraseColumn, int delay, bool compensate) = 0;
  virtual void PluginPolyAftertouch(int instrument, int track, int column, int phraseColumn, int channel, int note,
                                    int value, int delay, bool compensate) = 0;
  virtual void PluginController(int instrument, int track, int column, int phraseColumn, int controller, int value,
                                int delay, bool compensate) = 0;
  virtual void PluginChannelPressure(int instrument, int track, int column, int phraseColumn, int value, int delay,
                                     bool compensate) = 0;
  virtual void PluginPitchBend(int instrument, int track, int column, int phraseColumn, int high, int low, int delay,
                               bool compensate) = 0;
  virtual void PluginProgramChange(int instrument, int track, int column, int phraseColumn, int program, int delay,
                                   bool compensate) = 0;

  // ---- the instrument's own handling (only channel -1)
  virtual void InstrumentController(int instrument, int track, int channel, int controller, int value, int delay,
                                    bool compensate) = 0;
  virtual void InstrumentChannelPressure(int instrument, int track, int channel, int value, int delay) = 0;
  virtual void InstrumentPitchBend(int instrument, int track, int channel, int high, int low, int delay) = 0;
  virtual void InstrumentProgramChange(int instrument, int track, int channel, int program, int delay) = 0;

  // ---- whether the track's MIDI or plug-in slot of the column holds a note
  virtual bool MidiSlotHoldsNote(int track, int column, int phraseColumn) const = 0;
  virtual bool PluginSlotHoldsNote(int track, int column, int phraseColumn) const = 0;

protected:
  TPlayerNoteColumnContext() = default;
  TPlayerNoteColumnContext(const TPlayerNoteColumnContext&) = default;
  TPlayerNoteColumnContext& operator=(const TPlayerNoteColumnContext&) = default;
  ~TPlayerNoteColumnContext() = default;
};
