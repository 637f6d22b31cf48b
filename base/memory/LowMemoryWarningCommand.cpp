#include "base/memory/LowMemoryWarningCommand.h"

void PostLowMemoryWarning() {}
