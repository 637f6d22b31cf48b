/* A stand-in for the MTS-ESP client library: a tuning table with a marker in its first entry. */

#define STAND_IN_EXPORT __attribute__((visibility("default")))

static double gTable[128] = {123.0};

STAND_IN_EXPORT const double* MTS_GetTuningTable(void) { return gTable; }
