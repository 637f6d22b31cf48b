/*
 * Counts a bar's script beats: 3/2 gives 6, 6/8 gives 6.
 */
#include "player/phrases/PlayerPhraseSongContext.h"

#include <algorithm>

int TPlayerPhraseSongContext::ScriptBeatsPerBar(int numerator, int denominator) {
  return static_cast<int>(std::max(4.0 / std::max(denominator, 1), 1.0)) * numerator;
}
