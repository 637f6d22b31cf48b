#pragma once

// TPlayerPatternPool: the audio side of the pattern pool: one TPlayerPattern per document
// pattern, in pool order.
//
// This form mirrors the patterns the pool holds when it is made (their track slots and line
// counts) and does not follow later edits. Audio thread, except construction.

#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"

#include <vector>

class TPatternPool;
class TPlayerPattern;
class TPlayerSong;

class TPlayerPatternPool : public TAudioObject {
public:
  // The length of a pattern the pool does not hold.
  static constexpr int kMissingPatternLines = 64;

  TPlayerPatternPool(TPlayerSong* song, TPatternPool* pool);
  ~TPlayerPatternPool() override;

  int PatternCount() const { return static_cast<int>(mPatterns.size()); }
  // Null outside the pool.
  TPlayerPattern* Pattern(int index) const;
  // kMissingPatternLines for an index outside the pool.
  int NumberOfLines(int pattern) const;

private:
  TPlayerSong* mpSong;
  std::vector<TPtr<TPlayerPattern>> mPatterns;
};
