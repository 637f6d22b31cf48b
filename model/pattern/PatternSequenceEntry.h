#pragma once

// TPatternSequenceEntry: one step of the song's play order: the pattern it plays, whether a
// named section starts here, and the tracks muted while it plays (track indices, in insertion
// order). MutedTracksChanged is notified with 2 and 3 around every change of that list.

#include "base/text/String.h"
#include "document/DocumentNode.h"
#include "document/Observable.h"
#include "document/ObservableList.h"
#include "document/ObservableValue.h"

#include <vector>

class TPatternSequenceEntry : public TDocumentNode {
public:
  TPatternSequenceEntry();

  // The pattern index; a negative one (from a file) reads as pattern 0.
  int PatternIndex() const;
  std::vector<int> MutedTracks() const;
  TObservableBang& MutedTracksChanged() { return mMutedTracksChanged; }

  TObservableBaseType<int> mPattern{0};
  TObservableBaseType<bool> mIsSectionStart{false};
  TObservableBaseType<TString> mSectionName;
  TObservableList<TObservableBaseType<int>> mMutedTracks;

private:
  void OnMutedTracksChanged(TObservable* sender, int code);

  TObservableBang mMutedTracksChanged;
};
