// The old instrument files on any bytes: the magic, the instrument block of its version, the
// sample data and the envelopes, read into a new instrument and converted to the current form.

#include "fuzz/support/LegacyFuzzing.h"
#include "tests/formats/documents/legacy/LegacyInstrumentWriter.h"

LUMBO_LEGACY_FUZZ_TARGET(kLegacyInstrumentFileLoader)
