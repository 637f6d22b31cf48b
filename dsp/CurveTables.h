#pragma once

// The program's standard exponential control curve and its inverse, as tables: a position x in
// 0 .. 1 maps to (10^(2x) - 1) / 99, rising from 0 to 1 over two decades, and the logarithmic
// table holds log10(99 x + 1) / 2. Filters, crossovers and exciters turn a parameter position
// into a frequency with them (curve(x) * 17960 + 40 Hz and the like; the factors are the
// callers'), so that a parameter change on the audio thread costs one lookup and one linear
// interpolation (CurveLookups.h) instead of a pow or log10.
//
// Entry i holds the curve at x = i / 4409 for i = 0 .. 4409, entry 4410 is exactly 1.0 so that
// an interpolating lookup at x = 1 reads a defined neighbour. The tables hold zeros until the
// audio engine's start-up (AudioEngineStartUp.h) fills them, once per process; from then on
// they are read without a lock.

inline constexpr int kCurveTableSize = 4411;
// The last position's index: x = 1 lies at 4409.
inline constexpr int kCurveTableLastPosition = 4409;

extern double ExponentialCurveTable[kCurveTableSize];
extern double LogarithmicCurveTable[kCurveTableSize];

// Computes both tables the first time it is called in the process; later calls, which would
// compute the same values, return at once.
void FillCurveTables();
