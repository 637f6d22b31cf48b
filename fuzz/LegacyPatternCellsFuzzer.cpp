// The six-byte cell buffers of the module importers on any bytes, stored into a song and
// converted to the current form.

#include "fuzz/support/LegacyFuzzing.h"
#include "tests/formats/documents/legacy/LegacyPatternLoaders.h"

LUMBO_LEGACY_FUZZ_TARGET(kLegacyPatternCellsLoader)
