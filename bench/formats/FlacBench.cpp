// Reading 100 MiB of FLAC (16-bit stereo, 44100 Hz) into float buffers block by block, as the
// sample loaders do, against libFLAC's own decoder loop over the same file converting each
// decoded block to floats in its write callback (the least a reader of floats can do). Reads
// of the file's block size and of an odd size (1000 frames, which cuts blocks) are measured.
// The file is written once before the first run and read from the page cache.

#include "bench/support/BenchTemporaryFile.h"
#include "formats/audio/AudioStream.h"
#include "formats/audio/FlacFile.h"

#include <benchmark/benchmark.h>

#include <FLAC/stream_decoder.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Times two ways of turning one FLAC file into floats and reports both as bytes per second of
// decoded 16-bit audio. FlacPath makes the file on its first call, and both benchmarks call it
// ahead of their timed loops, so the writing is not measured. One benchmark pulls blocks through
// the audio stream; the other lets libFLAC push blocks into BareFlacWrite, which finds its buffers
// through the context pointer. Both open and close the file and allocate their float buffers
// within each iteration, so these costs count on both sides.
constexpr int kFlacChannels = 2;
// 104857600 bytes at 4 bytes a frame give 26214400 frames, a little under ten minutes.
constexpr int64_t kFlacFrames = (100ll << 20) / (2 * kFlacChannels);

const std::string& FlacPath() {
  static const TBenchTemporaryFile file("flac-bench", "tones.flac");
  // A static initialiser runs once, so later calls return the same path without writing again. It
  // must follow the static file, whose path it uses.
  static const bool written = [] {
    TPtr<TFlacFile> flac(new TFlacFile());
    flac->Create(TString(file.Path().c_str(), TString::kEncodingUtf8), 44100, kSampleFormatInt16, kFlacChannels);
    const int block = flac->Stream()->PreferredBlockSize();
    std::vector<float> left(static_cast<std::size_t>(block));
    std::vector<float> right(static_cast<std::size_t>(block));
    float* buffers[2] = {left.data(), right.data()};
    uint32_t noise = 1;
    for (int64_t start = 0; start < kFlacFrames; start += block) {
      const int count = static_cast<int>(std::min<int64_t>(block, kFlacFrames - start));
      for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(start + i) / 44100.0;
        noise = noise * 1103515245u + 12345u;
        // Hiss lies between -128 and 127. Samples are on the 16-bit scale, not -1 to 1, and the
        // loudest sum, about 20127, stays below 32767.
        const float hiss = static_cast<float>((noise >> 16) & 0xFF) - 128.0f;
        left[static_cast<std::size_t>(i)] = static_cast<float>(20000.0 * std::sin(2 * M_PI * 220.0 * t)) + hiss;
        right[static_cast<std::size_t>(i)] = static_cast<float>(15000.0 * std::sin(2 * M_PI * 331.0 * t)) - hiss;
      }
      flac->Stream()->WriteFloatFrames(TChannelBufferSet{buffers, kFlacChannels}, count);
    }
    flac->Close();
    return true;
  }();
  (void)written;
  return file.Path();
}

void BM_ReadFlacAsFloats(benchmark::State& state) {
  const TString path(FlacPath().c_str(), TString::kEncodingUtf8);
  for (auto _ : state) {
    TPtr<TFlacFile> flac(new TFlacFile());
    flac->Open(path);
    TPtr<TAudioStream> stream = flac->Stream();
    // Argument 0 selects the stream's preferred size; a positive argument is the block size
    // itself.
    const int block = state.range(0) > 0 ? static_cast<int>(state.range(0)) : stream->PreferredBlockSize();
    std::vector<float> left(static_cast<std::size_t>(block));
    std::vector<float> right(static_cast<std::size_t>(block));
    float* buffers[2] = {left.data(), right.data()};
    // With blocks of 1000 the last one starts at frame 26214000 and is cut to 400 frames.
    for (int64_t start = 0; start < flac->FrameCount(); start += block) {
      stream->ReadFloatFrames(TChannelBufferSet{buffers, kFlacChannels},
                              static_cast<int>(std::min<int64_t>(block, flac->FrameCount() - start)));
      benchmark::DoNotOptimize(left.data());
    }
    flac->Close();
  }
  // Bytes are counted as 16-bit PCM (2 bytes by 2 channels), neither as compressed bytes nor as
  // floats, so both benchmarks' rates compare directly.
  state.SetBytesProcessed(state.iterations() * kFlacFrames * 2 * kFlacChannels);
}
BENCHMARK(BM_ReadFlacAsFloats)
    ->Arg(0)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

struct TBareFlacReader {
  std::vector<float> mLeft;
  std::vector<float> mRight;
};

FLAC__StreamDecoderWriteStatus BareFlacWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                             const FLAC__int32* const buffer[], void* context) {
  auto* reader = static_cast<TBareFlacReader*>(context);
  const unsigned frames = frame->header.blocksize;
  // Both vectors grow together, so testing one suffices; they never shrink within a pass.
  if (reader->mLeft.size() < frames) {
    reader->mLeft.resize(frames);
    reader->mRight.resize(frames);
  }
  for (unsigned i = 0; i < frames; ++i) {
    // libFLAC delivers each sample as a signed 32-bit integer; for a 16-bit file the narrowing
    // loses nothing.
    reader->mLeft[i] = static_cast<float>(static_cast<int16_t>(buffer[0][i]));
    reader->mRight[i] = static_cast<float>(static_cast<int16_t>(buffer[1][i]));
  }
  benchmark::DoNotOptimize(reader->mLeft.data());
  return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// libFLAC refuses to initialise without an error callback.
void BareFlacError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

void BM_LibFlacDecodeLoop(benchmark::State& state) {
  const std::string path = FlacPath();
  for (auto _ : state) {
    TBareFlacReader reader;
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    if (FLAC__stream_decoder_init_file(decoder, path.c_str(), &BareFlacWrite, nullptr, &BareFlacError, &reader) !=
        FLAC__STREAM_DECODER_INIT_STATUS_OK) {
      state.SkipWithError("libFLAC refused the file");
      FLAC__stream_decoder_delete(decoder);
      return;
    }
    // Runs the whole decode on this thread, calling BareFlacWrite once per decoded block, so
    // reader need only outlive this iteration.
    FLAC__stream_decoder_process_until_end_of_stream(decoder);
    FLAC__stream_decoder_finish(decoder);
    FLAC__stream_decoder_delete(decoder);
  }
  state.SetBytesProcessed(state.iterations() * kFlacFrames * 2 * kFlacChannels);
}
BENCHMARK(BM_LibFlacDecodeLoop)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
