// The software surface's opaque fill and copy of a full-HD 32-bit surface against memset and
// memcpy of the same bytes (the surface writes whole rows; the fill also sets the fourth byte).

#include "tests/app/SurfaceTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// 1920 × 1080 × 4 = 8,294,400 bytes, used by all four benchmarks for their rates.
constexpr size_t kBytes = size_t(kWidth) * size_t(kHeight) * 4;

void BM_MemsetFullHd(benchmark::State& state) {
  // The vector zeroes its bytes on construction, so the pages are already touched when timing
  // starts.
  std::vector<uint8_t> pixels(kBytes);
  for (auto _ : state) {
    uint8_t* target = pixels.data();
    benchmark::DoNotOptimize(target);
    // 0x5A is 90, so the colour bytes match the grey of the surface fill below.
    std::memset(target, 0x5A, kBytes);
    benchmark::DoNotOptimize(target);
    // Makes the compiler treat the bytes as observed; otherwise it could remove a memset whose
    // result nobody reads.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_MemsetFullHd);

void BM_SurfaceFillRectFullHd(benchmark::State& state) {
  auto surface = TMemoryTestSurface::Make(kWidth, kHeight);
  for (auto _ : state) {
    surface->FillRect({0, 0, kWidth, kHeight}, TColor(90, 90, 90), 1.0f);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_SurfaceFillRectFullHd);

void BM_MemcpyFullHd(benchmark::State& state) {
  std::vector<uint8_t> source(kBytes, 0x11);
  std::vector<uint8_t> destination(kBytes);
  for (auto _ : state) {
    uint8_t* target = destination.data();
    benchmark::DoNotOptimize(target);
    std::memcpy(target, source.data(), kBytes);
    benchmark::DoNotOptimize(target);
    benchmark::ClobberMemory();
  }
  // Counts each byte once although a copy both reads and writes it; the surface copy counts the
  // same way, so the two rates compare directly.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_MemcpyFullHd);

void BM_SurfaceCopyRectFullHd(benchmark::State& state) {
  auto source = TMemoryTestSurface::Make(kWidth, kHeight);
  source->Fill(TColor(10, 20, 30));
  auto destination = TMemoryTestSurface::Make(kWidth, kHeight);
  for (auto _ : state) {
    // Source and destination have the same size and both start at the origin, so the copy needs
    // neither scaling nor clipping.
    destination->DrawSurface({0, 0}, *source, {0, 0, kWidth, kHeight}, 1.0f, false);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_SurfaceCopyRectFullHd);

}  // namespace
