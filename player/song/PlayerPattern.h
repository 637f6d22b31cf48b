#pragma once

// TPlayerPattern: the audio side of one pattern: its index in the pool, its line count and one
// TPlayerPatternTrack per track slot, in track order (the position is the track index).
//
// Made on the editing thread with all its tracks; changed on the audio thread by the pool's
// notifications, with storage that the editing thread prepared.

#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"

#include <vector>

class TPattern;
class TPatternTrack;
class TPlayerPatternPool;
class TPlayerPatternTrack;
class TPlayerPatternSongContext;

class TPlayerPattern : public TAudioObject {
public:
  // Tracks for the slots, each with its alias pattern index.
  TPlayerPattern(TPlayerPatternSongContext* song, TPlayerPatternPool* pool, TPattern* pattern, int index,
                 const std::vector<TPtr<TPatternTrack>>& tracks, const std::vector<int>& aliases);

  int Index() const { return mIndex; }
  int NumberOfLines() const { return mNumberOfLines; }
  void SetNumberOfLines(int count) { mNumberOfLines = count; }
  TPattern* Document() const { return mpPattern.Get(); }
  int TrackCount() const { return static_cast<int>(mTracks.size()); }
  TPlayerPatternTrack* Track(int index) const { return mTracks[static_cast<std::size_t>(index)].Get(); }
  std::vector<TPtr<TPlayerPatternTrack>>& Tracks() { return mTracks; }

  // A track made for the pattern (MakeTrack, on the editing thread) linked in at the index.
  void InsertTrack(TPtr<TPlayerPatternTrack> track, int index);
  TPtr<TPlayerPatternTrack> MakeTrack(TPatternTrack* track, int trackIndex, int aliasPatternIndex);
  void RemoveTrack(int index);
  void SwapTracks(int first, int second);
  void SetIndex(int index);
  void RenumberTracks();

private:
  TPlayerPatternSongContext* mpSong;
  TPlayerPatternPool* mpPool;
  int mIndex;
  int mNumberOfLines;
  TPtr<TPattern> mpPattern;
  std::vector<TPtr<TPlayerPatternTrack>> mTracks;
};
