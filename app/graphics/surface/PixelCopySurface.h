#pragma once

// TPixelCopySurface: the software surface. It implements the drawing of TSurface on a block of
// pixel memory that a subclass provides when it locks (pixel pointer, pitch, pixel format):
// plain fills and copies through the pixel copy of its bit depth, anti-aliased shapes and
// blended or stretched blits through the renderer of its pixel format.
//
// Logical rectangles become pixels corner by corner (x · numerator / denominator, truncating),
// so with the ratio (12, 8) the logical (2, 2, 4, 4) covers the pixels (3, 3, 6, 6). Every
// operation cuts its rectangle to the pixel clip first and draws nothing when nothing is left.
//
// GUI thread only.

#include "app/graphics/surface/PixelCopy.h"
#include "app/graphics/surface/PixelCopyAggRenderer.h"
#include "app/graphics/surface/PixelFormat.h"
#include "app/graphics/surface/Surface.h"

class TPixelCopySurface : public TSurface, public TPixelClip {
public:
  explicit TPixelCopySurface(const TPointT<int>& size);
  ~TPixelCopySurface() override;

  // The layout of the pixel memory; surfaces of a back end whose memory follows the screen's
  // visual answer theirs.
  virtual TSurfacePixelFormatRecord MemoryFormatRecord() const { return {}; }

  TPointT<int> Size() const override { return mSize; }
  TRatio ScaleRatio() const override { return mScaleRatio; }
  void SetScaleRatio(const TRatio& ratio) override { mScaleRatio = ratio; }
  TRectT<int> ClipRect() const override { return mLogicalClip; }
  void SetClipRect(const TRectT<int>& rect) override;
  void IntersectClipRect(const TRectT<int>& rect) override;
  bool HasColorKey() const override { return mHasColorKey; }
  TColor ColorKey() const override { return mColorKey; }
  void SetColorKey(const TColor& colour) override;

  void SaveToFile(const TString& path, TImageFileFormat format) override;
  void SaveRectToFile(const TString& path, const TRectT<int>& rect, TImageFileFormat format) override;
  // The whole surface as a PNG image on the system clipboard (nothing without one).
  void CopyToClipboard() override;

  TAlphaMask* AlphaMask() const override { return mAlphaMask.Get(); }
  void CreateAlphaMask(float alpha) override;
  void LoadAlphaMask(const TString& path) override;

  void DrawSurface(const TPointT<int>& point, const TSurface& source, const TRectT<int>& sourceRect, float alpha,
                   bool useColorKey) override;
  // Software copies on locked memory (both surfaces locked).
  bool DeviceBlit(const TPointT<int>& point, const TSurface& source, const TRectT<int>& sourceRect,
                  bool useColorKey) override;
  void DeviceStretchBlit(const TRectT<int>& rect, const TSurface& source, const TRectT<int>& sourceRect,
                         bool smooth) override;
  void DrawSurfaceMasked(const TPointT<int>& point, const TSurface& source, const TRectT<int>& sourceRect,
                         float alpha) override;
  void DrawSurfaceStretched(const TRectT<int>& rect, const TSurface& source, const TRectT<int>& sourceRect,
                            float alpha) override;
  void DrawSurfaceStretchedMasked(const TRectT<int>& rect, const TSurface& source, const TRectT<int>& sourceRect,
                                  float alpha) override;
  void DrawSurfaceRecolored(const TPointT<int>& point, const TColor& colour, float alpha, const TSurface& source,
                            const TRectT<int>& sourceRect) override;
  void DrawSurfaceRecoloredMasked(const TPointT<int>& point, const TColor& colour, float alpha,
                                  const TSurface& source, const TRectT<int>& sourceRect) override;

  void Fill(const TColor& colour) override;
  // Outside the surface: black, without reading memory (debug builds assert).
  TColor GetPixel(const TPointT<int>& point) const override;
  void SetPixel(const TPointT<int>& point, const TColor& colour, float alpha) override;
  void DrawLine(const TPointT<int>& from, const TPointT<int>& to, const TColor& colour, float alpha) override;
  void DrawVerticalLine(const TPointT<int>& point, int length, const TColor& colour, float alpha) override;
  void DrawHorizontalLine(const TPointT<int>& point, int length, const TColor& colour, float alpha) override;
  void DrawVerticalLines(int x, const TColumnLine* lines, int count, const TColor* palette, int paletteSize,
                         float alpha) override;
  void DrawRect(const TRectT<int>& rect, const TColor& colour, float alpha) override;
  void FillRect(const TRectT<int>& rect, const TColor& colour, float alpha) override;
  void TileSurface(const TRectT<int>& rect, const TPointT<int>& origin, const TSurface& source,
                   float alpha) override;

  void DrawPolyline(const std::vector<TPointT<float>>& points, const TColor& colour, float alpha,
                    float width) override;
  void DrawPolygon(const std::vector<TPointT<float>>& points, const TColor& colour, float alpha,
                   float width) override;
  void FillPolygon(const std::vector<TPointT<float>>& points, const TColor& colour, float alpha) override;
  void DrawRoundRect(const TRectT<int>& rect, const TColor& colour, float alpha, float width, float topLeft,
                     float topRight, float bottomLeft, float bottomRight) override;
  void FillRoundRect(const TRectT<int>& rect, const TColor& colour, float alpha, float topLeft, float topRight,
                     float bottomLeft, float bottomRight) override;
  void DrawCircle(const TPointT<float>& centre, float radius, const TColor& colour, float alpha,
                  float width) override;
  void FillCircle(const TPointT<float>& centre, float radius, const TColor& colour, float alpha) override;
  void DrawEllipse(const TPointT<float>& centre, float rx, float ry, const TColor& colour, float alpha,
                   float width) override;
  void FillEllipse(const TPointT<float>& centre, float rx, float ry, const TColor& colour, float alpha) override;
  void FillPolygonWithSurface(const std::vector<TPointT<float>>& points, const TPointT<float>& origin,
                              const TSurface& source, float alpha) override;
  void FillRoundRectWithSurface(const TRectT<int>& rect, const TPointT<int>& origin, const TSurface& source,
                                float alpha, float topLeft, float topRight, float bottomLeft,
                                float bottomRight) override;
  void FillCircleWithSurface(const TPointT<float>& centre, float radius, const TPointT<float>& origin,
                             const TSurface& source, float alpha) override;
  void FillEllipseWithSurface(const TPointT<float>& centre, float rx, float ry, const TPointT<float>& origin,
                              const TSurface& source, float alpha) override;

  void Recolor(const TRectT<int>& rect, const TColor& light, const TColor& dark, float bias) override;
  void RecolorExceptKey(const TRectT<int>& rect, const TColor& light, const TColor& dark, const TColor& key,
                        float bias) override;
  void BrightnessHistogram(double histogram[256], double& mean) const override;
  void ResetScale(TRectT<int>* rect = nullptr) override;
  void SetScaleAndClip(const TRatio& ratio, const TRectT<int>& clip) override;

  int TextWidth(const TString& text, int fontRole) override;
  int CharWidth(char16_t character, int fontRole) override;
  int TextHeight(const TString& text, int fontRole) override;
  int FontHeight(int fontRole) override;
  TPointT<int> DrawText(const TPointT<int>& position, const TString& text, const TColor& colour,
                        int fontRole) override;
  TPointT<int> DrawAlignedText(const TPointT<int>& position, const TString& text, const TColor& colour,
                               int alignment, int fontRole) override;

  uint8_t* Pixels() const override { return mPixels; }
  int Pitch() const override { return mPitch; }

  // For the glyph rasteriser, in pixels. GetPixelAt reads without a clip test (outside the
  // surface: black, debug builds assert); the others do nothing outside the pixel clip.
  TColor GetPixelAt(const TPointT<int>& point) const;
  void SetPixelAt(const TPointT<int>& point, const TColor& colour);
  // Nothing for alpha ≤ 0, the colour blended towards the pixel below 1, a plain store above.
  void BlendPixelAt(const TPointT<int>& point, const TColor& colour, float alpha);
  void SetNativePixelAt(const TPointT<int>& point, uint32_t native);

  // The logical rectangle in pixels of this surface.
  TRectT<int> RectToPixels(const TRectT<int>& rect) const;
  TPixelCopy* PixelCopy() const { return mPixelCopy.Get(); }
  TPixelCopyAggRenderer* Renderer() const { return mRenderer.Get(); }

  // Locked from SetLockedPixels to ClearLockedPixels; unlocking only forgets the memory.
  bool IsLocked() const override { return mLocked; }
  int32_t Unlock() override;

protected:
  // The subclass hands over its locked memory; the pixel copy and the renderer are made anew
  // when the pointer or the pitch changed. A failure to make them keeps the previous ones.
  void SetLockedPixels(uint8_t* pixels, int pitch, const TPixelFormat& format);
  // On unlock: pixels null, pitch 0.
  void ClearLockedPixels();

private:
  // Runs draw once with the pixel clip cut to each piece of the opaque fill area that meets
  // the pixel box, for drawings whose pixels do not depend on the clip they are cut by (the
  // caller paints over the rest); once as it is while no area is set or the scale is not 1.
  template <class TDraw>
  void DrawInUncoveredPieces(const TRectT<int>& box, const TDraw& draw);
  // TileSurface within a pixel area already clipped.
  void TileArea(const TRectT<int>& area, const TPointT<int>& phase, const TSurface& source, float alpha);
  // The opaque copy of an equal-sized pixel rectangle, cut to both surfaces and the clip.
  // The destination and the source rectangle in pixels; false when the destination misses the
  // clip or nothing can be drawn.
  bool BlitRects(const TPointT<int>& point, const TSurface& source, const TRectT<int>& sourceRect, float alpha,
                 TRectT<int>& destination, TRectT<int>& sourcePixels) const;
  // After a scaled blit: this mask takes the source's mask over the clipped destination.
  void StretchMask(const TRectT<int>& destination, const TSurface& source, const TRectT<int>& sourcePixels);
  void StretchedCopy(const TRectT<int>& destination, const TSurface& source, const TRectT<int>& sourcePixels,
                     float alpha, bool useColorKey);
  void CopyUnscaled(const TPointT<int>& destination, const TSurface& source, TRectT<int> sourceRect,
                    bool useColorKey, bool withMask = true);
  void RecolorPixels(const TRectT<int>& rect, const TColor& light, const TColor& dark, const TColor* key,
                     float bias);
  void LineRect(const TRectT<int>& rect, uint32_t native, float alpha, bool vertical);
  // The points scaled into mScaledPath; false when fewer than two or when their box, widened by
  // `margin` on every side (a fill's box when negative), misses the pixel clip.
  bool ScalePath(const std::vector<TPointT<float>>& points, float margin);
  bool FloatBoxVisible(float x, float y, float width, float height) const;
  float ScaleFactor() const;
  // The centre in pixels; the radii are scaled in place.
  TPointT<float> ScaleEllipse(const TPointT<float>& centre, float& rx, float& ry) const;

  TPointT<int> mSize;
  TRectT<int> mLogicalClip;
  uint8_t* mPixels = nullptr;
  bool mLocked = false;
  int mPitch = 0;
  bool mHasColorKey = false;
  TColor mColorKey;
  TRatio mScaleRatio{1, 1};
  // The memory the pixel copy and the renderer were made for.
  uint8_t* mCopiedPixels = nullptr;
  int mCopiedPitch = 0;
  TPtr<TPixelCopy> mPixelCopy;
  TPtr<TPixelCopyAggRenderer> mRenderer;
  TPtr<TAlphaMask> mAlphaMask;
  // The scaled copy of a path, kept so that drawing allocates nothing once it has grown.
  std::vector<TPointT<float>> mScaledPath;
  // The clipped rows and native colours of DrawVerticalLines' columns, kept likewise.
  std::vector<int> mColumnTops;
  std::vector<int> mColumnBottoms;
  std::vector<uint32_t> mColumnNatives;
};

// Turns a saved true-colour PNG into a palettised one in place; set by the PNG palettiser.
// While none is set, kImageFilePalettisedPng files stay true-colour PNGs.
using TPngPalettiser = void (*)(const TString& sourcePath, const TString& destinationPath);
void SetPngPalettiser(TPngPalettiser palettiser);

// A logical rectangle in pixels by the ratio, corner by corner; unchanged at a ratio of 1.
TRectT<int> RectToPixelsByRatio(const TRectT<int>& rect, const TRatio& ratio);
