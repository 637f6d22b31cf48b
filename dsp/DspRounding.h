#pragma once

// Conversions of a real number to an int as the DSP code and its converters use them.
//
// Cutting toward zero (TruncateToInt) is C's conversion, made total: values beyond the int range
// saturate and NaN gives INT_MIN (the x86 conversion's "integer indefinite"), so that no input,
// however odd, is undefined behaviour. Rounding (RoundToInt) adds 0.5 with the sign of the value
// and then cuts toward zero: halves go away from zero (2.5 gives 3, -2.5 gives -3), which is not
// the even rounding of nearbyint and is done without std::round so that every caller shares the
// one rule for table indices and note numbers.

#include <climits>

inline int TruncateToInt(double value) {
  if (!(value == value)) {
    return INT_MIN;
  }
  if (value >= 2147483647.0) {
    return INT_MAX;
  }
  if (value <= -2147483648.0) {
    return INT_MIN;
  }
  return static_cast<int>(value);
}

inline int RoundToInt(double value) { return TruncateToInt(value < 0.0 ? value - 0.5 : value + 0.5); }
