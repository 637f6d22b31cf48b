/*
 * Draws anti-aliased lines, polygons, rounded rectangles and ellipses with AGG straight into the
 * pixel memory of a surface. The factory picks a template instance by pixel format. An operation
 * describes its shape as an AGG path, has PrepareSolid set the clip, colour and coverage gamma,
 * then feeds the path to the shared rasterizer and renders its scanlines. PrepareSolid empties the
 * rasterizer, so it has to run before the path is added. The path, rasterizer and scanlines are
 * reused between calls, so one renderer cannot serve two drawings at once.
 */
#include "app/graphics/renderer/PixelCopyAggRenderer.h"

#include "app/graphics/surface/PixelCopySurface.h"
#include "app/graphics/text/TextGamma.h"

#include <agg_conv_stroke.h>
#include <agg_ellipse.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgb.h>
#include <agg_pixfmt_rgb_packed.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_rounded_rect.h>
#include <agg_scanline_p.h>
#include <agg_scanline_u.h>

#include <cmath>

namespace {

// AGG's rgb555 blender leaves bit 15 clear; written pixels carry it, as the screen formats do.
struct TBlenderRgb555WithTopBit : agg::blender_rgb555 {
  static AGG_INLINE pixel_type make_pix(unsigned r, unsigned g, unsigned b) {
    return agg::blender_rgb555::make_pix(r, g, b) | 0x8000;
  }
  static AGG_INLINE void blend_pix(pixel_type* p, unsigned cr, unsigned cg, unsigned cb, unsigned alpha, unsigned cover) {
    agg::blender_rgb555::blend_pix(p, cr, cg, cb, alpha, cover);
    *p |= 0x8000;
  }
};
using TPixfmtRgb555 = agg::pixfmt_alpha_blend_rgb_packed<TBlenderRgb555WithTopBit, agg::rendering_buffer>;

// The colour byte of an alpha: clamped to 0..1 first (NaN gives 0).
agg::int8u AlphaColourByte(float alpha) {
  if (!(alpha > 0.0f)) {
    return 0;
  }
  // Truncated, not rounded: 0.5 gives 127. An alpha below 1/255 becomes 0, which PrepareSolid
  // takes as nothing to draw.
  return static_cast<agg::int8u>(std::trunc((alpha < 1.0f ? alpha : 1.0f) * 255.0f));
}

// Steps for which the chords stay within about an eighth of a pixel of the curve: a mean radius of
// 10 gives acos(10 / 10.125) ≈ 0.1573, and pi over that is 19.97, cut to 19. A zero or NaN mean
// radius takes 4 without the division.
unsigned EllipseSteps(double rx, double ry) {
  const double ra = (std::fabs(rx) + std::fabs(ry)) / 2.0;
  if (!(ra > 0.0)) {
    return 4;
  }
  return unsigned(std::trunc(agg::pi / std::acos(ra / (ra + 0.125))));
}

template <class TPixfmt>
class TPixelCopyAggRendererT final : public TPixelCopyAggRenderer {
public:
  // The address, size and pitch of the pixels are taken once, here, so the renderer must not
  // outlive that memory or see it move. The AGG layers point at one another, which ties the order
  // of the members below.
  explicit TPixelCopyAggRendererT(TSurface& surface)
      : mRows(surface.Pixels(), unsigned(surface.Size().mX), unsigned(surface.Size().mY), surface.Pitch()),
        mPixels(mRows), mBase(mPixels), mSolid(mBase), mSurface(surface) {
    mBase.clip_box(0, 0, surface.Size().mX - 1, surface.Size().mY - 1);
  }

  void DrawPolyline(const TFloatPointList& points, const TColor& colour, float alpha, float width) override {
    if (BuildPath(points, false)) {
      StrokePath(colour, alpha, width);
    }
  }

  void DrawPolygon(const TFloatPointList& points, const TColor& colour, float alpha, float width) override {
    if (BuildPath(points, true)) {
      StrokePath(colour, alpha, width);
    }
  }

  void FillPolygon(const TFloatPointList& points, const TColor& colour, float alpha) override {
    if (!BuildPath(points, true) || !PrepareSolid(colour, alpha)) {
      return;
    }
    mRasterizer.add_path(mPath);
    agg::render_scanlines(mRasterizer, mPackedScanline, mSolid);
  }

  void DrawRoundRect(const TRectT<int>& rect, const TColor& colour, float alpha, float width, float topLeft,
                     float topRight, float bottomLeft, float bottomRight) override {
    // The path runs half a line width inside the rectangle, so the stroke's outer edge lies on it:
    // x 10, width 20 and a line of 2 give a path from 11 to 29 and paint from 10 to 30.
    const double half = width / 2.0;
    agg::rounded_rect shape(rect.mX + half, rect.mY + half, rect.mX + rect.mWidth - half,
                            rect.mY + rect.mHeight - half, 0.0);
    SetCornerRadii(shape, topLeft, topRight, bottomLeft, bottomRight);
    agg::conv_stroke<agg::rounded_rect> stroke(shape);
    stroke.width(width);
    if (PrepareSolid(colour, alpha)) {
      mRasterizer.add_path(stroke);
      agg::render_scanlines(mRasterizer, mUnpackedScanline, mSolid);
    }
  }

  void FillRoundRect(const TRectT<int>& rect, const TColor& colour, float alpha, float topLeft, float topRight,
                     float bottomLeft, float bottomRight) override {
    agg::rounded_rect shape(rect.mX + 1.0, rect.mY + 1.0, rect.mX + rect.mWidth - 1.0, rect.mY + rect.mHeight - 1.0,
                            0.0);
    SetCornerRadii(shape, topLeft, topRight, bottomLeft, bottomRight);
    if (PrepareSolid(colour, alpha)) {
      mRasterizer.add_path(shape);
      agg::render_scanlines(mRasterizer, mPackedScanline, mSolid);
    }
  }

  void DrawEllipse(const TPointT<float>& centre, float rx, float ry, const TColor& colour, float alpha,
                   float width) override {
    const double half = width / 2.0;
    // Here the path lies half a line outside the radii: rx 10 with a line of 2 strokes from 10 to
    // 12 pixels off the centre.
    agg::ellipse shape(centre.mX, centre.mY, rx + half, ry + half, EllipseSteps(rx + half, ry + half));
    agg::conv_stroke<agg::ellipse> stroke(shape);
    stroke.width(width);
    if (PrepareSolid(colour, alpha)) {
      mRasterizer.add_path(stroke);
      agg::render_scanlines(mRasterizer, mUnpackedScanline, mSolid);
    }
  }

  void FillEllipse(const TPointT<float>& centre, float rx, float ry, const TColor& colour, float alpha) override {
    agg::ellipse shape(centre.mX, centre.mY, rx, ry, EllipseSteps(rx, ry));
    if (PrepareSolid(colour, alpha)) {
      mRasterizer.add_path(shape);
      agg::render_scanlines(mRasterizer, mPackedScanline, mSolid);
    }
  }

  int GammaLoadCount() const override { return mGammaLoadCount; }

private:
  // Clip, colour and coverage gamma of a solid operation; false when nothing would be drawn.
  bool PrepareSolid(const TColor& colour, float alpha) {
    const agg::int8u alphaByte = AlphaColourByte(alpha);
    const auto* software = dynamic_cast<const TPixelCopySurface*>(&mSurface);
    const TRectT<int> clip = software ? software->PixelClip() : TRectT<int>(0, 0, mSurface.Size().mX, mSurface.Size().mY);
    if (alphaByte == 0 || clip.IsEmpty()) {
      return false;
    }
    mBase.reset_clipping(true);
    // AGG's clip box includes its last pixel, hence the minus one: x 10 with width 20 is 10 to 29.
    // The rasterizer's box is a pixel wider on each side, 9 to 30, so outlines are cut outside the
    // visible pixels.
    mBase.clip_box(clip.mX, clip.mY, clip.mX + clip.mWidth - 1, clip.mY + clip.mHeight - 1);
    mRasterizer.clip_box(clip.mX - 1, clip.mY - 1, clip.mX + clip.mWidth, clip.mY + clip.mHeight);
    mSolid.color(agg::rgba8(agg::int8u(colour.mRed), agg::int8u(colour.mGreen), agg::int8u(colour.mBlue), alphaByte));
    const float* curve = TextGammaTable(colour);
    // The table's address stands for its contents, so the 256 entries are rebuilt only when
    // another curve comes back. Coverage 128 reads curve entry 514, and 255 reads entry 1024, so a
    // curve needs 1025 values.
    if (curve != mLoadedCurve) {
      mLoadedCurve = curve;
      ++mGammaLoadCount;
      for (int i = 0; i < 256; ++i) {
        mGamma[i] = int(std::trunc(double(curve[int(std::trunc(double(i) / 255.0 * 1024.0))]) * 255.0));
      }
      // AGG calls the function at once for its 256 coverage levels and keeps the results, so
      // mGamma has to be filled first.
      mRasterizer.gamma([this](double coverage) {
        return double(mGamma[int(std::lround(coverage * 255.0))]) / 255.0;
      });
    }
    mRasterizer.reset();
    return true;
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

  void StrokePath(const TColor& colour, float alpha, float width) {
    mPathStroke.line_cap(agg::square_cap);
    mPathStroke.line_join(agg::round_join);
    mPathStroke.width(width);
    if (PrepareSolid(colour, alpha)) {
      mRasterizer.add_path(mPathStroke);
      agg::render_scanlines(mRasterizer, mUnpackedScanline, mSolid);
    }
  }

  static void SetCornerRadii(agg::rounded_rect& shape, double topLeft, double topRight, double bottomLeft,
                             double bottomRight) {
    // AGG goes round the corners, so bottom right comes before bottom left. Radii too large for a
    // side are all scaled down together: two of 15 on a side of 20 become 10.
    shape.radius(topLeft, topLeft, topRight, topRight, bottomRight, bottomRight, bottomLeft, bottomLeft);
    shape.normalize_radius();
  }

  agg::rendering_buffer mRows;
  TPixfmt mPixels;
  agg::renderer_base<TPixfmt> mBase;
  agg::renderer_scanline_aa_solid<agg::renderer_base<TPixfmt>> mSolid;
  agg::rasterizer_scanline_aa<> mRasterizer;
  agg::scanline_p8 mPackedScanline;
  agg::scanline_u8 mUnpackedScanline;
  agg::path_storage mPath;
  agg::conv_stroke<agg::path_storage> mPathStroke{mPath};
  const float* mLoadedCurve = nullptr;
  int mGamma[256] = {};
  int mGammaLoadCount = 0;
  TSurface& mSurface;
};

}  // namespace

// The format must be the surface's own, since the chosen instance fixes the bytes per pixel; a
// code not listed is drawn as 15-bit RGB.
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
