#pragma once

// TPlayerTrackSongContext: what a track reads of the playing song that holds it, besides what
// its players read: the song's other tracks (the groups it nests in, the tracks a group or the
// master reaches, the master), the pattern pool and sequence its lines come from, and the
// document's instrument count its players make room for. The playing song implements it
// (TPlayerSong derives from it), so that the track holds no song header; the song builds its
// tracks with it.
//
// Threads: Audio role, except DocumentInstrumentCount (the editing thread that makes a track).
// The line and tick steps ask it once per line and track at most, never per sample.

#include "player/song/PlayerTrackPluginDevicePlayer.h"

class TPlayerPatternPool;
class TPlayerPatternSequence;
class TPlayerTrack;

class TPlayerTrackSongContext : public TPlayerPluginDeviceSongContext {
public:
  // A track in the song's list.
  virtual TPlayerTrack* SongTrack(int index) const = 0;
  // The most recently linked master track; null before one.
  virtual TPlayerTrack* SongMasterTrack() const = 0;
  virtual const TPlayerPatternPool& SongPatternPool() const = 0;
  virtual const TPlayerPatternSequence& SongPatternSequence() const = 0;
  // The instruments of the song's document.
  virtual int DocumentInstrumentCount() const = 0;

protected:
  TPlayerTrackSongContext() = default;
  TPlayerTrackSongContext(const TPlayerTrackSongContext&) = default;
  TPlayerTrackSongContext& operator=(const TPlayerTrackSongContext&) = default;
  // Never deleted through the context: its implementer owns itself.
  ~TPlayerTrackSongContext() = default;
};
