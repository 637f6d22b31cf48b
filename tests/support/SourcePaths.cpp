#include "tests/support/SourcePaths.h"

namespace TestEnvironment {

const char* SourceFolder() { return LUMBO_CHECKOUT_DIR; }
const char* TestDataFolder() { return LUMBO_CHECKOUT_DIR "/tests/data"; }

}  // namespace TestEnvironment
