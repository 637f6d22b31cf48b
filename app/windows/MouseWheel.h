#pragma once

// TMouseWheelAccumulator: wheel turns into wheel events. A notch is a delta of 120; with wheel
// acceleration on, deltas add up in notches (fractions are kept for the next turn in the same
// direction), with it off every turn is one event whatever its delta.
//
//   accumulator.Add(40, false, true)    {0, kMouseWheelUp}     (a third of a notch kept)
//   accumulator.Add(40, false, true)    {0, kMouseWheelUp}
//   accumulator.Add(40, false, true)    {1, kMouseWheelUp}     (exactly one notch in float)
//
// The remainders are per direction (vertical, horizontal). GUI thread only.

#include <cstdint>

class TMouseWheelAccumulator {
public:
  struct TSteps {
    int32_t mCount = 0;
    // kMouseWheelUp/Down/Left/Right.
    int32_t mType = 0;
  };

  TSteps Add(int32_t delta, bool horizontal, bool acceleration);

private:
  float mRemainders[2] = {0.0f, 0.0f};
};
