#pragma once

// The program's standard exponential control curve and its inverse, as tables: a position x in
// 0 .. 1 maps to (10^(2x) - 1) / 99, rising from 0 to 1 over two decades, and the logarithmic
// table holds log10(99 x + 1) / 2. Filters, crossovers and exciters turn a parameter position
// into a frequency with them (curve(x) * 17960 + 40 Hz and the like; the factors are the
// callers'), so that a parameter change on the audio thread costs one lookup and one linear
// interpolation (CurveLookups.h) instead of a pow or log10.
//
// Entry i holds the curve at x = i / 4409 for i = 0 .. 4409, entry 4410 is exactly 1.0 so that
// an interpolating lookup at x = 1 reads a defined neighbour. The tables are filled while the
// library loads, before any other static initialiser runs, and are never written again: they
// are read without a lock from the first use on.

inline constexpr int kCurveTableSize = 4411;
// The last position's index: x = 1 lies at 4409.
inline constexpr int kCurveTableLastPosition = 4409;

extern double ExponentialCurveTable[kCurveTableSize];
extern double LogarithmicCurveTable[kCurveTableSize];

