#pragma once

// Keeps the sustain and loop positions of an envelope-based modulation device inside an
// envelope of the given length: sustain in [0, L - 1], loop start in [0, L - 2], loop end in
// [loop start + 1, L - 1]. Each bound test checks the upper bound first; a value is set only
// when it changes.

#include "document/ObservableValue.h"

#include <algorithm>

inline void ClampModulationEnvelopePositions(int length, TObservableBaseType<int>& sustainPosition,
                                             TObservableBaseType<int>& loopStart, TObservableBaseType<int>& loopEnd) {
  const auto clampInto = [](TObservableBaseType<int>& position, int low, int high) {
    int value = position.Value();
    if (value > high) {
      value = high;
    } else if (value < low) {
      value = low;
    }
    if (value != position.Value()) {
      position = value;
    }
  };
  clampInto(sustainPosition, 0, length - 1);
  clampInto(loopStart, 0, length - 2);
  clampInto(loopEnd, loopStart.Value() + 1, length - 1);
}

// Position times factor, rounded to the nearest integer with halves away from zero.
inline int ScaleModulationEnvelopePosition(int position, float factor) {
  const double product = static_cast<double>(position) * factor;
  return static_cast<int>(product + (product < 0.0 ? -0.5 : 0.5));
}
