// The hosted plug-in device's chunk of the old binary formats on any bytes, read into a device
// whose plug-in records what it is told.

#include "fuzz/support/LegacyFuzzing.h"
#include "tests/model/LegacyPluginChunkLoader.h"

LUMBO_LEGACY_FUZZ_TARGET(kLegacyPluginChunkLoader)
