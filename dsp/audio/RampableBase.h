#pragma once

// Smoothed values: parameters that change while audio runs approach their new value sample by
// sample, so that no clicks arise. Two laws exist, a one-pole exponential approach
// (TRampable<T>, Rampable.h) and a linear ramp over a number of steps (TLinearRampable<T>,
// LinearRampable.h), and a pair of either kind that turns a panning position into left and
// right gains (PanRampable.h, LinearPanRampable.h).
//
// Rampables are plain members of one audio object and are used on its thread; they copy member
// by member. Every operation but a change of panning (two powf calls) is a handful of float
// operations: no call, no allocation. The owners inline Advance in their per-sample loops.

class TRampableBase {
public:
  virtual ~TRampableBase() = default;
  // The current value becomes the target at once.
  virtual void SnapToTarget() = 0;

protected:
  TRampableBase() = default;
  TRampableBase(const TRampableBase&) = default;
  TRampableBase& operator=(const TRampableBase&) = default;
};
