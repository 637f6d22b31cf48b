/*
 * Fills the event's slot and alias lists when it is built, so listeners find the aliases as they
 * stood then even after a slot's alias changes; the pattern must not be null.
 */
#include "model/pattern/PatternPoolEvents.h"

#include "model/pattern/Pattern.h"

TPatternWasAddedObservable::TPatternWasAddedObservable() = default;

TPatternWasAddedObservable::TPatternWasAddedObservable(const TDocumentWasAddedObservable& listEvent,
                                                       TPattern* pattern)
    : TDocumentWasAddedObservable(listEvent), mpPattern(pattern) {
  for (int i = 0; i < pattern->TrackCount(); ++i) {
    TPatternTrack* track = pattern->Track(i);
    mTracks.emplace_back(track);
    mAliasPatternIndices.push_back(track->mAliasPatternIndex.Value());
  }
}

TPatternWasAddedObservable::~TPatternWasAddedObservable() = default;
