// The anti-aliased renderer against plain loops doing the same work: a rounded-rectangle fill
// against a per-pixel fill of its rectangle, a bilinear 2× blit of 512×512 pixels against a
// nearest-neighbour copy, and a full opaque fill through the renderer against memset.

#include "app/graphics/surface/PixelCopyAggRenderer.h"
#include "tests/app/SurfaceTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kSide = 512;

void BM_RendererFillRoundRect(benchmark::State& state) {
  auto surface = TMemoryTestSurface::Make(kSide, kSide);
  for (auto _ : state) {
    // The surface is made before the loop, so its allocation is not timed.
    surface->Renderer()->FillRoundRect({0, 0, kSide, kSide}, TColor(90, 140, 200), 1.0f, 12, 12, 12, 12);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RendererFillRoundRect);

void BM_PlainLoopFillRect(benchmark::State& state) {
  std::vector<uint32_t> pixels(size_t(kSide) * kSide);
  for (auto _ : state) {
    uint32_t* target = pixels.data();
    // Lets the pointer escape, so that ClobberMemory below must assume the pixels are read;
    // without the pair the compiler could drop the stores as unused.
    benchmark::DoNotOptimize(target);
    // Leaves a one-pixel border untouched: x and y run from 1 to 510, which makes 260,100 of the
    // 262,144 pixels.
    for (int y = 1; y < kSide - 1; ++y) {
      for (int x = 1; x < kSide - 1; ++x) {
        target[size_t(y) * kSide + size_t(x)] = 0xFF5A8CC8u;
      }
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainLoopFillRect);

void BM_RendererBilinearDoubling(benchmark::State& state) {
  auto source = TMemoryTestSurface::Make(kSide, kSide);
  source->Fill(TColor(10, 200, 30));
  // Recolours the left half, columns 0 to 255, so the source holds one vertical colour edge
  // instead of a single flat colour.
  source->FillRect({0, 0, kSide / 2, kSide}, TColor(200, 20, 90), 1.0f);
  auto target = TMemoryTestSurface::Make(2 * kSide, 2 * kSide);
  for (auto _ : state) {
    target->Renderer()->BlitSurface({0, 0, 2 * kSide, 2 * kSide}, *source, {0, 0, kSide, kSide}, 1.0f, false,
                                    TColor());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RendererBilinearDoubling);

void BM_PlainLoopNearestDoubling(benchmark::State& state) {
  std::vector<uint32_t> source(size_t(kSide) * kSide, 0xFF0AC81Eu);
  // Twice the side in both directions, hence four times the pixels: 1024 × 1024 = 1,048,576.
  std::vector<uint32_t> target(size_t(4) * kSide * kSide);
  for (auto _ : state) {
    uint32_t* out = target.data();
    benchmark::DoNotOptimize(out);
    for (int y = 0; y < 2 * kSide; ++y) {
      // Integer halving repeats each source row and pixel twice: target rows 6 and 7 both read
      // source row 3, and the last one, 1023, reads row 511, still inside the source.
      const uint32_t* row = source.data() + size_t(y / 2) * kSide;
      for (int x = 0; x < 2 * kSide; ++x) {
        out[size_t(y) * 2 * kSide + size_t(x)] = row[x / 2];
      }
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainLoopNearestDoubling);

void BM_RendererOpaqueFullFill(benchmark::State& state) {
  auto surface = TMemoryTestSurface::Make(kSide, kSide);
  const float side = float(kSide);
  // The corners lie on whole pixel coordinates from 0 to 512, so the polygon covers the surface
  // exactly and no edge pixel is partly covered.
  const TFloatPointList square = {{0.0f, 0.0f}, {side, 0.0f}, {side, side}, {0.0f, side}};
  for (auto _ : state) {
    surface->Renderer()->FillPolygon(square, TColor(90, 90, 90), 1.0f);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RendererOpaqueFullFill);

void BM_MemsetFullFill(benchmark::State& state) {
  std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
  for (auto _ : state) {
    uint8_t* target = pixels.data();
    benchmark::DoNotOptimize(target);
    // 0x5A is 90, the grey level of the polygon fill above. The size is in bytes, four to a pixel,
    // so the fourth byte is written as well.
    std::memset(target, 0x5A, pixels.size());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemsetFullFill);

}  // namespace
