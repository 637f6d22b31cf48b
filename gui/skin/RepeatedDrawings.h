#pragma once

// TRepeatedDrawings: drawings that one view repeats at many places in the same look (a
// honeycomb of keys), kept per look as what each pixel of the drawn rectangle's clip turned
// into from what it held before, so that the next drawing of the look elsewhere becomes a copy
// wherever its pixels hold what a kept one did.
//
//   TDrawnPixelsKey look;  look.Add(fill);  look.Add(pressed);  ...   // not the position
//   TRepeatedDrawings::TScope tile(mDrawings, surface, rect, look);
//   if (!tile.Copied()) {
//     ... draw ...
//     tile.Keep();
//   }
//
// Exact by construction, as TDrawnPixelsCache: the drawing writes only inside its clip and what
// it makes of a pixel depends only on that pixel (fills, strokes and text blended pixel by
// pixel), on the look and on where the pixel lies in the rectangle; the look must hold
// everything else the drawing reads, and its shapes must sit at the same fractions of a pixel
// relative to the rectangle's corner wherever it is drawn. Unlike TDrawnPixelsCache a drawing
// is copied pixel by pixel, so neighbours that overlap a rectangle's corners differently still
// find their pixels: each pixel keeps a few of the values it was drawn over, and a drawing is
// copied only when every pixel of its clip finds its own among them; otherwise it is drawn and
// its pixels join those kept.
//
// Only on a surface with locked 32-bit memory, no alpha mask and unit scale, and with a clip
// inside the rectangle. GUI thread only.

#include "app/graphics/surface/DrawnPixelsCache.h"
#include "base/values/Rect.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TPixelCopySurface;
class TSurface;

class TRepeatedDrawings {
  struct TLook;

public:
  TRepeatedDrawings();
  TRepeatedDrawings(const TRepeatedDrawings&) = delete;
  TRepeatedDrawings& operator=(const TRepeatedDrawings&) = delete;

  class TScope {
  public:
    // Copies the look's kept pixels when every pixel of the clip finds its value among them.
    // The look's words are spent.
    TScope(TRepeatedDrawings& drawings, TSurface& surface, const TRectT<int>& drawn, TDrawnPixelsKey& look);
    ~TScope() = default;
    TScope(const TScope&) = delete;
    TScope& operator=(const TScope&) = delete;

    bool Copied() const { return mCopied; }
    // After the drawing: adds what each pixel of the clip became from what it held before.
    void Keep();

  private:
    TRepeatedDrawings& mDrawings;
    std::shared_ptr<TLook> mLook;
    TPixelCopySurface* mSurface = nullptr;
    TRectT<int> mRegion;
    std::vector<uint32_t> mBefore;
    bool mCopied = false;
  };

  void Clear();
  size_t LookCount() const { return mLooks.size(); }

private:
  // More looks than a view draws at one size; past it the kept ones start afresh.
  static constexpr size_t kMaxLooks = 64;

  // The ways of a pixel: the values it was drawn over that it keeps.
  static constexpr int kWays = 4;

  std::vector<std::shared_ptr<TLook>> mLooks;
  // What a copy writes, worked out before anything is written.
  std::vector<uint32_t> mCopy;
};
