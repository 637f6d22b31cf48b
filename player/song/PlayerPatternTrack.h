#pragma once

// TPlayerPatternTrack: the audio side of one track slot of a pattern: its lines (an alias slot
// reads its target's) and its automation cache.
//
// This form reads the document slot's lines and cache through the pool (aliases resolved at
// each read) instead of audio-side copies; it must therefore only be read while the document
// is not being edited. Audio thread, except construction.

#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"

class TPatternLine;
class TPatternPool;
class TPatternTrackAutomationCache;

class TPlayerPatternTrack : public TAudioObject {
public:
  TPlayerPatternTrack(TPatternPool* pool, int pattern, int track);
  ~TPlayerPatternTrack() override;

  // The shared empty line beyond the stored lines.
  const TPatternLine& Line(int index) const;
  // Null when the slot has none.
  const TPatternTrackAutomationCache* AutomationCache() const;

private:
  TPatternPool* mpPool;
  int mPattern;
  int mTrack;
};
