/*
 * Computes each section's squared magnitude from cosines alone, without complex arithmetic, and
 * multiplies the square roots before mixing in the shelf amount. It reads the filter's
 * coefficients, rate and shelf gain but not its histories, so a running filter's state has no
 * influence on the result.
 */
#include "dsp/filters/ButterworthCascadeMagnitude.h"

#include <cmath>
#include <numbers>

template <int N>
double ButterworthCascadeMagnitude(const TButterworthFilter<N>& filter, double frequencyHz) {
  const double rate = filter.mSampleRate;
  double f = frequencyHz;
  if (f > 0.49 * rate) {
    f = 0.49 * rate;
  } else if (f < 0.0001 * rate) {
    f = 0.0001 * rate;
  }
  const double omega = rate > 0.0 ? 2.0 * std::numbers::pi * f / rate : 0.0;
  const double c1 = std::cos(omega);
  const double c2 = std::cos(2.0 * omega);
  double t = 1.0;
  for (int s = 0; s < TButterworthFilter<N>::kSections; ++s) {
    const double b0 = filter.mB0[s];
    const double b1 = filter.mB1[s];
    const double b2 = filter.mB2[s];
    const double a1 = filter.mA1[s];
    const double a2 = filter.mA2[s];
    // The expanded square of |1 + a1 z^-1 + a2 z^-2| on the unit circle. At omega 0, a1 = -1 and
    // a2 = 0.5 give 0.25, which is 0.5 squared.
    const double den = a1 * a1 + 1.0 + a2 * a2 + 2.0 * (a1 * a2 + a1) * c1 + 2.0 * a2 * c2;
    if (den > 0.0) {
      const double q = (b0 * b0 + b1 * b1 + b2 * b2 + 2.0 * (b0 * b1 + b1 * b2) * c1 + 2.0 * b0 * b2 * c2) / den;
      if (q > 0.0) {
        t *= std::sqrt(q);
      }
    }
  }
  // With t = 0.25 and a shelf amount of 2 this gives 1.75; an amount of 0 leaves t.
  return t + filter.mShelfGain * (1.0 - t);
}

template double ButterworthCascadeMagnitude<4>(const TButterworthFilter<4>&, double);
template double ButterworthCascadeMagnitude<8>(const TButterworthFilter<8>&, double);
