#pragma once

// The set-up of the MTS-ESP tuning client that the load initialisers make: the client's own
// equal-temperament table (per MIDI note n, the period 1 / (440 * 2^((n - 69) / 12)) seconds)
// and one attempt to load the client library "libMTS.so", in this order: beside this library,
// in /usr/local/lib/ and /usr/lib/ (where the MTS-ESP installers put it), then wherever the
// system's library search finds it. A library that is not there is no failure: the client then
// works from its own table. When it is there, its tuning table is taken (the export
// "MTS_GetTuningTable", 128 frequencies in Hz) and the library stays loaded until the unload
// initialisers release it. The queries that the instrument voices make of the client build on
// the handle.
//
// Threads: set up and released by the load and unload initialisers only; read anywhere.

#include <string>
#include <vector>

inline constexpr int kMtsEspNoteCount = 128;

// The candidates, in the order they are tried.
std::vector<std::string> MtsEspLibraryCandidates();

void SetUpMtsEspClient();
// The same with other candidates (tests).
void SetUpMtsEspClient(const std::vector<std::string>& candidates);
void ReleaseMtsEspClient();

// The equal-temperament periods, seconds per cycle.
const double* MtsEspEqualTemperamentPeriods();
// The loaded library (dlopen handle), or null.
void* MtsEspLibrary();
// The library's tuning table (128 frequencies in Hz), or null without the library or the export.
const double* MtsEspLibraryTuningTable();
