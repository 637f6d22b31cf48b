// The entry points that hosts call. Everything else in the library is hidden.

#include "base/startup/LoadInitialisers.h"
#include "dsp/DspLookupTables.h"

#define LUMBO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The whole load table runs here, in its one order; the layers above the system base add their
// steps through the hooks.
__attribute__((constructor)) void LoadLibrary() {
  TLoadHooks hooks;
  hooks.mBuildDspLookupTables = &BuildDspLookupTables;
  hooks.mReleaseDspLookupTables = &ReleaseDspLookupTables;
  RunLoadInitialisers(hooks);
}
__attribute__((destructor)) void UnloadLibrary() { RunUnloadInitialisers(); }

}  // namespace

LUMBO_EXPORT bool InitDll() { return true; }
LUMBO_EXPORT bool ExitDll() { return true; }
