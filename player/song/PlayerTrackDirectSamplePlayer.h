#pragma once

// TPlayerTrackDirectSamplePlayer: plays the notes that reach a track without a pattern line
// (live and host input, the keyboards, remote control) on twelve note columns of its own.
//
// This form keeps, per column, the instrument and note last started on it (-1 while the
// column is free; a held column keeps the track's voices active) and renders nothing. Audio thread, except construction and destruction.

#include "base/core/ReferenceCountable.h"

class TPlayerSong;
class TPlayerTrack;
class TResampler;

class TPlayerTrackDirectSamplePlayer : public TReferenceCountable {
public:
  static constexpr int kColumns = 12;

  TPlayerTrackDirectSamplePlayer(TPlayerSong* song, TPlayerTrack* track);
  ~TPlayerTrackDirectSamplePlayer() override;

  // Starts a note: on the column holding the same instrument and note, else on the first free
  // one, else on column 0. Returns the column.
  int TriggerNoteOn(int instrument, int note);
  int ColumnInstrument(int column) const { return mColumnInstruments[column]; }
  int ColumnNote(int column) const { return mColumnNotes[column]; }

  // Any column active or with voices: here, any column holding a note.
  bool IsActive() const;
  // Renders the active columns into the outputs (added); true when any produced sound.
  bool Render(TResampler& resampler, float* left, float* right, int frames, int frameOffset, float* voiceBuffer,
              float* scratchBuffer) {
    return false;
  }
  // Frees every column at once.
  void StopAll();
  void SetSampleRate(int rate) {}

  // A removed instrument's columns stop; moves and swaps renumber.
  void OnInstrumentRemoved(int index);
  void OnInstrumentMoved(int from, int to);
  void OnInstrumentsSwapped(int first, int second);

private:
  TPlayerSong* mpSong;
  TPlayerTrack* mpTrack;
  int mColumnInstruments[kColumns];
  int mColumnNotes[kColumns];
};
