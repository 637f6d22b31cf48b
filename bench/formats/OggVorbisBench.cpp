// Reading two minutes of Ogg Vorbis (stereo, 44100 Hz, written by libvorbisenc) into float
// buffers block by block, as the sample loaders do, against vorbisfile's own loop over the same
// file converting its 16-bit frames to floats (what the reader did when it decoded through
// vorbisfile). Opening alone is measured beside it: the reader passes over every page at
// opening, vorbisfile bisects for the length. The file is written once before the first run
// and read from the page cache.

#include "bench/support/BenchTemporaryFile.h"
#include "formats/audio/AudioStream.h"
#include "formats/audio/OggVorbisFile.h"
#include "tests/formats/VorbisPacketWriting.h"

#include <benchmark/benchmark.h>

#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kOggChannels = 2;
constexpr int kOggRate = 44100;
constexpr int64_t kOggFrames = int64_t{120} * kOggRate;

// A tone with hiss, so that the packets are of a usual size.
void WriteOggVorbisFile(const std::string& path) {
  uint32_t noise = 1;
  const std::vector<TVorbisPacket> packets =
      EncodeVorbisPackets(kOggRate, kOggChannels, kOggFrames, 0.4f, [&noise](int channel, int64_t frame) {
        noise = noise * 1103515245u + 12345u;
        const float hiss = (static_cast<float>((noise >> 16) & 0xFF) - 128.0f) / 4096.0f;
        return static_cast<float>((0.6 - 0.15 * channel) * std::sin(2 * M_PI * (220.0 + 111.0 * channel) * frame / kOggRate)) + hiss;
      });
  const std::vector<uint8_t> bytes = PageVorbisPackets(packets, 0);
  FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

const std::string& OggPath() {
  static const TBenchTemporaryFile file("ogg-bench", "tones.ogg");
  static const bool written = (WriteOggVorbisFile(file.Path()), true);
  (void)written;
  return file.Path();
}

void BM_ReadOggVorbisAsFloats(benchmark::State& state) {
  const TString path(OggPath().c_str(), TString::kEncodingUtf8);
  for (auto _ : state) {
    TPtr<TOggVorbisFile> ogg(new TOggVorbisFile());
    ogg->Open(path);
    TPtr<TAudioStream> stream = ogg->Stream();
    const int block = stream->PreferredBlockSize();
    std::vector<float> left(static_cast<std::size_t>(block));
    std::vector<float> right(static_cast<std::size_t>(block));
    float* buffers[2] = {left.data(), right.data()};
    for (int64_t start = 0; start < ogg->FrameCount(); start += block) {
      stream->ReadFloatFrames(TChannelBufferSet{buffers, kOggChannels},
                              static_cast<int>(std::min<int64_t>(block, ogg->FrameCount() - start)));
      benchmark::DoNotOptimize(left.data());
    }
    ogg->Close();
  }
  state.SetItemsProcessed(state.iterations() * kOggFrames);
}
BENCHMARK(BM_ReadOggVorbisAsFloats)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_VorbisfileReadsAsFloats(benchmark::State& state) {
  for (auto _ : state) {
    OggVorbis_File vorbis;
    if (ov_fopen(OggPath().c_str(), &vorbis) != 0) {
      state.SkipWithError("vorbisfile refused the file");
      return;
    }
    std::vector<int16_t> values(4096 * kOggChannels);
    std::vector<float> left(4096);
    std::vector<float> right(4096);
    int link = 0;
    long bytes = 0;
    while ((bytes = ov_read(&vorbis, reinterpret_cast<char*>(values.data()), static_cast<int>(values.size() * 2), 0, 2,
                            1, &link)) > 0) {
      const long frames = bytes / (2 * kOggChannels);
      for (long f = 0; f < frames; ++f) {
        left[static_cast<std::size_t>(f)] = values[static_cast<std::size_t>(2 * f)];
        right[static_cast<std::size_t>(f)] = values[static_cast<std::size_t>(2 * f + 1)];
      }
      benchmark::DoNotOptimize(left.data());
      benchmark::DoNotOptimize(right.data());
    }
    ov_clear(&vorbis);
  }
  state.SetItemsProcessed(state.iterations() * kOggFrames);
}
BENCHMARK(BM_VorbisfileReadsAsFloats)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_OpenOggVorbis(benchmark::State& state) {
  const TString path(OggPath().c_str(), TString::kEncodingUtf8);
  for (auto _ : state) {
    TPtr<TOggVorbisFile> ogg(new TOggVorbisFile());
    ogg->Open(path);
    benchmark::DoNotOptimize(ogg->FrameCount());
    ogg->Close();
  }
}
BENCHMARK(BM_OpenOggVorbis)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

void BM_VorbisfileOpens(benchmark::State& state) {
  for (auto _ : state) {
    OggVorbis_File vorbis;
    if (ov_fopen(OggPath().c_str(), &vorbis) != 0) {
      state.SkipWithError("vorbisfile refused the file");
      return;
    }
    benchmark::DoNotOptimize(ov_pcm_total(&vorbis, -1));
    ov_clear(&vorbis);
  }
}
BENCHMARK(BM_VorbisfileOpens)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
