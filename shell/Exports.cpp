// The entry points that hosts call. Everything else in the library is hidden.

#include "base/startup/LoadInitialisers.h"

#define LUMBO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

__attribute__((constructor)) void LoadLibrary() { RunLoadInitialisers(); }
__attribute__((destructor)) void UnloadLibrary() { RunUnloadInitialisers(); }

}  // namespace

LUMBO_EXPORT bool InitDll() { return true; }
LUMBO_EXPORT bool ExitDll() { return true; }
