#pragma once

// TPanRampable<T>: panning gains that follow a new position with the one-pole approach of
// TRampable<T> (coefficient 1/256 on both sides unless the owner changes it).

#include "dsp/audio/PanRampableBase.h"
#include "dsp/audio/Rampable.h"

template <class T>
class TPanRampable : public TPanRampableBase<TRampable<T>> {
public:
  // A changed position gives both gains new targets, each taken over at once when it lies
  // within one step of the current gain.
  void SetPanning(float position) {
    float left = 0.0f;
    float right = 0.0f;
    if (this->ChangePanning(position, &left, &right)) {
      this->mLeftGain.SetTarget(left);
      this->mRightGain.SetTarget(right);
    }
  }
  void SetPanningImmediately(float position) {
    SetPanning(position);
    SnapToTarget();
  }
  void SnapToTarget() override {
    this->mLeftGain.SnapToTarget();
    this->mRightGain.SnapToTarget();
  }
  // Both gains follow with the coefficient (owners choose 1/256 or 1/64).
  void SetCoefficient(T coefficient) {
    this->mLeftGain.mCoefficient = coefficient;
    this->mRightGain.mCoefficient = coefficient;
  }
};
