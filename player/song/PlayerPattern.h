#pragma once

// TPlayerPattern: the audio side of one pattern: its line count and one TPlayerPatternTrack per
// track slot, in track order.
//
// This form copies the line count when it is made. Audio thread, except construction.

#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"

#include <vector>

class TPatternPool;
class TPlayerPatternTrack;

class TPlayerPattern : public TAudioObject {
public:
  TPlayerPattern(TPatternPool* pool, int index);
  ~TPlayerPattern() override;

  int NumberOfLines() const { return mNumberOfLines; }
  int TrackCount() const { return static_cast<int>(mTracks.size()); }
  TPlayerPatternTrack* Track(int index) const { return mTracks[static_cast<std::size_t>(index)].Get(); }

private:
  int mNumberOfLines;
  std::vector<TPtr<TPlayerPatternTrack>> mTracks;
};
