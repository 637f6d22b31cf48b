#pragma once

// TRecursiveSineOscillator: a sine made by the two-term recursion
// y[n] = 2 cos(w) y[n-1] - y[n-2], the LFO of the chorus, flanger and phaser devices. Its owner
// sets the step w (radians per sample) and the phase, calls Prepare whenever either changes,
// and runs the recursion itself: the next value coefficient * y1 - y2 is sin(phase), each
// further one advances by w.

#include <cmath>

struct TRecursiveSineOscillator {
  void Prepare() {
    mY2 = std::sin(mPhase - 2.0 * mStep);
    mY1 = std::sin(mPhase - mStep);
    mSpare = 0.0;
    mCoefficient = 2.0 * std::cos(mStep);
  }
  // Starts the sine at the phase with the step.
  void Start(double step, double phase) {
    mStep = step;
    mPhase = phase;
    Prepare();
  }
  // The value at the current phase; the phase moves on by one step.
  double Next() {
    const double value = mCoefficient * mY1 - mY2;
    mY2 = mY1;
    mY1 = value;
    return value;
  }

  double mStep = 0.0;
  double mPhase = 0.0;
  // The values two samples and one sample back.
  double mY2 = 0.0;
  double mY1 = 0.0;
  double mSpare = 0.0;
  double mCoefficient = 0.0;
};

// The names it also goes by, so that a search under either finds it.
using TSineOscillator = TRecursiveSineOscillator;
