/*
 * Builds the entry-added event, which copies the pattern index and muted tracks when made, so
 * later changes of the entry leave the event's values alone.
 */
#include "model/pattern/PatternSequenceEvents.h"

#include "model/pattern/PatternSequenceEntry.h"

TPatternSequencePosAddedObservable::TPatternSequencePosAddedObservable() = default;

// The entry must not be null, since it is read here.
TPatternSequencePosAddedObservable::TPatternSequencePosAddedObservable(TPatternSequenceEntry* entry, int position)
    : mpEntry(entry), mPosition(position), mPatternIndex(entry->PatternIndex()), mMutedTracks(entry->MutedTracks()) {}

TPatternSequencePosAddedObservable::~TPatternSequencePosAddedObservable() = default;
