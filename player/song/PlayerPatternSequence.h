#pragma once

// TPlayerPatternSequence: the audio side of the pattern sequence: per sequence position the
// pattern index and the muted tracks (sorted), and the distinct pattern indices in use,
// ascending. The engine, the song time and the track players read it on the audio thread.
//
// Keeping it in step: the editing thread's notifiers prepare what an added position or a new
// muted list needs (the sorted list, grown storage); the Audio-role notifiers link it in and
// tell the engine: OnSequenceChanged for positions added, removed or swapped (notice A),
// OnPatternLengthChanged for a changed assignment (notice B), OnTrackMuteChanged for a muted
// list that really changed (notice C). Nothing on the audio thread allocates: the used
// patterns are sorted in storage sized with the sequence.
//
// Audio thread, except construction, destruction and the preparing notifiers.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/threads/PendingCommandList.h"
#include "dsp/audio/AudioObject.h"
#include "dsp/audio/AudioValue.h"

#include <vector>

class TObservable;
class TPatternSequence;
class TPlayerPatternSongContext;

class TPlayerPatternSequence : public TAudioObject {
public:
  // The muted tracks of one position, ascending; made on the editing thread.
  class TMutedTracks : public TReferenceCountable {
  public:
    explicit TMutedTracks(std::vector<int> tracks);
    std::vector<int> mTracks;
  };

  TPlayerPatternSequence(TPlayerPatternSongContext* song, TPatternSequence* sequence);

  const std::vector<int>& PatternIndices() const { return mPatternIndices; }
  const std::vector<int>& UsedPatterns() const { return mUsedPatterns; }
  int PositionCount() const { return static_cast<int>(mPatternIndices.size()); }
  // The muted tracks of a position inside the sequence, ascending.
  const std::vector<int>& MutedTracks(int position) const { return mMutedTracks[static_cast<std::size_t>(position)]->mTracks; }
  // The pattern at the engine's sequence position; 0 for an empty sequence.
  int CurrentPatternIndex() const;
  // Whether the track, or a group that holds it, is muted at the position; false outside the
  // sequence or the song's tracks.
  bool IsTrackMutedAt(int track, int position) const;
  void UpdateUsedPatterns();

private:
  void OnPositionAddedPrepare(TObservable* sender, int code);
  void OnPositionAdded(TObservable* sender, int code);
  void OnPositionRemoved(TObservable* sender, int code);
  void OnPositionsSwapped(TObservable* sender, int code);
  void OnAssignmentChanged(TObservable* sender, int code);
  void OnMutedTracksChangedPrepare(TObservable* sender, int code);
  void OnMutedTracksChanged(TObservable* sender, int code);
  // The three lists' room for `count` positions, made where the sequence is built or in a
  // preparing notifier.
  void Reserve(std::size_t count);

  TAudioValue<int> mCurrentPosition;
  std::vector<int> mPatternIndices;
  std::vector<TPtr<TMutedTracks>> mMutedTracks;
  std::vector<int> mUsedPatterns;
  TPtr<TPatternSequence> mpPatternSequence;
  TPlayerPatternSongContext* mpSong;
  TPendingCommandList mPreparedPositions;
  TPendingCommandList mPreparedMutedTracks;
};
