#pragma once

// The five scalings of a parameter mapping, which bend a normalised value: 0 "Log Fast",
// 1 "Log Slow", 2 "Linear", 3 "Exp Slow", 4 "Exp Fast". Apart from "Linear" the curve is
// (16^(x^e) - 1) / 15 with e = 0.1, 0.2, 1 and 2; at x = 0.5 the five give about 0.82, 0.68,
// 0.5, 0.2 and 0.067, and every one maps 0 to 0 and 1 to 1. InvertScalingCurve undoes
// ApplyScalingCurve up to rounding. A scaling outside 0 .. 4 acts as "Linear". The macro
// parameters and their converters use them, on any thread.

#include "base/values/Range.h"

float ApplyScalingCurve(float x, int scaling);
float InvertScalingCurve(float y, int scaling);

// A macro mapping's reach: the macro value x in its range, bent by the curve, lands between
// the mapping's minimum and maximum (normalised; the minimum may lie above the maximum), which
// span the destination's range. Both ends are used as given (no clamping of the result).
float MappedDestinationValue(float x, const TRange<float>& macroRange, float minimum, float maximum, int scaling,
                             const TRange<float>& destinationRange);
// The inverse: the macro value that sends the destination value, clamped to the mapping's
// reach. A mapping whose ends are equal reaches one value only and gives the macro value of its
// minimum.
float MacroValueForDestination(float destinationValue, const TRange<float>& destinationRange, float minimum,
                               float maximum, int scaling, const TRange<float>& macroRange);
