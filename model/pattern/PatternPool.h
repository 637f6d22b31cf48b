#pragma once

// TPatternPool: the song's store of patterns. Every pattern holds one pattern track per
// sequencer track of the song, so the song's track operations are mirrored here. This form
// holds the edit line that the player may follow, the insertion of a track, and the slots the
// sequencer tracks reach; it holds no pattern yet.
//
// Everything here runs on the GUI thread.

#include "base/core/WeakPtr.h"
#include "document/DocumentNode.h"
#include "document/ObservableValue.h"

class TKorvaneSong;
class TPatternLineContainer;
class TSequencerTrack;

class TPatternPool : public TDocumentNode {
public:
  explicit TPatternPool(TKorvaneSong* song);
  ~TPatternPool() override;

  // Gives every pattern a pattern track for the sequencer track at the index (the song
  // inserted the sequencer track first); names the undo step "Insert Track".
  void InsertTrack(TSequencerTrack* track, int index);

  int NumberOfPatterns() const { return 0; }
  // The lines the slot of the track in the pattern shows (an alias slot shows another
  // pattern's); null outside the pool.
  TPatternLineContainer* PatternTrackLines(int patternIndex, int trackIndex) const;
  // The slot when it shows its own lines; null for an alias slot and outside the pool.
  TPatternLineContainer* OwnPatternTrackLines(int patternIndex, int trackIndex) const;
  // The slot of the track in the song's current pattern; null when there is none.
  TPatternLineContainer* CurrentPatternTrackLines(int trackIndex) const;

  // The edit line inside the current pattern: not saved, not undone.
  TObservableBaseType<int>& CurrentLine() { return mCurrentLine; }

private:
  TWeakPtr<TKorvaneSong> mSong;
  TObservableBaseType<int> mCurrentLine{0};
};
