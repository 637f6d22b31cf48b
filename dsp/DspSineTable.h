#pragma once

// The degree sine table that the first two filter generations and their tables share: filled
// once, with the other fixed tables, by the DSP table build (dsp/startup/DspLookupTables.h),
// before any reader runs; read without a lock from then on.

inline constexpr int kDspSineTableSize = 512;

// sin(i * 0.0174532) for i = 0 .. 511: the sine of i degrees (0.0174532 is pi/180 shortened),
// computed in double precision; degrees beyond 360 are there for readers that step past it.
const float* DspSineTable();

// Fills the table; the table build calls it under its lock, once per process.
void FillDspSineTable();
