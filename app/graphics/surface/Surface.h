#pragma once

// TSurface: a rectangle of pixels that all drawing code draws on (views, bitmaps, textures,
// fonts), with a pixel format, a clip rectangle and a UI scale ratio. It is also the drawing
// port of a window. Callers draw in logical units; the scale ratio (numerator, denominator)
// gives the pixels per logical unit. Line widths and rounded-corner radii are in pixels.
//
// Drawing needs a locked surface (Lock); drawing on an unlocked one is the caller's error.
// Every operation with an alpha draws nothing for alpha ≤ 0 (NaN too), and below 1 blends.
//
// GUI thread only.

#include "app/graphics/surface/AlphaMask.h"
#include "base/core/ReferenceCountable.h"
#include "base/core/WeakPtr.h"
#include "base/values/Color.h"
#include "base/values/Decibels.h"
#include "base/values/Point.h"
#include "base/values/Rect.h"

#include <cstdint>
#include <functional>
#include <vector>

// The file formats a surface saves as; any other value writes a BMP.
enum TImageFileFormat : int32_t {
  kImageFileBmp = 0,
  kImageFileTiff = 1,
  kImageFilePng = 2,
  // A PNG turned into an 8-bit palettised one with transparency afterwards.
  kImageFilePalettisedPng = 3,
  kImageFileJpeg = 4,
};

class TString;

class TSurface : public TReferenceCountable, public TWeakReferenceable {
public:
  ~TSurface() override = default;

  // Pixel size.
  virtual TPointT<int> Size() const = 0;
  // Bits per pixel: 16, 24 or 32.
  virtual int BitDepth() const = 0;
  virtual TRatio ScaleRatio() const = 0;
  // Stores the ratio; the clips stay as they are.
  virtual void SetScaleRatio(const TRatio& ratio) = 0;
  // The clip in logical units.
  virtual TRectT<int> ClipRect() const = 0;
  // Both clips become the rectangle cut to the surface.
  virtual void SetClipRect(const TRectT<int>& rect) = 0;
  // Both clips are cut by the rectangle.
  virtual void IntersectClipRect(const TRectT<int>& rect) = 0;
  virtual bool HasColorKey() const = 0;
  virtual TColor ColorKey() const = 0;
  virtual void SetColorKey(const TColor& colour) = 0;
  // The platform surface behind it, or null.
  virtual void* NativeSurface() const = 0;
  // SaveRectToFile of the whole surface.
  virtual void SaveToFile(const TString& path, TImageFileFormat format) = 0;
  // The rectangle (pixels, cut to the surface) as an image file: 24 bits, 32 with the alpha
  // mask as the fourth channel when there is one. Locks around it when unlocked and restores
  // that state; a failure throws TReadableException.
  virtual void SaveRectToFile(const TString& path, const TRectT<int>& rect, TImageFileFormat format) = 0;
  // The whole surface to the system clipboard as an image.
  virtual void CopyToClipboard() = 0;

  // Set while the surface serves as drawing target; offscreen surfaces keep it set.
  virtual bool IsOffscreenMarked() const = 0;
  virtual bool MarkOffscreen() = 0;
  virtual void UnmarkOffscreen() = 0;
  // Makes Pixels and Pitch valid.
  virtual bool Lock() = 0;
  virtual bool IsLocked() const = 0;
  // Pixels null, pitch 0; 0 on success.
  virtual int32_t Unlock() = 0;
  // Called after the surface's contents were lost and the surface was restored.
  virtual void SetLostCallback(std::function<void()> callback) = 0;

  virtual TAlphaMask* AlphaMask() const = 0;
  // A new mask of the pixel size, replacing any previous one.
  virtual void CreateAlphaMask(float alpha) = 0;
  // The image file (through the graph port) as the new mask: the image's own mask when it has
  // one, else the brightness (r + g + b) / 3 of its pixels. Where the image does not reach, the
  // mask is opaque. A file that cannot be read throws TReadableException and keeps the old
  // mask; without a graph port nothing changes.
  virtual void LoadAlphaMask(const TString& path) = 0;

  // sourceRect (the source's logical units) to the point; opaque copies skip the source's key
  // pixels when useColorKey is set.
  virtual void DrawSurface(const TPointT<int>& point, const TSurface& source, const TRectT<int>& sourceRect,
                           float alpha, bool useColorKey) = 0;
  // The device's own copies between surfaces, without blending or masks: sourceRect (the
  // source's logical units) to the point, plain or skipping the source's key pixels, stretched
  // smoothly when the pixel sizes differ; false when the destination misses the clip.
  virtual bool DeviceBlit(const TPointT<int>& point, const TSurface& source, const TRectT<int>& sourceRect,
                          bool useColorKey) = 0;
  // sourceRect (the source's units) onto rect (ours), nearest neighbour or smooth (bilinear).
  virtual void DeviceStretchBlit(const TRectT<int>& rect, const TSurface& source, const TRectT<int>& sourceRect,
                                 bool smooth) = 0;
  // Blended through the source's alpha mask (nothing when the source has none).
  virtual void DrawSurfaceMasked(const TPointT<int>& point, const TSurface& source, const TRectT<int>& sourceRect,
                                 float alpha) = 0;
  // sourceRect (the source's units) scaled bilinearly onto rect (this surface's units).
  virtual void DrawSurfaceStretched(const TRectT<int>& rect, const TSurface& source, const TRectT<int>& sourceRect,
                                    float alpha) = 0;
  virtual void DrawSurfaceStretchedMasked(const TRectT<int>& rect, const TSurface& source,
                                          const TRectT<int>& sourceRect, float alpha) = 0;
  // The colour, covering by the source's brightness.
  virtual void DrawSurfaceRecolored(const TPointT<int>& point, const TColor& colour, float alpha,
                                    const TSurface& source, const TRectT<int>& sourceRect) = 0;
  virtual void DrawSurfaceRecoloredMasked(const TPointT<int>& point, const TColor& colour, float alpha,
                                          const TSurface& source, const TRectT<int>& sourceRect) = 0;

  // The pixel clip with the colour, no blending.
  virtual void Fill(const TColor& colour) = 0;
  // The point must lie inside the surface.
  virtual TColor GetPixel(const TPointT<int>& point) const = 0;
  virtual void SetPixel(const TPointT<int>& point, const TColor& colour, float alpha) = 0;
  // The end point is not drawn, so two equal points draw nothing.
  virtual void DrawLine(const TPointT<int>& from, const TPointT<int>& to, const TColor& colour, float alpha) = 0;
  virtual void DrawVerticalLine(const TPointT<int>& point, int length, const TColor& colour, float alpha) = 0;
  virtual void DrawHorizontalLine(const TPointT<int>& point, int length, const TColor& colour, float alpha) = 0;
  // Vertical lines in the count columns from x on: the i-th as DrawVerticalLine({x + i,
  // lines[i].mTop}, lines[i].mLength, palette[lines[i].mColour], alpha) draws it, none where
  // the length is 0 or less (a waveform's columns: opaque ones at a unit scale are written row
  // by row instead of one column after the other).
  struct TColumnLine {
    int mTop = 0;
    int mLength = 0;
    int mColour = 0;
  };
  virtual void DrawVerticalLines(int x, const TColumnLine* lines, int count, const TColor* palette,
                                 int paletteSize, float alpha) = 0;
  // A one-pixel outline.
  virtual void DrawRect(const TRectT<int>& rect, const TColor& colour, float alpha) = 0;
  virtual void FillRect(const TRectT<int>& rect, const TColor& colour, float alpha) = 0;
  // Repeats the whole source over the rectangle, the tiles' phase set by the origin.
  virtual void TileSurface(const TRectT<int>& rect, const TPointT<int>& origin, const TSurface& source,
                           float alpha) = 0;

  // Anti-aliased shapes. Point lists and centres are logical and scaled by the ratio's
  // quotient; widths and rounded-corner radii are pixels, ellipse radii logical. Corner radii
  // run top-left, top-right, bottom-left, bottom-right.
  virtual void DrawPolyline(const std::vector<TPointT<float>>& points, const TColor& colour, float alpha,
                            float width) = 0;
  virtual void DrawPolygon(const std::vector<TPointT<float>>& points, const TColor& colour, float alpha,
                           float width) = 0;
  virtual void FillPolygon(const std::vector<TPointT<float>>& points, const TColor& colour, float alpha) = 0;
  virtual void DrawRoundRect(const TRectT<int>& rect, const TColor& colour, float alpha, float width, float topLeft,
                             float topRight, float bottomLeft, float bottomRight) = 0;
  virtual void FillRoundRect(const TRectT<int>& rect, const TColor& colour, float alpha, float topLeft,
                             float topRight, float bottomLeft, float bottomRight) = 0;
  virtual void DrawCircle(const TPointT<float>& centre, float radius, const TColor& colour, float alpha,
                          float width) = 0;
  virtual void FillCircle(const TPointT<float>& centre, float radius, const TColor& colour, float alpha) = 0;
  // Nothing when a radius is negative.
  virtual void DrawEllipse(const TPointT<float>& centre, float rx, float ry, const TColor& colour, float alpha,
                           float width) = 0;
  virtual void FillEllipse(const TPointT<float>& centre, float rx, float ry, const TColor& colour, float alpha) = 0;
  // The same shapes filled with the source's pixels as a pattern whose top-left corner lies at
  // the origin (logical, scaled like the shape); binary edges.
  virtual void FillPolygonWithSurface(const std::vector<TPointT<float>>& points, const TPointT<float>& origin,
                                      const TSurface& source, float alpha) = 0;
  virtual void FillRoundRectWithSurface(const TRectT<int>& rect, const TPointT<int>& origin, const TSurface& source,
                                        float alpha, float topLeft, float topRight, float bottomLeft,
                                        float bottomRight) = 0;
  virtual void FillCircleWithSurface(const TPointT<float>& centre, float radius, const TPointT<float>& origin,
                                     const TSurface& source, float alpha) = 0;
  virtual void FillEllipseWithSurface(const TPointT<float>& centre, float rx, float ry, const TPointT<float>& origin,
                                      const TSurface& source, float alpha) = 0;

  // In pixels: every pixel becomes the light colour blended towards the dark one by its
  // brightness plus the bias, t = (r + g + b + bias · 765) / 765.
  virtual void Recolor(const TRectT<int>& rect, const TColor& light, const TColor& dark, float bias) = 0;
  // The same, leaving pixels that equal the key.
  virtual void RecolorExceptKey(const TRectT<int>& rect, const TColor& light, const TColor& dark,
                                const TColor& key, float bias) = 0;
  // Counts of the luma trunc(0.299 r + 0.587 g + 0.114 b) over the whole surface, and its mean.
  virtual void BrightnessHistogram(double histogram[256], double& mean) const = 0;
  // Switches to pixel units (ratio (1, 1), the logical clip becomes the pixel clip) and converts
  // the rectangle, when given, to pixels. Callers save ScaleRatio and ClipRect first.
  virtual void ResetScale(TRectT<int>* rect = nullptr) = 0;
  // Restores what ResetScale changed.
  virtual void SetScaleAndClip(const TRatio& ratio, const TRectT<int>& clip) = 0;

  // Text in a font role of the graph port (Font.h), measured at this surface's scale; without
  // a font nothing is drawn and every measure is 0.
  virtual int TextWidth(const TString& text, int fontRole) = 0;
  virtual int CharWidth(char16_t character, int fontRole) = 0;
  virtual int TextHeight(const TString& text, int fontRole) = 0;
  virtual int FontHeight(int fontRole) = 0;
  // Opaque, from the logical position; the end of the text relative to it.
  virtual TPointT<int> DrawText(const TPointT<int>& position, const TString& text, const TColor& colour,
                                int fontRole) = 0;
  // Alignment 2 ends the text at the position; any other draws as DrawText.
  virtual TPointT<int> DrawAlignedText(const TPointT<int>& position, const TString& text, const TColor& colour,
                                       int alignment, int fontRole) = 0;

  // The top-left pixel; null while unlocked.
  virtual uint8_t* Pixels() const = 0;
  // Bytes per row; 0 while unlocked.
  virtual int Pitch() const = 0;
  virtual TColor ColorFromNative(uint32_t native) const = 0;
  virtual uint32_t NativeFromColor(const TColor& colour) const = 0;

  // ---- the part a view's opaque children leave uncovered: while set (logical rectangles),
  // opaque fills (FillRect and TileSurface at alpha 1) and rounded rectangles (DrawRoundRect,
  // FillRoundRect: their pixels do not depend on the clip) draw only the pixels inside them,
  // at a unit scale, since the caller paints over the rest before anything reads it.
  // Translucent fills, lines and text stay whole. Empty: everywhere.
  void SetOpaqueFillArea(const std::vector<TRectT<int>>& pieces) { mOpaqueFillArea = pieces; }
  void ClearOpaqueFillArea() { mOpaqueFillArea.clear(); }
  const std::vector<TRectT<int>>& OpaqueFillArea() const { return mOpaqueFillArea; }

  // ---- while set, a polygon of at most kKeptPolygonCorners corners and kKeptPolygonExtent
  // pixels on a side, filled or stroked, keeps its coverage as the rounded rectangles keep
  // theirs: drawn again moved by whole pixels (its corners' fractions of a pixel the same) it is
  // copied from the kept coverage instead of rasterised, with the pixels a rasterisation leaves.
  // For a shape drawn many times alike (a honeycomb of keys); unset, polygons keep nothing, so
  // that shapes drawn anywhere fill no store.
  static constexpr int kKeptPolygonCorners = 8;
  static constexpr int kKeptPolygonExtent = 256;
  void SetKeepsPolygonCoverage(bool keeps) { mKeepsPolygonCoverage = keeps; }
  bool KeepsPolygonCoverage() const { return mKeepsPolygonCoverage; }

private:
  std::vector<TRectT<int>> mOpaqueFillArea;
  bool mKeepsPolygonCoverage = false;
};
