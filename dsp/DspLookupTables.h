#pragma once

// The process-wide lookup tables of the DSP primitives. The sine table is filled once; the
// tables that depend on the sample rate are rebuilt when the rate they were built for changes.
// The load initialisers build everything for 44100 Hz; the player engine rebuilds for its own
// rate. Written on the thread that builds them, while no audio runs; read without a lock.

#include <cstdint>

inline constexpr int kDspSineTableSize = 512;
inline constexpr double kDspTablesDefaultSampleRate = 44100.0;

// Builds the tables for 44100 Hz; a later call for the same rate rebuilds nothing. No failure.
void BuildDspLookupTables();
void BuildDspLookupTablesForSampleRate(double sampleRate);

// The rate the tables were last built for; 0 before the first build.
double DspLookupTablesSampleRate();
// How often the rate-dependent tables were built (tests and diagnostics).
int64_t DspLookupTableBuildCount();

// sin(i * 0.0174532) for i = 0 .. 511: the sine of i degrees (0.0174532 is pi/180 shortened),
// computed in double precision; degrees beyond 360 are there for readers that step past it.
const float* DspSineTable();
