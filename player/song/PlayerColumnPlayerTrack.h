#pragma once

// TPlayerColumnPlayerTrack: what the players a track holds (its direct sample, note column, MIDI
// and plug-in device players) ask and tell of that track, besides what their note columns ask of
// it (TPlayerNoteColumnTrack): where their columns come from, whether any of the track's players
// still sounds, what delays a note its devices send, and where a routed plug-in output is counted. The track implements it
// (TPlayerTrack derives from it), so that a player holds this instead of the track's header.
//
// Audio role, except ColumnPool (also the editing thread, when a player binds its columns
// there). Called when a player's voices start or stop or a note is sent, never per sample.

#include "player/instrument/PlayerInstrumentSongContext.h"
#include "player/voices/PlayerNoteColumnTrack.h"

#include <cstdint>

class TPlayerNoteColumnPool;
class TPlayerRoutedContributions;
class TPlayerTrackNoteColumnPlayer;

class TPlayerColumnPlayerTrack : public TPlayerNoteColumnTrack {
public:
  // The song's pool of note column blocks the track's players take their columns from.
  virtual TPlayerNoteColumnPool& ColumnPool() const = 0;
  // Whether any of the track's players had sounding voices when last counted.
  virtual bool HasActiveVoices() const = 0;
  // A player's voices started or stopped: the track counts its sounding players again.
  virtual void RecountActiveVoices() = 0;
  // Whether the track is the master track.
  virtual bool ColumnTrackIsMaster() const = 0;
  // The track's own delay, in samples.
  virtual int32_t TrackDelaySamples() const = 0;
  // The note column player of a column: the samples its pending delay still holds (at least 0)
  // and its phrase's samples per line. False, with nothing set, without a player there.
  virtual bool ColumnPhraseDelay(int column, int* pendingSamples, double* samplesPerLine) const = 0;
  // What the track's plug-in outputs mixed into other tracks this block.
  virtual TPlayerRoutedContributions& TrackRoutedContributions() = 0;
  // A note column player's phrases or waiting commands changed.
  virtual void ColumnPlayerPhrasesChanged(TPlayerTrackNoteColumnPlayer* player) = 0;

protected:
  TPlayerColumnPlayerTrack() = default;
  TPlayerColumnPlayerTrack(const TPlayerColumnPlayerTrack&) = default;
  TPlayerColumnPlayerTrack& operator=(const TPlayerColumnPlayerTrack&) = default;
  // Never deleted through the interface: the song owns its tracks.
  ~TPlayerColumnPlayerTrack() = default;
};

// What a track's players read of the playing song besides the instruments' view of it: the pool
// their note column blocks come from, which the song makes after its tracks, so that a player
// takes it at its first use. The playing song implements it (TPlayerSong derives from it).
class TPlayerTrackPlayersSongContext : public TPlayerInstrumentSongContext {
public:
  virtual TPlayerNoteColumnPool& PlayerColumnPool() const = 0;

protected:
  TPlayerTrackPlayersSongContext() = default;
  TPlayerTrackPlayersSongContext(const TPlayerTrackPlayersSongContext&) = default;
  TPlayerTrackPlayersSongContext& operator=(const TPlayerTrackPlayersSongContext&) = default;
  ~TPlayerTrackPlayersSongContext() = default;
};
