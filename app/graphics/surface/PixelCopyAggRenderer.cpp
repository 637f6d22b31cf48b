#include "app/graphics/surface/PixelCopyAggRenderer.h"

#include "app/graphics/surface/AlphaMask.h"
#include "app/graphics/surface/PixelCopyAggCoverages.h"
#include "app/graphics/surface/PixelCopyAggImageSpans.h"
#include "app/graphics/surface/PixelCopyAggSolidSpans.h"
#include "app/graphics/surface/Surface.h"
#include "app/graphics/surface/TextGamma.h"

#include <agg_bounding_rect.h>
#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_ellipse.h>
#include <agg_path_storage.h>
#include <agg_path_storage_integer.h>
#include <agg_pixfmt_rgb.h>
#include <agg_pixfmt_rgb_packed.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_rounded_rect.h>
#include <agg_scanline_p.h>
#include <agg_scanline_bin.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <agg_span_image_filter_rgba.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

// The coverage levels a rasterizer's gamma takes from a text gamma curve, entry i for coverage
// i / 255: the curve's value there, cut to 8 bits. Worked out once for each of the two curves
// (a renderer switches between them as its colours go from light to dark and back).
const double* CoverageLevels(const float* curve) {
  struct TLevels {
    const float* mCurve;
    std::array<double, 256> mLevels;
  };
  static const std::array<TLevels, 2> levels = [] {
    std::array<TLevels, 2> made{};
    const float* curves[2] = {TextGammaTable(TColor(255, 255, 255)), TextGammaTable(TColor(0, 0, 0))};
    for (std::size_t c = 0; c < made.size(); ++c) {
      made[c].mCurve = curves[c];
      for (int i = 0; i < 256; ++i) {
        const int level =
            int(std::trunc(double(curves[c][int(std::trunc(double(i) / 255.0 * 1024.0))]) * 255.0));
        made[c].mLevels[std::size_t(i)] = double(level) / 255.0;
      }
    }
    return made;
  }();
  return curve == levels[0].mCurve ? levels[0].mLevels.data() : levels[1].mLevels.data();
}

// The colour byte of an alpha: clamped to 0..1 first (NaN gives 0).
agg::int8u AlphaColourByte(float alpha) {
  if (!(alpha > 0.0f)) {
    return 0;
  }
  return static_cast<agg::int8u>(std::trunc((alpha < 1.0f ? alpha : 1.0f) * 255.0f));
}

unsigned EllipseSteps(double rx, double ry) {
  const double ra = (std::fabs(rx) + std::fabs(ry)) / 2.0;
  if (!(ra > 0.0)) {
    return 4;
  }
  return unsigned(std::trunc(agg::pi / std::acos(ra / (ra + 0.125))));
}

// The opacity byte of a blit: the low byte of trunc(alpha · 255), with alpha clamped first.
unsigned BlitOpacity(float alpha) { return AlphaColourByte(alpha); }

template <class TPixfmt>
class TPixelCopyAggRendererT final : public TPixelCopyAggRenderer {
public:
  explicit TPixelCopyAggRendererT(TSurface& surface)
      : mRows(surface.Pixels(), unsigned(surface.Size().mX), unsigned(surface.Size().mY), surface.Pitch()),
        mPixels(mRows), mBase(mPixels), mSolid(mBase, mPixels), mSurface(surface),
        mClip(dynamic_cast<const TPixelClip*>(&surface)) {
    mBase.clip_box(0, 0, surface.Size().mX - 1, surface.Size().mY - 1);
  }

  void DrawPolyline(const TFloatPointList& points, const TColor& colour, float alpha, float width) override {
    if (BuildPath(points, false)) {
      StrokePath(colour, alpha, width);
    }
  }

  void DrawPolygon(const TFloatPointList& points, const TColor& colour, float alpha, float width) override {
    if (!BuildPath(points, true)) {
      return;
    }
    TCoverageKey key;
    TPointT<int> position;
    if (!PolygonKey(kCoveragePolygonStroke, points, width, key, position)) {
      StrokePath(colour, alpha, width);
      return;
    }
    PreparePathStroke(width);
    if (PrepareSolid(colour, alpha)) {
      key.mCurve = mSolidCurve;
      SweepCached(
          mRasterizer, mUnpackedScanline, key, position, mSolidClipBox, mPathStroke,
          [this](const auto& scanline) { mSolid.render_row(scanline); },
          [this](const auto& scanline, int rows) { mSolid.render_columns(scanline, rows); });
    }
  }

  void FillPolygon(const TFloatPointList& points, const TColor& colour, float alpha) override {
    if (!BuildPath(points, true) || !PrepareSolid(colour, alpha)) {
      return;
    }
    TCoverageKey key;
    TPointT<int> position;
    if (!PolygonKey(kCoveragePolygonFill, points, 0.0f, key, position)) {
      SolidRasterizer().add_path(mPath);
      agg::render_scanlines(mRasterizer, mPackedScanline, mSolid);
      return;
    }
    key.mCurve = mSolidCurve;
    SweepCached(
        mRasterizer, mPackedScanline, key, position, mSolidClipBox, mPath,
        [this](const auto& scanline) { mSolid.render_row(scanline); },
        [this](const auto& scanline, int rows) { mSolid.render_columns(scanline, rows); });
  }

  void DrawRoundRect(const TRectT<int>& rect, const TColor& colour, float alpha, float width, float topLeft,
                     float topRight, float bottomLeft, float bottomRight) override {
    const TRoundRectPlan plan = PlanRoundRect(rect, width, topLeft, topRight, bottomLeft, bottomRight);
    const TRectT<int>& recorded = plan.mRecorded;
    const double half = width / 2.0;
    mRoundRect.rect(recorded.mX + half, recorded.mY + half, recorded.mX + recorded.mWidth - half,
                    recorded.mY + recorded.mHeight - half);
    SetCornerRadii(mRoundRect, topLeft, topRight, bottomLeft, bottomRight);
    mRoundRectStroke.width(width);
    if (PrepareSolid(colour, alpha)) {
      const TCoverageKey key =
          RoundRectKey(kCoverageStroke, recorded, width, topLeft, topRight, bottomLeft, bottomRight);
      SweepCached(
          mRasterizer, mUnpackedScanline, key, {rect.mX, rect.mY}, mSolidClipBox, mRoundRectStroke,
          [this](const auto& scanline) { mSolid.render(scanline); },
          [this](const auto& scanline, int rows) { mSolid.render_columns(scanline, rows); }, plan.mStretch);
    }
  }

  void FillRoundRect(const TRectT<int>& rect, const TColor& colour, float alpha, float topLeft, float topRight,
                     float bottomLeft, float bottomRight) override {
    const TRoundRectPlan plan = PlanRoundRect(rect, 0.0f, topLeft, topRight, bottomLeft, bottomRight);
    agg::rounded_rect shape = FilledRoundRect(plan.mRecorded, topLeft, topRight, bottomLeft, bottomRight);
    if (PrepareSolid(colour, alpha)) {
      const TCoverageKey key =
          RoundRectKey(kCoverageFill, plan.mRecorded, 0.0f, topLeft, topRight, bottomLeft, bottomRight);
      SweepCached(
          mRasterizer, mPackedScanline, key, {rect.mX, rect.mY}, mSolidClipBox, shape,
          [this](const auto& scanline) { mSolid.render(scanline); },
          [this](const auto& scanline, int rows) { mSolid.render_columns(scanline, rows); }, plan.mStretch);
    }
  }

  void DrawEllipse(const TPointT<float>& centre, float rx, float ry, const TColor& colour, float alpha,
                   float width) override {
    const double half = width / 2.0;
    mEllipse.init(centre.mX, centre.mY, rx + half, ry + half, EllipseSteps(rx + half, ry + half));
    mEllipseStroke.width(width);
    if (PrepareSolid(colour, alpha)) {
      SolidRasterizer().add_path(mEllipseStroke);
      agg::render_scanlines(mRasterizer, mUnpackedScanline, mSolid);
    }
  }

  void FillEllipse(const TPointT<float>& centre, float rx, float ry, const TColor& colour, float alpha) override {
    agg::ellipse shape(centre.mX, centre.mY, rx, ry, EllipseSteps(rx, ry));
    if (PrepareSolid(colour, alpha)) {
      SolidRasterizer().add_path(shape);
      agg::render_scanlines(mRasterizer, mPackedScanline, mSolid);
    }
  }

  void BlitSurface(const TRectT<int>& destination, const TSurface& source, const TRectT<int>& sourceRect,
                   float alpha, bool useColorKey, const TColor& colorKey) override {
    const TSourceView<TPixfmt> view(source);
    const unsigned k = BlitOpacity(alpha);
    if (useColorKey) {
      TColorKeyImageSource<TPixfmt> adaptor{view, k, {}};
      StoredKey(colorKey, adaptor.mKey);
      BlitFromSource(destination, view, adaptor, sourceRect);
    } else if (alpha < 1.0f) {
      BlitFromSource(destination, view, TAlphaImageSource<TPixfmt>{view, k}, sourceRect);
    } else {
      BlitFromSource(destination, view, TOpaqueImageSource<TPixfmt>{view}, sourceRect);
    }
  }

  void BlitSurfaceMasked(const TRectT<int>& destination, const TSurface& source, const TRectT<int>& sourceRect,
                         const TAlphaMask& mask, float alpha) override {
    const TSourceView<TPixfmt> view(source);
    BlitFromSource(destination, view, TMaskedImageSource<TPixfmt>{view, mask, BlitOpacity(alpha)}, sourceRect);
  }

  void BlitSurfaceRecolored(const TRectT<int>& destination, const TSurface& source, const TRectT<int>& sourceRect,
                            const TColor& colour, float alpha) override {
    const TSourceView<TPixfmt> view(source);
    BlitFromSource(destination, view, TRecoloredImageSource<TPixfmt>{view, ColourBytes(colour), BlitOpacity(alpha)},
                   sourceRect);
  }

  void BlitSurfaceRecoloredMasked(const TRectT<int>& destination, const TSurface& source,
                                  const TRectT<int>& sourceRect, const TAlphaMask& mask, const TColor& colour,
                                  float alpha) override {
    const TSourceView<TPixfmt> view(source);
    BlitFromSource(destination, view,
                   TMaskedRecoloredImageSource<TPixfmt>{view, mask, ColourBytes(colour), BlitOpacity(alpha)},
                   sourceRect);
  }

  void FillIntegerPath(const TIntegerPath& path, const TPointT<int>& offset, const TColor& colour,
                       float alpha) override {
    TIntegerPath& readable = const_cast<TIntegerPath&>(path);  // reading moves only its cursor
    mIntegerCurves.attach(readable);
    mIntegerCurves.approximation_scale(4.0);
    agg::trans_affine moved = agg::trans_affine_translation(offset.mX, offset.mY);
    agg::conv_transform<agg::conv_curve<TIntegerPath>> transformed(mIntegerCurves, moved);
    if (PrepareSolid(colour, alpha)) {
      SolidRasterizer().add_path(transformed);
      agg::render_scanlines(mRasterizer, mUnpackedScanline, mSolid);
    }
  }

  void FillRoundRectWithSurface(const TRectT<int>& rect, const TPointT<float>& origin, const TSurface& source,
                                float alpha, float topLeft, float topRight, float bottomLeft,
                                float bottomRight) override {
    const TRoundRectPlan plan = PlanRoundRect(rect, 0.0f, topLeft, topRight, bottomLeft, bottomRight);
    TBoxedRoundRect shape{
        FilledRoundRect(rect, topLeft, topRight, bottomLeft, bottomRight),
        {rect.mX + 1.0, rect.mY + 1.0, rect.mX + rect.mWidth - 1.0, rect.mY + rect.mHeight - 1.0}};
    agg::rounded_rect recorded = FilledRoundRect(plan.mRecorded, topLeft, topRight, bottomLeft, bottomRight);
    const TCoverageKey key =
        RoundRectKey(kCoverageTexture, plan.mRecorded, 0.0f, topLeft, topRight, bottomLeft, bottomRight);
    FillShapeWithSurface(shape, origin, source, alpha, &key, {rect.mX, rect.mY}, &recorded, plan.mStretch);
  }

  void FillPolygonWithSurface(const TFloatPointList& points, const TPointT<float>& origin, const TSurface& source,
                              float alpha) override {
    if (BuildPath(points, true)) {
      FillShapeWithSurface(mPath, origin, source, alpha);
    }
  }

  void FillEllipseWithSurface(const TPointT<float>& centre, float rx, float ry, const TPointT<float>& origin,
                              const TSurface& source, float alpha) override {
    agg::ellipse shape(centre.mX, centre.mY, rx, ry, EllipseSteps(rx, ry));
    FillShapeWithSurface(shape, origin, source, alpha);
  }

  int GammaLoadCount() const override { return mGammaLoadCount; }

private:
  static agg::rgba8 ColourBytes(const TColor& colour) {
    return agg::rgba8(agg::int8u(colour.mRed), agg::int8u(colour.mGreen), agg::int8u(colour.mBlue), 255);
  }

  // The key colour in the stored pixel form of this format.
  static void StoredKey(const TColor& colour, agg::int8u (&key)[4]) {
    agg::rendering_buffer rows(key, 1, 1, 4);
    TPixfmt pixels(rows);
    pixels.copy_pixel(0, 0, typename TPixfmt::color_type(ColourBytes(colour)));
  }

  // Clip boxes of the image operations; false when the clip is empty.
  bool PrepareImage() {
    const TRectT<int> clip = mClip ? mClip->PixelClip() : TRectT<int>(0, 0, mSurface.Size().mX, mSurface.Size().mY);
    if (clip.IsEmpty()) {
      return false;
    }
    mBase.reset_clipping(true);
    mBase.clip_box(clip.mX, clip.mY, clip.mX + clip.mWidth - 1, clip.mY + clip.mHeight - 1);
    mImageClipBox = TRectT<int>(clip.mX - 2, clip.mY - 2, clip.mWidth + 3, clip.mHeight + 3);
    ApplyClipBox(mImageRasterizer, mImageClipBox);
    return true;
  }

  // A key and position let the shape's coverage be kept and replayed; a recorded shape, when
  // given, is what the key records, stretched to the shape.
  template <class TShape, class TRecorded = TShape>
  void FillShapeWithSurface(TShape& shape, const TPointT<float>& origin, const TSurface& source, float alpha,
                            const TCoverageKey* key = nullptr, const TPointT<int>& position = {0, 0},
                            TRecorded* recorded = nullptr, const TStretch& stretch = {}) {
    const TSourceView<TPixfmt> view(source);
    if (view.mWidth <= 0 || view.mHeight <= 0 || !(alpha > 0.0f) || !PrepareImage()) {
      return;
    }
    const agg::trans_affine inverse = agg::trans_affine_translation(-double(origin.mX), -double(origin.mY));
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
    if (!ShapeBounds(shape, x1, y1, x2, y2)) {
      return;
    }
    // The source positions the copy would read, one more on every side: a fractional origin
    // can move the reads a column or a row past the rounded box.
    const int firstX = int(std::floor(x1 - origin.mX)) - 1;
    const int firstY = int(std::floor(y1 - origin.mY)) - 1;
    const int lastX = int(std::ceil(x2 - origin.mX)) + 1;
    const int lastY = int(std::ceil(y2 - origin.mY)) + 1;
    const bool inside = firstX >= 0 && firstY >= 0 && lastX < view.mWidth && lastY < view.mHeight;
    const bool opaque = !(alpha < 1.0f);
    const auto sweep = [&](auto& generator) {
      generator.prepare();
      const auto render = [&](const auto& scanline) {
        if constexpr (kCopiesOpaqueRows) {
          if (opaque) {
            CopyOpaqueSpans(scanline, generator, view);
            return;
          }
        }
        agg::render_scanline_bin(scanline, mBase, mSpans, generator);
      };
      if (key && recorded) {
        SweepCached(mImageRasterizer, mBinScanline, *key, position, mImageClipBox, *recorded, render, nullptr,
                    stretch);
      } else if (key) {
        SweepCached(mImageRasterizer, mBinScanline, *key, position, mImageClipBox, shape, render, nullptr,
                    stretch);
      } else {
        mImageRasterizer.add_path(shape);
        Sweep(mImageRasterizer, mBinScanline, render);
      }
    };
    if (alpha < 1.0f) {
      RenderShapeSpans(TAlphaImageSource<TPixfmt>{view, BlitOpacity(alpha)}, inverse, view, inside, sweep);
    } else {
      RenderShapeSpans(TOpaqueImageSource<TPixfmt>{view}, inverse, view, inside, sweep);
    }
  }

  // Whether an opaque source's rows can be copied: the pixels of 32-bit BGRA are set to the
  // source's bytes where their alpha is full, as the blend sets them.
  static constexpr bool kCopiesOpaqueRows = std::is_same_v<TPixfmt, agg::pixfmt_bgra32>;

  // The scanline's spans of an opaque source as render_scanline_bin would draw them: a span
  // whose every pixel read has full alpha is copied from the source's rows (each such pixel the
  // blend sets to the source's), tile by tile; any other goes through the generator and the
  // blend.
  template <class TScanline, class TGenerator>
  void CopyOpaqueSpans(const TScanline& scanline, TGenerator& generator, const TSourceView<TPixfmt>& view) {
    const int y = scanline.y();
    unsigned spans = scanline.num_spans();
    typename TScanline::const_iterator span = scanline.begin();
    for (;;) {
      const int x = span->x;
      const int len = span->len < 0 ? -span->len : span->len;
      if (!CopyOpaqueSpan(x, y, len, generator, view)) {
        agg::rgba8* colours = mSpans.allocate(unsigned(len));
        generator.generate(colours, x, y, unsigned(len));
        mBase.blend_color_hspan(x, y, unsigned(len), colours, nullptr, agg::cover_full);
      }
      if (--spans == 0) {
        break;
      }
      ++span;
    }
  }

  // False, with nothing drawn, when a pixel the span would read is not opaque.
  template <class TGenerator>
  bool CopyOpaqueSpan(int x, int y, int len, const TGenerator& generator, const TSourceView<TPixfmt>& view) {
    static_assert(TPixfmt::order_type::A == 3 && std::endian::native == std::endian::little,
                  "the alpha is the top byte of a pixel word");
    // Cut to the clip box as renderer_base cuts a span.
    if (y > mBase.ymax() || y < mBase.ymin()) {
      return true;
    }
    if (x < mBase.xmin()) {
      len -= mBase.xmin() - x;
      if (len <= 0) {
        return true;
      }
      x = mBase.xmin();
    }
    if (x + len > mBase.xmax()) {
      len = mBase.xmax() - x + 1;
      if (len <= 0) {
        return true;
      }
    }
    int sx = 0;
    int sy = 0;
    generator.SourceStart(x, y, sx, sy);
    const auto* row = reinterpret_cast<const std::uint32_t*>(view.mRows.row_ptr(sy));
    if constexpr (TGenerator::kTiled) {
      return CopyOpaqueTiles(mPixels.pix_value_ptr(x, y, unsigned(len)), row, sx, len, view.mWidth);
    } else {
      if (!AllOpaque(row + sx, len)) {
        return false;
      }
      std::memcpy(mPixels.pix_value_ptr(x, y, unsigned(len)), row + sx,
                  std::size_t(len) * sizeof(std::uint32_t));
      return true;
    }
  }

  static bool AllOpaque(const std::uint32_t* pixels, int count) {
    std::uint32_t all = ~std::uint32_t(0);
    for (int i = 0; i < count; ++i) {
      all &= pixels[i];
    }
    return (all >> 24) == 0xFF;
  }

  // A tiled span of len pixels from the source row's column sx on: false, with nothing drawn,
  // when a pixel it reads is not opaque (each texel read is looked at once: the whole row when
  // the span reaches over a period). Copied as the pieces from the row, one period after the
  // other, would leave them: the first piece up to the row's end, one whole period, then the
  // periods already copied doubled onto themselves (whole periods, so that every pixel takes
  // its own column's texel).
  static bool CopyOpaqueTiles(void* target, const std::uint32_t* row, int sx, int len, int width) {
    const int head = std::min(len, width - sx);
    const bool opaque =
        len >= width ? AllOpaque(row, width) : AllOpaque(row + sx, head) && AllOpaque(row, len - head);
    if (!opaque) {
      return false;
    }
    auto* out = static_cast<std::uint32_t*>(target);
    std::memcpy(out, row + sx, std::size_t(head) * sizeof(std::uint32_t));
    int done = head;
    if (done < len) {
      const int period = std::min(width, len - done);
      std::memcpy(out + done, row, std::size_t(period) * sizeof(std::uint32_t));
      done += period;
    }
    while (done < len) {
      const int count = std::min(done - head, len - done);
      std::memcpy(out + done, out + head, std::size_t(count) * sizeof(std::uint32_t));
      done += count;
    }
    return true;
  }

  template <class TAdaptor, class TSweep>
  void RenderShapeSpans(const TAdaptor& adaptor, const agg::trans_affine& inverse, const TSourceView<TPixfmt>& view,
                        bool inside, const TSweep& sweep) {
    if (inside) {
      TImageCopySpanGenerator<TAdaptor> generator(adaptor, inverse);
      sweep(generator);
    } else {
      TImageTileSpanGenerator<TAdaptor> generator(adaptor, inverse, view.mWidth, view.mHeight);
      sweep(generator);
    }
  }

  // The box of the shape's vertices; false for a shape without any.
  template <class TShape>
  static bool ShapeBounds(TShape& shape, double& x1, double& y1, double& x2, double& y2) {
    return agg::bounding_rect_single(shape, 0, &x1, &y1, &x2, &y2);
  }
  // A rounded rectangle's vertices lie on its rectangle's edges or inside them, up to the
  // rounding of its arcs' points: the box a little wider than the rectangle holds them all,
  // without walking the arcs. (The bounds only choose between two span generators that read
  // the same source pixels wherever both may be used.)
  static bool ShapeBounds(TBoxedRoundRect& shape, double& x1, double& y1, double& x2, double& y2) {
    constexpr double kArcRounding = 1.0 / 4096.0;
    const agg::rect_d& box = shape.mBox;
    x1 = std::min(box.x1, box.x2) - kArcRounding;
    y1 = std::min(box.y1, box.y2) - kArcRounding;
    x2 = std::max(box.x1, box.x2) + kArcRounding;
    y2 = std::max(box.y1, box.y2) + kArcRounding;
    return true;
  }

  // The operations whose rounded rectangles or polygons keep their coverage.
  enum : int {
    kCoverageStroke = 1,
    kCoverageFill = 2,
    kCoverageTexture = 3,
    kCoveragePolygonStroke = 4,
    kCoveragePolygonFill = 5,
  };
  static constexpr int kLargestRecordedShape = kLargestKeptRoundRect;

  TCoverageKey RoundRectKey(int operation, const TRectT<int>& rect, float stroke, float topLeft, float topRight,
                            float bottomLeft, float bottomRight) const {
    TCoverageKey key;
    key.mOperation = operation;
    key.mWidth = rect.mWidth;
    key.mHeight = rect.mHeight;
    key.mStroke = std::bit_cast<std::uint32_t>(stroke);
    key.mRadii = {std::bit_cast<std::uint32_t>(topLeft), std::bit_cast<std::uint32_t>(topRight),
                  std::bit_cast<std::uint32_t>(bottomLeft), std::bit_cast<std::uint32_t>(bottomRight)};
    key.mCurve = operation == kCoverageTexture ? nullptr : mSolidCurve;
    return key;
  }

  // The key of a polygon that the surface lets keep its coverage (TSurface::KeepsPolygonCoverage)
  // and its position, the whole pixel at or above and left of its corners, which the key's
  // corners are relative to (exactly: a float less a whole number of at most its own size); the
  // curve is the caller's. False for a polygon that keeps nothing: too many corners, too large,
  // or corners beyond the range where whole-pixel moves keep their fractions.
  bool PolygonKey(int operation, const TFloatPointList& points, float stroke, TCoverageKey& key,
                  TPointT<int>& position) const {
    static_assert(std::tuple_size_v<decltype(key.mCorners)> == 2 * TSurface::kKeptPolygonCorners);
    constexpr float kLargestCoordinate = 1 << 20;
    if (!mSurface.KeepsPolygonCoverage() || points.size() > std::size_t(TSurface::kKeptPolygonCorners)) {
      return false;
    }
    float minX = kLargestCoordinate;
    float minY = kLargestCoordinate;
    float maxX = -kLargestCoordinate;
    float maxY = -kLargestCoordinate;
    for (const TPointT<float>& point : points) {
      if (!(std::fabs(point.mX) < kLargestCoordinate && std::fabs(point.mY) < kLargestCoordinate)) {
        return false;
      }
      minX = std::min(minX, point.mX);
      minY = std::min(minY, point.mY);
      maxX = std::max(maxX, point.mX);
      maxY = std::max(maxY, point.mY);
    }
    if (!(maxX - minX <= float(TSurface::kKeptPolygonExtent) && maxY - minY <= float(TSurface::kKeptPolygonExtent) &&
          stroke >= 0.0f && stroke <= float(TSurface::kKeptPolygonExtent))) {
      return false;
    }
    const float left = std::floor(minX);
    const float top = std::floor(minY);
    position = {int(left), int(top)};
    key.mOperation = operation;
    key.mWidth = int(std::ceil(maxX - left));
    key.mHeight = int(std::ceil(maxY - top));
    key.mStroke = std::bit_cast<std::uint32_t>(stroke);
    for (std::size_t i = 0; i < points.size(); ++i) {
      key.mCorners[2 * i] = std::bit_cast<std::uint32_t>(points[i].mX - left);
      key.mCorners[2 * i + 1] = std::bit_cast<std::uint32_t>(points[i].mY - top);
    }
    // The count tells a polygon from one with fewer corners at the origin.
    key.mRadii[0] = std::uint32_t(points.size());
    return true;
  }

  static void ApplyClipBox(agg::rasterizer_scanline_aa<>& rasterizer, const TRectT<int>& box) {
    rasterizer.clip_box(box.mX, box.mY, box.mX + box.mWidth, box.mY + box.mHeight);
    rasterizer.reset();
  }

  // What agg::render_scanlines does, with a callable for the renderer.
  template <class TScanline, class TRender>
  static void Sweep(agg::rasterizer_scanline_aa<>& rasterizer, TScanline& scanline, const TRender& render) {
    if (rasterizer.rewind_scanlines()) {
      scanline.reset(rasterizer.min_x(), rasterizer.max_x());
      while (rasterizer.sweep_scanline(scanline)) {
        render(scanline);
      }
    }
  }

  // Sweeps the shape at the position into render. A shape first drawn under this key is
  // rasterised once without a clip and its scanlines recorded; from then on the recording is
  // replayed, moved to the position and cut to the renderer's clip, so that a clipped draw
  // leaves exactly the pixels of an unclipped one inside the clip (the rasterizer's own clipping
  // moves the edges it cuts by rounding) and costs only the rows and spans the clip shows.
  // Shapes larger than kLargestRecordedShape on a side are swept within the clip box, unkept.
  // A stretch replays a shape recorded smaller (PlanRoundRect).
  template <class TScanline, class TShape, class TRender, class TColumns = std::nullptr_t>
  void SweepCached(agg::rasterizer_scanline_aa<>& rasterizer, TScanline& scanline, const TCoverageKey& key,
                   const TPointT<int>& position, const TRectT<int>& clipBox, TShape& shape,
                   const TRender& render, const TColumns& columns = nullptr, const TStretch& stretch = {}) {
    if (key.mWidth > kLargestRecordedShape || key.mHeight > kLargestRecordedShape) {
      LoadCurveFor(rasterizer);
      rasterizer.add_path(shape);
      Sweep(rasterizer, scanline, render);
      return;
    }
    std::shared_ptr<const TRecordedCoverage> kept = KeptCoverages().Find(key);
    if (!kept) {
      LoadCurveFor(rasterizer);
      auto coverage = std::make_shared<TRecordedCoverage>();
      rasterizer.reset_clipping();
      rasterizer.reset();
      rasterizer.add_path(shape);
      TCoverageRecorder recorder(*coverage, position);
      agg::render_scanlines(rasterizer, scanline, recorder);
      coverage->Finish();
      ApplyClipBox(rasterizer, clipBox);
      kept = coverage;
      KeptCoverages().Keep(key, kept);
    }
    kept->Replay(position, mBase.xmin(), mBase.ymin(), mBase.xmax(), mBase.ymax(), mReplay, render, columns,
                 stretch);
  }

  // The solid operations' curve when the rasterizer is theirs (the image rasterizer has none).
  void LoadCurveFor(const agg::rasterizer_scanline_aa<>& rasterizer) {
    if (&rasterizer == &mRasterizer) {
      SolidRasterizer();
    }
  }

  template <class TAdaptor>
  void BlitFromSource(TRectT<int> destination, const TSourceView<TPixfmt>& view, const TAdaptor& adaptor,
                      TRectT<int> sourceRect) {
    if (!CutBlitToSource(destination, sourceRect, {view.mWidth, view.mHeight}) || !PrepareImage()) {
      return;
    }
    const double fx = double(destination.mWidth) / sourceRect.mWidth;
    const double fy = double(destination.mHeight) / sourceRect.mHeight;
    agg::trans_affine inverse;
    inverse *= agg::trans_affine_translation(-sourceRect.mX, -sourceRect.mY);
    inverse *= agg::trans_affine_scaling(fx, fy);
    inverse *= agg::trans_affine_translation(destination.mX, destination.mY);
    inverse.invert();
    if (fx == 1.0 && fy == 1.0) {
      // The rasterizer would sweep the whole-pixel rectangle as one span a row, each pixel fully
      // inside: the rows of the rectangle within the clip go to the blend directly.
      TImageCopySpanGenerator<TAdaptor> generator(adaptor, inverse);
      const int x1 = std::max(destination.mX, mBase.xmin());
      const int x2 = std::min(destination.mX + destination.mWidth - 1, mBase.xmax());
      const int y1 = std::max(destination.mY, mBase.ymin());
      const int y2 = std::min(destination.mY + destination.mHeight - 1, mBase.ymax());
      if (x1 > x2) {
        return;
      }
      const auto length = unsigned(x2 - x1 + 1);
      for (int y = y1; y <= y2; ++y) {
        if constexpr (kWordPixelFormat<TPixfmt>) {
          // What blend_color_hspan does with the generated span, one pixel after the other as
          // it is generated: a clear pixel leaves the target, an opaque one is stored, the
          // others are mixed by the format's blender.
          int sx = 0;
          int sy = 0;
          generator.SourceStart(x1, y, sx, sy);
          auto* pixel = mPixels.pix_value_ptr(x1, y, length);
          if constexpr (std::is_same_v<TAdaptor, TRecoloredImageSource<TPixfmt>>) {
            // The recoloured source's opacity from its three colour bytes (in any order);
            // never opaque (at most 255 · 255 >> 8), and most of an icon is clear.
            const agg::int8u* source = view.mRows.row_ptr(sy) + std::ptrdiff_t(sx) * 4;
            const agg::rgba8 colour = adaptor.mColour;
            for (unsigned i = 0; i < length; ++i, pixel = pixel->next(), source += 4) {
              const unsigned alpha =
                  (((unsigned(source[0]) + source[1] + source[2]) / 3) * adaptor.mOpacity) >> 8;
              if (alpha != 0) {
                TPixfmt::blender_type::blend_pix(pixel->c, colour.r, colour.g, colour.b, agg::int8u(alpha));
              }
            }
            continue;
          }
          for (unsigned i = 0; i < length; ++i, pixel = pixel->next()) {
            const agg::rgba8 colour = adaptor(sx + int(i), sy);
            if (colour.is_opaque()) {
              pixel->set(colour.r, colour.g, colour.b, colour.a);
            } else if (!colour.is_transparent()) {
              TPixfmt::blender_type::blend_pix(pixel->c, colour.r, colour.g, colour.b, colour.a);
            }
          }
        } else {
          agg::rgba8* colours = mSpans.allocate(length);
          generator.generate(colours, x1, y, length);
          mBase.blend_color_hspan(x1, y, length, colours, nullptr, agg::cover_full);
        }
      }
      return;
    }
    mImageRasterizer.move_to_d(destination.mX, destination.mY);
    mImageRasterizer.line_to_d(destination.mX + destination.mWidth, destination.mY);
    mImageRasterizer.line_to_d(destination.mX + destination.mWidth, destination.mY + destination.mHeight);
    mImageRasterizer.line_to_d(destination.mX, destination.mY + destination.mHeight);
    mImageRasterizer.close_polygon();
    if (TScalingBilinearSpanGenerator<TAdaptor>::Handles(inverse)) {
      // The columns the spans can ask for: the destination within the rasterizer's clip.
      const int firstColumn = std::max(destination.mX, mBase.xmin() - 2);
      const int endColumn = std::min(destination.mX + destination.mWidth, mBase.xmax() + 3);
      TScalingBilinearSpanGenerator<TAdaptor> generator(adaptor, inverse, view.mWidth, view.mHeight, firstColumn,
                                                        std::max(endColumn - firstColumn, 0), mBilinearScratch);
      agg::render_scanlines_aa(mImageRasterizer, mPackedScanline, mBase, mSpans, generator);
    } else {
      using TAccessor = TClampedAdaptorAccessor<TAdaptor>;
      TAccessor accessor(adaptor, view.mWidth, view.mHeight);
      TExactInterpolator interpolator(inverse);
      agg::span_image_filter_rgba_bilinear<TAccessor, TExactInterpolator> generator(accessor, interpolator);
      agg::render_scanlines_aa(mImageRasterizer, mPackedScanline, mBase, mSpans, generator);
    }
  }
  // Clip, colour and coverage gamma of a solid operation; false when nothing would be drawn.
  bool PrepareSolid(const TColor& colour, float alpha) {
    const agg::int8u alphaByte = AlphaColourByte(alpha);
    const TRectT<int> clip = mClip ? mClip->PixelClip() : TRectT<int>(0, 0, mSurface.Size().mX, mSurface.Size().mY);
    if (alphaByte == 0 || clip.IsEmpty()) {
      return false;
    }
    mBase.reset_clipping(true);
    mBase.clip_box(clip.mX, clip.mY, clip.mX + clip.mWidth - 1, clip.mY + clip.mHeight - 1);
    mSolidClipBox = TRectT<int>(clip.mX - 1, clip.mY - 1, clip.mWidth + 1, clip.mHeight + 1);
    mRasterizer.clip_box(mSolidClipBox.mX, mSolidClipBox.mY, mSolidClipBox.mX + mSolidClipBox.mWidth,
                         mSolidClipBox.mY + mSolidClipBox.mHeight);
    mSolid.color(agg::rgba8(agg::int8u(colour.mRed), agg::int8u(colour.mGreen), agg::int8u(colour.mBlue), alphaByte));
    mSolidCurve = TextGammaTable(colour);
    mRasterizer.reset();
    return true;
  }

  // The rasterizer of solid operations with the current operation's coverage curve, loaded
  // when it changes. Only what is rasterised needs it: a kept coverage replayed holds its
  // curve's levels already, and keys of both brightness classes drawn in turn (a light fill,
  // a dark outline) would otherwise load a curve twice a key.
  agg::rasterizer_scanline_aa<>& SolidRasterizer() {
    if (mSolidCurve != mLoadedCurve) {
      mLoadedCurve = mSolidCurve;
      ++mGammaLoadCount;
      // The rasterizer asks for coverage i / 255 (i = 0 … 255): the index comes back exactly.
      const double* levels = CoverageLevels(mLoadedCurve);
      mRasterizer.gamma([levels](double coverage) { return levels[int(coverage * 255.0 + 0.5)]; });
    }
    return mRasterizer;
  }

  bool BuildPath(const TFloatPointList& points, bool closed) {
    if (points.size() < 2) {
      return false;
    }
    mPath.remove_all();
    mPath.move_to(points[0].mX, points[0].mY);
    for (size_t i = 1; i < points.size(); ++i) {
      mPath.line_to(points[i].mX, points[i].mY);
    }
    if (closed) {
      mPath.close_polygon();
    }
    return true;
  }

  void PreparePathStroke(float width) {
    mPathStroke.line_cap(agg::square_cap);
    mPathStroke.line_join(agg::round_join);
    mPathStroke.width(width);
  }

  void StrokePath(const TColor& colour, float alpha, float width) {
    PreparePathStroke(width);
    if (PrepareSolid(colour, alpha)) {
      SolidRasterizer().add_path(mPathStroke);
      agg::render_scanlines(mRasterizer, mUnpackedScanline, mSolid);
    }
  }

  static void SetCornerRadii(agg::rounded_rect& shape, double topLeft, double topRight, double bottomLeft,
                             double bottomRight) {
    shape.radius(topLeft, topLeft, topRight, topRight, bottomRight, bottomRight, bottomLeft, bottomLeft);
    shape.normalize_radius();
  }

  // The filled shape of a rounded rectangle: a pixel inside its edges.
  static agg::rounded_rect FilledRoundRect(const TRectT<int>& rect, float topLeft, float topRight,
                                           float bottomLeft, float bottomRight) {
    agg::rounded_rect shape(rect.mX + 1.0, rect.mY + 1.0, rect.mX + rect.mWidth - 1.0,
                            rect.mY + rect.mHeight - 1.0, 0.0);
    SetCornerRadii(shape, topLeft, topRight, bottomLeft, bottomRight);
    return shape;
  }

  // What a rounded rectangle's coverage is recorded at: the rectangle itself, or, where it is
  // wider or taller than its corners need, the smallest size that leaves a straight column
  // and row between them (two pixels to spare on each side of the corners' reach), and the
  // stretch from there (TStretch). Radii that are no plain lengths keep the whole size.
  struct TRoundRectPlan {
    TRectT<int> mRecorded;
    TStretch mStretch;
  };
  static TRoundRectPlan PlanRoundRect(const TRectT<int>& rect, float stroke, float topLeft, float topRight,
                                      float bottomLeft, float bottomRight) {
    TRoundRectPlan plan{rect, {}};
    constexpr float kLongestReach = 4096.0f;
    const float width = std::max(stroke, 1.0f);
    for (const float length : {topLeft, topRight, bottomLeft, bottomRight, stroke}) {
      if (!(length >= 0.0f && length < kLongestReach)) {
        return plan;
      }
    }
    const auto reach = [width](float first, float second) {
      return int(std::ceil(std::max(first, second) + width)) + 2;
    };
    const int left = reach(topLeft, bottomLeft);
    const int top = reach(topLeft, topRight);
    const int recordedWidth = left + 1 + reach(topRight, bottomRight);
    const int recordedHeight = top + 1 + reach(bottomLeft, bottomRight);
    if (rect.mWidth > recordedWidth) {
      plan.mRecorded.mWidth = recordedWidth;
      plan.mStretch.mColumn = left;
      plan.mStretch.mExtraColumns = rect.mWidth - recordedWidth;
    }
    if (rect.mHeight > recordedHeight) {
      plan.mRecorded.mHeight = recordedHeight;
      plan.mStretch.mRow = top;
      plan.mStretch.mExtraRows = rect.mHeight - recordedHeight;
    }
    return plan;
  }

  agg::rendering_buffer mRows;
  TPixfmt mPixels;
  agg::renderer_base<TPixfmt> mBase;
  TSolidSpanRenderer<TPixfmt> mSolid;
  agg::rasterizer_scanline_aa<> mRasterizer;
  agg::scanline_p8 mPackedScanline;
  agg::scanline_u8 mUnpackedScanline;
  agg::rasterizer_scanline_aa<> mImageRasterizer;
  agg::scanline_bin mBinScanline;
  agg::span_allocator<agg::rgba8> mSpans;
  agg::path_storage mPath;
  agg::conv_stroke<agg::path_storage> mPathStroke{mPath};
  TAggBilinearScratch mBilinearScratch;
  // The stroked outlines and the flattened integer paths keep their vertex buffers from one
  // draw to the next, so that a warm renderer allocates nothing; every draw sets their shape.
  agg::rounded_rect mRoundRect;
  agg::conv_stroke<agg::rounded_rect> mRoundRectStroke{mRoundRect};
  agg::ellipse mEllipse;
  agg::conv_stroke<agg::ellipse> mEllipseStroke{mEllipse};
  // Stands in until the first integer path is attached.
  TIntegerPath mNoIntegerPath;
  agg::conv_curve<TIntegerPath> mIntegerCurves{mNoIntegerPath};
  // The working memory of a replay.
  TReplayScratch mReplay;
  // The rasterizers' clip boxes of the current operation, in whole pixels.
  TRectT<int> mSolidClipBox;
  TRectT<int> mImageClipBox;
  // The curve the current solid operation asks for, and the one the rasterizer holds.
  const float* mSolidCurve = nullptr;
  const float* mLoadedCurve = nullptr;
  int mGammaLoadCount = 0;
  TSurface& mSurface;
  // The surface's own clip, when it has one; a surface's kind never changes.
  const TPixelClip* mClip;
};

}  // namespace

TPtr<TPixelCopyAggRenderer> CreateAggRenderer(const TPixelFormat& format, TSurface& surface) {
  switch (format.mFormatCode) {
    case kPixelFormatRgb565:
      return TPtr<TPixelCopyAggRenderer>(new TPixelCopyAggRendererT<agg::pixfmt_rgb565>(surface));
    case kPixelFormatBgr24:
      return TPtr<TPixelCopyAggRenderer>(new TPixelCopyAggRendererT<agg::pixfmt_bgr24>(surface));
    case kPixelFormatBgra32:
      return TPtr<TPixelCopyAggRenderer>(new TPixelCopyAggRendererT<agg::pixfmt_bgra32>(surface));
    default:
      return TPtr<TPixelCopyAggRenderer>(new TPixelCopyAggRendererT<TPixfmtRgb555>(surface));
  }
}
