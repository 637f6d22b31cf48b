/*
 * Checks how surfaces are blitted into one another and how shapes are filled with a repeating
 * surface, by drawing into targets in memory and reading the pixels back. Small helpers build
 * sources whose pixels show what became of them: stripes reveal filtering, colours made from the
 * position reveal which source pixel was read. For scaling, the same blit also runs through AGG's
 * own bilinear span generator, fed by a plain interpolator and accessor, and both results have to
 * be equal in each pixel. The other cases pin down edges, colour keys, masks, cut or empty source
 * rectangles, path fills and allocations. Where a check could see an earlier draw, the target is
 * filled again first.
 */
#include "SurfaceTestSupport.h"
#include "app/graphics/surface/AlphaMask.h"
#include "app/graphics/surface/PixelCopyAggRenderer.h"
#include "tests/support/AllocationTrap.h"

#include <agg_path_storage_integer.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_p.h>
#include <agg_span_allocator.h>
#include <agg_span_image_filter_rgba.h>
#include <agg_trans_affine.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

const TColor kBlitBlack(0, 0, 0);
const TColor kBlitWhite(255, 255, 255);
const TColor kMagenta(255, 0, 255);

// Columns alternating white and black, so any filtering shows as grey in a black column.
TPtr<TMemoryTestSurface> StripedSource(int width, int height, int bitDepth = 32,
                                       TPixelFormatCode code = kPixelFormatBgra32) {
  auto source = TMemoryTestSurface::Make(width, height, bitDepth, code);
  source->Fill(kBlitBlack);
  // Even columns become white and odd ones stay black; the tests below rely on this parity when
  // they pick the columns to look at.
  for (int x = 0; x < width; x += 2) {
    source->FillRect({x, 0, 1, height}, kBlitWhite, 1.0f);
  }
  return source;
}

TPtr<TMemoryTestSurface> BlackTarget(int width, int height, int bitDepth = 32,
                                     TPixelFormatCode code = kPixelFormatBgra32) {
  auto target = TMemoryTestSurface::Make(width, height, bitDepth, code);
  target->Fill(kBlitBlack);
  return target;
}

// AGG's own bilinear filter, for comparison: every pixel centre transformed exactly, the four
// samples clamped into the source.
class TBlitReferenceInterpolator {
public:
  explicit TBlitReferenceInterpolator(const agg::trans_affine& inverse) : mInverse(inverse) {}
  // The generator passes the centre of the span's first pixel, half a pixel already added, so
  // steps of 1.0 lead from centre to centre.
  void begin(double x, double y, unsigned) {
    mX = x;
    mY = y;
  }
  void operator++() { mX += 1.0; }
  // Transforms each centre afresh instead of stepping along the span, so no rounding error builds
  // up. The result is in 1/256 pixel, and the generator takes off half a pixel (128) before
  // splitting it into column and fraction. When doubling, target pixel 1 has its centre at 1.5,
  // which becomes 0.75 or 192; 64 is left, so column 0 and a quarter of the way to column 1.
  void coordinates(int* x, int* y) const {
    double sx = mX;
    double sy = mY;
    mInverse.transform(&sx, &sy);
    *x = int(std::trunc(sx * double(agg::image_subpixel_scale)));
    *y = int(std::trunc(sy * double(agg::image_subpixel_scale)));
  }

private:
  // Held by reference: the matrix has to outlive the interpolator.
  const agg::trans_affine& mInverse;
  double mX = 0.0;
  double mY = 0.0;
};

// Hands the generator the four samples around a position in the order it asks for them: span gives
// the upper left one, next_x its right neighbour, next_y the left one a row below, and next_x
// again the last.
class TBlitReferenceAccessor {
public:
  using color_type = agg::rgba8;
  using order_type = agg::order_rgba;
  explicit TBlitReferenceAccessor(const agg::pixfmt_bgra32& pixels) : mPixels(pixels) {}
  const agg::int8u* span(int x, int y, unsigned) {
    mX = mStartX = x;
    mY = y;
    return Fetch();
  }
  const agg::int8u* next_x() {
    ++mX;
    return Fetch();
  }
  const agg::int8u* next_y() {
    ++mY;
    // Back to the column where span began, as next_x has moved mX one to the right.
    mX = mStartX;
    return Fetch();
  }

private:
  const agg::int8u* Fetch() {
    // Only the copies are clamped, mX and mY keep their true values: from column -1 the next step
    // leads to 0, not to 1. The limit is the whole source, not the blit's source rectangle, so
    // samples at that rectangle's edge mix in neighbours from beyond it. The row from {0, 5, 16,
    // 1}, for instance, also takes in parts of rows 4 and 6.
    const int x = std::clamp(mX, 0, int(mPixels.width()) - 1);
    const int y = std::clamp(mY, 0, int(mPixels.height()) - 1);
    const agg::rgba8 c = mPixels.pixel(x, y);
    mSample[0] = c.r;
    mSample[1] = c.g;
    mSample[2] = c.b;
    mSample[3] = c.a;
    return mSample;
  }
  const agg::pixfmt_bgra32& mPixels;
  int mX = 0;
  int mStartX = 0;
  int mY = 0;
  // One buffer serves all four samples and the next fetch overwrites it, which works because the
  // generator adds up each sample before asking for another. The bytes lie in the order that
  // order_type declares.
  agg::int8u mSample[4] = {};
};

// sourceRect (inside the source) scaled onto the destination rectangle within the clip.
void ReferenceBilinearBlit(TMemoryTestSurface& target, const TMemoryTestSurface& source,
                           const TRectT<int>& destination, const TRectT<int>& sourceRect, const TRectT<int>& clip) {
  agg::rendering_buffer sourceRows(source.Pixels(), unsigned(source.Size().mX), unsigned(source.Size().mY),
                                   source.Pitch());
  const agg::pixfmt_bgra32 sourcePixels(sourceRows);
  agg::rendering_buffer targetRows(target.Pixels(), unsigned(target.Size().mX), unsigned(target.Size().mY),
                                   target.Pitch());
  agg::pixfmt_bgra32 targetPixels(targetRows);
  agg::renderer_base<agg::pixfmt_bgra32> base(targetPixels);
  // AGG's clip box includes its last column and row, hence the minus 1: x 5 with width 10 covers
  // columns 5 to 14.
  base.clip_box(clip.mX, clip.mY, clip.mX + clip.mWidth - 1, clip.mY + clip.mHeight - 1);
  // Built as the way from source to target and inverted at the end, since the generator asks where
  // a target pixel comes from. For {3, 2, 7, 5} drawn to {1, 2, 37, 19}, the source's far corner
  // (10, 7) moves to (7, 5), is scaled to (37, 19) and lands on (38, 21), the destination's far
  // corner.
  agg::trans_affine inverse;
  inverse *= agg::trans_affine_translation(-sourceRect.mX, -sourceRect.mY);
  inverse *= agg::trans_affine_scaling(double(destination.mWidth) / sourceRect.mWidth,
                                       double(destination.mHeight) / sourceRect.mHeight);
  inverse *= agg::trans_affine_translation(destination.mX, destination.mY);
  inverse.invert();
  agg::rasterizer_scanline_aa<> rasterizer;
  // Two pixels wider than the clip on each side, so the edges where the polygon is cut lie outside
  // the pixels that base lets through.
  rasterizer.clip_box(clip.mX - 2, clip.mY - 2, clip.mX + clip.mWidth + 1, clip.mY + clip.mHeight + 1);
  rasterizer.move_to_d(destination.mX, destination.mY);
  rasterizer.line_to_d(destination.mX + destination.mWidth, destination.mY);
  rasterizer.line_to_d(destination.mX + destination.mWidth, destination.mY + destination.mHeight);
  rasterizer.line_to_d(destination.mX, destination.mY + destination.mHeight);
  rasterizer.close_polygon();
  TBlitReferenceAccessor accessor(sourcePixels);
  TBlitReferenceInterpolator interpolator(inverse);
  agg::span_image_filter_rgba_bilinear<TBlitReferenceAccessor, TBlitReferenceInterpolator> generator(accessor,
                                                                                                     interpolator);
  agg::span_allocator<agg::rgba8> spans;
  agg::scanline_p8 scanline;
  agg::render_scanlines_aa(rasterizer, scanline, base, spans, generator);
}

}  // namespace

// Runs each case through both blits on equal grounds. The cases cover enlarging, shrinking, a
// different factor per axis, a single source row, and destinations cut by the target or by a clip.
TEST(AggBlitTest, ScaledBlitsMatchAggsBilinearFilterPixelForPixel) {
  // Every byte random, the alpha too, so that the blend and all four channels are compared.
  auto source = TMemoryTestSurface::Make(16, 12);
  uint32_t seed = 12345;
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 16; ++x) {
      // The unsigned arithmetic wraps at 32 bits, so the same noise comes out on each run and a
      // failure can be repeated.
      seed = seed * 1664525u + 1013904223u;
      source->SetNativePixelAt({x, y}, seed);
    }
  }
  struct TCase {
    const char* mName;
    TRectT<int> mDestination;
    TRectT<int> mSource;
    TRectT<int> mClip;
  };
  const TRectT<int> whole(0, 0, 40, 30);
  const TCase cases[] = {
      {"doubled", {0, 0, 32, 24}, {0, 0, 16, 12}, whole},
      {"odd factors", {1, 2, 37, 19}, {3, 2, 7, 5}, whole},
      {"scaled down", {2, 3, 9, 7}, {0, 0, 16, 12}, whole},
      {"down in x, up in y", {4, 1, 6, 27}, {1, 1, 15, 4}, whole},
      {"one source row", {0, 0, 40, 3}, {0, 5, 16, 1}, whole},
      {"reaching outside the target", {-7, -5, 55, 41}, {5, 5, 3, 3}, whole},
      {"clipped", {0, 0, 40, 30}, {2, 1, 11, 9}, {5, 4, 10, 9}},
      {"clip at the right edge", {3, 0, 35, 30}, {0, 0, 16, 12}, {30, 0, 10, 30}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mName);
    auto expected = TMemoryTestSurface::Make(40, 30);
    auto actual = TMemoryTestSurface::Make(40, 30);
    for (TMemoryTestSurface* target : {expected.Get(), actual.Get()}) {
      target->Fill(TColor(30, 60, 90));
    }
    ReferenceBilinearBlit(*expected, *source, c.mDestination, c.mSource, c.mClip);
    // The reference gets the clip as an argument, the renderer takes it from its surface. The
    // comparison covers the whole target, so a pixel written outside the clip fails as well.
    actual->SetClipRect(c.mClip);
    actual->Renderer()->BlitSurface(c.mDestination, *source, c.mSource, 1.0f, false, kBlitBlack);
    int differing = 0;
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x) {
        // The count goes up only for a pixel that differs; the first three are reported one by
        // one, the others just show in the total.
        if (actual->NativeAt(x, y) != expected->NativeAt(x, y) && ++differing <= 3) {
          ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << actual->NativeAt(x, y) << " instead of "
                        << expected->NativeAt(x, y);
        }
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

// With equal sizes a source column must reach exactly one target column, so the black stripes stay
// purely black even at half opacity. One more target column forces filtering.
TEST(AggBlitTest, EqualSizesCopyPixelForPixelAndOneMoreColumnFilters) {
  const struct {
    const char* mName;
    int mBitDepth;
    TPixelFormatCode mCode;
  } formats[] = {{"bgra32", 32, kPixelFormatBgra32}, {"rgb565", 16, kPixelFormatRgb565}};
  for (const auto& format : formats) {
    SCOPED_TRACE(format.mName);
    auto source = StripedSource(8, 4, format.mBitDepth, format.mCode);
    auto target = BlackTarget(20, 10, format.mBitDepth, format.mCode);
    target->Renderer()->BlitSurface({2, 2, 8, 4}, *source, {0, 0, 8, 4}, 0.5f, false, kBlitBlack);
    for (int x = 0; x < 8; ++x) {
      const TColor pixel = target->GetPixel({2 + x, 3});
      if (x % 2 == 0) {
        // The tolerance of 8 leaves room for rgb565, whose five bits of red lie about 8 apart.
        EXPECT_NEAR(pixel.mRed, 126, 8) << x;  // k = 127, alpha (127 · 255) >> 8
      } else {
        EXPECT_EQ(pixel, kBlitBlack) << x;
      }
    }
    // The blit covers columns 2 to 9, so 10 is the first one past it.
    EXPECT_EQ(target->GetPixel({10, 3}), kBlitBlack);

    target->Fill(kBlitBlack);
    target->Renderer()->BlitSurface({2, 2, 9, 4}, *source, {0, 0, 8, 4}, 1.0f, false, kBlitBlack);
    bool greyInABlackColumn = false;
    // Eight columns on nine: the pixel at x = 1 has its centre at 1.5 · 8/9 = 1.33, or 0.83 after
    // taking off the half pixel. That mixes about a sixth of white column 0 into black column 1, a
    // red of roughly 42. One such column is enough.
    for (int x = 1; x < 8; x += 2) {
      const int red = target->GetPixel({2 + x, 3}).mRed;
      greyInABlackColumn = greyInABlackColumn || (red > 0 && red < 240);
    }
    EXPECT_TRUE(greyInABlackColumn);
    EXPECT_EQ(target->GetPixel({11, 3}), kBlitBlack);
  }
}

// Target column 0 maps to source position -0.25, between columns -1 and 0; both clamp to column 0,
// so it stays pure red. Column 3 maps to 1.25, between 1 and 2, and clamps to pure blue in the
// same way.
TEST(AggBlitTest, DoublingClampsTheLeftEdgeToTheFirstColumn) {
  auto source = TMemoryTestSurface::Make(2, 2);
  source->Fill(TColor(0, 0, 255));
  source->FillRect({0, 0, 1, 2}, TColor(255, 0, 0), 1.0f);
  auto target = BlackTarget(4, 4);
  target->Renderer()->BlitSurface({0, 0, 4, 4}, *source, {0, 0, 2, 2}, 1.0f, false, kBlitBlack);
  EXPECT_EQ(target->GetPixel({0, 1}), TColor(255, 0, 0));
  EXPECT_EQ(target->GetPixel({3, 1}), TColor(0, 0, 255));
  const TColor mixed = target->GetPixel({1, 1});
  EXPECT_GT(mixed.mRed, mixed.mBlue);  // source x = 0.25: three quarters red
  EXPECT_GT(mixed.mBlue, 0);
}

TEST(AggBlitTest, ColourKeySkipsOnlyExactKeyPixelsAndBlendsTheRestAt254) {
  auto source = TMemoryTestSurface::Make(3, 1);
  source->Fill(kBlitWhite);
  source->SetPixel({0, 0}, kMagenta, 1.0f);
  source->SetPixel({1, 0}, kMagenta, 1.0f);
  // Byte 3 of the second four-byte pixel is its alpha. The colour still equals the key, so a
  // comparison that ignored alpha would drop this pixel.
  source->Pixels()[1 * 4 + 3] = 254;  // the key colour, not fully opaque: not keyed
  auto target = BlackTarget(3, 1);
  target->Renderer()->BlitSurface({0, 0, 3, 1}, *source, {0, 0, 3, 1}, 1.0f, true, kMagenta);
  EXPECT_EQ(target->GetPixel({0, 0}), kBlitBlack);
  EXPECT_GT(target->GetPixel({1, 0}).mRed, 240);
  const TColor blended = target->GetPixel({2, 0});
  // White over black at 254 ends just below 255, whereas the same blit without a key, further
  // down, leaves exactly white.
  EXPECT_GE(blended.mRed, 252);
  EXPECT_LT(blended.mRed, 255);
  target->Fill(kBlitBlack);
  target->Renderer()->BlitSurface({0, 0, 3, 1}, *source, {0, 0, 3, 1}, 1.0f, false, kMagenta);
  EXPECT_EQ(target->GetPixel({2, 0}), kBlitWhite);
}

// A 555 pixel keeps its colour in 15 bits, so two words that differ only in bit 15 show the same
// colour and both have to match the key.
TEST(AggBlitTest, A555KeyMatchesWhateverTheTopBit) {
  auto source = TMemoryTestSurface::Make(2, 1, 16, kPixelFormatRgb555);
  source->Fill(kBlitWhite);
  source->SetPixel({0, 0}, kMagenta, 1.0f);
  uint16_t word = 0;
  // Copied out and back through a word because Pixels() hands out bytes; memcpy needs no
  // particular alignment.
  std::memcpy(&word, source->Pixels(), 2);
  word &= 0x7FFF;  // as the pixel copy stores it
  std::memcpy(source->Pixels(), &word, 2);
  auto target = BlackTarget(2, 1, 16, kPixelFormatRgb555);
  target->Renderer()->BlitSurface({0, 0, 2, 1}, *source, {0, 0, 2, 1}, 1.0f, true, kMagenta);
  EXPECT_EQ(target->GetPixel({0, 0}), kBlitBlack);
  EXPECT_GT(target->GetPixel({1, 0}).mRed, 200);
}

// The source's white pixel acts as full coverage and lets the new red replace the blue of 40
// almost entirely; its black pixel acts as none, and the ground stays exactly as it was.
TEST(AggBlitTest, RecolouringTakesTheBrightnessAsCoverage) {
  auto source = TMemoryTestSurface::Make(2, 1);
  source->Fill(kBlitWhite);
  source->SetPixel({1, 0}, kBlitBlack, 1.0f);
  auto target = TMemoryTestSurface::Make(2, 1);
  target->Fill(TColor(0, 0, 40));
  target->Renderer()->BlitSurfaceRecolored({0, 0, 2, 1}, *source, {0, 0, 2, 1}, TColor(255, 0, 0), 1.0f);
  const TColor red = target->GetPixel({0, 0});
  EXPECT_GE(red.mRed, 252);
  EXPECT_EQ(red.mGreen, 0);
  EXPECT_LE(red.mBlue, 1);
  EXPECT_EQ(target->GetPixel({1, 0}), TColor(0, 0, 40));
}

TEST(AggBlitTest, AMaskSmallerThanTheSourceLeavesTheRestUntouched) {
  auto source = TMemoryTestSurface::Make(8, 8);
  source->Fill(kBlitWhite);
  // Covers only columns and rows 0 to 3 of the 8×8 source, fully opaque. Pixels beyond it count as
  // masked out, which the checks at 4, the first column and row outside, confirm.
  const TPixelCopyAlphaMask mask({4, 4}, 1.0f);
  auto target = BlackTarget(8, 8);
  target->Renderer()->BlitSurfaceMasked({0, 0, 8, 8}, *source, {0, 0, 8, 8}, mask, 1.0f);
  EXPECT_GT(target->GetPixel({3, 3}).mRed, 240);
  EXPECT_EQ(target->GetPixel({4, 3}), kBlitBlack);
  EXPECT_EQ(target->GetPixel({3, 4}), kBlitBlack);
  target->Fill(kBlitBlack);
  target->Renderer()->BlitSurfaceRecoloredMasked({0, 0, 8, 8}, *source, {0, 0, 8, 8}, mask, TColor(0, 255, 0),
                                                 1.0f);
  EXPECT_GT(target->GetPixel({3, 3}).mGreen, 240);
  EXPECT_EQ(target->GetPixel({5, 5}), kBlitBlack);
}

TEST(AggBlitTest, SourceRectanglesAreCutToTheSourceAndEmptyOnesDrawNothing) {
  auto source = TMemoryTestSurface::Make(4, 4);
  source->Fill(kBlitWhite);
  auto target = BlackTarget(20, 20);
  // Reaches two columns left of and past the source: only the source's own pixels are read
  // (AddressSanitizer watches the reads), and they land where they would have been.
  target->Renderer()->BlitSurface({0, 0, 8, 8}, *source, {-2, -2, 8, 8}, 0.5f, false, kBlitBlack);
  // Both rectangles are 8×8, so nothing is scaled: source pixel 0 lands on 2 and pixel 3 on 5,
  // which leaves 1 and 6 as the black neighbours on either side.
  EXPECT_EQ(target->GetPixel({1, 1}), kBlitBlack);
  EXPECT_GT(target->GetPixel({2, 2}).mRed, 100);
  EXPECT_GT(target->GetPixel({5, 5}).mRed, 100);
  EXPECT_EQ(target->GetPixel({6, 6}), kBlitBlack);
  target->Fill(kBlitBlack);
  target->Renderer()->BlitSurface({0, 0, 30, 30}, *source, {1, 1, 20, 20}, 1.0f, false, kBlitBlack);
  EXPECT_GT(target->GetPixel({0, 0}).mRed, 240);
  target->Fill(kBlitBlack);
  // The first rectangle has no width, the second starts at 10 in a source 4 wide. Neither may
  // draw, so one look at the target serves both.
  target->Renderer()->BlitSurface({0, 0, 8, 8}, *source, {0, 0, 0, 4}, 1.0f, false, kBlitBlack);
  target->Renderer()->BlitSurface({0, 0, 8, 8}, *source, {10, 10, 4, 4}, 1.0f, false, kBlitBlack);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      ASSERT_EQ(target->GetPixel({x, y}), kBlitBlack) << x << "," << y;
    }
  }
}

// Calls the surface's own drawing methods rather than the renderer's and expects the same results
// from them.
TEST(AggBlitTest, TheSurfaceSendsBlendedAndStretchedBlitsToItsRenderer) {
  auto source = TMemoryTestSurface::Make(4, 4);
  source->Fill(kBlitWhite);
  auto target = BlackTarget(20, 20);
  target->DrawSurface({0, 0}, *source, {0, 0, 4, 4}, 0.5f, false);
  // An opacity of 0.5 becomes 127, and (127 · 255) >> 8 is 126.
  EXPECT_NEAR(target->GetPixel({1, 1}).mRed, 126, 4);
  // Covers columns and rows 8 to 15, clear of the 4×4 blit before it, so the target needs no new
  // fill.
  target->DrawSurfaceStretched({8, 8, 8, 8}, *source, {0, 0, 4, 4}, 1.0f);
  EXPECT_EQ(target->GetPixel({15, 15}), kBlitWhite);
  EXPECT_EQ(target->GetPixel({16, 16}), kBlitBlack);
  target->Fill(kBlitBlack);
  target->DrawSurfaceRecolored({0, 0}, TColor(0, 0, 255), 1.0f, *source, {0, 0, 4, 4});
  EXPECT_GT(target->GetPixel({2, 2}).mBlue, 240);
  target->Fill(kBlitBlack);
  target->TileSurface({0, 0, 10, 4}, {0, 0}, *source, 0.5f);
  // A tile is 4 wide, so column 9 lies in the third repeat, at its column 1.
  EXPECT_NEAR(target->GetPixel({9, 3}).mRed, 126, 4);

  // Masked blits read the source's mask; the stretched one also carries it over.
  source->CreateAlphaMask(0.0f);
  // The target's mask starts at the opposite value of the source's, so the stretched blit shows in
  // it: 0 up to (7, 7), still 1 from (8, 8) on.
  target->CreateAlphaMask(1.0f);
  target->Fill(kBlitBlack);
  target->DrawSurfaceMasked({0, 0}, *source, {0, 0, 4, 4}, 1.0f);
  EXPECT_EQ(target->GetPixel({1, 1}), kBlitBlack);
  target->DrawSurfaceStretchedMasked({0, 0, 8, 8}, *source, {0, 0, 4, 4}, 1.0f);
  EXPECT_FLOAT_EQ(target->AlphaMask()->GetAlpha({7, 7}), 0.0f);
  EXPECT_FLOAT_EQ(target->AlphaMask()->GetAlpha({8, 8}), 1.0f);
}

TEST(AggBlitTest, AWarmRendererBlitsWithoutAllocating) {
  auto source = StripedSource(16, 16);
  auto target = BlackTarget(64, 64);
  TPixelCopyAggRenderer& renderer = *target->Renderer();
  // One copy and one stretched blit warm the renderer up, letting its buffers grow to the sizes
  // used below.
  renderer.BlitSurface({0, 0, 16, 16}, *source, {0, 0, 16, 16}, 0.5f, false, kBlitBlack);
  renderer.BlitSurface({0, 0, 40, 40}, *source, {0, 0, 16, 16}, 1.0f, false, kBlitBlack);
  // Read after the surfaces are made and the warm-up is done, or their allocations would be
  // counted too.
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  // Same sizes as before, but with another position and opacity, and with a colour key that the
  // warm-up did not use.
  renderer.BlitSurface({3, 3, 16, 16}, *source, {0, 0, 16, 16}, 0.7f, true, kBlitBlack);
  renderer.BlitSurface({2, 2, 40, 40}, *source, {0, 0, 16, 16}, 0.7f, false, kBlitBlack);
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
}

namespace {

// A 16×16 source whose every pixel tells its own position: red = x · 16, green = y · 16.
TPtr<TMemoryTestSurface> PositionSource(int size = 16) {
  auto source = TMemoryTestSurface::Make(size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // The constant blue of 100 keeps even position (0, 0) apart from the black ground. Colours
      // repeat every 16 pixels, so in a larger source they tell the position only within 16.
      source->SetPixel({x, y}, TColor((x * 16) % 256, (y * 16) % 256, 100), 1.0f);
    }
  }
  return source;
}

}  // namespace

TEST(AggSurfaceFillTest, TheSourceRepeatsFromTheOriginAndWrapsSeamlessly) {
  auto source = PositionSource();
  auto target = BlackTarget(120, 60);
  target->Renderer()->FillRoundRectWithSurface({0, 0, 100, 50}, {0.0f, 0.0f}, *source, 1.0f, 0, 0, 0, 0);
  for (const TPointT<int> point : {TPointT<int>(1, 1), TPointT<int>(17, 1), TPointT<int>(40, 33), TPointT<int>(98, 48)}) {
    // For (40, 33), 40 % 16 = 8 gives a red of 128 and 33 % 16 = 1 a green of 16.
    EXPECT_EQ(target->GetPixel(point), TColor((point.mX % 16) * 16, (point.mY % 16) * 16, 100)) << point.mX;
  }
  // The fill lies one pixel inside its rectangle, so the outermost columns and rows stay black;
  // the loop below runs from 1 to 98 for that reason.
  EXPECT_EQ(target->GetPixel({0, 0}), kBlitBlack);
  EXPECT_EQ(target->GetPixel({99, 49}), kBlitBlack);

  // An origin right of and below the shape: negative source positions still wrap, and an
  // origin inside the shape leaves no doubled column or row.
  target->Fill(kBlitBlack);
  target->Renderer()->FillRoundRectWithSurface({0, 0, 100, 50}, {107.0f, 53.0f}, *source, 1.0f, 0, 0, 0, 0);
  for (int x = 1; x < 99; ++x) {
    // C++'s % keeps the sign, hence the second step: for x = 1, -106 % 16 is -10, and adding 16
    // gives column 6.
    const int sx = ((x - 107) % 16 + 16) % 16;
    ASSERT_EQ(target->GetPixel({x, 10}), TColor(sx * 16, ((10 - 53) % 16 + 16) % 16 * 16, 100)) << x;
  }
  target->Fill(kBlitBlack);
  target->Renderer()->FillRoundRectWithSurface({0, 0, 100, 50}, {50.0f, 20.0f}, *source, 1.0f, 0, 0, 0, 0);
  // One pixel before the origin shows the source's last column and row, the origin itself its
  // first.
  EXPECT_EQ(target->GetPixel({49, 19}), TColor(15 * 16, 15 * 16, 100));
  EXPECT_EQ(target->GetPixel({50, 20}), TColor(0, 0, 100));

  // A large enough source at the shape's corner is copied, not repeated.
  auto large = PositionSource(200);
  target->Fill(kBlitBlack);
  target->Renderer()->FillRoundRectWithSurface({0, 0, 100, 50}, {0.0f, 0.0f}, *large, 0.5f, 0, 0, 0, 0);
  // Red at column 17 is 272 % 256 = 16, and half opacity over black leaves 8.
  EXPECT_NEAR(target->GetPixel({17, 3}).mRed, (17 * 16 % 256) / 2, 2);
}

TEST(AggSurfaceFillTest, FractionalOriginsAndTinySourcesReadOnlyTheSource) {
  // AddressSanitizer guards the reads: the source memory ends right after its last pixel.
  auto source = PositionSource(10);
  auto target = BlackTarget(40, 40);
  target->Renderer()->FillPolygonWithSurface({{5.0f, 5.0f}, {15.0f, 5.0f}, {15.0f, 15.0f}, {5.0f, 15.0f}},
                                             {0.3f, 0.7f}, *source, 1.0f);
  EXPECT_NE(target->GetPixel({10, 10}), kBlitBlack);
  // The polygon is still on the target, but it ends at 15, so the pixel checked at (20, 20) can
  // only come from this ellipse. At 30 pixels across, the ellipse also needs the 10-pixel source
  // repeated.
  target->Renderer()->FillEllipseWithSurface({20.0f, 20.0f}, 15.0f, 9.5f, {-0.5f, 0.5f}, *source, 0.5f);
  EXPECT_NE(target->GetPixel({20, 20}), kBlitBlack);
  // A source without pixels has nothing to repeat, and wrapping a position by a width of 0 would
  // divide by zero; the fill has to leave the target alone.
  auto empty = TMemoryTestSurface::Make(0, 0);
  target->Fill(kBlitBlack);
  target->Renderer()->FillEllipseWithSurface({20.0f, 20.0f}, 15.0f, 15.0f, {0.0f, 0.0f}, *empty, 1.0f);
  EXPECT_EQ(target->GetPixel({20, 20}), kBlitBlack);
}

TEST(AggSurfaceFillTest, SurfaceFilledEllipsesHaveBinaryEdges) {
  auto source = TMemoryTestSurface::Make(4, 4);
  source->Fill(kBlitWhite);
  auto target = BlackTarget(40, 40);
  // A radius of 12.3 makes the edge cut through pixels. With anti-aliasing those would turn grey,
  // as the source is plain white on black.
  target->FillEllipseWithSurface({20.0f, 20.0f}, 12.3f, 12.3f, {0.0f, 0.0f}, *source, 1.0f);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      const TColor pixel = target->GetPixel({x, y});
      ASSERT_TRUE(pixel == kBlitBlack || pixel == kBlitWhite) << x << "," << y;
    }
  }
  EXPECT_EQ(target->GetPixel({20, 20}), kBlitWhite);
  target->Fill(kBlitBlack);
  target->FillRoundRectWithSurface({0, 0, 10, 10}, {0, 0}, *source, 1.0f, 0, 0, 0, 0);
  target->FillPolygonWithSurface({{20.0f, 20.0f}, {30.0f, 20.0f}, {30.0f, 30.0f}}, {0.0f, 0.0f}, *source, 1.0f);
  EXPECT_EQ(target->GetPixel({5, 5}), kBlitWhite);
  EXPECT_EQ(target->GetPixel({28, 22}), kBlitWhite);
  // On the far side of the triangle's diagonal from (20, 20) to (30, 30), whereas (28, 22) lies
  // inside.
  EXPECT_EQ(target->GetPixel({22, 28}), kBlitBlack);
}

// Path coordinates are in 1/64 pixel, so 10 * 64 is ten pixels, and the offset {5, 5} is in whole
// pixels. The curve's middle is at (7.5, 7.5), moved to (12.5, 12.5). Pixel (10, 10) lies beyond
// the straight line between the curve's ends, so it is filled only if the curve really is
// followed.
TEST(AggRendererPathTest, IntegerPathsAreMovedAndTheirCurvesFilled) {
  TIntegerPath path;
  path.move_to(0, 0);
  path.line_to(10 * 64, 0);
  path.curve3(10 * 64, 10 * 64, 0, 10 * 64);
  path.line_to(0, 0);
  auto target = BlackTarget(30, 30);
  target->Renderer()->FillIntegerPath(path, {5, 5}, kBlitWhite, 1.0f);
  EXPECT_GE(target->GetPixel({6, 6}).mRed, 240);
  EXPECT_GE(target->GetPixel({10, 10}).mRed, 240);
  EXPECT_EQ(target->GetPixel({4, 4}), kBlitBlack);
  EXPECT_EQ(target->GetPixel({14, 14}), kBlitBlack);  // outside the curve's bulge
}
