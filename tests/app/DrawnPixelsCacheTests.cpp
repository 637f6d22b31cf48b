#include "SurfaceTestSupport.h"
#include "app/graphics/surface/DrawnPixelsCache.h"
#include "app/graphics/surface/PixelCopySurface.h"
#include "base/text/String.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const TColor kCacheGround(30, 60, 90);
const TColor kCacheInk(250, 200, 10);

// A rounded frame and a translucent triangle: anti-aliased pixels that blend with the ground.
void DrawCacheLook(TSurface& surface, const TRectT<int>& rect) {
  surface.DrawRoundRect(rect, kCacheInk, 1.0f, 1.0f, 3.0f, 3.0f, 3.0f, 3.0f);
  surface.FillPolygon({{rect.mX + 2.3f, rect.mY + 2.7f},
                       {rect.mX + rect.mWidth - 2.1f, rect.mY + 3.4f},
                       {rect.mX + 5.5f, rect.mY + rect.mHeight - 1.6f}},
                      kCacheInk, 0.4f);
}

// Draws the look through the cache; true when it was drawn, false when copied.
bool DrawThroughCache(TDrawnPixelsCache& cache, TSurface& surface, const TRectT<int>& rect, int state) {
  TDrawnPixelsKey key;
  key.Add(state);
  key.Add(rect);
  key.Add(TString(u"look"));
  TDrawnPixelsCache::TScope kept(cache, surface, rect, key);
  if (kept.Replayed()) {
    return false;
  }
  DrawCacheLook(surface, rect);
  kept.Keep();
  return true;
}

// The look drawn over the ground without a cache, on a surface of 30 x 20.
auto DirectlyDrawn(const TRectT<int>& rect) {
  auto direct = TMemoryTestSurface::Make(30, 20);
  direct->Fill(kCacheGround);
  direct->SetClipRect(rect);
  DrawCacheLook(*direct, rect);
  return direct;
}

std::vector<TColor> PixelsOf(const TSurface& surface) {
  std::vector<TColor> pixels;
  for (int y = 0; y < surface.Size().mY; ++y) {
    for (int x = 0; x < surface.Size().mX; ++x) {
      pixels.push_back(surface.GetPixel({x, y}));
    }
  }
  return pixels;
}

}  // namespace

TEST(DrawnPixelsCacheTest, TheSameDrawingOverTheSamePixelsIsCopiedWithTheDrawnPixels) {
  const TRectT<int> rect(3, 2, 20, 14);
  const auto direct = DirectlyDrawn(rect);

  TDrawnPixelsCache cache(1 << 20);
  auto cached = TMemoryTestSurface::Make(30, 20);
  for (int paint = 0; paint < 3; ++paint) {
    SCOPED_TRACE(paint);
    cached->SetClipRect({0, 0, 30, 20});
    cached->Fill(kCacheGround);
    cached->SetClipRect(rect);
    EXPECT_EQ(DrawThroughCache(cache, *cached, rect, 1), paint == 0);
    EXPECT_EQ(PixelsOf(*cached), PixelsOf(*direct));
  }
  EXPECT_EQ(cache.ReplayCount(), 2u);
  EXPECT_EQ(cache.KeepCount(), 1u);
  EXPECT_EQ(cache.EntryCount(), 1u);
}

TEST(DrawnPixelsCacheTest, OtherPixelsBelowAnotherKeyOrAnotherClipDrawAnew) {
  const TRectT<int> rect(3, 2, 20, 14);
  TDrawnPixelsCache cache(1 << 20);
  auto surface = TMemoryTestSurface::Make(30, 20);
  const auto ground = [&](const TRectT<int>& clip) {
    surface->SetClipRect({0, 0, 30, 20});
    surface->Fill(kCacheGround);
    surface->SetClipRect(clip);
  };
  ground(rect);
  EXPECT_TRUE(DrawThroughCache(cache, *surface, rect, 1));

  // One pixel below changed: drawn again, and kept in place of the first drawing.
  ground({0, 0, 30, 20});
  surface->SetPixel({10, 8}, kCacheInk, 1.0f);
  surface->SetClipRect(rect);
  EXPECT_TRUE(DrawThroughCache(cache, *surface, rect, 1));
  EXPECT_EQ(cache.EntryCount(), 1u);

  // Another state, then the same state over the same pixels.
  ground(rect);
  EXPECT_TRUE(DrawThroughCache(cache, *surface, rect, 2));
  ground(rect);
  EXPECT_FALSE(DrawThroughCache(cache, *surface, rect, 2));

  // A clip that cuts the look is another key: drawn, then copied.
  ground({3, 2, 10, 14});
  EXPECT_TRUE(DrawThroughCache(cache, *surface, rect, 2));
  ground({3, 2, 10, 14});
  EXPECT_FALSE(DrawThroughCache(cache, *surface, rect, 2));
}

TEST(DrawnPixelsCacheTest, AClipFarBeyondTheDrawingOrAFullCacheKeepsNothingMore) {
  const TRectT<int> rect(3, 2, 10, 8);
  TDrawnPixelsCache cache(1 << 20);
  auto surface = TMemoryTestSurface::Make(40, 30);
  surface->Fill(kCacheGround);
  // The whole surface as clip: comparing it would cost more than the small drawing.
  for (int paint = 0; paint < 2; ++paint) {
    EXPECT_TRUE(DrawThroughCache(cache, *surface, rect, 1));
  }
  EXPECT_EQ(cache.EntryCount(), 0u);

  // Room for four drawings of 10 × 8 pixels (before and after, 4 bytes a pixel): the ones used
  // longest ago go, the last one stays.
  constexpr size_t kRoom = 4 * 2 * 10 * 8 * 4;
  TDrawnPixelsCache small(kRoom);
  for (int state = 1; state <= 6; ++state) {
    surface->SetClipRect({0, 0, 40, 30});
    surface->Fill(kCacheGround);
    surface->SetClipRect(rect);
    EXPECT_TRUE(DrawThroughCache(small, *surface, rect, state));
    EXPECT_LE(small.ByteCount(), kRoom);
  }
  EXPECT_EQ(small.EntryCount(), 4u);
  surface->SetClipRect({0, 0, 40, 30});
  surface->Fill(kCacheGround);
  surface->SetClipRect(rect);
  EXPECT_FALSE(DrawThroughCache(small, *surface, rect, 6));
  small.Clear();
  EXPECT_EQ(small.ByteCount(), 0u);
  EXPECT_EQ(small.EntryCount(), 0u);
}

TEST(DrawnPixelsCacheTest, ACacheThatWaitsForASecondSightingKeepsOnlyLooksDrawnAgain) {
  const TRectT<int> rect(3, 2, 20, 14);
  const auto direct = DirectlyDrawn(rect);

  TDrawnPixelsCache cache(1 << 20, 2);
  auto surface = TMemoryTestSurface::Make(30, 20);
  const auto ground = [&] {
    surface->SetClipRect({0, 0, 30, 20});
    surface->Fill(kCacheGround);
    surface->SetClipRect(rect);
  };
  // Drawn, drawn and kept, then copied, each time the pixels of a direct drawing.
  for (int paint = 0; paint < 3; ++paint) {
    SCOPED_TRACE(paint);
    ground();
    EXPECT_EQ(DrawThroughCache(cache, *surface, rect, 1), paint < 2);
    EXPECT_EQ(PixelsOf(*surface), PixelsOf(*direct));
    EXPECT_EQ(cache.EntryCount(), paint == 0 ? 0u : 1u);
  }
  EXPECT_EQ(cache.KeepCount(), 1u);
  EXPECT_EQ(cache.ReplayCount(), 1u);

  // Looks drawn once each keep nothing; clearing forgets what was seen.
  for (int state = 2; state <= 5; ++state) {
    ground();
    EXPECT_TRUE(DrawThroughCache(cache, *surface, rect, state));
  }
  EXPECT_EQ(cache.EntryCount(), 1u);
  EXPECT_EQ(cache.ByteCount(), size_t(2 * 20 * 14 * 4));
  cache.Clear();
  ground();
  EXPECT_TRUE(DrawThroughCache(cache, *surface, rect, 2));
  EXPECT_EQ(cache.EntryCount(), 0u);
}

// Thousands of looks sighted once, then each drawn again: every second drawing keeps, also
// once looks seen before it were kept and so forgotten as sighted.
TEST(DrawnPixelsCacheTest, EveryLookOfAManySightedOnesKeepsOnItsSecondDrawing) {
  const TRectT<int> rect(1, 1, 2, 2);
  TDrawnPixelsCache cache(1 << 24, 2);
  auto surface = TMemoryTestSurface::Make(4, 4);
  surface->SetClipRect(rect);
  constexpr int kLooks = 6000;
  for (int look = 0; look < kLooks; ++look) {
    DrawThroughCache(cache, *surface, rect, look);
  }
  EXPECT_EQ(cache.KeepCount(), 0u);
  for (int look = 0; look < kLooks; ++look) {
    DrawThroughCache(cache, *surface, rect, look);
  }
  EXPECT_EQ(cache.KeepCount(), uint64_t(kLooks));
}
