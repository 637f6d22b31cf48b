// The old song files on any bytes: the magic, then the nine sections from the header to the
// sample data, read into a new song and converted to the current form.

#include "fuzz/support/LegacyFuzzing.h"
#include "tests/formats/documents/legacy/LegacySongWriter.h"

LUMBO_LEGACY_FUZZ_TARGET(kLegacySongFileLoader)
