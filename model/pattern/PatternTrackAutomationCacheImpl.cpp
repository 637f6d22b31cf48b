/*
 * Constructs the cache around a track held only weakly and defaults its destructor.
 */
#include "model/pattern/PatternTrackAutomationCacheImpl.h"

#include "model/pattern/PatternTrack.h"

TPatternTrackAutomationCacheImpl::TPatternTrackAutomationCacheImpl(TPatternTrack* track) : mTrack(track) {}

TPatternTrackAutomationCacheImpl::~TPatternTrackAutomationCacheImpl() = default;
