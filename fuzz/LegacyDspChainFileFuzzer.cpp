// The old DSP chain files on any bytes: the magic, then a chain of stored devices read into
// a new chain headed by a track mixer and brought to the current parameter positions.

#include "fuzz/support/LegacyFuzzing.h"
#include "tests/formats/documents/legacy/LegacyDeviceLoaders.h"

LUMBO_LEGACY_FUZZ_TARGET(kLegacyDspChainFileLoader)
