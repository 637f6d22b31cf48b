#pragma once

// TPlayerPatternSongContext: what the pattern side of the playing song (the pattern pool, its
// patterns and their tracks, the tracks' automation and envelopes, the pattern sequence) reads
// of the song that owns it: the engine it reports changes to, the song tracks the pattern
// tracks belong to (their column layout, group and device chain), the playback engine version
// and the memory of the automation caches. The playing song implements it (TPlayerSong derives
// from it), so that none of them includes the song's or a track's header.
//
//   TPlayerPatternSongContext& song = *mpSong;
//   song.SongEngine().OnPatternLengthChanged();
//   const TPlayerTrackColumnLayout layout = song.TrackColumnLayout(trackIndex);
//
// Threads: Audio role, except where a call says otherwise. None of it is called per sample: the
// line and tick steps ask it at most once per column.

#include "player/song/PlayerPatternTrackAutomationCache.h"

class TPlayerDspDeviceChain;
class TPlayerSongEngine;

// The columns a song track shows, which decide how its pattern tracks' lines are read.
struct TPlayerTrackColumnLayout {
  int mNoteColumns = 1;
  int mEffectColumns = 1;
  bool mVolume = false;
  bool mPanning = false;
  bool mDelay = false;
  bool mSampleEffect = false;
};

class TPlayerPatternSongContext {
public:
  // The engine the song plays in.
  virtual TPlayerSongEngine& SongEngine() const = 0;
  // The tracks in the song's list.
  virtual int PlayerTrackCount() const = 0;
  // The master track's index; -1 without one.
  virtual int MasterTrackIndex() const = 0;
  // The column layout of a track in the list.
  virtual TPlayerTrackColumnLayout TrackColumnLayout(int track) const = 0;
  // The index of the group track that holds a track in the list directly; -1 for none.
  virtual int ParentGroupTrackIndex(int track) const = 0;
  // The device chain of a track; null outside the list or before the track has one.
  virtual TPlayerDspDeviceChain* TrackDeviceChain(int track) const = 0;
  // The playback engine version of the audio copies, and the document's (editing thread, for a
  // part made there while the audio side may be changing its copies).
  virtual int PlaybackEngineVersion() const = 0;
  virtual int DocumentPlaybackEngineVersion() const = 0;
  // The memory of the pattern tracks' automation caches; the editing thread grows it ahead of a
  // pattern or track it makes.
  virtual TPlayerPatternTrackAutomationCache::TMemory& PatternAutomationCacheMemory() const = 0;
  virtual void GrowPatternAutomationCacheMemory() = 0;

protected:
  TPlayerPatternSongContext() = default;
  TPlayerPatternSongContext(const TPlayerPatternSongContext&) = default;
  TPlayerPatternSongContext& operator=(const TPlayerPatternSongContext&) = default;
  // Never deleted through the context: its implementer owns itself.
  ~TPlayerPatternSongContext() = default;
};
