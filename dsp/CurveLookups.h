#pragma once

// The interpolating reads of the two curve tables (CurveTables.h): p = x * 4409, the entry at
// p cut toward zero and a linear step to the next one. Positions outside 0 .. 1 (parameter
// values from automation, formulas and hosted plug-ins reach here) are limited to 0 .. 1 and
// NaN reads as 0, so no read leaves the tables; inside 0 .. 1 the result is the table's. Lock-
// and allocation-free: the audio thread maps parameters through them.

#include "dsp/CurveTables.h"

namespace CurveLookupsDetail {
inline double Interpolate(const double* table, double x) {
  const double limited = x > 0.0 ? (x < 1.0 ? x : 1.0) : 0.0;
  const double p = limited * kCurveTableLastPosition;
  const int k = static_cast<int>(p);
  return table[k] + (table[k + 1] - table[k]) * (p - k);
}
}  // namespace CurveLookupsDetail

// (10^(2x) - 1) / 99: 0 at 0, about 0.0909 at 0.5, 1 at 1.
inline double LookupExponentialCurve(double x) { return CurveLookupsDetail::Interpolate(ExponentialCurveTable, x); }
// log10(99 x + 1) / 2, the inverse.
inline double LookupLogarithmicCurve(double x) { return CurveLookupsDetail::Interpolate(LogarithmicCurveTable, x); }
