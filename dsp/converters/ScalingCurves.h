#pragma once

// The five scalings of a parameter mapping, which bend a normalised value: 0 "Log Fast",
// 1 "Log Slow", 2 "Linear", 3 "Exp Slow", 4 "Exp Fast". Apart from "Linear" the curve is
// (16^(x^e) - 1) / 15 with e = 0.1, 0.2, 1 and 2; at x = 0.5 the five give about 0.82, 0.68,
// 0.5, 0.2 and 0.067, and every one maps 0 to 0 and 1 to 1. InvertScalingCurve undoes
// ApplyScalingCurve up to rounding. A scaling outside 0 .. 4 acts as "Linear". The macro
// parameters and their converters use them, on any thread.

float ApplyScalingCurve(float x, int scaling);
float InvertScalingCurve(float y, int scaling);
