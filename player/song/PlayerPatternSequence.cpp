#include "player/song/PlayerPatternSequence.h"

#include "model/pattern/PatternSequence.h"
#include "model/pattern/PatternSequenceEntry.h"

#include <algorithm>

TPlayerPatternSequence::TPlayerPatternSequence(TPlayerSong* song, TPatternSequence* sequence) : mpSong(song) {
  for (int position = 0; position < sequence->EntryCount(); ++position) {
    mPatternIndices.push_back(sequence->EntryAt(position)->PatternIndex());
  }
  mUsedPatterns = mPatternIndices;
  std::sort(mUsedPatterns.begin(), mUsedPatterns.end());
  mUsedPatterns.erase(std::unique(mUsedPatterns.begin(), mUsedPatterns.end()), mUsedPatterns.end());
}

TPlayerPatternSequence::~TPlayerPatternSequence() = default;
