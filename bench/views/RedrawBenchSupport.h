#pragma once

// What the full-redraw benchmarks of the views share: the GUI role, the weak references and
// the skin (colours, bitmaps, fonts) over a resource folder for one benchmark, the tree
// invalidation, and the memset of a pixel buffer of the same size that each redraw is
// measured against.

#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/graphics/fonts/FontEngine.h"
#include "base/core/WeakPtr.h"
#include "base/folders/KnownFolders.h"
#include "base/threads/ThreadRole.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/View.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// Every shown view of the tree invalidated; a hidden one (and all below it) queues nothing, so
// the walk leaves those out.
inline void InvalidateViewTree(TView& view) {
  view.Invalidate();
  for (const TPtr<TView>& child : view.Children()) {
    if (child->IsVisible()) {
      InvalidateViewTree(*child);
    }
  }
}

class TRedrawBenchSkinScope {
public:
  explicit TRedrawBenchSkinScope(const char* resourceFolder)
      : mRole(kThreadRoleGui), mMadeRegistry(!WeakReferenceRegistryExists()) {
    // The process-wide start-up's: views watch their values through weak pointers.
    if (mMadeRegistry) {
      CreateWeakReferenceRegistry();
    }
    ::setenv(kResourceDirectoryVariable, resourceFolder, 1);
    ForgetKnownFolderCaches();
    TSkinColors::CreateInstance()->OnCreated();
    TBitmapCache::CreateInstance()->OnCreated();
    InitFontEngine();
    TSkin::CreateInstance();
  }
  ~TRedrawBenchSkinScope() {
    ForgetGuiInputState();
    TSingleton<TSkin>::DestroyInstance();
    TSingleton<TFontEngine>::DestroyInstance();
    TBitmapCache::DestroyInstance();
    TSkinColors::DestroyInstance();
    if (mMadeRegistry) {
      DeleteWeakReferenceRegistry();
    }
  }
  TRedrawBenchSkinScope(const TRedrawBenchSkinScope&) = delete;
  TRedrawBenchSkinScope& operator=(const TRedrawBenchSkinScope&) = delete;

private:
  TScopedThreadRole mRole;
  bool mMadeRegistry;
};

// The baseline: filling a 32-bit buffer of the redraw's size.
inline void RunMemsetBaseline(benchmark::State& state, int width, int height) {
  std::vector<uint32_t> pixels(size_t(width) * size_t(height));
  for (auto _ : state) {
    uint32_t* target = pixels.data();
    benchmark::DoNotOptimize(target);
    std::memset(target, 0x5A, pixels.size() * sizeof(uint32_t));
    benchmark::ClobberMemory();
  }
}
