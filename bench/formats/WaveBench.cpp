// Reading a 100 MB WAV file (16-bit stereo, 44100 Hz) into float buffers block by block, as the
// sample loaders do, against sox converting the same file to raw 32-bit floats (written to
// /dev/null, so that neither side pays for output). sox runs as a child process; its start-up
// is a few milliseconds of a run that takes hundreds. Both read the file from the page cache:
// it is written once before the first run.

#include "bench/support/BenchTemporaryFile.h"
#include "formats/audio/AudioStream.h"
#include "formats/audio/WaveFile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kChannels = 2;
constexpr int64_t kFrames = (100ll << 20) / (2 * kChannels);

const std::string& WavePath() {
  static const TBenchTemporaryFile file("wave-bench", "sine.wav");
  static const bool written = [] {
    TPtr<TWaveFile> wave(new TWaveFile());
    wave->Create(TString(file.Path().c_str(), TString::kEncodingUtf8), 44100, kSampleFormatInt16, kChannels);
    const int block = wave->Stream()->PreferredBlockSize();
    std::vector<float> left(static_cast<std::size_t>(block));
    std::vector<float> right(static_cast<std::size_t>(block));
    float* buffers[2] = {left.data(), right.data()};
    for (int64_t start = 0; start < kFrames; start += block) {
      const int count = static_cast<int>(std::min<int64_t>(block, kFrames - start));
      for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(start + i) / 44100.0;
        left[static_cast<std::size_t>(i)] = static_cast<float>(20000.0 * std::sin(2 * M_PI * 220.0 * t));
        right[static_cast<std::size_t>(i)] = static_cast<float>(15000.0 * std::sin(2 * M_PI * 331.0 * t));
      }
      wave->Stream()->WriteFloatFrames(TChannelBufferSet{buffers, kChannels}, count);
    }
    wave->Close();
    return true;
  }();
  (void)written;
  return file.Path();
}

void BM_ReadWaveAsFloats(benchmark::State& state) {
  const TString path(WavePath().c_str(), TString::kEncodingUtf8);
  for (auto _ : state) {
    TPtr<TWaveFile> wave(new TWaveFile());
    wave->Open(path);
    TPtr<TAudioStream> stream = wave->Stream();
    const int block = stream->PreferredBlockSize();
    std::vector<float> left(static_cast<std::size_t>(block));
    std::vector<float> right(static_cast<std::size_t>(block));
    float* buffers[2] = {left.data(), right.data()};
    for (int64_t start = 0; start < wave->FrameCount(); start += block) {
      stream->ReadFloatFrames(TChannelBufferSet{buffers, kChannels},
                              static_cast<int>(std::min<int64_t>(block, wave->FrameCount() - start)));
      benchmark::DoNotOptimize(left.data());
    }
    wave->Close();
  }
  state.SetBytesProcessed(state.iterations() * kFrames * 2 * kChannels);
}
BENCHMARK(BM_ReadWaveAsFloats)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SoxConvertToRawFloats(benchmark::State& state) {
  const std::string path = WavePath();
  if (::access("/usr/bin/sox", X_OK) != 0) {
    state.SkipWithError("sox is not installed");
    return;
  }
  for (auto _ : state) {
    std::vector<std::string> arguments = {"sox", "-D", path, "-t", "raw", "-e", "floating-point", "-b", "32",
                                          "/dev/null"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
      argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawn(&child, "/usr/bin/sox", nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("sox could not be started");
      return;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("sox failed");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * kFrames * 2 * kChannels);
}
BENCHMARK(BM_SoxConvertToRawFloats)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
