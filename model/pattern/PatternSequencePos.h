#pragma once

// TPatternSequencePos: a slot of the pattern matrix as a sequence position and a track, two
// ints written "3,-1". A new list element holds -1,-1; a text that is not exactly two ints
// leaves the value as it was.

#include "document/ObservableValue.h"

struct TPatternSequencePos {
  int mSequence = -1;
  int mTrack = -1;
};

template <>
struct TValueText<TPatternSequencePos>
    : TIntPairValueText<TPatternSequencePos, &TPatternSequencePos::mSequence, &TPatternSequencePos::mTrack> {};
