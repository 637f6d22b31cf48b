// What a host's scan pays for the plug-in library: dlopen (mapping the library and what it
// needs, relocating, running the static initialisers and the load table), the VST3 module
// entry and the factory, then the module exit and dlclose; against the same steps on a shared
// object with the same entry points and nothing behind them, in the same run.
//
// Each load runs in a child forked for it, as a scanner process loads the library afresh: some
// of what the library needs stays mapped after dlclose, and a second load in one process would
// not pay for it again. The fork and the wait are in both arms. This program links none of the
// product's layers, for the same reason.

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#ifndef LUMBO_LOAD_BENCH_PLUGIN
#define LUMBO_LOAD_BENCH_PLUGIN ""
#endif
#ifndef LUMBO_LOAD_BENCH_TRIVIAL
#define LUMBO_LOAD_BENCH_TRIVIAL ""
#endif
#ifndef LUMBO_LOAD_BENCH_RESOURCE_DIR
#define LUMBO_LOAD_BENCH_RESOURCE_DIR ""
#endif

// The factory's own release, through its interface's third slot (queryInterface, addRef,
// release), without the SDK's headers in a program that links none of the product. Outside
// the file's namespace: a class with no overrider anywhere in the program could otherwise be
// devirtualised into a pure call.
struct TLoadBenchUnknown {
  virtual int QueryInterface(const char*, void**) = 0;
  virtual unsigned AddRef() = 0;
  virtual unsigned Release() = 0;
};

namespace {

// One load, entry, exit and unload; false with the reason when a step failed.
bool LoadEnterAndUnload(const char* path, std::string& failure) {
  void* library = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* error = ::dlerror();
    failure = error ? error : path;
    return false;
  }
  auto* entry = reinterpret_cast<bool (*)(void*)>(::dlsym(library, "ModuleEntry"));
  auto* factory = reinterpret_cast<void* (*)()>(::dlsym(library, "GetPluginFactory"));
  auto* exit = reinterpret_cast<bool (*)()>(::dlsym(library, "ModuleExit"));
  bool complete = entry && factory && exit && entry(library);
  if (complete) {
    void* made = factory();
    benchmark::DoNotOptimize(made);
    if (made) {
      static_cast<TLoadBenchUnknown*>(made)->Release();
    }
    complete = exit();
  }
  ::dlclose(library);
  if (!complete) {
    failure = "an entry point is missing or failed";
  }
  return complete;
}

// The load in a fresh child; false when it failed (the child has said why on its error output).
bool LoadInChild(const char* path) {
  const pid_t child = ::fork();
  if (child == 0) {
    std::string failure;
    const bool loaded = LoadEnterAndUnload(path, failure);
    if (!loaded) {
      std::fprintf(stderr, "loading %s: %s\n", path, failure.c_str());
    }
    std::_Exit(loaded ? 0 : 1);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void RunLoadBench(benchmark::State& state, const char* path) {
  ::setenv("LUMBO_RESOURCE_DIR", LUMBO_LOAD_BENCH_RESOURCE_DIR, 1);
  for (auto _ : state) {
    if (!LoadInChild(path)) {
      state.SkipWithError("the library did not load, enter and unload");
      break;
    }
  }
}

void BM_LibraryLoad_Plugin(benchmark::State& state) { RunLoadBench(state, LUMBO_LOAD_BENCH_PLUGIN); }
void BM_LibraryLoad_TrivialLibrary(benchmark::State& state) { RunLoadBench(state, LUMBO_LOAD_BENCH_TRIVIAL); }

}  // namespace

BENCHMARK(BM_LibraryLoad_TrivialLibrary)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibraryLoad_Plugin)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
