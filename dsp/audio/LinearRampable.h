#pragma once

// TLinearRampable<T>: a linear glide to a target, either over a given number of steps or, for
// a step count of 0 or less, at mStepSize per step at 44.1 kHz (scaled by the ramp-rate factor
// at other rates). At rest mRemainingSteps is 0 and the value is exactly the target: the last
// step lands on the target itself, so rounding errors never remain.
//
// A glide that cannot move (a step size of 0, or a distance that is no finite number of steps)
// takes the target over at once instead of dividing by zero; one of more than 2^31 - 1 steps
// takes that many.

#include "dsp/audio/RampRateFactor.h"
#include "dsp/audio/RampableBase.h"

#include <cmath>
#include <cstdint>
#include <limits>

template <class T>
class TLinearRampable : public TRampableBase {
public:
  TLinearRampable() = default;
  TLinearRampable(T value, T stepSize) : mStepSize(stepSize), mTarget(value), mCurrent(value) {}

  void SetTarget(T value, int steps) {
    mTarget = value;
    if (value == mCurrent) {
      mRemainingSteps = 0;
      return;
    }
    if (steps > 0) {
      mIncrement = (value - mCurrent) / static_cast<T>(steps);
      mStepSize = std::fabs(mIncrement);
      mRemainingSteps = steps;
      return;
    }
    mIncrement = mStepSize * RampRateFactor();
    if (mCurrent > value) {
      mIncrement = -mIncrement;
    }
    const T stepCount = mIncrement == T(0) ? T(0) : (value - mCurrent) / mIncrement;
    if (!std::isfinite(stepCount)) {
      TakeTarget();
      return;
    }
    mRemainingSteps = stepCount >= kMostSteps ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(stepCount);
    if (mRemainingSteps <= 0) {
      TakeTarget();
    }
  }
  // Re-plans the running glide toward the target at the new step size.
  void SetStepSize(T size) {
    mStepSize = size;
    SetTarget(mTarget, -1);
  }
  void SetImmediately(T value) {
    mTarget = value;
    mCurrent = value;
    mRemainingSteps = 0;
  }
  void SnapToTarget() override { SetImmediately(mTarget); }
  bool IsRamping() const { return mRemainingSteps > 0; }
  void Advance() {
    if (mRemainingSteps > 0) {
      mCurrent += mIncrement;
      if (--mRemainingSteps == 0) {
        mCurrent = mTarget;
      }
    }
  }

  // Steps until the value reaches the target; 0 when not gliding.
  int32_t mRemainingSteps = 0;
  // Magnitude of one step at 44.1 kHz when no step count is given.
  T mStepSize = T(0);
  // Signed change per step of the running glide.
  T mIncrement = T(0);
  T mTarget = T(0);
  T mCurrent = T(0);

private:
  // 2^31: the first step count an int cannot hold.
  static constexpr T kMostSteps = T(2147483648.0);

  void TakeTarget() {
    mRemainingSteps = 0;
    mCurrent = mTarget;
  }
};
