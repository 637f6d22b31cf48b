// The library's load and unload functions. This object is linked after every layer: the
// constructor functions of a shared object run in link order, so the load table runs only
// once the static objects of every layer are constructed (a static that the table fills
// before its own initialiser ran would be overwritten by it, and what it held lost).
//
// The unload table is registered like a static destructor, as the load's last step: whether
// the host unloads the library or the process ends with it loaded, it then runs before the
// destructors of every static object that existed at load, in the same order both ways.

#include "base/startup/LoadInitialisers.h"
#include "dsp/startup/DspLookupTables.h"
#include "player/PlayerLoadHooks.h"

#include <cxxabi.h>

extern "C" void* __dso_handle;

namespace {

void UnloadLibrary(void*) { RunUnloadInitialisers(); }

// The whole load table runs here, in its one order; the layers above the system base add their
// steps through the hooks.
__attribute__((constructor)) void LoadLibrary() {
  TLoadHooks hooks;
  AddPlayerLoadHooks(hooks);
  hooks.mReleaseDspLookupTables = &ReleaseDspLookupTables;
  RunLoadInitialisers(hooks);
  abi::__cxa_atexit(&UnloadLibrary, nullptr, &__dso_handle);
}

}  // namespace

// Referenced by the exports, so that the linker takes this object from its archive (last).
void LinkLibraryLoadFunctions() {}
