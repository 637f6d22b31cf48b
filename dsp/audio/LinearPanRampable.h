#pragma once

// TLinearPanRampable<T>: panning gains that glide linearly to a new position, over a number
// of steps or, for 0 or less, at each gain's step size (TLinearRampable<T>).

#include "dsp/audio/LinearRampable.h"
#include "dsp/audio/PanRampableBase.h"

template <class T>
class TLinearPanRampable : public TPanRampableBase<TLinearRampable<T>> {
public:
  void SetPanning(float position, int steps) {
    float left = 0.0f;
    float right = 0.0f;
    if (this->ChangePanning(position, &left, &right)) {
      this->mLeftGain.SetTarget(left, steps);
      this->mRightGain.SetTarget(right, steps);
    }
  }
  // The position at once: both gains stand at its targets without gliding.
  void SetPanningImmediately(float position) {
    SetPanning(position, -1);
    SnapToTarget();
  }
  void SnapToTarget() override {
    this->mLeftGain.SetImmediately(this->mLeftGain.mTarget);
    this->mRightGain.SetImmediately(this->mRightGain.mTarget);
  }
};
