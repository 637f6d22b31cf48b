#pragma once

// TPlayerColumnPlayerTrack: what the players a track holds for its voices (its direct sample
// player, and its note column players) ask and tell of that track, besides what their note
// columns ask of it (TPlayerNoteColumnTrack): where their columns come from and whether any of
// the track's players still sounds. The track implements it (TPlayerTrack derives from it), so
// that a player holds this instead of the track's header.
//
// Audio role, except ColumnPool (also the editing thread, when a player binds its columns
// there). Called when a player's voices start or stop, never per sample.

#include "player/voices/PlayerNoteColumnTrack.h"

class TPlayerNoteColumnPool;

class TPlayerColumnPlayerTrack : public TPlayerNoteColumnTrack {
public:
  // The song's pool of note column blocks the track's players take their columns from.
  virtual TPlayerNoteColumnPool& ColumnPool() const = 0;
  // Whether any of the track's players had sounding voices when last counted.
  virtual bool HasActiveVoices() const = 0;
  // A player's voices started or stopped: the track counts its sounding players again.
  virtual void RecountActiveVoices() = 0;

protected:
  TPlayerColumnPlayerTrack() = default;
  TPlayerColumnPlayerTrack(const TPlayerColumnPlayerTrack&) = default;
  TPlayerColumnPlayerTrack& operator=(const TPlayerColumnPlayerTrack&) = default;
  // Never deleted through the interface: the song owns its tracks.
  ~TPlayerColumnPlayerTrack() = default;
};
