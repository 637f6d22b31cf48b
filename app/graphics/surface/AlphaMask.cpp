/*
 * Converts between opacities and bytes and copies or stretches opacity between masks. Writes by
 * opacity go through AlphaByte, which truncates, while bytes read from a foreign mask go through
 * MaskByteAt, which rounds. SetAlpha checks its point; CopyAlpha and StretchAlpha write unchecked
 * and depend on rectangles already clipped by the caller.
 */
#include "app/graphics/surface/AlphaMask.h"

#include <algorithm>
#include <cmath>
#include <cstring>

uint8_t AlphaByte(float alpha) {
  // Written as a negated comparison because NaN fails every comparison and so ends here too,
  // before the cast, which would be undefined for it. Above zero, 0.5 gives 127.5 and is cut to
  // 127, and 2.0 is held at 255.
  if (!(alpha > 0.0f)) {
    return 0;
  }
  return static_cast<uint8_t>(std::min(255.0f, std::trunc(alpha * 255.0f)));
}

double StretchStep(int sourceCount, int destinationCount) {
  return destinationCount > 1 ? double(sourceCount - 1) / double(destinationCount - 1) : 0.0;
}

// Stretching 4 source pixels to 7 gives a step of 3 / 6 = 0.5, and indices 0 to 6 read offsets 0,
// 1, 1, 2, 2, 3, 3.
int StretchedSourceOffset(int index, double step) { return static_cast<int>(std::round(index * step)); }

namespace {

// Bytes of another kind of mask are read through its opacity, rounded back to the byte.
uint8_t MaskByteAt(const TAlphaMask& mask, const TPointT<int>& point) {
  if (const auto* bytes = dynamic_cast<const TPixelCopyAlphaMask*>(&mask)) {
    return bytes->ByteAt(point);
  }
  // Rounding matters here: byte / 255 · 255 may land just below the byte in float arithmetic, and
  // truncating would then lose one.
  return static_cast<uint8_t>(std::clamp(std::lround(mask.GetAlpha(point) * 255.0f), 0L, 255L));
}

}  // namespace

// Negative sizes become 0 before the multiplication; cast to size_t they would ask for an enormous
// buffer.
TPixelCopyAlphaMask::TPixelCopyAlphaMask(const TPointT<int>& size, float alpha)
    : mSize(std::max(size.mX, 0), std::max(size.mY, 0)) {
  mAlpha.resize(static_cast<size_t>(mSize.mX) * static_cast<size_t>(mSize.mY));
  FillAlpha(alpha);
}

float TPixelCopyAlphaMask::GetAlpha(const TPointT<int>& point) const { return float(ByteAt(point)) / 255.0f; }

void TPixelCopyAlphaMask::SetAlpha(const TPointT<int>& point, float alpha) {
  if (TRectT<int>(0, 0, mSize.mX, mSize.mY).ContainsPoint(point)) {
    StoreByte(point, AlphaByte(alpha));
  }
}

void TPixelCopyAlphaMask::FillAlpha(float alpha) { std::fill(mAlpha.begin(), mAlpha.end(), AlphaByte(alpha)); }

void TPixelCopyAlphaMask::CopyAlpha(const TPointT<int>& destination, const TAlphaMask& source,
                                    const TRectT<int>& sourceRect) {
  if (sourceRect.IsEmpty()) {
    return;
  }
  // Two byte masks are copied a row at a time without going through floats. Each side steps by its
  // own width, as the masks may differ in size.
  if (const auto* bytes = dynamic_cast<const TPixelCopyAlphaMask*>(&source)) {
    for (int row = 0; row < sourceRect.mHeight; ++row) {
      const uint8_t* from = bytes->mAlpha.data() + size_t(sourceRect.mY + row) * size_t(bytes->mSize.mX) +
                            size_t(sourceRect.mX);
      uint8_t* to = mAlpha.data() + size_t(destination.mY + row) * size_t(mSize.mX) + size_t(destination.mX);
      std::memmove(to, from, size_t(sourceRect.mWidth));
    }
    return;
  }
  for (int row = 0; row < sourceRect.mHeight; ++row) {
    for (int column = 0; column < sourceRect.mWidth; ++column) {
      StoreByte({destination.mX + column, destination.mY + row},
                MaskByteAt(source, {sourceRect.mX + column, sourceRect.mY + row}));
    }
  }
}

void TPixelCopyAlphaMask::StretchAlpha(const TRectT<int>& destinationRect, const TAlphaMask& source,
                                       const TRectT<int>& sourceRect) {
  if (destinationRect.mHeight < 1 || destinationRect.mWidth < 1) {
    return;
  }
  const double stepX = StretchStep(sourceRect.mWidth, destinationRect.mWidth);
  const double stepY = StretchStep(sourceRect.mHeight, destinationRect.mHeight);
  for (int row = 0; row < destinationRect.mHeight; ++row) {
    // Depends on the row only, so it is worked out once per row.
    const int sourceY = sourceRect.mY + StretchedSourceOffset(row, stepY);
    for (int column = 0; column < destinationRect.mWidth; ++column) {
      StoreByte({destinationRect.mX + column, destinationRect.mY + row},
                MaskByteAt(source, {sourceRect.mX + StretchedSourceOffset(column, stepX), sourceY}));
    }
  }
}
