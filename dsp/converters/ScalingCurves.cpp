#include "dsp/converters/ScalingCurves.h"

#include <algorithm>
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

float MappedDestinationValue(float x, const TRange<float>& macroRange, float minimum, float maximum, int scaling,
                             const TRange<float>& destinationRange) {
  const float span = macroRange.Max() - macroRange.Min();
  const float position = span != 0.0f ? std::clamp((x - macroRange.Min()) / span, 0.0f, 1.0f) : 0.0f;
  const float normalized = ApplyScalingCurve(position, scaling) * (maximum - minimum) + minimum;
  return normalized * (destinationRange.Max() - destinationRange.Min()) + destinationRange.Min();
}

float MacroValueForDestination(float destinationValue, const TRange<float>& destinationRange, float minimum,
                               float maximum, int scaling, const TRange<float>& macroRange) {
  float reach = minimum;
  const float destinationSpan = destinationRange.Max() - destinationRange.Min();
  // A mapping running backwards inverts as well: only equal ends leave nothing to invert.
  if (maximum != minimum && destinationSpan != 0.0f) {
    reach = ((destinationValue - destinationRange.Min()) / destinationSpan - minimum) / (maximum - minimum);
  }
  const float position = InvertScalingCurve(std::clamp(reach, 0.0f, 1.0f), scaling);
  return macroRange.Min() + position * (macroRange.Max() - macroRange.Min());
}
