// A 1280 × 800 panel filled through a horizontal panel texture (a 1 × 16 image stretched into a
// 1280 × 16 strip and tinted, found in the texture's cache after the first fill) against the
// surface's flat FillRect of the same area.

#include "app/graphics/port/GraphPortPrefs.h"
#include "app/graphics/textures/Texture.h"
#include "app/platform/x11/GraphPortImpl.h"
#include "base/globals/GlobalStorage.h"
#include "document/ObservableValue.h"

#include "tests/app/SurfaceTestSupport.h"

#include <FreeImage.h>
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kPanelWidth = 1280;
constexpr int kPanelHeight = 800;

// The instance storage with a headless graph port, once for the process.
void EnsureTextureBenchPort() {
  if (!HasGlobalStorage()) {
    CreateGlobalStorage();
  }
  if (!TGraphPortPrefs::Instance()) {
    TSingleton<TGraphPortPrefs>::CreateInstance();
  }
  if (!TGraphPort::Instance()) {
    ::unsetenv("DISPLAY");
    RegisterGraphPort();
  }
}

// A 1 × 16 bevel: dark at the top, light at the bottom.
std::string WriteBenchBevel() {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("lumbo-texture-bench-" + std::to_string(::getpid()) + ".png")).string();
  FIBITMAP* bitmap = FreeImage_Allocate(1, 16, 24);
  for (int y = 0; y < 16; ++y) {
    BYTE* pixel = FreeImage_GetScanLine(bitmap, 15 - y);
    pixel[FI_RGBA_RED] = pixel[FI_RGBA_GREEN] = pixel[FI_RGBA_BLUE] = BYTE(80 + y * 10);
  }
  FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0);
  FreeImage_Unload(bitmap);
  return path;
}

void BM_PanelTextureFill1280x800(benchmark::State& state) {
  EnsureTextureBenchPort();
  const std::string path = WriteBenchBevel();
  TObservableBaseType<float> strength(3.0f);
  TPtr<TPanelTexture> panel(new TPanelTexture(TString(path.c_str()), 1, &strength));
  panel->SetColor(TColor(90, 110, 130), false);
  const TPtr<TMemoryTestSurface> surface = TMemoryTestSurface::Make(kPanelWidth, kPanelHeight);
  panel->FillRect(*surface, {0, 0, kPanelWidth, kPanelHeight});  // makes the cached strip
  for (auto _ : state) {
    panel->FillRect(*surface, {0, 0, kPanelWidth, kPanelHeight});
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kPanelWidth * kPanelHeight);
  panel = nullptr;
  std::remove(path.c_str());
}
BENCHMARK(BM_PanelTextureFill1280x800);

void BM_SurfaceFillRect1280x800(benchmark::State& state) {
  const TPtr<TMemoryTestSurface> surface = TMemoryTestSurface::Make(kPanelWidth, kPanelHeight);
  for (auto _ : state) {
    surface->FillRect({0, 0, kPanelWidth, kPanelHeight}, TColor(90, 110, 130), 1.0f);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kPanelWidth * kPanelHeight);
}
BENCHMARK(BM_SurfaceFillRect1280x800);

}  // namespace
