// What an instrument of 100 MiB of 16-bit sample data costs in memory when a host loads it into
// a fresh instance (effSetChunk) at 48 kHz and 256 frames, its mains on: the resident memory at
// rest after the load and the peak during it, as ratios to the sample data. The baseline is the
// same instance idle before the load; the peak counts above the idle instance holding the
// host's chunk (the host's own copy is the host's), the rest above the idle instance once the
// host let its chunk go. The chunk is made once by another instance from a sample of pseudo-
// random 16-bit values (a compressor finds little to take out, as in a recorded instrument);
// every measurement runs in a fresh child process, so that no earlier allocation is reused.

#include "base/globals/GlobalStorage.h"
#include "base/threads/ThreadManager.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "shell/instance/LumboPluginDocument.h"
#include "shell/vst2/VstEntry.h"
#include "shell/vst2/VstPluginShell.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef LUMBO_BENCH_RESOURCE_DIR
#define LUMBO_BENCH_RESOURCE_DIR ""
#endif

namespace {

constexpr unsigned kStateBenchChannels = 2;
constexpr int64_t kStateBenchDataBytes = 100LL << 20;
constexpr unsigned kStateBenchFrames = unsigned(kStateBenchDataBytes / (2 * kStateBenchChannels));

VstIntPtr StateBenchHost(AEffect*, int32_t opcode, int32_t, VstIntPtr, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
long StateBenchStatusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':') {
      return std::strtol(line.c_str() + length + 1, nullptr, 10);
    }
  }
  return -1;
}

// The peak so far starts again from the current resident size.
bool StateBenchResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return bool(clear);
}

// An instance as a host makes it: its own settings folders, opened, 48 kHz, 256 frames, mains on.
AEffect* StateBenchInstance(const std::string& home) {
  std::filesystem::create_directories(home + "/config");
  ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  ::setenv("LUMBO_RESOURCE_DIR", LUMBO_BENCH_RESOURCE_DIR, 1);
  AEffect* effect = Vst2PluginMain(&StateBenchHost);
  if (effect) {
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    effect->dispatcher(effect, effSetBlockSize, 0, 256, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
  }
  return effect;
}

TKorvaneInstrument* StateBenchInstrument(AEffect* effect) {
  auto* shell = static_cast<TVstPluginShell*>(AudioEffect::FromAeffect(effect));
  return static_cast<TLumboPluginDocument*>(shell->Document())->Instrument();
}

// In a child: an instrument of the sample data, saved as the host saves it, into `path`.
bool StateBenchWriteChunk(const std::string& home, const std::string& path) {
  AEffect* effect = StateBenchInstance(home);
  if (!effect) {
    return false;
  }
  auto* shell = static_cast<TVstPluginShell*>(AudioEffect::FromAeffect(effect));
  {
    const TGlobalStorageScope scope(shell->GlobalStorageIndex());
    const TScopedThreadRole gui(kThreadRoleGui);
    TKorvaneInstrument* instrument = StateBenchInstrument(effect);
    TInstrumentSampleGenerator& generator = instrument->SampleGenerator();
    TSample* sample = generator.InsertSample(0);
    if (!sample || !sample->CreateSampleBuffer(kStateBenchFrames, kStateBenchChannels, 16, 44100)) {
      return false;
    }
    uint32_t noise = 12345u;
    for (unsigned channel = 0; channel < kStateBenchChannels; ++channel) {
      float* data = sample->ChannelData(int(channel));
      for (unsigned frame = 0; frame < kStateBenchFrames; ++frame) {
        noise = noise * 1664525u + 1013904223u;
        data[frame] = float(int(noise >> 16) - 32768);
      }
    }
  }
  void* chunk = nullptr;
  const VstIntPtr size = effect->dispatcher(effect, effGetChunk, 0, 0, &chunk, 0.0f);
  if (size <= 0 || !chunk) {
    return false;
  }
  std::ofstream(path, std::ios::binary).write(static_cast<const char*>(chunk), std::streamsize(size));
  return std::filesystem::file_size(path) == uintmax_t(size);
}

struct TStateBenchMeasure {
  long mIdleKilobytes = 0;
  long mHeldChunkKilobytes = 0;
  long mPeakKilobytes = 0;
  long mRestKilobytes = 0;
  int64_t mLoadedFrames = 0;
  int64_t mChunkBytes = 0;
};

// In a child: a fresh instance loads the chunk.
bool StateBenchLoadChunk(const std::string& home, const std::string& path, TStateBenchMeasure& measure) {
  AEffect* effect = StateBenchInstance(home);
  if (!effect) {
    return false;
  }
  measure.mIdleKilobytes = StateBenchStatusKilobytes("VmRSS");
  std::vector<char> chunk;
  {
    std::ifstream file(path, std::ios::binary);
    chunk.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  measure.mChunkBytes = int64_t(chunk.size());
  measure.mHeldChunkKilobytes = StateBenchStatusKilobytes("VmRSS");
  if (!StateBenchResetPeak()) {
    return false;
  }
  effect->dispatcher(effect, effSetChunk, 0, VstIntPtr(chunk.size()), chunk.data(), 0.0f);
  measure.mPeakKilobytes = StateBenchStatusKilobytes("VmHWM");
  chunk.clear();
  chunk.shrink_to_fit();
  measure.mRestKilobytes = StateBenchStatusKilobytes("VmRSS");
  auto* shell = static_cast<TVstPluginShell*>(AudioEffect::FromAeffect(effect));
  const TGlobalStorageScope scope(shell->GlobalStorageIndex());
  const TScopedThreadRole gui(kThreadRoleGui);
  TKorvaneInstrument* instrument = StateBenchInstrument(effect);
  TInstrumentSampleGenerator& generator = instrument->SampleGenerator();
  for (int index = 0; index < generator.Samples().Count(); ++index) {
    measure.mLoadedFrames += generator.Samples().At(index)->FrameCount();
  }
  return true;
}

// Runs `work` in a fresh child and reads back what it measured.
template <class TResult, class TWork>
bool StateBenchInChild(TResult& result, TWork work) {
  int channel[2];
  if (::pipe(channel) != 0) {
    return false;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    TResult measured{};
    const bool done = work(measured);
    const bool written = done && ::write(channel[1], &measured, sizeof(measured)) == ssize_t(sizeof(measured));
    std::_Exit(written ? 0 : 1);
  }
  ::close(channel[1]);
  const bool read = child > 0 && ::read(channel[0], &result, sizeof(result)) == ssize_t(sizeof(result));
  ::close(channel[0]);
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && read && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

void BM_InstrumentStateMemory_100MiB16Bit(benchmark::State& state) {
  char folder[] = "/tmp/lumbo-state-memory-bench-XXXXXX";
  if (!::mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string home = folder;
  const std::string path = home + "/instrument.chunk";
  bool written = false;
  if (!StateBenchInChild(written, [&](bool& done) { return done = StateBenchWriteChunk(home + "/writer", path); })) {
    state.SkipWithError("the instrument could not be saved");
    std::filesystem::remove_all(home);
    return;
  }
  TStateBenchMeasure measure;
  int run = 0;
  for (auto _ : state) {
    const std::string runHome = home + "/load" + std::to_string(run++);
    if (!StateBenchInChild(measure, [&](TStateBenchMeasure& out) { return StateBenchLoadChunk(runHome, path, out); })) {
      state.SkipWithError("the child did not measure");
      break;
    }
    if (measure.mLoadedFrames != int64_t(kStateBenchFrames)) {
      state.SkipWithError("the instrument was not loaded whole");
      break;
    }
  }
  std::filesystem::remove_all(home);
  const double dataKilobytes = double(kStateBenchDataBytes) / 1024.0;
  state.counters["data_MiB"] = double(kStateBenchDataBytes) / double(1 << 20);
  state.counters["chunk_MiB"] = double(measure.mChunkBytes) / double(1 << 20);
  state.counters["idle_MiB"] = double(measure.mIdleKilobytes) / 1024.0;
  state.counters["rest_ratio"] = double(measure.mRestKilobytes - measure.mIdleKilobytes) / dataKilobytes;
  state.counters["peak_ratio"] = double(measure.mPeakKilobytes - measure.mHeldChunkKilobytes) / dataKilobytes;
  state.counters["peak_with_host_chunk_ratio"] = double(measure.mPeakKilobytes - measure.mIdleKilobytes) / dataKilobytes;
}

}  // namespace

BENCHMARK(BM_InstrumentStateMemory_100MiB16Bit)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
