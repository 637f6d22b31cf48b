/*
 * Derives a smoother's fall coefficients from a rate and a time, and sets its value and state
 * together so that they start out equal.
 */
#include "dsp/audio/OnePoleSmoother.h"

#include <cmath>

namespace {

// The coefficient that falls to 1/e over the time at the rate.
double FallCoefficient(double rate, double milliseconds) { return std::exp(-1.0 / (milliseconds * 0.001 * rate)); }

constexpr double kDefaultRate = 44100.0;
constexpr double kDefaultMilliseconds = 1.0;

}  // namespace

// At 44100 Hz and 1 ms the first is exp(−1 / 44.1), about 0.9776; ten times the rate acts like ten
// times the time, about 0.9977. The third copies the first, so mCoefficient must be declared
// before it.
TOnePoleSmoother::TOnePoleSmoother()
    : mCoefficient(FallCoefficient(kDefaultRate, kDefaultMilliseconds)),
      mSlowCoefficient(FallCoefficient(10.0 * kDefaultRate, kDefaultMilliseconds)),
      mThirdCoefficient(mCoefficient) {}

TOnePoleSmoother::TOnePoleSmoother(double value) : TOnePoleSmoother() { SetValue(value); }

void TOnePoleSmoother::SetValue(double value) {
  mValue = value;
  mState = value;
}

// Leaves the third coefficient alone.
void TOnePoleSmoother::SetCoefficients(double rate, double milliseconds) {
  mCoefficient = FallCoefficient(rate, milliseconds);
  mSlowCoefficient = FallCoefficient(10.0 * rate, milliseconds);
}

void TOnePoleSmoother::SetThirdCoefficient(double rate, double milliseconds) {
  mThirdCoefficient = FallCoefficient(rate, milliseconds);
}
