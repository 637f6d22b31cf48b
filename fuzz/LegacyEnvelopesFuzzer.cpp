// The envelope sections of the old songs on any bytes (a version byte, then the section of
// that version), read into the modulation sets of a new song's instruments.

#include "fuzz/support/LegacyFuzzing.h"
#include "tests/formats/documents/legacy/LegacyDeviceLoaders.h"

LUMBO_LEGACY_FUZZ_TARGET(kLegacyEnvelopesLoader)
