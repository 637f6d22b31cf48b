/*
 * Splits a turn into whole steps to send and a signed fraction to keep for its axis.
 */
#include "app/windows/MouseWheel.h"

#include "app/windows/InputEvents.h"

#include <cmath>

TMouseWheelAccumulator::TSteps TMouseWheelAccumulator::Add(int32_t delta, bool horizontal, bool acceleration) {
  float value = acceleration ? static_cast<float>(delta) / 120.0f : (delta < 0 ? -1.0f : 1.0f);
  float& remainder = mRemainders[horizontal ? 1 : 0];
  // Signs from the sign bits: +0 counts as positive, -0 as negative.
  if (std::signbit(remainder) == std::signbit(value)) {
    // After 300 up with acceleration, 2 steps go out and 0.5 stays; 60 down next has the other
    // sign, so -0.5 replaces it.
    value += remainder;
  }
  const float whole = std::trunc(std::fabs(value));
  TSteps steps;
  steps.mCount = static_cast<int32_t>(whole);
  if (horizontal) {
    steps.mType = value < 0 ? kMouseWheelLeft : kMouseWheelRight;
  } else {
    steps.mType = value < 0 ? kMouseWheelDown : kMouseWheelUp;
  }
  remainder = std::copysign(std::fabs(value) - whole, value);
  return steps;
}
