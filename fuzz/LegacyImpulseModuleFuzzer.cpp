// Impulse Tracker modules on any bytes, imported into a song and converted to the current form.

#include "fuzz/support/LegacyFuzzing.h"
#include "tests/formats/documents/import/ModuleImportFixtures.h"

LUMBO_LEGACY_FUZZ_TARGET(kImpulseModuleLoader)
