#pragma once

// TPatternTrackAutomationCacheImpl: the automation cache of a pattern track of the document,
// reading the lines of its track.

#include "base/core/WeakPtr.h"
#include "model/pattern/PatternTrackAutomationCache.h"

class TPatternTrack;

class TPatternTrackAutomationCacheImpl : public TPatternTrackAutomationCache {
public:
  explicit TPatternTrackAutomationCacheImpl(TPatternTrack* track);
  ~TPatternTrackAutomationCacheImpl() override;

  TPatternTrack* Track() const { return mTrack.Get(); }

private:
  TWeakPtr<TPatternTrack> mTrack;
};
