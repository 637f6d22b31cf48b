#pragma once

// The events of a pattern's slot list: a slot added, removed, or two swapped. Each repeats
// what the list reported (node and position, or the two positions) and adds the slots
// concerned and the pattern (weak). They are sent with code 3 only, fresh for every change,
// and only while the pattern's long-lived event of the kind has notifiers.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "document/DocumentListEvents.h"

class TPattern;
class TPatternTrack;

class TPatternTrackWasAddedObservable : public TDocumentWasAddedObservable {
public:
  TPatternTrackWasAddedObservable();
  TPatternTrackWasAddedObservable(const TDocumentWasAddedObservable& listEvent, TPatternTrack* track,
                                  TPattern* pattern, int aliasPatternIndex);
  ~TPatternTrackWasAddedObservable() override;

  TPtr<TPatternTrack> mpTrack;
  TWeakPtr<TPattern> mPattern;
  int mAliasPatternIndex = -1;
};

class TPatternTrackWasRemovedObservable : public TDocumentWasRemovedObservable {
public:
  TPatternTrackWasRemovedObservable();
  TPatternTrackWasRemovedObservable(const TDocumentWasRemovedObservable& listEvent, TPatternTrack* track,
                                    TPattern* pattern);
  ~TPatternTrackWasRemovedObservable() override;

  TPtr<TPatternTrack> mpTrack;
  TWeakPtr<TPattern> mPattern;
};

class TPatternTracksSwappedObservable : public TDocumentListElementsSwappedObservable {
public:
  TPatternTracksSwappedObservable();
  TPatternTracksSwappedObservable(const TDocumentListElementsSwappedObservable& listEvent, TPatternTrack* first,
                                  TPatternTrack* second, TPattern* pattern);
  ~TPatternTracksSwappedObservable() override;

  TPtr<TPatternTrack> mpFirst;
  TPtr<TPatternTrack> mpSecond;
  TWeakPtr<TPattern> mPattern;
};
