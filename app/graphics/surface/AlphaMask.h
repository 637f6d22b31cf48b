#pragma once

// TAlphaMask: one byte of opacity per pixel of a surface (0 transparent, 255 opaque), used when
// the surface is drawn onto another one. TPixelCopyAlphaMask keeps the bytes in memory, row
// after row.
//
// Points and rectangles are in pixels. GUI thread only.

#include "base/core/ReferenceCountable.h"
#include "base/values/Point.h"
#include "base/values/Rect.h"

#include <cstdint>
#include <vector>

class TAlphaMask : public TReferenceCountable {
public:
  ~TAlphaMask() override = default;

  virtual TPointT<int> Size() const = 0;
  // Byte / 255; the point must lie inside the mask.
  virtual float GetAlpha(const TPointT<int>& point) const = 0;
  // Stores trunc(alpha · 255), clamped to a byte; points outside are ignored.
  virtual void SetAlpha(const TPointT<int>& point, float alpha) = 0;
  virtual void FillAlpha(float alpha) = 0;
  // The source rectangle of the other mask to the destination point; the caller has clipped it
  // to both masks.
  virtual void CopyAlpha(const TPointT<int>& destination, const TAlphaMask& source,
                         const TRectT<int>& sourceRect) = 0;
  // Nearest neighbour, the first and last destination pixels taking the first and last source
  // pixels; the caller has clipped both rectangles.
  virtual void StretchAlpha(const TRectT<int>& destinationRect, const TAlphaMask& source,
                            const TRectT<int>& sourceRect) = 0;
};

class TPixelCopyAlphaMask : public TAlphaMask {
public:
  TPixelCopyAlphaMask(const TPointT<int>& size, float alpha);

  TPointT<int> Size() const override { return mSize; }
  float GetAlpha(const TPointT<int>& point) const override;
  void SetAlpha(const TPointT<int>& point, float alpha) override;
  void FillAlpha(float alpha) override;
  void CopyAlpha(const TPointT<int>& destination, const TAlphaMask& source, const TRectT<int>& sourceRect) override;
  void StretchAlpha(const TRectT<int>& destinationRect, const TAlphaMask& source,
                    const TRectT<int>& sourceRect) override;

  // The stored byte of a point inside the mask.
  uint8_t ByteAt(const TPointT<int>& point) const {
    return mAlpha[static_cast<size_t>(point.mY) * static_cast<size_t>(mSize.mX) + static_cast<size_t>(point.mX)];
  }

  // The bytes, row after row, Size().mX bytes each.
  uint8_t* Bytes() { return mAlpha.data(); }
  const uint8_t* Bytes() const { return mAlpha.data(); }

private:
  void StoreByte(const TPointT<int>& point, uint8_t value) {
    mAlpha[static_cast<size_t>(point.mY) * static_cast<size_t>(mSize.mX) + static_cast<size_t>(point.mX)] = value;
  }

  TPointT<int> mSize;
  std::vector<uint8_t> mAlpha;
};

// The byte that stands for an opacity: trunc(alpha · 255), clamped to 0..255 (NaN gives 0).
uint8_t AlphaByte(float alpha);
// The source offset of destination index `index` in a nearest-neighbour stretch whose step is
// (source count − 1) / (destination count − 1), rounded half away from zero.
int StretchedSourceOffset(int index, double step);
// That step: 0 for a destination count of 1 or below.
double StretchStep(int sourceCount, int destinationCount);
