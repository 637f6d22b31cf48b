/*
 * Draws into a locked block of pixels held in memory. A drawing call typically turns its logical
 * coordinates into pixels by the scale ratio, cuts or tests the result against the pixel clip, and
 * passes it on. Whole-pixel copies, fills and straight lines go to the pixel copier in native
 * colour values, while curves, slanted lines, translucent blits and smooth stretching go to the
 * renderer. SetLockedPixels makes both helpers, so it has to run before anything is drawn. The
 * renderer is built on this surface and follows its pixel clip, which is why narrowing the clip
 * for a moment is enough to confine a shape.
 */
#include "app/graphics/surface/PixelCopySurface.h"

#include "app/graphics/surface/ScaleRatios.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

namespace {

bool IsUnitRatio(const TRatio& ratio) { return !RatiosDiffer(ratio, TRatio{1, 1}); }

// Whether the renderer keeps the rounded rectangle's scanlines, which then come out alike under
// any clip.
bool KeptRoundRect(const TRectT<int>& pixels) {
  return pixels.mWidth <= TPixelCopyAggRenderer::kLargestKeptRoundRect &&
         pixels.mHeight <= TPixelCopyAggRenderer::kLargestKeptRoundRect;
}

TRectT<int> WholeRect(const TPointT<int>& size) { return TRectT<int>(0, 0, size.mX, size.mY); }

// The rectangle cut by the clip; false when nothing of it is left.
bool ClipTo(TRectT<int>& rect, const TRectT<int>& clip) {
  // On false the rectangle keeps its uncut value, so a caller has to stop there and not go on with
  // it.
  if (!rect.Intersects(clip)) {
    return false;
  }
  rect.Intersect(clip);
  return true;
}

}  // namespace

TRectT<int> RectToPixelsByRatio(const TRectT<int>& rect, const TRatio& ratio) {
  if (IsUnitRatio(ratio)) {
    return rect;
  }
  // The two corners are converted, not the corner and the size. Rectangles that share a logical
  // edge therefore share the pixel edge too, with no gap or overlap from rounding. The price is
  // that the pixel width of a given logical width may depend on its position.
  const TPointT<int> topLeft = UnscaleByRatio({rect.mX, rect.mY}, ratio);
  const TPointT<int> bottomRight = UnscaleByRatio({rect.mX + rect.mWidth, rect.mY + rect.mHeight}, ratio);
  return TRectT<int>(topLeft.mX, topLeft.mY, bottomRight.mX - topLeft.mX, bottomRight.mY - topLeft.mY);
}

TPixelCopySurface::TPixelCopySurface(const TPointT<int>& size)
    : TPixelClip(WholeRect(size)), mSize(size), mLogicalClip(WholeRect(size)) {}

TPixelCopySurface::~TPixelCopySurface() = default;

TRectT<int> TPixelCopySurface::RectToPixels(const TRectT<int>& rect) const {
  return RectToPixelsByRatio(rect, mScaleRatio);
}

// Replaces both clips, where IntersectClipRect only narrows them. The logical clip is bounded by
// the surface's size in logical units and the pixel clip by its size in pixels. The pixel clip is
// worked out from the rectangle as given, not from the logical clip already cut, so it doesn't
// pick up the rounding of the logical size.
void TPixelCopySurface::SetClipRect(const TRectT<int>& rect) {
  const TPointT<int> logicalSize = ScaleByRatio(mSize, mScaleRatio);
  mLogicalClip = rect;
  mLogicalClip.Intersect(WholeRect(logicalSize));
  mPixelClip = RectToPixels(rect);
  mPixelClip.Intersect(WholeRect(mSize));
}

void TPixelCopySurface::IntersectClipRect(const TRectT<int>& rect) {
  mLogicalClip.Intersect(rect);
  mPixelClip.Intersect(RectToPixels(rect));
}

void TPixelCopySurface::SetColorKey(const TColor& colour) {
  mColorKey = colour;
  mHasColorKey = true;
}

// The mask has the surface's size in pixels, not in logical units, so one pair of coordinates
// addresses a pixel and its alpha. CopyUnscaled relies on this when it passes the same target
// point to both.
void TPixelCopySurface::CreateAlphaMask(float alpha) {
  mAlphaMask = TPtr<TAlphaMask>(new TPixelCopyAlphaMask(mSize, alpha));
}

// Runs at each lock. The copier and the renderer are kept as long as the buffer comes back at the
// same address with the same pitch, and the format is read only when they are made. The new
// address and pitch are stored first because the renderer's construction looks at them through
// this surface.
void TPixelCopySurface::SetLockedPixels(uint8_t* pixels, int pitch, const TPixelFormat& format) {
  mLocked = true;
  mPixels = pixels;
  mPitch = pitch;
  if (!mPixelCopy || pixels != mCopiedPixels || pitch != mCopiedPitch) {
    // Both are made (the renderer reads the new pixels) before either is replaced, so running
    // out of memory keeps the old pair.
    TPtr<TPixelCopy> pixelCopy = CreatePixelCopy(format, pixels, pitch);
    TPtr<TPixelCopyAggRenderer> renderer = CreateRenderer(format, *this);
    mPixelCopy = std::move(pixelCopy);
    mRenderer = std::move(renderer);
    // Noted only once both helpers are in place. If making one of them throws, the noted address
    // still belongs to the old pair, and the next lock on the new buffer tries again.
    mCopiedPixels = pixels;
    mCopiedPitch = pitch;
  }
}

// The helpers and the address they were made for stay, so that locking the same buffer again costs
// nothing. They must not be used in between, since the memory may no longer be mapped.
void TPixelCopySurface::ClearLockedPixels() {
  mLocked = false;
  mPixels = nullptr;
  mPitch = 0;
}

int32_t TPixelCopySurface::Unlock() {
  ClearLockedPixels();
  return 0;
}

// Takes pixel coordinates on both sides and equal sizes. The rectangle is cut twice, first by what
// the source holds and then by the clip, and each cut is carried over to the other side so that
// the pixels still correspond.
void TPixelCopySurface::CopyUnscaled(const TPointT<int>& destination, const TSurface& source,
                                     TRectT<int> sourceRect, bool useColorKey, bool withMask) {
  // A source rectangle reaching outside its surface copies only what the source holds.
  TRectT<int> readable = sourceRect;
  if (!ClipTo(readable, WholeRect(source.Size()))) {
    return;
  }
  // What the source lacks on the left or top shifts the target by the same amount. With a source
  // rectangle from x = -3, 8 wide, and a destination at x = 10, the readable part starts at 0 and
  // is 5 wide, so the target starts at 13.
  TRectT<int> target(destination.mX + (readable.mX - sourceRect.mX), destination.mY + (readable.mY - sourceRect.mY),
                     readable.mWidth, readable.mHeight);
  const TRectT<int> unclipped = target;
  if (!ClipTo(target, mPixelClip)) {
    return;
  }
  // The clip's cut goes back into the source. Continuing the example, a clip starting at x = 15
  // leaves the target 3 pixels wide from 15, and the copy reads from source column 2.
  const TRectT<int> from(readable.mX + (target.mX - unclipped.mX), readable.mY + (target.mY - unclipped.mY),
                         target.mWidth, target.mHeight);
  if (useColorKey) {
    mPixelCopy->CopyRectKeyed({target.mX, target.mY}, source, from);
  } else {
    mPixelCopy->CopyRect({target.mX, target.mY}, source, from);
  }
  // The alphas are copied for the whole rectangle. The colour key plays no part here, so the
  // alphas of pixels the keyed copy skipped are copied as well.
  if (withMask && mAlphaMask && source.AlphaMask()) {
    mAlphaMask->CopyAlpha({target.mX, target.mY}, *source.AlphaMask(), from);
  }
}

// The common first step of the blits placed at a point. The destination takes the source
// rectangle's logical size at this surface's ratio, and the source pixels are found at the
// source's own ratio, so the two sizes differ when the ratios do. The destination is only tested
// against the clip, not cut, because the renderer needs its full size to keep the scale.
bool TPixelCopySurface::BlitRects(const TPointT<int>& point, const TSurface& source, const TRectT<int>& sourceRect,
                                  float alpha, TRectT<int>& destination, TRectT<int>& sourcePixels) const {
  // Written as a negation so that a NaN alpha is turned away along with zero and negative ones.
  if (!(alpha > 0.0f)) {
    return false;
  }
  destination = RectToPixels({point.mX, point.mY, sourceRect.mWidth, sourceRect.mHeight});
  sourcePixels = RectToPixelsByRatio(sourceRect, source.ScaleRatio());
  return destination.Intersects(mPixelClip);
}

// Stretches the source's alphas over this surface's mask, to match pixels drawn by the renderer.
// An empty source rectangle has to be refused first, as its size is a divisor below.
void TPixelCopySurface::StretchMask(const TRectT<int>& destination, const TSurface& source,
                                    const TRectT<int>& sourcePixels) {
  if (!mAlphaMask || !source.AlphaMask() || sourcePixels.mWidth <= 0 || sourcePixels.mHeight <= 0) {
    return;
  }
  TRectT<int> clipped = destination;
  if (!ClipTo(clipped, mPixelClip)) {
    return;
  }
  // Destination pixels per source pixel. With 100 source pixels stretched to 200 the factor is 2.
  // If the clip leaves 100 pixels from offset 50, the source part starts 25 pixels in and is 100 -
  // (200 - 100) / 2 = 50 wide.
  const double fx = double(destination.mWidth) / sourcePixels.mWidth;
  const double fy = double(destination.mHeight) / sourcePixels.mHeight;
  TRectT<int> from(int((clipped.mX - destination.mX) / fx) + sourcePixels.mX,
                   int((clipped.mY - destination.mY) / fy) + sourcePixels.mY,
                   sourcePixels.mWidth - int((destination.mWidth - clipped.mWidth) / fx),
                   sourcePixels.mHeight - int((destination.mHeight - clipped.mHeight) / fy));
  // The masks are read only where both exist.
  if (ClipTo(from, WholeRect(source.AlphaMask()->Size())) && ClipTo(clipped, WholeRect(mAlphaMask->Size()))) {
    mAlphaMask->StretchAlpha(clipped, *source.AlphaMask(), from);
  }
}

// The mask is stretched whatever the alpha is, and also when there is no renderer to draw the
// pixels.
void TPixelCopySurface::StretchedCopy(const TRectT<int>& destination, const TSurface& source,
                                      const TRectT<int>& sourcePixels, float alpha, bool useColorKey) {
  if (mRenderer) {
    mRenderer->BlitSurface(destination, source, sourcePixels, alpha, useColorKey, source.ColorKey());
  }
  StretchMask(destination, source, sourcePixels);
}

void TPixelCopySurface::DrawSurface(const TPointT<int>& point, const TSurface& source,
                                    const TRectT<int>& sourceRect, float alpha, bool useColorKey) {
  TRectT<int> destination;
  TRectT<int> sourcePixels;
  if (!BlitRects(point, source, sourceRect, alpha, destination, sourcePixels)) {
    return;
  }
  // The sizes are compared in pixels, after both ratios were applied. Equal sizes with full alpha
  // need neither resampling nor mixing, so they take the plain copy, which also brings the mask
  // along. An equal-size translucent draw leaves this surface's mask as it was.
  const bool equalSize =
      destination.mWidth == sourcePixels.mWidth && destination.mHeight == sourcePixels.mHeight;
  if (!equalSize) {
    StretchedCopy(destination, source, sourcePixels, alpha, useColorKey);
  } else if (alpha >= 1.0f) {
    CopyUnscaled({destination.mX, destination.mY}, source, sourcePixels, useColorKey);
  } else if (mRenderer) {
    mRenderer->BlitSurface(destination, source, sourcePixels, alpha, useColorKey, source.ColorKey());
  }
}

// Copies colours only: neither path touches the alpha mask. False means that nothing was
// attempted, because the destination misses the clip or no pixels were ever locked.
bool TPixelCopySurface::DeviceBlit(const TPointT<int>& point, const TSurface& source,
                                   const TRectT<int>& sourceRect, bool useColorKey) {
  TRectT<int> destination;
  TRectT<int> sourcePixels;
  if (!BlitRects(point, source, sourceRect, 1.0f, destination, sourcePixels) || !mPixelCopy) {
    return false;
  }
  if (destination.mWidth == sourcePixels.mWidth && destination.mHeight == sourcePixels.mHeight) {
    CopyUnscaled({destination.mX, destination.mY}, source, sourcePixels, useColorKey, false);
  } else if (mRenderer) {
    mRenderer->BlitSurface(destination, source, sourcePixels, 1.0f, useColorKey, source.ColorKey());
  }
  return true;
}

void TPixelCopySurface::DeviceStretchBlit(const TRectT<int>& rect, const TSurface& source,
                                          const TRectT<int>& sourceRect, bool smooth) {
  const TRectT<int> destination = RectToPixels(rect);
  const TRectT<int> sourcePixels = RectToPixelsByRatio(sourceRect, source.ScaleRatio());
  // Empty rectangles are refused here because the destination's width and height are divisors
  // further down.
  if (!mPixelCopy || !destination.Intersects(mPixelClip) || destination.mWidth <= 0 || destination.mHeight <= 0 ||
      sourcePixels.mWidth <= 0 || sourcePixels.mHeight <= 0) {
    return;
  }
  if (smooth) {
    if (mRenderer) {
      // The renderer gets the destination uncut, so the scale is the same under any clip.
      mRenderer->BlitSurface(destination, source, sourcePixels, 1.0f, false, source.ColorKey());
    }
    return;
  }
  // The clipped part of the destination and the part of the source that maps onto it.
  TRectT<int> clipped = destination;
  clipped.Intersect(mPixelClip);
  // Widened to 64 bits because an offset times a size can pass the int range: 50000 * 50000 is
  // 2500000000, above 2147483647.
  const int64_t sw = sourcePixels.mWidth;
  const int64_t sh = sourcePixels.mHeight;
  const int left = sourcePixels.mX + int((clipped.mX - destination.mX) * sw / destination.mWidth);
  const int top = sourcePixels.mY + int((clipped.mY - destination.mY) * sh / destination.mHeight);
  // The right and bottom edges round up while the left and top round down, so a source pixel that
  // is partly visible is included. Take 3 source columns over 10 destination columns with only
  // column 4 visible: left is 4 * 3 / 10 = 1 and right is (5 * 3 + 9) / 10 = 2, one column.
  // Rounding both down would give 1 and 1, and nothing would be drawn.
  const int right =
      sourcePixels.mX + int((int64_t(clipped.mX + clipped.mWidth - destination.mX) * sw + destination.mWidth - 1) /
                            destination.mWidth);
  const int bottom =
      sourcePixels.mY + int((int64_t(clipped.mY + clipped.mHeight - destination.mY) * sh + destination.mHeight - 1) /
                            destination.mHeight);
  const TRectT<int> from(left, top, right - left, bottom - top);
  // A source rectangle reaching outside its surface is not read.
  const TPointT<int> sourceSize = source.Size();
  if (from.mWidth > 0 && from.mHeight > 0 && left >= 0 && top >= 0 && right <= sourceSize.mX &&
      bottom <= sourceSize.mY) {
    mPixelCopy->StretchRect(clipped, source, from);
  }
}

// The source's mask decides how much of each pixel is drawn, so even an equal-size draw goes to
// the renderer. This surface's own mask is left alone, unlike in DrawSurfaceStretchedMasked.
void TPixelCopySurface::DrawSurfaceMasked(const TPointT<int>& point, const TSurface& source,
                                          const TRectT<int>& sourceRect, float alpha) {
  TRectT<int> destination;
  TRectT<int> sourcePixels;
  if (BlitRects(point, source, sourceRect, alpha, destination, sourcePixels) && mRenderer && source.AlphaMask()) {
    mRenderer->BlitSurfaceMasked(destination, source, sourcePixels, *source.AlphaMask(), alpha);
  }
}

void TPixelCopySurface::DrawSurfaceStretched(const TRectT<int>& rect, const TSurface& source,
                                             const TRectT<int>& sourceRect, float alpha) {
  const TRectT<int> destination = RectToPixels(rect);
  if (alpha > 0.0f && destination.Intersects(mPixelClip)) {
    StretchedCopy(destination, source, RectToPixelsByRatio(sourceRect, source.ScaleRatio()), alpha, false);
  }
}

void TPixelCopySurface::DrawSurfaceStretchedMasked(const TRectT<int>& rect, const TSurface& source,
                                                   const TRectT<int>& sourceRect, float alpha) {
  const TRectT<int> destination = RectToPixels(rect);
  if (!(alpha > 0.0f) || !destination.Intersects(mPixelClip) || !source.AlphaMask()) {
    return;
  }
  const TRectT<int> sourcePixels = RectToPixelsByRatio(sourceRect, source.ScaleRatio());
  if (mRenderer) {
    mRenderer->BlitSurfaceMasked(destination, source, sourcePixels, *source.AlphaMask(), alpha);
  }
  // Done after the draw and without regard to the overall alpha: this surface's mask receives the
  // source's alphas as they are.
  StretchMask(destination, source, sourcePixels);
}

void TPixelCopySurface::DrawSurfaceRecolored(const TPointT<int>& point, const TColor& colour, float alpha,
                                             const TSurface& source, const TRectT<int>& sourceRect) {
  TRectT<int> destination;
  TRectT<int> sourcePixels;
  if (BlitRects(point, source, sourceRect, alpha, destination, sourcePixels) && mRenderer) {
    mRenderer->BlitSurfaceRecolored(destination, source, sourcePixels, colour, alpha);
  }
}

void TPixelCopySurface::DrawSurfaceRecoloredMasked(const TPointT<int>& point, const TColor& colour, float alpha,
                                                   const TSurface& source, const TRectT<int>& sourceRect) {
  TRectT<int> destination;
  TRectT<int> sourcePixels;
  if (BlitRects(point, source, sourceRect, alpha, destination, sourcePixels) && mRenderer && source.AlphaMask()) {
    mRenderer->BlitSurfaceRecoloredMasked(destination, source, sourcePixels, *source.AlphaMask(), colour, alpha);
  }
}

// Works on the whole surface in pixels, so the scale doesn't matter, but the clip still holds.
// Unlike FillRect it doesn't consult OpaqueFillArea and writes everything inside the clip.
void TPixelCopySurface::Fill(const TColor& colour) {
  TRectT<int> area = WholeRect(mSize);
  if (ClipTo(area, mPixelClip)) {
    mPixelCopy->FillRect(area, NativeFromColor(colour));
  }
}

TColor TPixelCopySurface::GetPixel(const TPointT<int>& point) const {
  return GetPixelAt(UnscaleByRatio(point, mScaleRatio));
}

// Takes pixel coordinates, where GetPixel takes logical ones. Only the surface's bounds limit
// reading; a pixel outside the clip can still be read. With assertions disabled, a point outside
// the surface yields a default colour.
TColor TPixelCopySurface::GetPixelAt(const TPointT<int>& point) const {
  const bool inside = WholeRect(mSize).ContainsPoint(point);
  assert(inside && "a pixel outside the surface");
  if (!inside) {
    return TColor();
  }
  return ColorFromNative(mPixelCopy->GetPixel(point));
}

void TPixelCopySurface::SetPixel(const TPointT<int>& point, const TColor& colour, float alpha) {
  BlendPixelAt(UnscaleByRatio(point, mScaleRatio), colour, alpha);
}

void TPixelCopySurface::SetPixelAt(const TPointT<int>& point, const TColor& colour) {
  SetNativePixelAt(point, NativeFromColor(colour));
}

// Takes pixel coordinates; SetPixel converts before calling. Full alpha skips reading the old
// pixel.
void TPixelCopySurface::BlendPixelAt(const TPointT<int>& point, const TColor& colour, float alpha) {
  if (!(alpha > 0.0f) || !mPixelClip.ContainsPoint(point)) {
    return;
  }
  if (alpha >= 1.0f) {
    mPixelCopy->SetPixel(point, NativeFromColor(colour));
    return;
  }
  TColor blended = colour;
  // The new colour is the object and the old pixel the argument, and alpha belongs to the new
  // colour, so the two must not be swapped.
  blended.Blend(ColorFromNative(mPixelCopy->GetPixel(point)), alpha);
  mPixelCopy->SetPixel(point, NativeFromColor(blended));
}

void TPixelCopySurface::SetNativePixelAt(const TPointT<int>& point, uint32_t native) {
  if (mPixelClip.ContainsPoint(point)) {
    mPixelCopy->SetPixel(point, native);
  }
}

// A one-pixel-thick run already inside the clip.
void TPixelCopySurface::LineRect(const TRectT<int>& rect, uint32_t native, float alpha, bool vertical) {
  // The direction matters only at full alpha. The line calls take a start and one length and
  // ignore the rectangle's thickness, whereas the blend uses the whole rectangle.
  if (alpha < 1.0f) {
    mPixelCopy->BlendRect(rect, native, alpha);
  } else if (vertical) {
    mPixelCopy->VerticalLine({rect.mX, rect.mY}, rect.mHeight, native);
  } else {
    mPixelCopy->HorizontalLine({rect.mX, rect.mY}, rect.mWidth, native);
  }
}

void TPixelCopySurface::DrawLine(const TPointT<int>& from, const TPointT<int>& to, const TColor& colour,
                                 float alpha) {
  if (from.mX == to.mX) {
    // Starts from the smaller coordinate so that the length isn't negative. The end with the
    // larger coordinate is left out: from y = 2 to y = 8 the length is 6, which at unit scale
    // covers rows 2 to 7.
    DrawVerticalLine(from.mY <= to.mY ? from : to, std::abs(to.mY - from.mY), colour, alpha);
  } else if (from.mY == to.mY) {
    DrawHorizontalLine(from.mX <= to.mX ? from : to, std::abs(to.mX - from.mX), colour, alpha);
  } else if (mRenderer && alpha > 0.0f) {
    const TPointT<int> start = UnscaleByRatio(from, mScaleRatio);
    const TPointT<int> end = UnscaleByRatio(to, mScaleRatio);
    // The ends are already in pixels, so they go straight into the shared path buffer without
    // ScalePath, which would scale them again.
    mScaledPath.assign({TPointT<float>(float(start.mX), float(start.mY)), TPointT<float>(float(end.mX), float(end.mY))});
    mRenderer->DrawPolyline(mScaledPath, colour, alpha, 1.0f);
  }
}

// Scales the radii in place and returns the scaled centre. Callers have to do their visibility
// test after this call, with the changed radii.
TPointT<float> TPixelCopySurface::ScaleEllipse(const TPointT<float>& centre, float& rx, float& ry) const {
  const float factor = ScaleFactor();
  rx *= factor;
  ry *= factor;
  return TPointT<float>(centre.mX * factor, centre.mY * factor);
}

// The factor for floating-point shapes, such as 1.5 for a ratio of 3 to 2. A zero denominator
// counts as no scaling, which avoids a division by zero.
float TPixelCopySurface::ScaleFactor() const {
  return mScaleRatio.mDenominator != 0 ? float(mScaleRatio.mNumerator) / float(mScaleRatio.mDenominator) : 1.0f;
}

// The right edge counts as x + width − 1, as for integer rectangles.
bool TPixelCopySurface::FloatBoxVisible(float x, float y, float width, float height) const {
  // Both boxes are taken to their last pixel, and 1 is added back to the overlap. With a clip of
  // 100 columns from 0 the last is 99: a box at x = 100, 5 wide, gives min(104, 99) - 100 + 1 = 0
  // and is skipped, while one at x = 99 gives 1 and is drawn.
  const float clipRight = float(mPixelClip.mX + mPixelClip.mWidth - 1);
  const float clipBottom = float(mPixelClip.mY + mPixelClip.mHeight - 1);
  const float overlapX = std::min(x + width - 1.0f, clipRight) - std::max(x, float(mPixelClip.mX)) + 1.0f;
  const float overlapY = std::min(y + height - 1.0f, clipBottom) - std::max(y, float(mPixelClip.mY)) + 1.0f;
  return overlapX > 0.0f && overlapY > 0.0f;
}

// Leaves the scaled points in mScaledPath, which stays valid only until the next path is drawn. It
// also tells whether the path can be seen. It is false without a renderer, so callers that got
// true may use mRenderer without testing it.
bool TPixelCopySurface::ScalePath(const std::vector<TPointT<float>>& points, float margin) {
  if (points.size() < 2 || !mRenderer) {
    return false;
  }
  const float factor = ScaleFactor();
  mScaledPath.assign(points.begin(), points.end());
  // The box starts from the first point, multiplied here because the loop hasn't scaled the buffer
  // yet. Starting from zero would stretch the box to the surface's corner.
  float minX = mScaledPath[0].mX * factor;
  float minY = mScaledPath[0].mY * factor;
  float maxX = minX;
  float maxY = minY;
  for (TPointT<float>& point : mScaledPath) {
    if (factor != 1.0f) {
      point = TPointT<float>(point.mX * factor, point.mY * factor);
    }
    minX = std::min(minX, point.mX);
    minY = std::min(minY, point.mY);
    maxX = std::max(maxX, point.mX);
    maxY = std::max(maxY, point.mY);
  }
  // A negative margin marks a filled shape, which needs no room around it. The added 1 counts the
  // last pixel, so a path whose points share one column still has a box 1 wide.
  if (margin < 0.0f) {
    return FloatBoxVisible(minX, minY, maxX - minX + 1.0f, maxY - minY + 1.0f);
  }
  // A stroke reaches past its points, so the box grows by twice the width on each side. Points
  // from x = 10 to 20 with a width of 3 give a box from 4, 10 + 12 = 22 wide.
  return FloatBoxVisible(minX - 2.0f * margin, minY - 2.0f * margin, maxX - minX + 4.0f * margin,
                         maxY - minY + 4.0f * margin);
}

// Only the points are scaled. The line width is passed on as it is and so counts in pixels at any
// scale.
void TPixelCopySurface::DrawPolyline(const std::vector<TPointT<float>>& points, const TColor& colour, float alpha,
                                     float width) {
  if (alpha > 0.0f && ScalePath(points, width)) {
    mRenderer->DrawPolyline(mScaledPath, colour, alpha, width);
  }
}

void TPixelCopySurface::DrawPolygon(const std::vector<TPointT<float>>& points, const TColor& colour, float alpha,
                                    float width) {
  if (alpha > 0.0f && ScalePath(points, width)) {
    mRenderer->DrawPolygon(mScaledPath, colour, alpha, width);
  }
}

void TPixelCopySurface::FillPolygon(const std::vector<TPointT<float>>& points, const TColor& colour, float alpha) {
  if (alpha > 0.0f && ScalePath(points, -1.0f)) {
    mRenderer->FillPolygon(mScaledPath, colour, alpha);
  }
}

// Runs the draw once for each piece of OpaqueFillArea, with the pixel clip narrowed to that piece,
// so pixels outside the pieces stay untouched. With no pieces, or at another scale, it draws once
// under the normal clip. The pieces must not overlap, or a translucent shape would be mixed twice
// where they do. The draw must read mPixelClip when it is called, not a copy taken earlier.
template <class TDraw>
void TPixelCopySurface::DrawInUncoveredPieces(const TRectT<int>& box, const TDraw& draw) {
  if (OpaqueFillArea().empty() || !IsUnitRatio(mScaleRatio)) {
    draw();
    return;
  }
  // Each piece is cut from this saved clip. Cutting from mPixelClip itself would intersect a piece
  // with the one before it and leave nothing of separate pieces.
  const TRectT<int> clip = mPixelClip;
  for (const TRectT<int>& piece : OpaqueFillArea()) {
    TRectT<int> part = clip;
    if (ClipTo(part, piece) && part.Intersects(box)) {
      mPixelClip = part;
      try {
        draw();
      } catch (...) {
        // Without this an exception from the renderer would leave the surface clipped to a single
        // piece for later drawing.
        mPixelClip = clip;
        throw;
      }
    }
  }
  mPixelClip = clip;
}

void TPixelCopySurface::DrawRoundRect(const TRectT<int>& rect, const TColor& colour, float alpha, float width,
                                      float topLeft, float topRight, float bottomLeft, float bottomRight) {
  if (!(alpha > 0.0f) || !mRenderer) {
    return;
  }
  const TRectT<int> frame = RectToPixels(rect);
  const int widthPixels = static_cast<int>(width);
  // The frame grown by the stroke's width on each side, and below it the interior shrunk likewise.
  // A frame from x = 10, 100 wide, with a width of 2 gives a box from 8, 104 wide, and a hollow
  // from 12, 96 wide. In a frame thinner than its two strokes the hollow's size stops at 0.
  const TRectT<int> box(frame.mX - widthPixels, frame.mY - widthPixels, frame.mWidth + 2 * widthPixels,
                        frame.mHeight + 2 * widthPixels);
  // A clip entirely inside the hollow interior sees nothing of the frame.
  const TRectT<int> hollow(frame.mX + widthPixels, frame.mY + widthPixels,
                           std::max(frame.mWidth - 2 * widthPixels, 0), std::max(frame.mHeight - 2 * widthPixels, 0));
  // The clip is tested inside the lambda because DrawInUncoveredPieces changes it between calls. A
  // piece lying wholly in the hollow is thus skipped even when the full clip reaches the frame.
  const auto stroke = [&] {
    if (!box.Intersects(mPixelClip) ||
        (mPixelClip.mX >= hollow.mX && mPixelClip.mY >= hollow.mY &&
         mPixelClip.mX + mPixelClip.mWidth <= hollow.mX + hollow.mWidth &&
         mPixelClip.mY + mPixelClip.mHeight <= hollow.mY + hollow.mHeight)) {
      return;
    }
    mRenderer->DrawRoundRect(frame, colour, alpha, width, topLeft, topRight, bottomLeft, bottomRight);
  };
  // Only a rectangle whose scanlines are kept is drawn in pieces, since its edges then match from
  // piece to piece. A larger one is drawn in one go under the whole clip.
  if (KeptRoundRect(frame)) {
    DrawInUncoveredPieces(box, stroke);
  } else {
    stroke();
  }
}

void TPixelCopySurface::FillRoundRect(const TRectT<int>& rect, const TColor& colour, float alpha, float topLeft,
                                      float topRight, float bottomLeft, float bottomRight) {
  const TRectT<int> area = RectToPixels(rect);
  if (!(alpha > 0.0f) || !mRenderer || !area.Intersects(mPixelClip)) {
    return;
  }
  const auto fill = [&] { mRenderer->FillRoundRect(area, colour, alpha, topLeft, topRight, bottomLeft, bottomRight); };
  if (KeptRoundRect(area)) {
    DrawInUncoveredPieces(area, fill);
  } else {
    fill();
  }
}

void TPixelCopySurface::DrawCircle(const TPointT<float>& centre, float radius, const TColor& colour, float alpha,
                                   float width) {
  DrawEllipse(centre, radius, radius, colour, alpha, width);
}

void TPixelCopySurface::FillCircle(const TPointT<float>& centre, float radius, const TColor& colour, float alpha) {
  FillEllipse(centre, radius, radius, colour, alpha);
}

void TPixelCopySurface::DrawEllipse(const TPointT<float>& centre, float rx, float ry, const TColor& colour,
                                    float alpha, float width) {
  if (!(alpha > 0.0f) || !mRenderer || rx < 0.0f || ry < 0.0f) {
    return;
  }
  const TPointT<float> c = ScaleEllipse(centre, rx, ry);
  // The radii are in pixels by now and the width was never scaled. A radius of 10 with a width of
  // 2 tests a box 24 pixels wide.
  if (FloatBoxVisible(c.mX - rx - width, c.mY - ry - width, 2.0f * rx + 2.0f * width, 2.0f * ry + 2.0f * width)) {
    mRenderer->DrawEllipse(c, rx, ry, colour, alpha, width);
  }
}

void TPixelCopySurface::FillEllipse(const TPointT<float>& centre, float rx, float ry, const TColor& colour,
                                    float alpha) {
  if (!(alpha > 0.0f) || !mRenderer || rx < 0.0f || ry < 0.0f) {
    return;
  }
  const TPointT<float> c = ScaleEllipse(centre, rx, ry);
  if (FloatBoxVisible(c.mX - rx, c.mY - ry, 2.0f * rx, 2.0f * ry)) {
    mRenderer->FillEllipse(c, rx, ry, colour, alpha);
  }
}

void TPixelCopySurface::FillPolygonWithSurface(const std::vector<TPointT<float>>& points,
                                               const TPointT<float>& origin, const TSurface& source, float alpha) {
  if (alpha > 0.0f && ScalePath(points, -1.0f)) {
    const float factor = ScaleFactor();
    // The pattern's origin is scaled by the same factor as the points, so the pattern keeps its
    // place relative to the shape.
    mRenderer->FillPolygonWithSurface(mScaledPath, {origin.mX * factor, origin.mY * factor}, source, alpha);
  }
}

void TPixelCopySurface::FillRoundRectWithSurface(const TRectT<int>& rect, const TPointT<int>& origin,
                                                 const TSurface& source, float alpha, float topLeft, float topRight,
                                                 float bottomLeft, float bottomRight) {
  const TRectT<int> area = RectToPixels(rect);
  if (alpha > 0.0f && mRenderer && area.Intersects(mPixelClip)) {
    // The origin goes through the same integer conversion as the rectangle's corners. Using the
    // float factor here could shift the pattern against the shape by a rounding difference.
    const TPointT<int> pattern = UnscaleByRatio(origin, mScaleRatio);
    mRenderer->FillRoundRectWithSurface(area, {float(pattern.mX), float(pattern.mY)}, source, alpha, topLeft,
                                        topRight, bottomLeft, bottomRight);
  }
}

void TPixelCopySurface::FillCircleWithSurface(const TPointT<float>& centre, float radius, const TPointT<float>& origin,
                                              const TSurface& source, float alpha) {
  FillEllipseWithSurface(centre, radius, radius, origin, source, alpha);
}

void TPixelCopySurface::FillEllipseWithSurface(const TPointT<float>& centre, float rx, float ry,
                                               const TPointT<float>& origin, const TSurface& source, float alpha) {
  if (!(alpha > 0.0f) || !mRenderer || rx < 0.0f || ry < 0.0f) {
    return;
  }
  const TPointT<float> c = ScaleEllipse(centre, rx, ry);
  if (FloatBoxVisible(c.mX - rx, c.mY - ry, 2.0f * rx, 2.0f * ry)) {
    const float factor = ScaleFactor();
    mRenderer->FillEllipseWithSurface(c, rx, ry, {origin.mX * factor, origin.mY * factor}, source, alpha);
  }
}

void TPixelCopySurface::DrawVerticalLine(const TPointT<int>& point, int length, const TColor& colour, float alpha) {
  if (!(alpha > 0.0f)) {
    return;
  }
  // Both ends are converted, so only the length follows the scale; the line stays one pixel thick.
  const TPointT<int> start = UnscaleByRatio(point, mScaleRatio);
  const TPointT<int> end = UnscaleByRatio({point.mX, point.mY + length}, mScaleRatio);
  TRectT<int> column(start.mX, start.mY, 1, end.mY - start.mY);
  if (ClipTo(column, mPixelClip)) {
    LineRect(column, NativeFromColor(colour), alpha, true);
  }
}

// Draws a row of neighbouring columns, where entry i belongs to column x + i. Each mColour has to
// be a valid index into the palette.
void TPixelCopySurface::DrawVerticalLines(int x, const TColumnLine* lines, int count, const TColor* palette,
                                          int paletteSize, float alpha) {
  if (!(alpha > 0.0f) || count <= 0 || paletteSize <= 0) {
    return;
  }
  // Translucent or scaled columns are drawn one by one, since the batch call below only stores
  // whole pixels in unscaled columns.
  if (alpha < 1.0f || !IsUnitRatio(mScaleRatio) || !mPixelCopy) {
    for (int i = 0; i < count; ++i) {
      const TColumnLine& line = lines[i];
      if (line.mLength > 0) {
        DrawVerticalLine({x + i, line.mTop}, line.mLength, palette[line.mColour], alpha);
      }
    }
    return;
  }
  // At a unit scale the columns are pixel columns: those inside the clip, their rows cut to it.
  const int first = std::max(x, mPixelClip.mX);
  // Summed in 64 bits so that a large x plus count can't overflow; the result fits an int again
  // because the clip bounds it.
  const int end = std::min(int64_t(x) + count, int64_t(mPixelClip.mX) + mPixelClip.mWidth);
  if (end <= first || mPixelClip.mHeight <= 0) {
    return;
  }
  const int columns = end - first;
  // The three arrays are members so that their memory is reused from call to call.
  mColumnTops.resize(size_t(columns));
  mColumnBottoms.resize(size_t(columns));
  mColumnNatives.resize(size_t(columns));
  // The palette's natives, converted once each.
  uint32_t natives[8] = {};
  // The table holds up to 8 natives. Colours with a higher index are converted column by column
  // further down.
  const int converted = std::min(paletteSize, 8);
  for (int i = 0; i < converted; ++i) {
    natives[i] = NativeFromColor(palette[i]);
  }
  const int clipTop = mPixelClip.mY;
  const int clipBottom = mPixelClip.mY + mPixelClip.mHeight;
  for (int i = 0; i < columns; ++i) {
    // Skips the entries left of the clip. With x = -5 and a clip starting at 0, the first visible
    // column uses entry 5.
    const TColumnLine& line = lines[first - x + i];
    const int top = std::max(line.mTop, clipTop);
    // An entry without length gets equal top and bottom. A line wholly above the clip ends up with
    // its bottom before its top: rows 2 to 4 under a clip from row 10 give top 10 and bottom 5.
    // VerticalLines has to take both cases as empty.
    const int bottom = line.mLength > 0 ? int(std::min(int64_t(line.mTop) + line.mLength, int64_t(clipBottom))) : top;
    mColumnTops[size_t(i)] = top;
    mColumnBottoms[size_t(i)] = bottom;
    mColumnNatives[size_t(i)] =
        line.mColour < converted ? natives[line.mColour] : NativeFromColor(palette[line.mColour]);
  }
  mPixelCopy->VerticalLines(first, columns, mColumnTops.data(), mColumnBottoms.data(), mColumnNatives.data());
}

void TPixelCopySurface::DrawHorizontalLine(const TPointT<int>& point, int length, const TColor& colour,
                                           float alpha) {
  if (!(alpha > 0.0f)) {
    return;
  }
  const TPointT<int> start = UnscaleByRatio(point, mScaleRatio);
  const TPointT<int> end = UnscaleByRatio({point.mX + length, point.mY}, mScaleRatio);
  TRectT<int> row(start.mX, start.mY, end.mX - start.mX, 1);
  if (ClipTo(row, mPixelClip)) {
    LineRect(row, NativeFromColor(colour), alpha, false);
  }
}

void TPixelCopySurface::DrawRect(const TRectT<int>& rect, const TColor& colour, float alpha) {
  if (!(alpha > 0.0f)) {
    return;
  }
  // The uncut outline is kept beside the visible part, because comparing their edges shows which
  // sides the clip removed. With an outline 20 wide from x = 10 and a clip starting at 15, the
  // left edges are 15 and 10, so no left side is drawn, while the right edges are both 30. Without
  // the comparison a false side would appear along the clip's edge.
  const TRectT<int> outline = RectToPixels(rect);
  TRectT<int> visible = outline;
  if (!ClipTo(visible, mPixelClip)) {
    return;
  }
  const uint32_t native = NativeFromColor(colour);
  // A side is drawn only where the clip left it.
  if (visible.mY == outline.mY) {
    LineRect({visible.mX, visible.mY, visible.mWidth, 1}, native, alpha, false);
  }
  if (visible.mY + visible.mHeight == outline.mY + outline.mHeight) {
    LineRect({visible.mX, visible.mY + visible.mHeight - 1, visible.mWidth, 1}, native, alpha, false);
  }
  if (visible.mX == outline.mX) {
    LineRect({visible.mX, visible.mY, 1, visible.mHeight}, native, alpha, true);
  }
  if (visible.mX + visible.mWidth == outline.mX + outline.mWidth) {
    LineRect({visible.mX + visible.mWidth - 1, visible.mY, 1, visible.mHeight}, native, alpha, true);
  }
}

void TPixelCopySurface::FillRect(const TRectT<int>& rect, const TColor& colour, float alpha) {
  if (!(alpha > 0.0f)) {
    return;
  }
  TRectT<int> area = RectToPixels(rect);
  if (!ClipTo(area, mPixelClip)) {
    return;
  }
  if (alpha >= 1.0f) {
    const uint32_t native = NativeFromColor(colour);
    // Only opaque fills are confined to the pieces; a translucent one is mixed over the whole
    // area. If no piece meets the area, nothing is written.
    if (!OpaqueFillArea().empty() && IsUnitRatio(mScaleRatio)) {
      for (const TRectT<int>& piece : OpaqueFillArea()) {
        TRectT<int> part = area;
        if (ClipTo(part, piece)) {
          mPixelCopy->FillRect(part, native);
        }
      }
      return;
    }
    mPixelCopy->FillRect(area, native);
  } else {
    mPixelCopy->BlendRect(area, NativeFromColor(colour), alpha);
  }
}

void TPixelCopySurface::TileSurface(const TRectT<int>& rect, const TPointT<int>& origin, const TSurface& source,
                                    float alpha) {
  if (!(alpha > 0.0f)) {
    return;
  }
  const TPointT<int> tile = source.Size();
  TRectT<int> area = RectToPixels(rect);
  // An empty tile is refused because its size is the divisor when the position within the tile is
  // worked out.
  if (tile.mX < 1 || tile.mY < 1 || !ClipTo(area, mPixelClip)) {
    return;
  }
  const TPointT<int> phase = UnscaleByRatio(origin, mScaleRatio);
  if (alpha >= 1.0f && !OpaqueFillArea().empty() && IsUnitRatio(mScaleRatio)) {
    // The pieces share one phase, so the pattern runs on unbroken from one to the next.
    for (const TRectT<int>& piece : OpaqueFillArea()) {
      TRectT<int> part = area;
      if (ClipTo(part, piece)) {
        TileArea(part, phase, source, alpha);
      }
    }
    return;
  }
  TileArea(area, phase, source, alpha);
}

void TPixelCopySurface::TileArea(const TRectT<int>& area, const TPointT<int>& phase, const TSurface& source,
                                 float alpha) {
  const TPointT<int> tile = source.Size();
  // An opaque copy from another surface of this format (without two masks to copy along) fills
  // whole rows at once instead of one copy per tile: a panel strip a few pixels wide would
  // otherwise cost a copy call per few pixels.
  if (alpha >= 1.0f && mPixelCopy && &source != this && source.Pixels() &&
      (!mAlphaMask || !source.AlphaMask())) {
    // The row-wise tiling needs a source with a pixel copier of its own and the same bit depth.
    // Other sources, and this surface itself, are tiled copy by copy below.
    const auto* software = dynamic_cast<const TPixelCopySurface*>(&source);
    if (software && software->mPixelCopy &&
        software->mPixelCopy->Format().mBitDepth == mPixelCopy->Format().mBitDepth) {
      mPixelCopy->TileRect(area, source, phase);
      return;
    }
  }
  const auto offsetInTile = [](int position, int start, int size) {
    // The remainder in C++ takes the sign of the dividend, so positions before the phase need the
    // tile size added. Position 3 with a start of 10 and a size of 8 gives -7, which becomes 1: a
    // tile begins at 2. The subtraction is done in a wider type so that it can't overflow.
    const int remainder = static_cast<int>((static_cast<long long>(position) - start) % size);
    return remainder < 0 ? remainder + size : remainder;
  };
  for (int x = area.mX; x < area.mX + area.mWidth;) {
    const int sourceX = offsetInTile(x, phase.mX, tile.mX);
    // The first column of tiles may start inside a tile and the last may be cut short. For an area
    // 20 wide from x = 3, with phase 0 and tiles of 8, the widths are 5, 8 and 7. The offset is
    // below the tile size, so each step is at least 1 and the loop ends.
    const int width = std::min(tile.mX - sourceX, area.mX + area.mWidth - x);
    for (int y = area.mY; y < area.mY + area.mHeight;) {
      const int sourceY = offsetInTile(y, phase.mY, tile.mY);
      const int height = std::min(tile.mY - sourceY, area.mY + area.mHeight - y);
      if (alpha >= 1.0f) {
        CopyUnscaled({x, y}, source, {sourceX, sourceY, width, height}, false);
      } else if (mRenderer) {
        mRenderer->BlitSurface({x, y, width, height}, source, {sourceX, sourceY, width, height}, alpha, false,
                               source.ColorKey());
      }
      y += height;
    }
    x += width;
  }
}

// The rectangle is taken in pixels and isn't converted by the scale ratio, unlike the drawing
// calls' rectangles.
void TPixelCopySurface::RecolorPixels(const TRectT<int>& rect, const TColor& light, const TColor& dark,
                                      const TColor* key, float bias) {
  TRectT<int> area = rect;
  if (!ClipTo(area, mPixelClip)) {
    return;
  }
  for (int y = area.mY; y < area.mY + area.mHeight; ++y) {
    for (int x = area.mX; x < area.mX + area.mWidth; ++x) {
      const TColor pixel = ColorFromNative(mPixelCopy->GetPixel({x, y}));
      // The pixel is compared after conversion from its native value, so the key matches only if
      // it equals the colour the format reads back.
      if (key && pixel == *key) {
        continue;
      }
      // The mean of the three channels as a fraction of 255, plus the bias: 765 is 3 * 255. A
      // pixel of 100, 150, 200 with a bias of 0.1 gives (450 + 76.5) / 765, about 0.69. A bias can
      // take the result outside 0 to 1, and it is handed to Blend that way.
      const float brightness = (float(pixel.mRed + pixel.mGreen + pixel.mBlue) + bias * 3.0f * 255.0f) / 765.0f;
      TColor recoloured = light;
      recoloured.Blend(dark, brightness);
      mPixelCopy->SetPixel({x, y}, NativeFromColor(recoloured));
    }
  }
}

void TPixelCopySurface::Recolor(const TRectT<int>& rect, const TColor& light, const TColor& dark, float bias) {
  RecolorPixels(rect, light, dark, nullptr, bias);
}

void TPixelCopySurface::RecolorExceptKey(const TRectT<int>& rect, const TColor& light, const TColor& dark,
                                         const TColor& key, float bias) {
  RecolorPixels(rect, light, dark, &key, bias);
}

// Counts the whole surface in pixels, regardless of the clip. The bins hold plain counts, not
// shares, and an empty surface leaves the bins and the mean at 0.
void TPixelCopySurface::BrightnessHistogram(double histogram[256], double& mean) const {
  std::fill(histogram, histogram + 256, 0.0);
  mean = 0.0;
  for (int y = 0; y < mSize.mY; ++y) {
    for (int x = 0; x < mSize.mX; ++x) {
      const TColor pixel = ColorFromNative(mPixelCopy->GetPixel({x, y}));
      // The usual luma weights, cut down to a whole number: pure red gives 76.245 and lands in bin
      // 76. The clamp keeps the index within the 256 bins.
      const int luma = std::clamp(
          static_cast<int>(0.299 * pixel.mRed + 0.587 * pixel.mGreen + 0.114 * pixel.mBlue), 0, 255);
      histogram[luma] += 1.0;
      mean += luma;
    }
  }
  const double count = double(mSize.mX) * double(mSize.mY);
  if (count != 0.0) {
    mean /= count;
  }
}

// Switches to working directly in pixels. The caller's rectangle must be converted before the
// ratio is reset, as the conversion uses the old one. At unit scale the logical and the pixel clip
// are the same thing, so the pixel clip is taken over and what may be drawn doesn't change.
void TPixelCopySurface::ResetScale(TRectT<int>* rect) {
  if (IsUnitRatio(mScaleRatio)) {
    return;
  }
  if (rect) {
    *rect = RectToPixels(*rect);
  }
  mLogicalClip = mPixelClip;
  mScaleRatio = TRatio{1, 1};
}

// Can put back a ratio and logical clip saved before ResetScale. The pixel clip isn't recomputed,
// so the clip passed in has to describe the same area as the current pixel clip.
void TPixelCopySurface::SetScaleAndClip(const TRatio& ratio, const TRectT<int>& clip) {
  mScaleRatio = ratio;
  mLogicalClip = clip;
}
