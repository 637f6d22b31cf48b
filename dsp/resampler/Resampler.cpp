/*
 * Fills the interpolation table once, in the constructor: sinc rows first, then the cubic columns,
 * then the linear fractions. Weights are computed in double and rounded to float when stored.
 */
#include "dsp/resampler/Resampler.h"

#include <cmath>
#include <numbers>

namespace {

// pi / 64, the window's argument factor.
constexpr double kResamplerWindowFactor = 0.04908738521234052;

double WindowedSinc(double t) {
  // Avoids 0 / 0; the table meets it only in row 0 at the centre tap.
  if (t == 0.0) {
    return 1.0;
  }
  const double window = std::cos(t * kResamplerWindowFactor);
  return std::sin(std::numbers::pi * t) / (std::numbers::pi * t) * (window * window);
}

}  // namespace

TResampler::TResampler() {
  for (int row = 0; row < kResamplerPhases; ++row) {
    const double a = static_cast<double>(row) / kResamplerPhases;
    float* taps = mTable + row * kSincTaps;
    for (int k = 0; k < kSincTaps; ++k) {
      // Row 2048 has a = 0.5, so taps 31 and 32 lie at t = 0.5 and -0.5 and weigh the same.
      taps[k] = static_cast<float>(WindowedSinc(a - (k - kSincCentreTap)));
    }
  }
  float* cubic = mTable + kResamplerCubicTableOffset;
  for (int i = 0; i < kResamplerPhases; ++i) {
    const double a = static_cast<double>(i) / kResamplerPhases;
    const double a2 = a * a;
    const double a3 = a2 * a;
    // At a = 0.5 the four weights are -0.0625, 0.5625, 0.5625 and -0.0625, which sum to 1.
    cubic[i] = static_cast<float>(-0.5 * a3 + a2 - 0.5 * a);
    cubic[kResamplerPhases + i] = static_cast<float>(1.5 * a3 - 2.5 * a2 + 1.0);
    cubic[2 * kResamplerPhases + i] = static_cast<float>(-1.5 * a3 + 2.0 * a2 + 0.5 * a);
    cubic[3 * kResamplerPhases + i] = static_cast<float>(0.5 * a3 - 0.5 * a2);
  }
  float* linear = mTable + kResamplerLinearTableOffset;
  for (int i = 0; i < kResamplerPhases; ++i) {
    linear[i] = static_cast<float>(i) * (1.0f / kResamplerPhases);
  }
}
