/* The baseline of the library-load benchmark: a shared object with the plug-in library's
   entry points and nothing behind them, so that what dlopen and the entry cost by themselves
   is measured on the same machine in the same run. */

#include <stdbool.h>
#include <stddef.h>

#define LUMBO_TRIVIAL_EXPORT __attribute__((visibility("default")))

LUMBO_TRIVIAL_EXPORT bool ModuleEntry(void* libraryHandle) { return libraryHandle != NULL; }
LUMBO_TRIVIAL_EXPORT bool ModuleExit(void) { return true; }
LUMBO_TRIVIAL_EXPORT void* GetPluginFactory(void) { return NULL; }
