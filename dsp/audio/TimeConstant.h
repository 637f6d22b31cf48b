#pragma once

#include <cstdint>

// TTimeConstant: a smoothing time in milliseconds turned into a one-pole coefficient. Users
// set the rate, time and mode directly and call Recompute, or change the time through SetTime.
struct TTimeConstant {
  // Mode 1: the coefficient falls to 1 % (-40 dB) over the time; any other mode: the time is
  // the time constant to 1/e.
  void Recompute();

  // Recomputes only for a new time; a NaN leaves everything as it is. A rate changed since the
  // last computation is not picked up here: callers call Recompute after changing it.
  void SetTime(double ms);

  double mSampleRate = 44100.0;
  double mCoefficient = 0.0;
  double mTimeMs = 0.0;
  int32_t mMode = 0;
};

// The names it also goes by, so that a search under either finds it.
using TTimeCoefficient = TTimeConstant;
