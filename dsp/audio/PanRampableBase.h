#pragma once

// TPanRampableBase<TRamp>: a left and a right gain of one ramp kind driven by a panning
// position in 0 .. 1 (0.5 the centre). The gains keep constant power normalised to the
// centre: the centre gives unity on both sides, 0 gives sqrt(2) on the left and 0 on the
// right, 1 the mirror image, and the squared gains sum to 2 everywhere.

#include "dsp/audio/RampableBase.h"

#include <cmath>

template <class TRamp>
class TPanRampableBase : public TRampableBase {
public:
  // Starts centred with both gains at rest at 1.
  TPanRampableBase() {
    mLeftGain.SetImmediately(1.0f);
    mRightGain.SetImmediately(1.0f);
  }

  TRamp mLeftGain;
  TRamp mRightGain;
  float mPanning = 0.5f;

protected:
  // Clamps the position to 0 .. 1 (a NaN counts as the centre, so that it cannot reach the
  // gains). False when it equals the stored panning: then nothing changes, not even targets
  // other code set meanwhile. Otherwise stores it and gives the two gain targets.
  bool ChangePanning(float position, float* leftTarget, float* rightTarget) {
    if (std::isnan(position)) {
      position = 0.5f;
    }
    position = position > 1.0f ? 1.0f : (position < 0.0f ? 0.0f : position);
    if (position == mPanning) {
      return false;
    }
    mPanning = position;
    if (position == 0.5f) {
      *leftTarget = 1.0f;
      *rightTarget = 1.0f;
    } else {
      *leftTarget = std::pow(1.0f - position, 0.5f) / kCentreGain;
      *rightTarget = std::pow(position, 0.5f) / kCentreGain;
    }
    return true;
  }

private:
  // sqrt(0.5) in single precision: the plain constant-power gain at the centre.
  static constexpr float kCentreGain = 0.70710677f;
};
