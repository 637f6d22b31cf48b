// FastTracker 2 instrument files on any bytes, read into a new instrument.

#include "fuzz/support/LegacyFuzzing.h"
#include "tests/formats/documents/import/ModuleImportFixtures.h"

LUMBO_LEGACY_FUZZ_TARGET(kExtendedInstrumentLoader)
