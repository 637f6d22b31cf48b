#pragma once

// Skin textures: small image files of the skin folder that paint panel backgrounds, bodies and
// button faces, tinted with a skin colour. Every kind fills a rectangle, a rounded rectangle
// or a circle of a target surface with a texture surface as fill pattern:
//
//   TTexture                the image tinted (each texel tint × (brightness + 0.5), limited to
//                           255) and tiled from the surface's origin
//   TPanelTexture           the image stretched along the area's width (horizontal) or height
//                           (vertical) into a strip, covered with the tint by the strength of a
//                           watched skin value, and tiled from the area's top-left
//   TButtonTexture          the same with a bigger cache
//   TRoundButtonTexture     the image stretched over the whole face, copied pixel for pixel
//   TVoidRecolorableTexture no image: the tint painted flat, as the surface's own fills do
//
// The stretched kinds keep the surfaces they made per length in pixels and tint (8 entries for
// panels, 64 for buttons). A full cache evicts, among its entries older than 200 ms, the one
// used least; when all are younger, the oldest. A change of the watched value or the loss of a
// texture surface drops them all; SetColor drops the current surface, and the cache when asked
// (stale entries otherwise age out).
//
// Skin files are outside input: a missing or damaged texture throws the reinstall text once
// (from Load) and paints a black 10 × 10 placeholder from then on.
//
// GUI thread only; the watched value notifies in the GUI role.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/system/Clock.h"
#include "base/text/String.h"
#include "base/values/Color.h"
#include "base/values/Point.h"
#include "base/values/Rect.h"
#include "document/Observer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

class TObservable;
class TSurface;
template <class T>
class TObservableBaseType;

class TTexture : public TObserver {
public:
  // fileName: relative to the skin folder.
  explicit TTexture(const TString& fileName);

  // Nothing when the rectangle misses the target's clip, or without a graph port.
  virtual void FillRect(TSurface& target, const TRectT<int>& rect);
  // Radii in pixels: top-left, top-right, bottom-left, bottom-right.
  virtual void FillRoundRect(TSurface& target, const TRectT<int>& rect, float topLeft, float topRight,
                             float bottomLeft, float bottomRight);
  // Nothing when the circle's box misses the target's clip.
  virtual void FillCircle(TSurface& target, const TPointT<float>& centre, float radius);
  // Entries of the cache of generated surfaces.
  virtual int CacheLimit() const { return 16; }
  // The image from the skin folder into the surface slot; a file that cannot be loaded gives a
  // black 10 × 10 placeholder and throws the reinstall text (only the first time). Nothing
  // without a graph port.
  virtual void Load();

  // Nothing when the colour is the tint; else the current surface goes, and the cache too when
  // asked.
  void SetColor(const TColor& colour, bool clearCache);
  const TColor& Color() const { return mTint; }
  const TString& FileName() const { return mFileName; }

  // The current surface (the loaded image or the surface generated last), or null.
  TSurface* CurrentSurface() const { return mSurface.Get(); }
  size_t CacheEntryCount() const { return mCache.size(); }
  // The use count of the entry for that length in pixels and the current tint; -1 when none.
  int CacheUseCount(const TPointT<int>& pixelLength) const;

protected:
  struct TCacheKey {
    int32_t mX = 0;
    int32_t mY = 0;
    int32_t mRed = 0;
    int32_t mGreen = 0;
    int32_t mBlue = 0;
    bool operator==(const TCacheKey&) const = default;
  };
  struct TCacheKeyHash {
    size_t operator()(const TCacheKey& key) const;
  };
  struct TCacheEntry {
    TPtr<TSurface> mSurface;
    TStopwatch mAge;
    int32_t mUseCount = 0;
  };

  // Visibility of a rectangle on the target.
  static bool IsVisible(const TSurface& target, const TRectT<int>& rect);
  static TRectT<int> CircleBox(const TPointT<float>& centre, float radius);

  // Drops the surface and the cache when a surface of this texture reported its contents lost.
  void ForgetLostSurfaces();
  std::function<void()> LostCallback();
  void DropSurfaceAndCache();
  // Evicts one entry when the cache is full, then inserts.
  TCacheEntry& InsertIntoCache(const TCacheKey& key, TPtr<TSurface> surface);

  TPtr<TSurface> mSurface;
  TColor mTint = TColor(0, 0, 0);
  TString mFileName;
  std::unordered_map<TCacheKey, TCacheEntry, TCacheKeyHash> mCache;

private:
  // The plain kind's surface: the loaded image, tinted.
  TSurface& TintedImage();

  // Set by the lost callback of this texture's surfaces (which may outlive it); the surfaces
  // are only dropped at the next fill, never from inside their own notification.
  std::shared_ptr<bool> mSurfacesLost = std::make_shared<bool>(false);
  // The file failed once: later loads make the placeholder quietly.
  bool mLoadFailed = false;
};

class TPanelTexture : public TTexture {
public:
  // orientation: non-zero horizontal (the strip follows the area's width), 0 vertical. The
  // watched value v sets the tint's cover, 1 − log10(v): 1 covers fully, 10 not at all.
  TPanelTexture(const TString& fileName, int orientation, TObservableBaseType<float>* strength);

  void FillRect(TSurface& target, const TRectT<int>& rect) override;
  void FillRoundRect(TSurface& target, const TRectT<int>& rect, float topLeft, float topRight,
                     float bottomLeft, float bottomRight) override;
  void FillCircle(TSurface& target, const TPointT<float>& centre, float radius) override;
  int CacheLimit() const override { return 8; }

  bool IsHorizontal() const { return mOrientation != 0; }

protected:
  // The area's length in logical units, as the cache counts it.
  virtual TPointT<int> LengthOf(const TPointT<int>& areaSize) const;
  // The size to stretch the image to, in logical units (the image's pixels count as such).
  virtual TPointT<int> GeneratedSize(const TPointT<int>& areaSize, const TPointT<int>& imagePixels) const;
  // The cached surface for the area on the target, made when missing; it is the current one.
  TSurface& SurfaceFor(TSurface& target, const TPointT<int>& areaSize);

private:
  TPtr<TSurface> Generate(const TSurface& target, const TPointT<int>& areaSize);

  int32_t mOrientation = 0;
  TWeakPtr<TObservableBaseType<float>> mStrength;
};

class TButtonTexture : public TPanelTexture {
public:
  using TPanelTexture::TPanelTexture;
  int CacheLimit() const override { return 64; }
};

class TRoundButtonTexture : public TPanelTexture {
public:
  using TPanelTexture::TPanelTexture;

  // The whole face, made at the area's pixel size, copied onto it pixel for pixel.
  void FillRect(TSurface& target, const TRectT<int>& rect) override;
  int CacheLimit() const override { return 64; }

protected:
  TPointT<int> LengthOf(const TPointT<int>& areaSize) const override { return areaSize; }
  TPointT<int> GeneratedSize(const TPointT<int>& areaSize, const TPointT<int>&) const override {
    return areaSize;
  }
};

class TVoidRecolorableTexture : public TTexture {
public:
  TVoidRecolorableTexture();

  void FillRect(TSurface& target, const TRectT<int>& rect) override;
  void FillRoundRect(TSurface& target, const TRectT<int>& rect, float topLeft, float topRight,
                     float bottomLeft, float bottomRight) override;
  void FillCircle(TSurface& target, const TPointT<float>& centre, float radius) override;
  void Load() override {}
};
