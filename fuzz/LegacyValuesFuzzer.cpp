// The reading primitives of the old binary formats on any bytes: a record of every field kind.

#include "fuzz/support/LegacyFuzzing.h"
#include "tests/formats/legacy/LegacyValuesLoader.h"

LUMBO_LEGACY_FUZZ_TARGET(kLegacyValuesLoader)
