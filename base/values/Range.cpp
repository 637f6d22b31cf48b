#include "base/values/Range.h"

void MakeLevelPair(TLevelPair& pair, double level, float fraction) {
  pair.mLevel = level;
  pair.mThreshold = level * static_cast<double>(fraction);
}
