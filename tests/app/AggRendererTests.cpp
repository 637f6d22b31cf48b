#include "SurfaceTestSupport.h"
#include "app/graphics/surface/PixelCopyAggRenderer.h"
#include "tests/support/AllocationTrap.h"

#include "app/graphics/surface/SolidBlend.h"
#include "app/graphics/surface/SurfaceRestorers.h"
#include "app/graphics/surface/TextGamma.h"

#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_path_storage_integer.h>
#include <agg_pixfmt_rgb.h>
#include <agg_pixfmt_rgb_packed.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_scanline.h>
#include <agg_rounded_rect.h>
#include <agg_scanline_bin.h>
#include <agg_scanline_p.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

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

namespace {

enum class ERoundRectDraw { kStroke, kFill, kTexture };

// The path swept by AGG in the colour bytes as the renderer sweeps it: its outline, when a
// stroke is given, in unpacked scanlines, else the path filled in packed ones.
template <class TBase, class TPath, class TStroke>
void SweepPathWithAgg(agg::rasterizer_scanline_aa<>& rasterizer, TBase& base, TPath& path, TStroke* stroke,
                      const agg::rgba8& bytes) {
  if (stroke) {
    rasterizer.add_path(*stroke);
    agg::scanline_u8 scanline;
    agg::render_scanlines_aa_solid(rasterizer, scanline, base, bytes);
  } else {
    rasterizer.add_path(path);
    agg::scanline_p8 scanline;
    agg::render_scanlines_aa_solid(rasterizer, scanline, base, bytes);
  }
}

// The renderer's coverage curve for the colour, loaded into AGG's rasterizer.
void LoadRendererCurve(agg::rasterizer_scanline_aa<>& rasterizer, const TColor& colour) {
  const float* curve = TextGammaTable(colour);
  int gamma[256];
  for (int i = 0; i < 256; ++i) {
    gamma[i] = int(std::trunc(double(curve[int(std::trunc(double(i) / 255.0 * 1024.0))]) * 255.0));
  }
  rasterizer.gamma(
      [&gamma](double coverage) { return double(gamma[int(std::lround(coverage * 255.0))]) / 255.0; });
}

// A rounded rectangle swept whole by AGG itself into the surface, cut to the clip: what the
// renderer draws, with the renderer's coverage curve, colour bytes and shapes (a stroke on the
// rectangle inset by half its width, a fill a pixel inside it, a texture filled on the fill's
// shape without anti-aliasing, its pattern repeated from the rectangle's corner).
template <class TPixfmt>
void SweepRoundRectWithAgg(TSurface& surface, ERoundRectDraw draw, const TRectT<int>& rect,
                           const TRectT<int>& clip, const TColor& colour, float width, const float (&r)[4],
                           const TSurface* pattern) {
  agg::rendering_buffer rows(surface.Pixels(), unsigned(surface.Size().mX), unsigned(surface.Size().mY),
                             surface.Pitch());
  TPixfmt pixels(rows);
  agg::renderer_base<TPixfmt> base(pixels);
  base.clip_box(clip.mX, clip.mY, clip.mX + clip.mWidth - 1, clip.mY + clip.mHeight - 1);
  agg::rasterizer_scanline_aa<> rasterizer;
  const double inset = draw == ERoundRectDraw::kStroke ? width / 2.0 : 1.0;
  agg::rounded_rect shape(rect.mX + inset, rect.mY + inset, rect.mX + rect.mWidth - inset,
                          rect.mY + rect.mHeight - inset, 0.0);
  shape.radius(r[0], r[0], r[1], r[1], r[3], r[3], r[2], r[2]);
  shape.normalize_radius();
  const agg::rgba8 bytes(agg::int8u(colour.mRed), agg::int8u(colour.mGreen), agg::int8u(colour.mBlue), 255);
  if (draw == ERoundRectDraw::kTexture) {
    rasterizer.add_path(shape);
    agg::rendering_buffer patternRows(pattern->Pixels(), unsigned(pattern->Size().mX),
                                      unsigned(pattern->Size().mY), pattern->Pitch());
    TPixfmt patternPixels(patternRows);
    struct TRepeated {
      TPixfmt& mPattern;
      TPointT<int> mOrigin;
      int mWidth;
      int mHeight;
      void prepare() {}
      void generate(agg::rgba8* span, int x, int y, unsigned len) {
        for (unsigned i = 0; i < len; ++i) {
          const int sx = ((x + int(i) - mOrigin.mX) % mWidth + mWidth) % mWidth;
          const int sy = ((y - mOrigin.mY) % mHeight + mHeight) % mHeight;
          span[i] = agg::rgba8(mPattern.pixel(sx, sy));
        }
      }
    } repeated{patternPixels, {rect.mX, rect.mY}, pattern->Size().mX, pattern->Size().mY};
    agg::scanline_bin scanline;
    agg::span_allocator<agg::rgba8> spans;
    agg::render_scanlines_bin(rasterizer, scanline, base, spans, repeated);
    return;
  }
  LoadRendererCurve(rasterizer, colour);
  agg::conv_stroke<agg::rounded_rect> stroke(shape);
  stroke.width(width);
  SweepPathWithAgg(rasterizer, base, shape, draw == ERoundRectDraw::kStroke ? &stroke : nullptr, bytes);
}

}  // namespace

// A rounded rectangle larger than its corners need is drawn from the coverage of a smaller
// one, repeated along its straight sides, and a texture's opaque pixels are copied from the
// pattern's rows: the pixels are those of AGG sweeping the whole shape, at every size around
// and far beyond the smaller one's, under clips through the corners and the sides.
TEST(AggRendererTest, LargeRoundRectsMatchAWholeSweep) {
  struct TShapeCase {
    const char* mName;
    ERoundRectDraw mDraw;
    float mWidth;
    float mRadii[4];
  };
  const TShapeCase shapes[] = {
      {"thin stroke", ERoundRectDraw::kStroke, 1.0f, {2.5f, 2.5f, 2.5f, 2.5f}},
      {"thick stroke, mixed corners", ERoundRectDraw::kStroke, 3.0f, {7.0f, 0.0f, 4.0f, 1.5f}},
      {"half-pixel stroke, square corners", ERoundRectDraw::kStroke, 1.5f, {0.0f, 0.0f, 0.0f, 0.0f}},
      {"fill", ERoundRectDraw::kFill, 0.0f, {4.0f, 4.0f, 4.0f, 4.0f}},
      {"fill, one rounded end", ERoundRectDraw::kFill, 0.0f, {9.5f, 0.0f, 9.5f, 0.0f}},
      {"texture", ERoundRectDraw::kTexture, 0.0f, {5.0f, 5.0f, 2.0f, 2.0f}},
  };
  const TRectT<int> rects[] = {{3, 2, 12, 9},   {3, 2, 25, 25}, {3, 2, 26, 26},  {3, 2, 27, 28},
                               {4, 5, 180, 30}, {2, 3, 31, 90}, {1, 1, 190, 110}};
  const TRectT<int> clips[] = {
      {0, 0, 200, 120}, {20, 0, 7, 120}, {0, 40, 200, 3}, {150, 80, 50, 40}, {0, 0, 9, 9}};
  const TColor colours[] = {TColor(230, 220, 200), TColor(30, 60, 20)};
  // Opaque, with a transparent and a translucent pixel (those are blended, not copied).
  auto pattern = TMemoryTestSurface::Make(7, 5);
  auto holed = TMemoryTestSurface::Make(7, 5);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      pattern->SetPixel({x, y}, TColor(x * 36, y * 60, 255 - x * 20), 1.0f);
      holed->SetPixel({x, y}, TColor(x * 36, y * 60, 255 - x * 20), 1.0f);
    }
  }
  holed->Pixels()[holed->Pitch() * 2 + 4 * 3 + 3] = 0;
  holed->Pixels()[holed->Pitch() * 4 + 4 * 6 + 3] = 128;
  for (const TShapeCase& shape : shapes) {
    SCOPED_TRACE(shape.mName);
    for (const TRectT<int>& rect : rects) {
      for (const TRectT<int>& clip : clips) {
        for (int variant = 0; variant < 2; ++variant) {
          SCOPED_TRACE(testing::Message() << rect.mWidth << "x" << rect.mHeight << " clip " << clip.mX << ","
                                          << clip.mY << " variant " << variant);
          const TColor& colour = colours[variant];
          const TSurface& texture = variant == 0 ? *pattern : *holed;
          auto drawn = TMemoryTestSurface::Make(200, 120);
          auto swept = TMemoryTestSurface::Make(200, 120);
          swept->Fill(TColor(90, 90, 140));
          TPixelCopyAggRenderer& renderer = *drawn->Renderer();
          const float* r = shape.mRadii;
          // Twice: the first records the coverage, the second, over the ground again, replays it.
          for (int pass = 0; pass < 2; ++pass) {
            drawn->SetClipRect({0, 0, 200, 120});
            drawn->Fill(TColor(90, 90, 140));
            drawn->SetClipRect(clip);
            switch (shape.mDraw) {
              case ERoundRectDraw::kStroke:
                renderer.DrawRoundRect(rect, colour, 1.0f, shape.mWidth, r[0], r[1], r[2], r[3]);
                break;
              case ERoundRectDraw::kFill:
                renderer.FillRoundRect(rect, colour, 1.0f, r[0], r[1], r[2], r[3]);
                break;
              case ERoundRectDraw::kTexture:
                renderer.FillRoundRectWithSurface(rect, {float(rect.mX), float(rect.mY)}, texture, 1.0f, r[0],
                                                  r[1], r[2], r[3]);
                break;
            }
          }
          SweepRoundRectWithAgg<agg::pixfmt_bgra32>(*swept, shape.mDraw, rect, clip, colour, shape.mWidth,
                                                    shape.mRadii, &texture);
          for (int y = 0; y < 120; ++y) {
            for (int x = 0; x < 200; ++x) {
              ASSERT_EQ(drawn->NativeAt(x, y), swept->NativeAt(x, y)) << x << "," << y;
            }
          }
        }
      }
    }
  }
}

// The mix of one colour into 32-bit pixels, several at a time, against AGG's own blender one
// pixel after the other: every alpha over every pixel byte, for colour bytes from 0 to 255.
TEST(AggRendererTest, TheSolidBlendMixesAsAggsBlender) {
  const uint8_t colourBytes[] = {0, 1, 2, 64, 127, 128, 129, 200, 254, 255};
  std::vector<uint8_t> pixels(256 * 4);
  std::vector<uint8_t> expected(256 * 4);
  std::vector<uint8_t> alphas(256);
  for (const uint8_t c : colourBytes) {
    const uint8_t colour[4] = {c, uint8_t(255 - c), uint8_t(c / 2), 0};
    for (int a = 0; a < 256; ++a) {
      // Pixel i holds byte i in each channel, its alpha byte 255 − i.
      for (int i = 0; i < 256; ++i) {
        const uint8_t bytes[4] = {uint8_t(i), uint8_t(i), uint8_t(i), uint8_t(255 - i)};
        std::copy(bytes, bytes + 4, pixels.begin() + 4 * i);
        std::copy(bytes, bytes + 4, expected.begin() + 4 * i);
        agg::blender_rgba<agg::rgba8, agg::order_bgra>::blend_pix(&expected[size_t(4 * i)], colour[2],
                                                                  colour[1], colour[0], agg::int8u(a));
        alphas[size_t(i)] = uint8_t((a + i) % 256);
      }
      // 255 pixels: the last ones go through the tail of the loop.
      BlendSolidRgba32(pixels.data(), 255, colour, uint8_t(a));
      ASSERT_TRUE(std::equal(pixels.begin(), pixels.begin() + 255 * 4, expected.begin()))
          << int(c) << " " << a;
      // Each pixel at its own alpha.
      for (int i = 0; i < 256; ++i) {
        const uint8_t bytes[4] = {uint8_t(i), uint8_t(i), uint8_t(i), uint8_t(255 - i)};
        std::copy(bytes, bytes + 4, pixels.begin() + 4 * i);
        std::copy(bytes, bytes + 4, expected.begin() + 4 * i);
        agg::blender_rgba<agg::rgba8, agg::order_bgra>::blend_pix(&expected[size_t(4 * i)], colour[2],
                                                                  colour[1], colour[0], alphas[size_t(i)]);
      }
      BlendSolidRgba32(pixels.data(), 256, colour, alphas.data());
      ASSERT_EQ(pixels, expected) << int(c) << " " << a;
    }
  }
}

namespace {

// The polygon swept by AGG itself into the 32-bit surface's pixels, cut to the clip: what the
// renderer draws, with its coverage curve and colour bytes, filled or stroked one pixel wide.
void SweepPolygonWithAgg(TSurface& surface, const TFloatPointList& points, const TColor& colour, float alpha,
                         bool stroke, const TRectT<int>& clip) {
  agg::rendering_buffer rows(surface.Pixels(), unsigned(surface.Size().mX), unsigned(surface.Size().mY),
                             surface.Pitch());
  agg::pixfmt_bgra32 pixels(rows);
  agg::renderer_base<agg::pixfmt_bgra32> base(pixels);
  base.clip_box(clip.mX, clip.mY, clip.mX + clip.mWidth - 1, clip.mY + clip.mHeight - 1);
  agg::rasterizer_scanline_aa<> rasterizer;
  LoadRendererCurve(rasterizer, colour);
  agg::path_storage path;
  path.move_to(points[0].mX, points[0].mY);
  for (size_t i = 1; i < points.size(); ++i) {
    path.line_to(points[i].mX, points[i].mY);
  }
  path.close_polygon();
  const agg::rgba8 bytes(agg::int8u(colour.mRed), agg::int8u(colour.mGreen), agg::int8u(colour.mBlue),
                         agg::int8u(std::trunc(alpha * 255.0f)));
  agg::conv_stroke<agg::path_storage> outline(path);
  outline.line_cap(agg::square_cap);
  outline.line_join(agg::round_join);
  outline.width(1.0);
  SweepPathWithAgg(rasterizer, base, path, stroke ? &outline : nullptr, bytes);
}

}  // namespace

// Translucent fills and strokes of a polygon with fractional corners (a keyboard key's), and
// opaque ones whose edges are partly covered, over pixels of every colour and alpha byte: the
// bytes AGG's own renderer leaves, with the renderer's coverage curve and colour bytes.
TEST(AggRendererTest, TranslucentPolygonsMixAsAggMixes) {
  const TFloatPointList hexagon = {{16.82f, 10.61f}, {29.07f, 10.61f}, {35.2f, 21.22f},
                                   {29.07f, 31.84f}, {16.82f, 31.84f}, {10.69f, 21.22f}};
  const TColor colours[] = {TColor(255, 255, 255), TColor(70, 110, 190), TColor(30, 60, 20)};
  for (const TColor& colour : colours) {
    for (const float alpha : {0.35f, 0.1225f, 0.7f, 1.0f}) {
      for (const bool stroke : {false, true}) {
        SCOPED_TRACE(testing::Message() << colour.mRed << " " << alpha << (stroke ? " stroke" : " fill"));
        auto drawn = TMemoryTestSurface::Make(48, 40);
        auto swept = TMemoryTestSurface::Make(48, 40);
        for (int y = 0; y < 40; ++y) {
          for (int x = 0; x < 48; ++x) {
            const uint32_t word = uint32_t((x * 37 + y * 11) % 256) << 24 | uint32_t(x * 5) << 16 |
                                  uint32_t(y * 6) << 8 | uint32_t((x * y) % 256);
            drawn->PixelCopy()->SetPixel({x, y}, word);
            swept->PixelCopy()->SetPixel({x, y}, word);
          }
        }
        if (stroke) {
          drawn->Renderer()->DrawPolygon(hexagon, colour, alpha, 1.0f);
        } else {
          drawn->Renderer()->FillPolygon(hexagon, colour, alpha);
        }
        SweepPolygonWithAgg(*swept, hexagon, colour, alpha, stroke, {0, 0, 48, 40});
        for (int y = 0; y < 40; ++y) {
          for (int x = 0; x < 48; ++x) {
            ASSERT_EQ(drawn->NativeAt(x, y), swept->NativeAt(x, y)) << x << "," << y;
          }
        }
      }
    }
  }
}

// A surface that keeps polygons' coverage replays a polygon drawn before at another whole-pixel
// position, cut to the clip: the bytes AGG's own sweep of the polygon there leaves inside the
// clip, none outside; a polygon at other fractions of a pixel is a shape of its own.
TEST(AggRendererTest, KeptPolygonsMovedByWholePixelsMatchAggsSweep) {
  // A keyboard key's hexagon, its corners on 1/256 pixel.
  const auto hexagon = [](float x, float y) {
    const float slant = 1621.0f / 256.0f;
    return TFloatPointList{{x + slant, y},         {x + 18.0f, y},         {x + 18.0f + slant, y + 11.0f},
                           {x + 18.0f, y + 22.0f}, {x + slant, y + 22.0f}, {x, y + 11.0f}};
  };
  const TRectT<int> clips[] = {{0, 0, 64, 48}, {30, 0, 9, 48}, {0, 28, 64, 3}, {44, 30, 20, 18}, {33, 21, 1, 1}};
  const TPointT<float> places[] = {{30.0f, 21.0f}, {29.5f, 20.25f}};
  for (const TColor& colour : {TColor(255, 255, 255), TColor(92, 92, 92)}) {
    for (const float alpha : {1.0f, 0.35f}) {
      for (const bool stroke : {false, true}) {
        for (const TPointT<float>& place : places) {
          for (const TRectT<int>& clip : clips) {
            SCOPED_TRACE(testing::Message() << colour.mRed << " " << alpha << (stroke ? " stroke" : " fill") << " at "
                                            << place.mX << "," << place.mY << " clip " << clip.mX << "," << clip.mY
                                            << " " << clip.mWidth << "x" << clip.mHeight);
            auto kept = TMemoryTestSurface::Make(64, 48);
            auto swept = TMemoryTestSurface::Make(64, 48);
            const auto ground = [](int x, int y) {
              return 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8 | uint32_t(x ^ y);
            };
            for (int y = 0; y < 48; ++y) {
              for (int x = 0; x < 64; ++x) {
                kept->PixelCopy()->SetPixel({x, y}, ground(x, y));
                swept->PixelCopy()->SetPixel({x, y}, ground(x, y));
              }
            }
            const auto draw = [&](TSurface& surface, const TFloatPointList& points) {
              const TSurfacePolygonCoverageKeeper keeper(surface);
              if (stroke) {
                surface.DrawPolygon(points, colour, alpha, 1.0f);
              } else {
                surface.FillPolygon(points, colour, alpha);
              }
            };
            // Kept by a draw elsewhere on another surface first, as the first key of a paint.
            auto first = TMemoryTestSurface::Make(64, 48);
            draw(*first, hexagon(3.0f + place.mX - 30.0f, 2.0f + place.mY - 21.0f));
            kept->SetClipRect(clip);
            draw(*kept, hexagon(place.mX, place.mY));
            SweepPolygonWithAgg(*swept, hexagon(place.mX, place.mY), colour, alpha, stroke, clip);
            int changed = 0;
            for (int y = 0; y < 48; ++y) {
              for (int x = 0; x < 64; ++x) {
                ASSERT_EQ(kept->NativeAt(x, y), swept->NativeAt(x, y)) << x << "," << y;
                changed += kept->NativeAt(x, y) != ground(x, y) ? 1 : 0;
              }
            }
            if (clip.mWidth == 64 && clip.mHeight == 48) {
              EXPECT_GT(changed, 100) << "the polygon was drawn";
            }
          }
        }
      }
    }
  }
}
