/*
 * Interpolates sample data with three kernels that compute in double and round to float at the
 * return. The sinc kernel reads 64 frames around p itself; the cubic and linear ones are handed
 * their neighbours and use only the fraction of position.
 */
#include "dsp/resampler/ExactInterpolation.h"

#include "base/vector/VectorArithmetic.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

constexpr int kExactSincTaps = 64;
// The tap of offset 0.
constexpr int kExactSincCentreTap = 31;
// pi / 64: the argument factor of the cos^2 window, which vanishes at |t| = 32.
constexpr double kExactSincWindowFactor = 0.04908738521234052;

}  // namespace

float SincInterpolateExact(const float* x, int numFrames, int p, double position) {
  const double fraction = position - p;
  double t[kExactSincTaps];
  double a[kExactSincTaps];
  double b[kExactSincTaps];
  double sine[kExactSincTaps];
  double window[kExactSincTaps];
  for (int k = 0; k < kExactSincTaps; ++k) {
    // For a fraction from 0 up to 1, t falls from fraction + 31 to fraction - 32, inside the
    // window's zeros.
    t[k] = fraction - (k - kExactSincCentreTap);
    a[k] = std::numbers::pi * t[k];
    b[k] = kExactSincWindowFactor * t[k];
  }
  VectorSin(a, sine, kExactSincTaps);
  VectorCos(b, window, kExactSincTaps);
  const int64_t lowest = -1;
  const int64_t highest = static_cast<int64_t>(numFrames) + 1;
  double sum = 0.0;
  for (int k = 0; k < kExactSincTaps; ++k) {
    // The tap standing exactly on a frame has the weight 1 (in place of 0 / 0).
    const double weight = t[k] == 0.0 ? 1.0 : sine[k] / a[k] * (window[k] * window[k]);
    // 64-bit arithmetic keeps a p near the int limits from overflowing. With p = 0, taps 0 to 30
    // all read x[-1].
    int64_t index = static_cast<int64_t>(p) - kExactSincCentreTap + k;
    index = index < lowest ? lowest : (index > highest ? highest : index);
    sum += static_cast<double>(x[index]) * weight;
  }
  return static_cast<float>(sum);
}

float CubicInterpolateExact(float xm1, float x0, float x1, float x2, double position) {
  // floor keeps f at 0 or above for negative positions: -0.25 gives 0.75.
  const double f = position - std::floor(position);
  const double h = f / 2.0;
  const double f2 = f * f;
  const double f3 = f2 * f;
  // At f = 0.5 the weights of xm1, x0, x1 and x2 are -0.0625, 0.5625, 0.5625 and -0.0625, which
  // sum to 1.
  const double value = (1.5 * f3 - 2.5 * f2 + 1.0) * x0 + ((1.0 - h) * f2 - h) * xm1 +
                       ((2.0 - 1.5 * f) * f + 0.5) * f * x1 + (h * f2 - h * f) * x2;
  return static_cast<float>(value);
}

float LinearInterpolateExact(float x0, float x1, double position) {
  const double f = position - std::floor(position);
  return static_cast<float>(f * (static_cast<double>(x1) - x0) + x0);
}
