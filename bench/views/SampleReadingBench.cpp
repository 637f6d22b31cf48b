// Reading 60 s of 16-bit mono data at 44100 Hz into a sample: as headerless raw data (one
// frame at a time, with the conversion of each raw form) against the same frames as a WAV
// file (block by block through the audio file reader), in the same run. Both reads run on the
// benchmark's GUI thread, where the reads neither throttle nor pause; status texts of
// information are dropped.
//
//   BM_ReadRawSampleFile: ReadRawSampleFile of the 5292000-byte raw file
//   BM_ReadWaveSampleFile: ReadSampleFile of the same frames as a WAV file

#include "base/desktop/MessageBoxes.h"
#include "bench/model/ModelBenchFramework.h"
#include "bench/support/BenchTemporaryFile.h"
#include "formats/audio/AudioStream.h"
#include "formats/audio/WaveFile.h"
#include "formats/documents/RawSampleImportPrefs.h"
#include "formats/documents/WavImportPrefs.h"
#include "model/instrument/Sample.h"
#include "views/files/SampleReading.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <vector>

namespace {

constexpr int kReadBenchRate = 44100;
constexpr int64_t kReadBenchFrames = 60 * kReadBenchRate;

struct TReadBenchFiles {
  TBenchTemporaryFile mRaw{"sample-reading-bench", "data.bin"};
  TBenchTemporaryFile mWave{"sample-reading-bench", "data.wav"};
};

const TReadBenchFiles& ReadBenchFiles() {
  static const TReadBenchFiles files;
  static const bool written = [] {
    std::vector<int16_t> frames(static_cast<std::size_t>(kReadBenchFrames));
    std::vector<float> floats(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
      frames[i] = static_cast<int16_t>(20000.0 * std::sin(2 * M_PI * 220.0 * static_cast<double>(i) / kReadBenchRate));
      floats[i] = frames[i];
    }
    std::ofstream(files.mRaw.Path(), std::ios::binary)
        .write(reinterpret_cast<const char*>(frames.data()), static_cast<std::streamsize>(frames.size() * 2));
    TPtr<TWaveFile> wave(new TWaveFile());
    wave->Create(TString(files.mWave.Path().c_str(), TString::kEncodingUtf8), kReadBenchRate, kSampleFormatInt16, 1);
    float* channels[] = {floats.data()};
    wave->Stream()->WriteFloatFrames({channels, 1}, static_cast<int>(kReadBenchFrames));
    wave->Close();
    return true;
  }();
  (void)written;
  return files;
}

// A job reading the file into a sample of its own.
TSampleLoadJob ReadBenchJob(const std::string& path, int type) {
  TSampleLoadJob job;
  const std::size_t slash = path.rfind('/');
  job.mFolder = TDirectory(TString(path.substr(0, slash + 1).c_str(), TString::kEncodingUtf8));
  job.mFileName = TString(path.substr(slash + 1).c_str(), TString::kEncodingUtf8);
  job.mSample = TPtr<TSample>(new TSample());
  job.mCounters = TPtr<TSampleLoadCounters>(new TSampleLoadCounters());
  job.mSampleFileType = type;
  job.mWavImportPrefs = TPtr<TWavImportPrefs>(new TWavImportPrefs());
  job.mWavImportPrefs->mAutoGuessBeatSync = false;
  job.mRawImportPrefs = TPtr<TRawSampleImportPrefs>(new TRawSampleImportPrefs());
  return job;
}

void BM_ReadRawSampleFile(benchmark::State& state) {
  StartModelBenchFramework();
  const TScopedInfoSuppression quiet;
  const std::string& path = ReadBenchFiles().mRaw.Path();
  for (auto _ : state) {
    TSampleLoadJob job = ReadBenchJob(path, 1);
    if (!ReadRawSampleFile(job) || job.mSample->FrameCount() != kReadBenchFrames) {
      state.SkipWithError("the raw read failed");
      break;
    }
    benchmark::DoNotOptimize(job.mSample->ChannelData(0)[kReadBenchFrames - 1]);
  }
}

void BM_ReadWaveSampleFile(benchmark::State& state) {
  StartModelBenchFramework();
  const TScopedInfoSuppression quiet;
  const std::string& path = ReadBenchFiles().mWave.Path();
  for (auto _ : state) {
    TSampleLoadJob job = ReadBenchJob(path, 0);
    if (!ReadSampleFile(job) || job.mSample->FrameCount() != kReadBenchFrames) {
      state.SkipWithError("the WAV read failed");
      break;
    }
    benchmark::DoNotOptimize(job.mSample->ChannelData(0)[kReadBenchFrames - 1]);
  }
}

BENCHMARK(BM_ReadRawSampleFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWaveSampleFile)->Unit(benchmark::kMillisecond);

}  // namespace
