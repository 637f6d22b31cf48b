/*
 * Computes an exponential response; the span form subtracts its start, so x = 0.5 with h = 2 gives
 * (2 - 1) / 15 = 0.067.
 */
#include "devices/meta/MetaSignalScaling.h"

#include <cmath>

namespace {

constexpr double kScaleSignalLn16 = 2.772588722239781;

}  // namespace

double ScaleSignal(float x, float h) {
  const float z = h == 1.0f ? x : std::pow(x, h);
  return std::exp(static_cast<double>(z) * kScaleSignalLn16) / 15.0;
}

float ScaleSignalSpan(float x, float h) { return static_cast<float>(ScaleSignal(x, h) - ScaleSignal(0.0f, 1.0f)); }
