// Deflate and inflate through a zip archive entry against zlib called directly on the same
// data with the same settings (raw deflate, window bits -15, memory level 8, 16384-byte
// output buffer, written to a file of the same folder). The ratio of the two is the cost of
// the archive's own bookkeeping (CRC, buffering, file stream).

#include "formats/zip/ZipArchive.h"

#include "bench/support/BenchTemporaryFile.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>


namespace {

// Compresses and decompresses the same 16 MiB in memory by two roads and reports each as bytes of
// uncompressed data per second. SampleData builds the input once and every benchmark shares it.
// The two deflate helpers hand it over in equal slices at the same level, so their times can be
// set side by side. The inflate benchmarks use those helpers first to write their own input file,
// ahead of the timed loop, then read it back into an output buffer of the same size.
constexpr std::size_t kDataSize = 16u << 20;
constexpr int kLevel = 6;

// 16-bit stereo sample data, a chord with a little noise: what document archives hold when
// they keep WAV data.
const std::vector<uint8_t>& SampleData() {
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> bytes(kDataSize);
    uint32_t noise = 1;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      noise = noise * 1103515245u + 12345u;
      // Four bytes make one stereo frame, so i / 4 gives both channels the same time: bytes 0 to 3
      // are at t = 0, bytes 4 to 7 at 1/44100 s. The channels differ only by their noise.
      const double t = static_cast<double>(i / 4) / 44100.0;
      const double value = 8000.0 * std::sin(2 * M_PI * 220 * t) + 4000.0 * std::sin(2 * M_PI * 330 * t) +
                           static_cast<double>((noise >> 16) & 0xFF) - 128.0;
      // The sum stays within about 12128 either way, so the cast to 16 bits cannot overflow.
      const int16_t sample = static_cast<int16_t>(value);
      // Low byte first, as in WAV data: 258 is stored as 2, 1.
      bytes[i] = static_cast<uint8_t>(sample);
      bytes[i + 1] = static_cast<uint8_t>(sample >> 8);
    }
    return bytes;
  }();
  return data;
}

TString Path(const std::string& path) { return TString(path.c_str(), TString::kEncodingUtf8); }

void DeflateWithZlib(const std::vector<uint8_t>& data, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  z_stream stream{};
  // Negative window bits ask for raw deflate, with no zlib header or checksum trailer. That is why
  // the CRC is computed separately below.
  deflateInit2(&stream, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::vector<uint8_t> output(16384);
  uint32_t crc = 0;
  // 16777216 bytes make 256 slices of 65535 and a last one of 256.
  for (std::size_t offset = 0; offset < data.size(); offset += 65535) {
    const uInt count = static_cast<uInt>(std::min<std::size_t>(65535, data.size() - offset));
    crc = static_cast<uint32_t>(crc32(crc, data.data() + offset, count));
    stream.next_in = const_cast<Bytef*>(data.data() + offset);
    stream.avail_in = count;
    // Only the last slice may finish the stream; finishing earlier would end it before the
    // remaining data.
    const int flush = offset + count == data.size() ? Z_FINISH : Z_NO_FLUSH;
    int result;
    do {
      stream.next_out = output.data();
      stream.avail_out = static_cast<uInt>(output.size());
      result = deflate(&stream, flush);
      std::fwrite(output.data(), 1, output.size() - stream.avail_out, file);
    } while (stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
  }
  deflateEnd(&stream);
  benchmark::DoNotOptimize(crc);
  std::fclose(file);
}

// Entry data goes between BeginEntry and EndEntry, and the archive is closed last. The slices
// match those of DeflateWithZlib.
void DeflateWithArchive(const std::vector<uint8_t>& data, const std::string& path) {
  TZipArchive archive(Path(path));
  archive.Open(TZipArchive::kModeCreate);
  TZipEntryRecord record;
  record.SetName(TString(u"Sample.raw"));
  archive.BeginEntry(record, kLevel, TString());
  for (std::size_t offset = 0; offset < data.size(); offset += 65535) {
    archive.WriteEntryData(data.data() + offset, std::min<std::size_t>(65535, data.size() - offset));
  }
  archive.EndEntry();
  archive.Close();
}

void BM_DeflateZlibDirect(benchmark::State& state) {
  const TBenchTemporaryFile file("zip-bench", "direct.raw");
  const std::string& path = file.Path();
  for (auto _ : state) {
    DeflateWithZlib(SampleData(), path);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kDataSize));
}
BENCHMARK(BM_DeflateZlibDirect)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_DeflateZipArchive(benchmark::State& state) {
  const TBenchTemporaryFile file("zip-bench", "archive.zip");
  const std::string& path = file.Path();
  for (auto _ : state) {
    DeflateWithArchive(SampleData(), path);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kDataSize));
}
BENCHMARK(BM_DeflateZipArchive)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_InflateZlibDirect(benchmark::State& state) {
  const TBenchTemporaryFile file("zip-bench", "inflate-direct.raw");
  const std::string& path = file.Path();
  DeflateWithZlib(SampleData(), path);
  std::vector<uint8_t> input(16384);
  std::vector<uint8_t> output(65535);
  for (auto _ : state) {
    // This handle hides the outer temporary file of the same name; path still refers to the outer
    // one. Opening and closing are part of each timed pass.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    z_stream stream{};
    // Must match the raw format DeflateWithZlib wrote; positive window bits would expect a zlib
    // header.
    inflateInit2(&stream, -MAX_WBITS);
    uint32_t crc = 0;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
      // Refill only once the input is used up: inflate can stop on a full output buffer with input
      // left over, and reading then would overwrite it.
      if (stream.avail_in == 0) {
        stream.avail_in = static_cast<uInt>(std::fread(input.data(), 1, input.size(), file));
        stream.next_in = input.data();
        if (stream.avail_in == 0) {
          break;
        }
      }
      stream.next_out = output.data();
      stream.avail_out = static_cast<uInt>(output.size());
      result = inflate(&stream, Z_SYNC_FLUSH);
      // The CRC takes just the bytes this call produced, which is the buffer size less the room
      // left.
      crc = static_cast<uint32_t>(crc32(crc, output.data(), static_cast<uInt>(output.size() - stream.avail_out)));
    }
    inflateEnd(&stream);
    benchmark::DoNotOptimize(crc);
    std::fclose(file);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kDataSize));
}
BENCHMARK(BM_InflateZlibDirect)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_InflateZipArchive(benchmark::State& state) {
  const TBenchTemporaryFile file("zip-bench", "inflate-archive.zip");
  const std::string& path = file.Path();
  DeflateWithArchive(SampleData(), path);
  std::vector<uint8_t> output(65535);
  for (auto _ : state) {
    TZipArchive archive(Path(path));
    archive.Open(TZipArchive::kModeRead);
    // DeflateWithArchive writes a single entry, so index 0 is the sample data.
    archive.OpenEntry(0);
    std::size_t total = 0;
    // A count of zero ends the entry; total gathers the sizes for the check below.
    for (std::size_t count; (count = archive.ReadEntry(output.data(), output.size())) > 0;) {
      total += count;
    }
    // Both must hold: the entry closes as complete and exactly 16777216 bytes came out. On failure
    // the archive is still closed before the loop ends.
    if (archive.CloseEntry(TString()) != TZipArchive::kCloseEntryComplete || total != kDataSize) {
      state.SkipWithError("the entry did not read back whole");
    }
    archive.Close();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kDataSize));
}
BENCHMARK(BM_InflateZipArchive)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
