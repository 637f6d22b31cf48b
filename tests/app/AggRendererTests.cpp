#include "SurfaceTestSupport.h"
#include "app/graphics/surface/PixelCopyAggRenderer.h"
#include "tests/support/AllocationTrap.h"

#include <agg_path_storage_integer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const TColor kRendererBlack(0, 0, 0);
const TColor kRendererWhite(255, 255, 255);

struct TRendererFormat {
  const char* mName;
  int mBitDepth;
  TPixelFormatCode mCode;
};
constexpr TRendererFormat kRendererFormats[] = {
    {"bgra32", 32, kPixelFormatBgra32}, {"rgb565", 16, kPixelFormatRgb565},
    {"bgr24", 24, kPixelFormatBgr24}, {"rgb555", 16, kPixelFormatRgb555}};

bool IsUntouched(const TSurface& surface, int x, int y) { return surface.GetPixel({x, y}) == kRendererBlack; }

}  // namespace

TEST(AggRendererTest, StrokesAndFillsLieWhereTheirGeometrySays) {
  for (const TRendererFormat& format : kRendererFormats) {
    SCOPED_TRACE(format.mName);
    auto surface = TMemoryTestSurface::Make(40, 30, format.mBitDepth, format.mCode);
    ASSERT_NE(surface->Renderer(), nullptr);
    surface->Fill(kRendererBlack);
    // A one-pixel line from (10, 10) to (20, 10): rows 9 and 10 half covered, caps to 9.5/20.5.
    surface->Renderer()->DrawPolyline({{10.0f, 10.0f}, {20.0f, 10.0f}}, kRendererWhite, 1.0f, 1.0f);
    EXPECT_GT(surface->GetPixel({15, 9}).mRed, 0);
    EXPECT_GT(surface->GetPixel({15, 10}).mRed, 0);
    EXPECT_LT(surface->GetPixel({15, 10}).mRed, 248);
    EXPECT_TRUE(IsUntouched(*surface, 15, 8));
    EXPECT_TRUE(IsUntouched(*surface, 15, 11));
    EXPECT_GT(surface->GetPixel({9, 10}).mRed, 0);
    EXPECT_GT(surface->GetPixel({20, 10}).mRed, 0);
    EXPECT_TRUE(IsUntouched(*surface, 8, 10));
    EXPECT_TRUE(IsUntouched(*surface, 21, 10));

    // A frame of width 2 inside (0, 14, 20, 10); the fill of the same rectangle one pixel inside.
    surface->Fill(kRendererBlack);
    surface->Renderer()->DrawRoundRect({0, 14, 20, 10}, kRendererWhite, 1.0f, 2.0f, 0, 0, 0, 0);
    EXPECT_GE(surface->GetPixel({0, 14}).mRed, 240);
    EXPECT_GE(surface->GetPixel({1, 15}).mRed, 240);
    EXPECT_TRUE(IsUntouched(*surface, 2, 16));
    EXPECT_TRUE(IsUntouched(*surface, 20, 14));
    EXPECT_TRUE(IsUntouched(*surface, 0, 24));
    surface->Fill(kRendererBlack);
    surface->Renderer()->FillRoundRect({0, 14, 20, 10}, kRendererWhite, 1.0f, 0, 0, 0, 0);
    EXPECT_TRUE(IsUntouched(*surface, 0, 14));
    EXPECT_TRUE(IsUntouched(*surface, 19, 23));
    EXPECT_GE(surface->GetPixel({1, 15}).mRed, 240);
    EXPECT_GE(surface->GetPixel({18, 22}).mRed, 240);
    EXPECT_TRUE(IsUntouched(*surface, 19, 15));
  }
}

TEST(AggRendererTest, EllipsesRingOutwardsAndFillsStayInside) {
  auto surface = TMemoryTestSurface::Make(40, 40);
  surface->Fill(kRendererBlack);
  surface->Renderer()->DrawEllipse({20.0f, 20.0f}, 10.0f, 10.0f, kRendererWhite, 1.0f, 4.0f);
  EXPECT_TRUE(IsUntouched(*surface, 20, 20));
  EXPECT_TRUE(IsUntouched(*surface, 20 + 8, 20));
  EXPECT_GE(surface->GetPixel({20 + 12, 20}).mRed, 240);
  EXPECT_TRUE(IsUntouched(*surface, 20 + 15, 20));
  surface->Fill(kRendererBlack);
  surface->Renderer()->FillEllipse({20.0f, 20.0f}, 10.0f, 10.0f, kRendererWhite, 1.0f);
  EXPECT_GE(surface->GetPixel({20, 20}).mRed, 240);
  EXPECT_TRUE(IsUntouched(*surface, 20 + 11, 20));
  EXPECT_TRUE(IsUntouched(*surface, 20 + 8, 20 + 8));  // outside radius 10 on the diagonal
}

TEST(AggRendererTest, ClipAlphaAndTheTopBitOf555) {
  auto surface = TMemoryTestSurface::Make(30, 30);
  surface->Fill(kRendererBlack);
  surface->SetClipRect({10, 10, 5, 5});
  surface->Renderer()->FillPolygon({{-100.0f, -100.0f}, {200.0f, -100.0f}, {200.0f, 200.0f}, {-100.0f, 200.0f}},
                                   kRendererWhite, 1.0f);
  int touched = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 30; ++x) {
      const bool inside = x >= 10 && x < 15 && y >= 10 && y < 15;
      touched += IsUntouched(*surface, x, y) ? 0 : 1;
      if (!inside) {
        ASSERT_TRUE(IsUntouched(*surface, x, y)) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(touched, 25);
  EXPECT_EQ(surface->NativeAt(12, 12) & 0xFFFFFFu, 0xFFFFFFu);

  surface->SetClipRect({0, 0, 30, 30});
  const TFloatPointList square = {{0.0f, 0.0f}, {4.0f, 0.0f}, {4.0f, 4.0f}, {0.0f, 4.0f}};
  struct TCase {
    float mAlpha;
    int mRed;
  };
  const TCase cases[] = {{1.0f, 255}, {0.5f, 127}, {1.5f, 255}, {0.0f, 0}, {-1.0f, 0},
                         {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mAlpha);
    surface->Fill(kRendererBlack);
    surface->Renderer()->FillPolygon(square, TColor(255, 0, 0), c.mAlpha);
    EXPECT_NEAR(surface->GetPixel({2, 2}).mRed, c.mRed, 1);
  }

  auto surface555 = TMemoryTestSurface::Make(8, 8, 16, kPixelFormatRgb555);
  surface555->Fill(kRendererBlack);
  surface555->Renderer()->FillPolygon(square, TColor(0, 0, 0), 1.0f);
  EXPECT_EQ(surface555->NativeAt(2, 2) & 0x8000u, 0x8000u);
}

TEST(AggRendererTest, GammaFollowsTheBrightnessClassAndLoadsOnlyOnChange) {
  auto white = TMemoryTestSurface::Make(20, 10);
  white->Fill(kRendererBlack);
  white->Renderer()->DrawPolyline({{2.0f, 4.5f}, {18.0f, 5.5f}}, kRendererWhite, 1.0f, 1.0f);
  auto black = TMemoryTestSurface::Make(20, 10);
  black->Fill(kRendererWhite);
  black->Renderer()->DrawPolyline({{2.0f, 4.5f}, {18.0f, 5.5f}}, kRendererBlack, 1.0f, 1.0f);
  // A partly covered edge pixel: light colours get more coverage than dark ones.
  int whiteCoverage = 0;
  int blackCoverage = 0;
  for (int y = 0; y < 10; ++y) {
    whiteCoverage += white->GetPixel({10, y}).mRed;
    blackCoverage += 255 - black->GetPixel({10, y}).mRed;
  }
  EXPECT_GT(whiteCoverage, blackCoverage);

  auto surface = TMemoryTestSurface::Make(10, 10);
  TPixelCopyAggRenderer& renderer = *surface->Renderer();
  renderer.FillEllipse({5.0f, 5.0f}, 3.0f, 3.0f, TColor(200, 200, 200), 1.0f);
  renderer.FillEllipse({5.0f, 5.0f}, 3.0f, 3.0f, TColor(250, 100, 200), 1.0f);
  EXPECT_EQ(renderer.GammaLoadCount(), 1);
  renderer.FillEllipse({5.0f, 5.0f}, 3.0f, 3.0f, TColor(10, 10, 10), 1.0f);
  EXPECT_EQ(renderer.GammaLoadCount(), 2);
}

TEST(AggRendererTest, AWarmRendererDrawsWithoutAllocating) {
  auto surface = TMemoryTestSurface::Make(64, 64);
  TPixelCopyAggRenderer& renderer = *surface->Renderer();
  const TFloatPointList zigzag = {{2.0f, 2.0f}, {60.0f, 10.0f}, {5.0f, 30.0f}, {50.0f, 60.0f}};
  renderer.FillPolygon(zigzag, kRendererWhite, 0.7f);
  renderer.DrawPolyline(zigzag, kRendererWhite, 0.7f, 3.0f);
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  renderer.FillPolygon(zigzag, TColor(200, 10, 10), 0.7f);
  renderer.DrawPolyline(zigzag, TColor(200, 10, 10), 0.7f, 3.0f);
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
}

TEST(AggRendererTest, WarmRoundRectsEllipsesAndIntegerPathsDrawWithoutAllocating) {
  auto surface = TMemoryTestSurface::Make(64, 64);
  TPixelCopyAggRenderer& renderer = *surface->Renderer();
  TIntegerPath glyph;
  glyph.move_to(2 * 64, 2 * 64);
  glyph.line_to(40 * 64, 2 * 64);
  glyph.curve3(60 * 64, 30 * 64, 40 * 64, 60 * 64);
  glyph.curve4(30 * 64, 50 * 64, 10 * 64, 62 * 64, 2 * 64, 40 * 64);
  glyph.line_to(2 * 64, 2 * 64);
  // Each shape as warm-up at both sizes and in both coverage curves (a light and a dark colour),
  // then again in other colours of each: the ellipses and paths reuse their buffers, the
  // rounded rectangles replay the coverage their first draw of a size kept.
  const auto draw = [&](const TColor& colour, int shrink, float alpha) {
    const float s = float(shrink);
    renderer.DrawRoundRect({2 + shrink, 2 + shrink, 60 - 2 * shrink, 50 - 2 * shrink}, colour, alpha, 3.0f, 12.0f,
                           6.0f, 0.0f, 9.0f);
    renderer.FillRoundRect({4, 4, 50 - 2 * shrink, 40}, colour, alpha, 8.0f, 8.0f, 4.0f, 4.0f);
    renderer.DrawEllipse({32.0f, 32.0f}, 28.0f - s, 20.0f - s, colour, alpha, 2.5f);
    renderer.FillEllipse({30.0f, 30.0f}, 20.0f - s, 25.0f - s, colour, alpha);
    renderer.FillIntegerPath(glyph, {shrink, 0}, colour, alpha);
    surface->DrawRoundRect({1, 1, 62 - 2 * shrink, 62}, colour, alpha, 2.0f, 5.0f, 5.0f, 5.0f, 5.0f);
    surface->DrawCircle({32.0f, 32.0f}, 25.0f - s, colour, alpha, 1.5f);
    surface->DrawEllipse({32.0f, 30.0f}, 30.0f - s, 12.0f, colour, alpha, 4.0f);
  };
  for (const TColor& colour : {kRendererWhite, TColor(20, 20, 20)}) {
    draw(colour, 0, 1.0f);
    draw(colour, 3, 1.0f);
  }
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  draw(TColor(200, 10, 10), 0, 0.7f);
  draw(TColor(10, 200, 10), 3, 1.0f);
  draw(TColor(250, 240, 200), 3, 0.5f);
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
  EXPECT_NE(surface->GetPixel({32, 2}), kRendererBlack) << "the shapes were drawn";
}

// A rounded rectangle drawn again at another position replays the coverage its first draw kept:
// the pixels equal those of a fresh renderer's draw, also where the clip cuts the shape (or cut
// the first draw).
TEST(AggRendererTest, RoundRectsDrawnAgainElsewhereMatchAFreshDraw) {
  enum TOperation { kStroke, kFill, kTexture };
  struct TShapeCase {
    const char* mName;
    TOperation mOperation;
    TColor mColour;
    float mAlpha;
    float mWidth;
    float mRadii[4];
  };
  const TShapeCase shapes[] = {
      {"thin light stroke", kStroke, kRendererWhite, 1.0f, 1.0f, {2.5f, 2.5f, 2.5f, 2.5f}},
      {"thick dark stroke", kStroke, TColor(60, 30, 90), 0.8f, 2.0f, {4.0f, 4.0f, 0.0f, 6.0f}},
      {"light fill", kFill, TColor(200, 180, 20), 1.0f, 0.0f, {4.0f, 4.0f, 4.0f, 4.0f}},
      {"dark translucent fill", kFill, TColor(40, 10, 10), 0.6f, 0.0f, {7.0f, 2.0f, 2.0f, 0.0f}},
      {"texture", kTexture, kRendererWhite, 1.0f, 0.0f, {4.0f, 4.0f, 4.0f, 4.0f}},
      {"translucent texture", kTexture, kRendererWhite, 0.5f, 0.0f, {3.0f, 0.0f, 5.0f, 3.0f}},
  };
  // Whole, cut across the sides, through the corners' arcs, a one-pixel column.
  const TRectT<int> clips[] = {{0, 0, 64, 48}, {36, 0, 12, 48}, {0, 25, 64, 6}, {2, 6, 40, 30},
                               {31, 22, 5, 5},  {49, 35, 5, 4},  {51, 20, 1, 30}};
  for (const TRendererFormat& format : kRendererFormats) {
    SCOPED_TRACE(format.mName);
    auto pattern = TMemoryTestSurface::Make(7, 5, format.mBitDepth, format.mCode);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 7; ++x) {
        pattern->SetPixel({x, y}, TColor(x * 36, y * 60, 255 - x * 20), 1.0f);
      }
    }
    for (const TShapeCase& shape : shapes) {
      SCOPED_TRACE(shape.mName);
      const auto draw = [&](auto& surface, const TRectT<int>& rect) {
        TPixelCopyAggRenderer& renderer = *surface.Renderer();
        const float* r = shape.mRadii;
        switch (shape.mOperation) {
          case kStroke:
            renderer.DrawRoundRect(rect, shape.mColour, shape.mAlpha, shape.mWidth, r[0], r[1], r[2], r[3]);
            break;
          case kFill:
            renderer.FillRoundRect(rect, shape.mColour, shape.mAlpha, r[0], r[1], r[2], r[3]);
            break;
          case kTexture:
            renderer.FillRoundRectWithSurface(rect, {float(rect.mX), float(rect.mY)}, *pattern, shape.mAlpha, r[0],
                                              r[1], r[2], r[3]);
            break;
        }
      };
      for (const TRectT<int>& clip : clips) {
        SCOPED_TRACE(testing::Message() << "clip " << clip.mX << "," << clip.mY << " " << clip.mWidth << "x"
                                        << clip.mHeight);
        auto kept = TMemoryTestSurface::Make(64, 48, format.mBitDepth, format.mCode);
        auto fresh = TMemoryTestSurface::Make(64, 48, format.mBitDepth, format.mCode);
        auto whole = TMemoryTestSurface::Make(64, 48, format.mBitDepth, format.mCode);
        kept->Fill(kRendererBlack);
        fresh->Fill(kRendererBlack);
        whole->Fill(kRendererBlack);
        draw(*whole, {30, 21, 23, 17});
        kept->SetClipRect(clip);
        fresh->SetClipRect(clip);
        draw(*kept, {3, 4, 23, 17});
        kept->SetClipRect({0, 0, 64, 48});
        kept->Fill(kRendererBlack);
        kept->SetClipRect(clip);
        draw(*kept, {30, 21, 23, 17});
        draw(*fresh, {30, 21, 23, 17});
        int drawn = 0;
        for (int y = 0; y < 48; ++y) {
          for (int x = 0; x < 64; ++x) {
            ASSERT_EQ(kept->NativeAt(x, y), fresh->NativeAt(x, y)) << x << "," << y;
            // Inside the clip the pixels of the unclipped draw, outside none.
            if (clip.ContainsPoint({x, y})) {
              ASSERT_EQ(fresh->NativeAt(x, y), whole->NativeAt(x, y)) << x << "," << y;
            } else {
              ASSERT_TRUE(IsUntouched(*fresh, x, y)) << x << "," << y;
            }
            drawn += IsUntouched(*fresh, x, y) ? 0 : 1;
          }
        }
        EXPECT_GT(drawn, 0);
      }
    }
  }
}
