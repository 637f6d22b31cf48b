// The pattern and track automation sections of the old songs on any bytes (a version byte,
// then both sections), read into a new song and converted to the current form.

#include "fuzz/support/LegacyFuzzing.h"
#include "tests/formats/documents/legacy/LegacyPatternLoaders.h"

LUMBO_LEGACY_FUZZ_TARGET(kLegacyPatternsLoader)
