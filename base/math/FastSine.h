#pragma once

// FastSine: the sine of a phase in radians from two tables of 1025 (sine, cosine) pairs in
// single precision, a coarse one at steps of 2 pi / 1024 and a fine one at steps of
// 2 pi / 2^20. The phase becomes the 32-bit whole number n = phase * 2^20 / (2 pi), cut toward
// zero; the fine pair is taken at n AND 1023 and the coarse pair at (n shifted right by 10)
// AND 1023, so that phases of either sign and beyond 2 pi index inside the tables, and the
// angle-addition rule joins them: sin(coarse) cos(fine) + cos(coarse) sin(fine). The result is
// the sine of the phase modulo 2 pi to within one fine step. Phases beyond the int range
// saturate; NaN reads as the most negative index.
//
// Pure and lock-free once the tables exist; the scripting engine and the filter models call it
// per sample. The tables are built on first use behind the C++ run-time's once-guard, and the
// load initialisers use them first (FillFastSineTables), so no audio thread builds them.

#include <cstdint>

// 2^20 / (2 pi): turns a phase into the tables' whole-number angle.
inline constexpr double kFastSineIndexPerRadian = 166886.05360752725;

float FastSine(double phase);
// The sine of the angle n 2 pi / 2^20.
float FastSineOfIndex(int32_t n);

void FillFastSineTables();
