/*
 * Constructs the pattern's own versions of the list events for added, removed and swapped slots.
 * Each detailed constructor hands the list's event to its base, which keeps the reported
 * positions, and then stores the slots by counted pointer and the pattern weakly.
 */
#include "model/pattern/PatternTrackListEvents.h"

#include "model/pattern/Pattern.h"
#include "model/pattern/PatternTrack.h"

TPatternTrackWasAddedObservable::TPatternTrackWasAddedObservable() = default;

// The alias pattern index is carried only by this event and is -1 when default constructed.
TPatternTrackWasAddedObservable::TPatternTrackWasAddedObservable(const TDocumentWasAddedObservable& listEvent,
                                                                 TPatternTrack* track, TPattern* pattern,
                                                                 int aliasPatternIndex)
    : TDocumentWasAddedObservable(listEvent), mpTrack(track), mPattern(pattern), mAliasPatternIndex(aliasPatternIndex) {}

TPatternTrackWasAddedObservable::~TPatternTrackWasAddedObservable() = default;

TPatternTrackWasRemovedObservable::TPatternTrackWasRemovedObservable() = default;

// The counted pointer keeps the removed slot alive for observers after the list has let go of it.
TPatternTrackWasRemovedObservable::TPatternTrackWasRemovedObservable(const TDocumentWasRemovedObservable& listEvent,
                                                                     TPatternTrack* track, TPattern* pattern)
    : TDocumentWasRemovedObservable(listEvent), mpTrack(track), mPattern(pattern) {}

TPatternTrackWasRemovedObservable::~TPatternTrackWasRemovedObservable() = default;

TPatternTracksSwappedObservable::TPatternTracksSwappedObservable() = default;

TPatternTracksSwappedObservable::TPatternTracksSwappedObservable(
    const TDocumentListElementsSwappedObservable& listEvent, TPatternTrack* first, TPatternTrack* second,
    TPattern* pattern)
    : TDocumentListElementsSwappedObservable(listEvent), mpFirst(first), mpSecond(second), mPattern(pattern) {}

TPatternTracksSwappedObservable::~TPatternTracksSwappedObservable() = default;
