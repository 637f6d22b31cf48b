#pragma once

// Keeps the system's shared objects that are loaded so far mapped for the rest of the process,
// as a host that used those libraries itself would. An installed plug-in that a test opens
// loads libraries of its own (its real code behind a small module, a drawing toolkit) whose
// caches and once-per-process tables are held only by their statics: once the plug-in's close
// unmapped them, the leak check could no longer see those statics, reported everything they
// held and named none of their frames. Objects of the build tree (the plug-in library under
// test, the team's test plug-ins) are left alone, so that their unloading is still tested and
// their leftovers still show.

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace TestEnvironment {

// Pins each loaded object installed below /usr or /lib.
inline void PinSystemLibraries() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        const char* name = info->dlpi_name;
        if (name && (std::strncmp(name, "/usr/", 5) == 0 || std::strncmp(name, "/lib", 4) == 0)) {
          ::dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
      },
      nullptr);
}

}  // namespace TestEnvironment
