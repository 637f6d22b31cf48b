#pragma once

// TPixelCopy: the plain work on a locked surface's pixel memory (single pixels, lines, fills,
// solid blends, and copies from surfaces of the same format: plain, stretched, colour-keyed),
// one instance per bit depth. It knows nothing of clips or scales: the surface has cut every
// point and rectangle to itself and converted it to pixels before calling. Native values are
// the raw pixel words (PixelFormat.h).
//
// A pixel copy belongs to the pixel pointer and pitch it was made for; the surface makes a new
// one when a lock yields others. GUI thread only.
//
//   32-bit FillRect writes 255 into the fourth byte; BlendRect mixes with a = trunc(alpha · 255)
//   16/32-bit StretchRect 4 → 7 columns reads 0 1 1 2 2 3 3, 24-bit reads 0 0 1 1 2 2 3

#include "app/graphics/surface/PixelFormat.h"
#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/values/Point.h"
#include "base/values/Rect.h"

#include <cstdint>

class TPixelCopyAggRenderer;
class TSurface;

class TPixelCopy : public TReferenceCountable {
public:
  TPixelCopy(const TPixelFormat& format, uint8_t* pixels, int pitch)
      : mFormat(format), mPitch(pitch), mPixels(pixels) {}
  ~TPixelCopy() override = default;

  virtual uint32_t GetPixel(const TPointT<int>& point) const = 0;
  virtual void SetPixel(const TPointT<int>& point, uint32_t native) = 0;
  // count pixels downwards from the top point.
  virtual void VerticalLine(const TPointT<int>& top, int count, uint32_t native) = 0;
  // count pixels rightwards from the left point.
  virtual void HorizontalLine(const TPointT<int>& left, int count, uint32_t native) = 0;
  // count vertical lines side by side from the left column: the i-th covers the rows from
  // tops[i] up to bottoms[i] (none when bottoms[i] <= tops[i]) in natives[i]. The pixels of
  // one VerticalLine per column, written row by row.
  virtual void VerticalLines(int left, int count, const int* tops, const int* bottoms, const uint32_t* natives) = 0;
  virtual void FillRect(const TRectT<int>& rect, uint32_t native) = 0;
  virtual void BlendRect(const TRectT<int>& rect, uint32_t native, float alpha) = 0;
  virtual void CopyRect(const TPointT<int>& destination, const TSurface& source, const TRectT<int>& sourceRect) = 0;
  // Nearest neighbour.
  virtual void StretchRect(const TRectT<int>& destinationRect, const TSurface& source,
                           const TRectT<int>& sourceRect) = 0;
  // Skips the source pixels that equal its colour key (32-bit: the low 24 bits).
  virtual void CopyRectKeyed(const TPointT<int>& destination, const TSurface& source,
                             const TRectT<int>& sourceRect) = 0;
  // The whole source repeated over the rectangle, its top-left texel at the phase (any point,
  // inside the rectangle or not): the pixels of the tile-by-tile copies, written row by row.
  // The source is another surface of the same format.
  virtual void TileRect(const TRectT<int>& rect, const TSurface& source, const TPointT<int>& phase) = 0;

  const TPixelFormat& Format() const { return mFormat; }

protected:
  TPixelFormat mFormat;
  // In pixels for 16 and 32 bits, in bytes for 24.
  int mPitch = 0;
  uint8_t* mPixels = nullptr;
};

// By bit depth: 24 the three-byte copy, 32 the 32-bit one, any other depth the 16-bit one.
TPtr<TPixelCopy> CreatePixelCopy(const TPixelFormat& format, uint8_t* pixels, int pitchInBytes);
// The renderer of the format code drawing on the surface (RGB555 for unknown codes).
TPtr<TPixelCopyAggRenderer> CreateRenderer(const TPixelFormat& format, TSurface& surface);
