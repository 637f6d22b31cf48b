#pragma once

// TPlayerPatternSequence: the audio side of the pattern sequence: the pattern index of every
// sequence position and the distinct pattern indices in use, ascending.
//
// This form copies the document's sequence when it is made and does not follow later edits.
// Audio thread, except construction.

#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"

#include <vector>

class TPatternSequence;
class TPlayerSong;

class TPlayerPatternSequence : public TAudioObject {
public:
  TPlayerPatternSequence(TPlayerSong* song, TPatternSequence* sequence);
  ~TPlayerPatternSequence() override;

  const std::vector<int>& PatternIndices() const { return mPatternIndices; }
  const std::vector<int>& UsedPatterns() const { return mUsedPatterns; }

private:
  TPlayerSong* mpSong;
  std::vector<int> mPatternIndices;
  std::vector<int> mUsedPatterns;
};
