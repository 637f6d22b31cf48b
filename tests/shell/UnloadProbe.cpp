// Loads the plug-in library the way hosts do and unloads it again, then lets the process end
// normally. The process must exit with 0: nothing of the library may run after its unload
// (thread-exit functions, key destructors, exit handlers), and under the leak checker it must
// leave nothing behind. The libraries it depends on are kept loaded, as they would be in a host
// that uses them itself: what they keep when they are unloaded is theirs, not ours.
//   UnloadProbe <library> plain    load, unload
//   UnloadProbe <library> calls    load, call the exports, unload
//   UnloadProbe <library> thread   all of it on a thread that ends before the process
//   UnloadProbe <library> twice    load, unload, load again, unload
//   UnloadProbe <library> stay     load, call the exports, end the process without unloading
//                                  (as many hosts do: the library's end runs at the exit)
//   UnloadProbe <library> scanner  as a plug-in scanner does, pinning nothing: load and unload
//                                  on the main thread, then again on a second thread, and exit
//   UnloadProbe <library> scan     load, the VST3 module entry, factory and exit, unload: no
//                                  library of a feature that a scan never uses may have been
//                                  mapped meanwhile (they are opened at their first use)
#include "tests/shell/TestHostSupport.h"
#include "tests/support/LoadedLibraryPins.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

using TExportFunction = bool (*)();

int LoadAndUnload(const char* path, bool callExports, bool unload = true, bool pin = true) {
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "dlopen failed: %s\n", dlerror());
    return 2;
  }
  if (pin) {
    TestEnvironment::PinSystemLibraries();
  }
  if (callExports) {
    for (const char* name : {"InitDll", "ExitDll"}) {
      auto function = reinterpret_cast<TExportFunction>(dlsym(library, name));
      if (!function || !function()) {
        std::fprintf(stderr, "%s is missing or failed\n", name);
        return 3;
      }
    }
  }
  if (unload && dlclose(library) != 0) {
    std::fprintf(stderr, "dlclose failed: %s\n", dlerror());
    return 4;
  }
  return 0;
}

// The loaded objects whose names hold one of the feature libraries' names.
std::string MappedFeatureLibraries() {
  std::string mapped;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* context) {
        static const char* const kFeatureLibraries[] = {
            "libcurl.so",     "libfreeimage.so", "libpng16.so", "libfreetype.so", "libfontconfig.so",
            "libX11.so",      "libX11-xcb.so",   "libXext.so",  "libXfixes.so",   "libXrandr.so",
            "libXcursor.so",  "libxkbcommon",    "libxml2.so",  "libsqlite3.so",  "libmd4c.so",
            "libavformat.so", "libavcodec.so"};
        const char* name = info->dlpi_name ? info->dlpi_name : "";
        for (const char* feature : kFeatureLibraries) {
          if (std::strstr(name, feature)) {
            *static_cast<std::string*>(context) += std::string(name) + " ";
          }
        }
        return 0;
      },
      &mapped);
  return mapped;
}

int LoadAsAScanAndUnload(const char* path) {
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "dlopen failed: %s\n", dlerror());
    return 2;
  }
  auto* entry = reinterpret_cast<bool (*)(void*)>(dlsym(library, "ModuleEntry"));
  auto* factory = reinterpret_cast<GetFactoryProc>(dlsym(library, "GetPluginFactory"));
  auto* exit = reinterpret_cast<bool (*)()>(dlsym(library, "ModuleExit"));
  if (!entry || !factory || !exit || !entry(library)) {
    std::fprintf(stderr, "the module entry is missing or failed\n");
    return 3;
  }
  if (Steinberg::IPluginFactory* made = factory()) {
    made->release();
  } else {
    std::fprintf(stderr, "the factory is missing\n");
    return 3;
  }
  const std::string mapped = MappedFeatureLibraries();
  if (!exit()) {
    std::fprintf(stderr, "the module exit failed\n");
    return 3;
  }
  if (dlclose(library) != 0) {
    std::fprintf(stderr, "dlclose failed: %s\n", dlerror());
    return 4;
  }
  if (!mapped.empty()) {
    std::fprintf(stderr, "a scan mapped libraries of features it does not use: %s\n", mapped.c_str());
    return 5;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: UnloadProbe <library> plain|calls|thread|twice|stay|scanner|scan\n");
    return 64;
  }
  const char* path = argv[1];
  const char* mode = argv[2];
  // The plug-in's user folders (its settings and log) in a home of the probe's own, removed at
  // the very end: after the library's own exit handlers, which were registered later.
  static const std::string home = test_host::MakeHostHome("/tmp/lumbo-unload-probe-XXXXXX", "-");
  std::atexit([] { test_host::RemoveHostHome(home); });
  if (std::strcmp(mode, "plain") == 0) {
    return LoadAndUnload(path, false);
  }
  if (std::strcmp(mode, "calls") == 0) {
    return LoadAndUnload(path, true);
  }
  if (std::strcmp(mode, "thread") == 0) {
    int result = -1;
    std::thread host([&] { result = LoadAndUnload(path, true); });
    host.join();
    return result;
  }
  if (std::strcmp(mode, "twice") == 0) {
    const int first = LoadAndUnload(path, true);
    return first != 0 ? first : LoadAndUnload(path, true);
  }
  if (std::strcmp(mode, "scanner") == 0) {
    int result = LoadAndUnload(path, false, true, false);
    if (result == 0) {
      std::thread scanner([&] { result = LoadAndUnload(path, false, true, false); });
      scanner.join();
    }
    return result;
  }
  if (std::strcmp(mode, "scan") == 0) {
    return LoadAsAScanAndUnload(path);
  }
  if (std::strcmp(mode, "stay") == 0) {
    return LoadAndUnload(path, true, false);
  }
  std::fprintf(stderr, "unknown mode %s\n", mode);
  return 64;
}
