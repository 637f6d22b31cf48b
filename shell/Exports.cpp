// The entry points that hosts call. Everything else in the library is hidden.

#include "base/startup/LoadInitialisers.h"
#include "dsp/startup/DspLookupTables.h"
#include "player/PlayerLoadHooks.h"
#include "shell/vst2/VstEntry.h"
#include "shell/vst3/Vst3Factory.h"

#include <pluginterfaces/base/ipluginbase.h>

#define LUMBO_EXPORT extern "C" __attribute__((visibility("default")))

void LinkLibraryLoadFunctions();

namespace {

// The load functions (LibraryLoad.cpp) are linked after every layer, and the linker takes from
// a layer's archive only what an object before it needs: these references bring the load
// table's code in first, and the load functions' object last.
[[gnu::used]] const void* const kLoadTableCode[] = {
    reinterpret_cast<const void*>(&LinkLibraryLoadFunctions),
    reinterpret_cast<const void*>(&RunLoadInitialisers),
    reinterpret_cast<const void*>(&RunUnloadInitialisers),
    reinterpret_cast<const void*>(&AddPlayerLoadHooks),
    reinterpret_cast<const void*>(&ReleaseDspLookupTables),
};

}  // namespace

LUMBO_EXPORT bool InitDll() { return true; }
LUMBO_EXPORT bool ExitDll() { return true; }

// The VST 2.4 entry point: a new instance's effect record, or null.
LUMBO_EXPORT AEffect* VSTPluginMain(audioMasterCallback audioMaster) { return Vst2PluginMain(audioMaster); }

// The process-wide VST3 factory, with one more reference.
LUMBO_EXPORT Steinberg::IPluginFactory* GetPluginFactory() {
  return CreateVst3Factory();
}

// What Linux VST3 hosts call after loading and before unloading the module: nothing to do
// beyond the library's own load functions, like InitDll and ExitDll.
LUMBO_EXPORT bool ModuleEntry(void* libraryHandle) { return true; }
LUMBO_EXPORT bool ModuleExit() { return true; }
