#pragma once

// TRampable<T>: a one-pole approach to a target. Each step covers the fraction mCoefficient of
// the remaining distance at 44.1 kHz, scaled by the ramp-rate factor at other rates, so with
// 1/256 it closes 63 % of a change in 256 samples at any rate; it never overshoots. Advance
// alone converges until a step no longer changes the value, which can leave it a few units in
// the last place short of the target; SetTarget, SetImmediately and SnapToTarget put it
// exactly on the target.

#include "dsp/audio/RampRateFactor.h"
#include "dsp/audio/RampableBase.h"

#include <cstring>

template <class T>
class TRampable : public TRampableBase {
public:
  TRampable() = default;

  // When one step from the current value would not change its bit pattern (the target lies
  // within one step), the value is taken over at once.
  void SetTarget(T value) {
    mTarget = value;
    if (SameBits(NextValue(), mCurrent)) {
      mCurrent = value;
    }
  }
  void SetImmediately(T value) {
    mTarget = value;
    mCurrent = value;
  }
  void SnapToTarget() override { mCurrent = mTarget; }
  // True when one more step would change the current value.
  bool IsRamping() const { return !SameBits(NextValue(), mCurrent); }
  void Advance() { mCurrent = NextValue(); }
  // The same step with a ramp-rate factor that the caller read once for its whole block.
  void AdvanceWithFactor(T rampRateFactor) { mCurrent = NextValueWithFactor(rampRateFactor); }

  // The value one step on: difference, times coefficient, times the ramp-rate factor, plus the
  // current value, in this order and in T's precision.
  T NextValue() const { return NextValueWithFactor(RampRateFactor()); }
  T NextValueWithFactor(T rampRateFactor) const {
    return (mTarget - mCurrent) * mCoefficient * rampRateFactor + mCurrent;
  }

  // The fraction of the remaining distance covered per step at 44.1 kHz; owners overwrite it.
  T mCoefficient = T(1) / T(256);
  T mTarget = T(0);
  T mCurrent = T(0);

private:
  static bool SameBits(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }
};
