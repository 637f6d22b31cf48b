#pragma once

// The process-wide lookup tables of the DSP primitives. The sine table (dsp/DspSineTable.h) and
// the other fixed tables are filled once; the tables that depend on the sample rate (the coefficient grids of
// the first two filter generations, dsp/filters/) are built anew when the rate changes. Nothing
// builds them at load (a host's scan would pay for tables it never reads): every player engine
// builds them for its rate when it is made, before any block is processed, and again when its
// rate changes; only the engines' processing reads them.
// Builds run off the audio thread, one at a time; the rate tables are published whole, so
// readers on the audio thread read them without a lock while another rate is being built.

#include <cstdint>

inline constexpr double kDspTablesDefaultSampleRate = 44100.0;

// Builds the tables for 44100 Hz; a later call for the same rate rebuilds nothing. Failing to
// get the memory of a new rate's tables throws TOutOfMemoryException and keeps the old tables.
void BuildDspLookupTables();
void BuildDspLookupTablesForSampleRate(double sampleRate);

// At unload, when no audio runs any more: frees the rate tables; the next build starts over.
void ReleaseDspLookupTables();

// The rate the tables were last built for; 0 before the first build.
double DspLookupTablesSampleRate();
// How often the rate-dependent tables were built (tests and diagnostics).
int64_t DspLookupTableBuildCount();
