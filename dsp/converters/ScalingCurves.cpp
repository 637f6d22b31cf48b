#include "dsp/converters/ScalingCurves.h"

#include <cmath>

namespace {

// ln 16.
constexpr double kScalingCurveLnSixteen = 2.772588722239781;

// The curve's exponent, or 0 for the straight line.
double ScalingCurveExponent(int scaling) {
  switch (scaling) {
    case 0:
      return 0.1;
    case 1:
      return 0.2;
    case 3:
      return 1.0;
    case 4:
      return 2.0;
    default:
      return 0.0;
  }
}

}  // namespace

float ApplyScalingCurve(float x, int scaling) {
  const double exponent = ScalingCurveExponent(scaling);
  if (exponent == 0.0) {
    return x;
  }
  return static_cast<float>((std::exp(std::pow(static_cast<double>(x), exponent) * kScalingCurveLnSixteen) - 1.0) *
                            0.06666666666666667);
}

float InvertScalingCurve(float y, int scaling) {
  const double exponent = ScalingCurveExponent(scaling);
  if (exponent == 0.0) {
    return y;
  }
  const float scaled = 15.0f * y;
  return static_cast<float>(std::pow(std::log(static_cast<double>(scaled) + 1.0) / kScalingCurveLnSixteen, 1.0 / exponent));
}
