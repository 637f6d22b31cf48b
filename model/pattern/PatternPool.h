#pragma once

// TPatternPool: the song's store of patterns. Every pattern holds one pattern track per
// sequencer track of the song, so the song's track operations are mirrored here. This form
// holds the patterns, the edit line that the player may follow, the insertion of a track, and
// the slots the sequencer tracks reach.
//
// Everything here runs on the GUI thread.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "document/DocumentList.h"
#include "document/DocumentNode.h"
#include "document/ObservableValue.h"

class TKorvaneSong;
class TPattern;
class TPatternLineContainer;
class TPatternTrack;
class TSequencerTrack;

class TPatternPool : public TDocumentNode {
public:
  explicit TPatternPool(TKorvaneSong* song);
  ~TPatternPool() override;

  // Gives every pattern a pattern track for the sequencer track at the index (the song
  // inserted the sequencer track first); names the undo step "Insert Track".
  void InsertTrack(TSequencerTrack* track, int index);
  // A new pattern with a slot for every track of the song, appended.
  TPattern* AppendPattern();

  int NumberOfPatterns() const;
  // Null outside the pool.
  TPattern* PatternAt(int index) const;
  TDocumentList<TPattern>& Patterns() { return *mpPatterns; }
  // The slot of the track in the pattern, which forwards to its alias target; null outside
  // the pool.
  TPatternTrack* PatternTrackAt(int patternIndex, int trackIndex) const;
  TPatternLineContainer* PatternTrackLines(int patternIndex, int trackIndex) const;
  // The slot when it shows its own lines; null for an alias slot and outside the pool.
  TPatternLineContainer* OwnPatternTrackLines(int patternIndex, int trackIndex) const;
  // The slot of the track in the song's current pattern; null when there is none.
  TPatternLineContainer* CurrentPatternTrackLines(int trackIndex) const;

  // The edit line inside the current pattern: not saved, not undone.
  TObservableBaseType<int>& CurrentLine() { return mCurrentLine; }

private:
  TWeakPtr<TKorvaneSong> mSong;
  TPtr<TDocumentList<TPattern>> mpPatterns;
  TObservableBaseType<int> mCurrentLine{0};
};
