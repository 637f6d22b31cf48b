#pragma once

// TPixelCopyAggRenderer: the anti-aliased drawing engine behind a software surface, one per
// pixel format. It draws straight into the surface's locked pixels, in the surface's pixels and
// within its current pixel clip: strokes (square caps, round joins), filled polygons, rounded
// rectangles and ellipses. Solid colours are drawn with the coverage curve of the text gamma
// table for their brightness, so shapes and text look alike.
//
// The working objects (rasterizer, scanlines, paths, strokers) are members, so a warm renderer
// draws without allocating. GUI thread only, like its surface.

#include "app/graphics/surface/PixelFormat.h"
#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/values/Color.h"
#include "base/values/Point.h"
#include "base/values/Rect.h"

#include <vector>

class TAlphaMask;
class TSurface;

namespace agg {
template <class T, unsigned CoordShift>
class path_storage_integer;
}

// What the renderer reads of the software surface it draws on (TPixelCopySurface derives it):
// the surface's current clip in pixels. A surface without one is drawn on whole.
class TPixelClip {
public:
  explicit TPixelClip(const TRectT<int>& clip) : mPixelClip(clip) {}

  TRectT<int> PixelClip() const { return mPixelClip; }

protected:
  TRectT<int> mPixelClip;
};

using TFloatPointList = std::vector<TPointT<float>>;
// A path in 1/64 pixel with lines and curves.
using TIntegerPath = agg::path_storage_integer<int, 6>;

class TPixelCopyAggRenderer : public TReferenceCountable {
public:
  // The widest and tallest rounded rectangle (in pixels) whose scanlines the renderer keeps:
  // up to it a rounded rectangle leaves the same pixels under any clip, cut to the clip.
  static constexpr int kLargestKeptRoundRect = 8192;

  ~TPixelCopyAggRenderer() override = default;

  // Alpha is clamped to 1; NaN and alpha ≤ 0 draw nothing.
  virtual void DrawPolyline(const TFloatPointList& points, const TColor& colour, float alpha, float width) = 0;
  // The stroke lies inside the rectangle. Radii: top-left, top-right, bottom-left, bottom-right;
  // radii that do not fit are shrunk together.
  virtual void DrawRoundRect(const TRectT<int>& rect, const TColor& colour, float alpha, float width,
                             float topLeft, float topRight, float bottomLeft, float bottomRight) = 0;
  // Fills one pixel inside the rectangle on every side.
  virtual void FillRoundRect(const TRectT<int>& rect, const TColor& colour, float alpha, float topLeft,
                             float topRight, float bottomLeft, float bottomRight) = 0;
  virtual void DrawPolygon(const TFloatPointList& points, const TColor& colour, float alpha, float width) = 0;
  virtual void FillPolygon(const TFloatPointList& points, const TColor& colour, float alpha) = 0;
  // The ring grows outwards from the radii.
  virtual void DrawEllipse(const TPointT<float>& centre, float rx, float ry, const TColor& colour, float alpha,
                           float width) = 0;
  virtual void FillEllipse(const TPointT<float>& centre, float rx, float ry, const TColor& colour, float alpha) = 0;
  // The path moved by the offset, its curves flattened finely.
  virtual void FillIntegerPath(const TIntegerPath& path, const TPointT<int>& offset, const TColor& colour,
                               float alpha) = 0;

  // Shapes filled with a locked surface of the same pixel format, its top-left corner at the
  // origin and repeated where it does not cover the shape. The edges are not anti-aliased.
  virtual void FillRoundRectWithSurface(const TRectT<int>& rect, const TPointT<float>& origin, const TSurface& source,
                                        float alpha, float topLeft, float topRight, float bottomLeft,
                                        float bottomRight) = 0;
  virtual void FillPolygonWithSurface(const TFloatPointList& points, const TPointT<float>& origin,
                                      const TSurface& source, float alpha) = 0;
  virtual void FillEllipseWithSurface(const TPointT<float>& centre, float rx, float ry, const TPointT<float>& origin,
                                      const TSurface& source, float alpha) = 0;

  // Copies of another locked surface of the same pixel format, scaled bilinearly when the
  // sizes differ. The source rectangle is cut to the source surface (the destination shrinks
  // with it); an empty source draws nothing. A colour key makes pixels stored as the key
  // transparent and blends the rest at alpha · 255/256.
  virtual void BlitSurface(const TRectT<int>& destination, const TSurface& source, const TRectT<int>& sourceRect,
                           float alpha, bool useColorKey, const TColor& colorKey) = 0;
  // The mask is indexed with the source's pixel positions; outside it nothing is drawn.
  virtual void BlitSurfaceMasked(const TRectT<int>& destination, const TSurface& source,
                                 const TRectT<int>& sourceRect, const TAlphaMask& mask, float alpha) = 0;
  // The colour, covering by the source's brightness.
  virtual void BlitSurfaceRecolored(const TRectT<int>& destination, const TSurface& source,
                                    const TRectT<int>& sourceRect, const TColor& colour, float alpha) = 0;
  virtual void BlitSurfaceRecoloredMasked(const TRectT<int>& destination, const TSurface& source,
                                          const TRectT<int>& sourceRect, const TAlphaMask& mask,
                                          const TColor& colour, float alpha) = 0;

  // How often the coverage gamma was loaded (it is loaded only when the curve changes).
  virtual int GammaLoadCount() const = 0;
};

// The renderer of the pixel format drawing on the (locked) surface: RGB555 for any format code
// outside the four.
TPtr<TPixelCopyAggRenderer> CreateAggRenderer(const TPixelFormat& format, TSurface& surface);
