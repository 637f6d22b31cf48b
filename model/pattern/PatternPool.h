#pragma once

// TPatternPool: the song's store of patterns. Every pattern holds one pattern track per
// sequencer track of the song, so the song's track operations are mirrored here. This form
// holds the edit line that the player may follow and the insertion of a track.
//
// Everything here runs on the GUI thread.

#include "base/core/WeakPtr.h"
#include "document/DocumentNode.h"
#include "document/ObservableValue.h"

class TKorvaneSong;
class TSequencerTrack;

class TPatternPool : public TDocumentNode {
public:
  explicit TPatternPool(TKorvaneSong* song);
  ~TPatternPool() override;

  // Gives every pattern a pattern track for the sequencer track at the index (the song
  // inserted the sequencer track first); names the undo step "Insert Track".
  void InsertTrack(TSequencerTrack* track, int index);

  // The edit line inside the current pattern: not saved, not undone.
  TObservableBaseType<int>& CurrentLine() { return mCurrentLine; }

private:
  TWeakPtr<TKorvaneSong> mSong;
  TObservableBaseType<int> mCurrentLine{0};
};
