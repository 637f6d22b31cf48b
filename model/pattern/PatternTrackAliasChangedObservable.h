#pragma once

// TPatternTrackAliasChangedObservable: a pattern slot started or stopped showing the slot of
// another pattern. The track's long-lived instance holds the observers; every change sends a
// fresh copy with the slot's pattern and track and the alias index (the old one before the
// change, code 2, the new one after it, code 3).

#include "document/Observable.h"

class TPatternTrackAliasChangedObservable : public TObservableOneShotBang {
public:
  TPatternTrackAliasChangedObservable() = default;
  TPatternTrackAliasChangedObservable(int patternIndex, int trackIndex, int aliasPatternIndex)
      : mPatternIndex(patternIndex), mTrackIndex(trackIndex), mAliasPatternIndex(aliasPatternIndex) {}

  int mPatternIndex = -1;
  int mTrackIndex = -1;
  int mAliasPatternIndex = -1;
};
