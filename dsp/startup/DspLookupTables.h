#pragma once

// The process-wide lookup tables of the DSP primitives. The sine table (dsp/DspSineTable.h) and
// the other fixed tables are filled once; the tables that depend on the sample rate (the coefficient grids of
// the first two filter generations, dsp/filters/) are built anew when the rate changes. Nothing
// builds them at load (a host's scan would pay for tables it never reads): every player engine
// builds them for its rate when it is made, before any block is processed, and again when its
// rate changes; only the engines' processing reads them.
// Builds run off the audio thread, one at a time; the rate tables are published whole, so
// readers on the audio thread read them without a lock while another rate is being built.
//
// Only the rate in use keeps its tables: a build frees the tables of the rates before it, at
// once when no engine block is running, else at the next build or ReleaseUnusedDspLookupTables
// (a block holds a TDspTableReadScope for as long as it and its mixing threads may read them;
// a reader outside of engine blocks holds one of its own).
//
//   const TDspTableReadScope reading;   // audio thread, around a block
//   ...                                 // the filters read the tables of the current rate

#include <cstdint>

inline constexpr double kDspTablesDefaultSampleRate = 44100.0;

// Builds the tables for 44100 Hz; a later call for the same rate rebuilds nothing. Failing to
// get the memory of a new rate's tables throws TOutOfMemoryException and keeps the old tables.
void BuildDspLookupTables();
void BuildDspLookupTablesForSampleRate(double sampleRate);

// At unload, when no audio runs any more: frees the rate tables; the next build starts over.
void ReleaseDspLookupTables();
// Off the audio thread: frees the tables of the rates before the current one, unless a read
// scope is open (then they stay for a later call). True when none but the current ones are left.
bool ReleaseUnusedDspLookupTables();

// While one lives, the tables that the current rate replaced are not freed. Any thread, the
// audio thread included: two atomic operations and no allocation.
class TDspTableReadScope {
public:
  TDspTableReadScope() noexcept;
  ~TDspTableReadScope();
  TDspTableReadScope(const TDspTableReadScope&) = delete;
  TDspTableReadScope& operator=(const TDspTableReadScope&) = delete;
};
// How many read scopes are open (tests and diagnostics).
int DspTableReadScopeCount();

// The rate the tables were last built for; 0 before the first build.
double DspLookupTablesSampleRate();
// How often the rate-dependent tables were built (tests and diagnostics).
int64_t DspLookupTableBuildCount();
