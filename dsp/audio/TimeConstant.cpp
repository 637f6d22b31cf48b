#include "dsp/audio/TimeConstant.h"

#include <cmath>

void TTimeConstant::Recompute() {
  const double samples = mTimeMs * mSampleRate;
  mCoefficient = mMode == 1 ? std::pow(0.01, 1000.0 / samples) : std::exp(-1000.0 / samples);
}

void TTimeConstant::SetTime(double ms) {
  // A NaN never equals the stored time; it must not become the time either.
  if (std::isnan(ms) || ms == mTimeMs) {
    return;
  }
  mTimeMs = ms;
  Recompute();
}
