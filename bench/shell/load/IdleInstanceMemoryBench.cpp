// What one idle instance keeps resident, in a fresh process as a host has it: the plug-in
// library loaded, one instance made through the VST 2.4 entry, opened, at 48 kHz and 256 frames,
// its mains on, no editor. The child's mappings are summed by kind from /proc/self/smaps and
// reported as counters (kB), beside the same child with the trivial library loaded instead:
// the plug-in's code (its own mappings), the other libraries it brought, the fonts and the
// skin's other files mapped from the resources, other mapped files, the heap, and anonymous
// mappings (large ones separately: the note column pool, the DSP tables, the library's static
// data with the emergency reserve, the script engine's arena and thread stacks sit there).
// Beside them the child's times, as a small host sees them: the library's load (dlopen) and the
// first instance made (the entry, effOpen, the rate and block size, mains on).

#include "hosting/vst2/Vst2Interface.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

// The paths come from the target's definitions (bench/shell/CMakeLists.txt).

namespace {

enum EResidentKind { kResidentPlugin, kResidentLibraries, kResidentFonts, kResidentSkin, kResidentFiles, kResidentHeap,
                     kResidentAnonymous, kResidentLargeAnonymous, kResidentTotal, kResidentKindCount };
constexpr const char* kResidentKindNames[kResidentKindCount] = {
    "plugin_code_kB", "other_libraries_kB", "fonts_kB", "skin_kB", "mapped_files_kB", "heap_kB", "anonymous_kB",
    "large_anonymous_kB", "total_kB"};

bool EndsWith(const std::string& text, const char* end) {
  const std::size_t length = std::strlen(end);
  return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}
constexpr long kLargeMappingBytes = 1L << 20;
using TResident = std::array<long, kResidentKindCount>;

// What a child measured: the resident kinds and its times in milliseconds.
struct TChildMeasure {
  TResident mResident{};
  double mLoadMilliseconds = 0.0;
  double mInstanceMilliseconds = 0.0;
};

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

VstIntPtr MemoryBenchHost(AEffect*, int32_t opcode, int32_t, VstIntPtr, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

TResident ReadResident(const std::string& pluginPath, const std::string& resourceDir) {
  TResident resident{};
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  int kind = kResidentAnonymous;
  while (std::getline(smaps, line)) {
    unsigned long begin = 0;
    unsigned long end = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx ", &begin, &end) == 2 && line.find(' ') != std::string::npos &&
        line.find(':') > line.find(' ')) {
      std::istringstream fields(line);
      std::string range, perms, offset, device, inode, path;
      fields >> range >> perms >> offset >> device >> inode;
      std::getline(fields >> std::ws, path);
      if (path.empty()) {
        kind = long(end - begin) >= kLargeMappingBytes ? kResidentLargeAnonymous : kResidentAnonymous;
      } else if (path == pluginPath) {
        kind = kResidentPlugin;
      } else if (path == "[heap]") {
        kind = kResidentHeap;
      } else if (path[0] == '[') {
        kind = kResidentAnonymous;
      } else if (path.find(".so") != std::string::npos) {
        kind = kResidentLibraries;
      } else if (EndsWith(path, ".ttf") || EndsWith(path, ".otf")) {
        kind = kResidentFonts;
      } else if (path.rfind(resourceDir, 0) == 0) {
        kind = kResidentSkin;
      } else {
        kind = kResidentFiles;
      }
    } else if (line.rfind("Rss:", 0) == 0) {
      const long kilobytes = std::strtol(line.c_str() + 4, nullptr, 10);
      resident[kind] += kilobytes;
      resident[kResidentTotal] += kilobytes;
    }
  }
  return resident;
}

// In the child: the library loaded and, with an entry, one idle instance; the mappings' sums.
bool MeasureInChild(const char* path, bool instance, TChildMeasure& measure) {
  const auto loadStart = std::chrono::steady_clock::now();
  void* library = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
  measure.mLoadMilliseconds = MillisecondsSince(loadStart);
  if (!library) {
    return false;
  }
  AEffect* effect = nullptr;
  if (instance) {
    const auto instanceStart = std::chrono::steady_clock::now();
    auto* entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(::dlsym(library, "VSTPluginMain"));
    effect = entry ? entry(&MemoryBenchHost) : nullptr;
    if (!effect) {
      return false;
    }
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    effect->dispatcher(effect, effSetBlockSize, 0, 256, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    measure.mInstanceMilliseconds = MillisecondsSince(instanceStart);
  }
  char real[4096];
  char resources[4096];
  const std::string plugin = ::realpath(path, real) ? real : path;
  measure.mResident = ReadResident(plugin, ::realpath(LUMBO_LOAD_BENCH_RESOURCE_DIR, resources) ? resources
                                                                                        : LUMBO_LOAD_BENCH_RESOURCE_DIR);
  if (effect) {
    effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
  }
  ::dlclose(library);
  return true;
}

void RunMemoryBench(benchmark::State& state, const char* path, bool instance) {
  char folder[] = "/tmp/lumbo-memory-bench-XXXXXX";
  const std::string home = ::mkdtemp(folder) ? folder : "/tmp";
  ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  ::setenv("LUMBO_RESOURCE_DIR", LUMBO_LOAD_BENCH_RESOURCE_DIR, 1);
  TChildMeasure measure{};
  for (auto _ : state) {
    int channel[2];
    if (::pipe(channel) != 0) {
      state.SkipWithError("no pipe");
      break;
    }
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(channel[0]);
      TChildMeasure measured{};
      const bool done = MeasureInChild(path, instance, measured);
      const bool written = done && ::write(channel[1], &measured, sizeof(measured)) == ssize_t(sizeof(measured));
      std::_Exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    const bool read = child > 0 && ::read(channel[0], &measure, sizeof(measure)) == ssize_t(sizeof(measure));
    ::close(channel[0]);
    int status = 0;
    if (child <= 0 || ::waitpid(child, &status, 0) != child || !read) {
      state.SkipWithError("the child did not measure");
      break;
    }
  }
  for (int kind = 0; kind < kResidentKindCount; ++kind) {
    state.counters[kResidentKindNames[kind]] = double(measure.mResident[kind]);
  }
  state.counters["load_ms"] = measure.mLoadMilliseconds;
  state.counters["first_instance_ms"] = measure.mInstanceMilliseconds;
}

void BM_IdleInstanceResident_TrivialLibrary(benchmark::State& state) {
  RunMemoryBench(state, LUMBO_LOAD_BENCH_TRIVIAL, false);
}
void BM_IdleInstanceResident_Plugin(benchmark::State& state) { RunMemoryBench(state, LUMBO_LOAD_BENCH_PLUGIN, true); }

}  // namespace

BENCHMARK(BM_IdleInstanceResident_TrivialLibrary)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IdleInstanceResident_Plugin)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
