#pragma once

// The spans of images behind TPixelCopyAggRenderer: views of a source surface, the adaptors
// that turn a source position into the colour blended (opaque, translucent, colour keyed,
// masked, recoloured), and the span generators that copy, tile or scale the source
// bilinearly.
//
// Private to PixelCopyAggRenderer.cpp, its one includer: the types stay in the unnamed namespace
// they were written in, so that the renderer's code is compiled as before, file-local.

#include "app/graphics/surface/AlphaMask.h"
#include "app/graphics/surface/PixelCopyAggSolidSpans.h"
#include "app/graphics/surface/Surface.h"
#include "base/values/Point.h"
#include "base/values/Rect.h"

#include <agg_basics.h>
#include <agg_color_rgba.h>
#include <agg_image_filters.h>
#include <agg_rendering_buffer.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {

// Reads a locked surface's pixels with the renderer's pixel format.
template <class TPixfmt>
struct TSourceView {
  explicit TSourceView(const TSurface& surface)
      : mRows(surface.Pixels(), unsigned(surface.Size().mX), unsigned(surface.Size().mY), surface.Pitch()),
        mPixels(mRows), mWidth(surface.Size().mX), mHeight(surface.Size().mY) {}
  agg::rgba8 Pixel(int x, int y) const { return agg::rgba8(mPixels.pixel(x, y)); }
  agg::rendering_buffer mRows;
  TPixfmt mPixels;
  int mWidth;
  int mHeight;
};

// The mask byte at a source position, 0 outside the mask.
unsigned MaskByte(const TAlphaMask& mask, int x, int y) {
  const TPointT<int> size = mask.Size();
  if (x < 0 || y < 0 || x >= size.mX || y >= size.mY) {
    return 0;
  }
  return unsigned(std::lround(mask.GetAlpha({x, y}) * 255.0f));
}

// The source adaptors: each turns a source position into the colour that is blended.
template <class TPixfmt>
struct TOpaqueImageSource {
  const TSourceView<TPixfmt>& mView;
  agg::rgba8 operator()(int x, int y) const { return mView.Pixel(x, y); }
};

template <class TPixfmt>
struct TAlphaImageSource {
  const TSourceView<TPixfmt>& mView;
  unsigned mOpacity;
  agg::rgba8 operator()(int x, int y) const {
    agg::rgba8 c = mView.Pixel(x, y);
    c.a = agg::int8u((mOpacity * c.a) >> 8);
    return c;
  }
};

template <class TPixfmt>
struct TColorKeyImageSource {
  const TSourceView<TPixfmt>& mView;
  unsigned mOpacity;
  agg::int8u mKey[4];
  agg::rgba8 operator()(int x, int y) const {
    const agg::int8u* stored = mView.mPixels.pix_ptr(x, y);
    bool keyed;
    if constexpr (TPixfmt::pix_width == 2) {
      uint16_t word = 0;
      uint16_t key = 0;
      std::memcpy(&word, stored, 2);
      std::memcpy(&key, mKey, 2);
      // A 555 pixel may carry bit 15 or not, depending on who wrote it: only colour bits count.
      const uint16_t compared = std::is_same_v<TPixfmt, TPixfmtRgb555> ? 0x7FFF : 0xFFFF;
      keyed = (word & compared) == (key & compared);
    } else {
      keyed = std::memcmp(stored, mKey, TPixfmt::pix_width) == 0;
    }
    return keyed ? agg::rgba8(0, 0, 0, 0) : TAlphaImageSource<TPixfmt>{mView, mOpacity}(x, y);
  }
};

template <class TPixfmt>
struct TMaskedImageSource {
  const TSourceView<TPixfmt>& mView;
  const TAlphaMask& mMask;
  unsigned mOpacity;
  agg::rgba8 operator()(int x, int y) const {
    agg::rgba8 c = mView.Pixel(x, y);
    c.a = agg::int8u((mOpacity * c.a * MaskByte(mMask, x, y)) >> 16);
    return c;
  }
};

template <class TPixfmt>
struct TRecoloredImageSource {
  const TSourceView<TPixfmt>& mView;
  agg::rgba8 mColour;
  unsigned mOpacity;
  agg::rgba8 operator()(int x, int y) const {
    const agg::rgba8 c = mView.Pixel(x, y);
    agg::rgba8 result = mColour;
    result.a = agg::int8u((((unsigned(c.r) + c.g + c.b) / 3) * mOpacity) >> 8);
    return result;
  }
};

template <class TPixfmt>
struct TMaskedRecoloredImageSource {
  const TSourceView<TPixfmt>& mView;
  const TAlphaMask& mMask;
  agg::rgba8 mColour;
  unsigned mOpacity;
  agg::rgba8 operator()(int x, int y) const {
    const agg::rgba8 c = mView.Pixel(x, y);
    agg::rgba8 result = mColour;
    result.a = agg::int8u((((unsigned(c.r) + c.g + c.b) / 3) * mOpacity * MaskByte(mMask, x, y)) >> 16);
    return result;
  }
};

// Consecutive source pixels from the transformed centre of a span's first pixel; used only
// where every position lies inside the source.
template <class TAdaptor>
class TImageCopySpanGenerator {
public:
  TImageCopySpanGenerator(const TAdaptor& adaptor, const agg::trans_affine& inverse)
      : mAdaptor(adaptor), mInverse(inverse) {}
  static constexpr bool kTiled = false;
  void prepare() {}
  // The source position of the pixel's centre.
  void SourceStart(int x, int y, int& sx, int& sy) const {
    double fx = x + 0.5;
    double fy = y + 0.5;
    mInverse.transform(&fx, &fy);
    sx = int(std::trunc(fx));
    sy = int(std::trunc(fy));
  }
  void generate(agg::rgba8* span, int x, int y, unsigned len) {
    int ix = 0;
    int iy = 0;
    SourceStart(x, y, ix, iy);
    for (unsigned i = 0; i < len; ++i) {
      span[i] = mAdaptor(ix + int(i), iy);
    }
  }

private:
  const TAdaptor& mAdaptor;
  const agg::trans_affine& mInverse;
};

// The source repeated in both directions: the position of a span's first pixel centre is
// wrapped into the source, then steps along its row.
template <class TAdaptor>
class TImageTileSpanGenerator {
public:
  TImageTileSpanGenerator(const TAdaptor& adaptor, const agg::trans_affine& inverse, int width, int height)
      : mAdaptor(adaptor), mInverse(inverse), mWidth(width), mHeight(height) {}
  static constexpr bool kTiled = true;
  void prepare() {}
  // The source position of the pixel's centre, wrapped into the source.
  void SourceStart(int x, int y, int& sx, int& sy) const {
    double fx = x + 0.5;
    double fy = y + 0.5;
    mInverse.transform(&fx, &fy);
    // Rounded down, not towards zero: left of and above the origin the pattern goes on without
    // repeating the column or row that touches it.
    sx = Wrap(std::floor(fx), mWidth);
    sy = Wrap(std::floor(fy), mHeight);
  }
  void generate(agg::rgba8* span, int x, int y, unsigned len) {
    int sx = 0;
    int sy = 0;
    SourceStart(x, y, sx, sy);
    for (unsigned i = 0; i < len; ++i) {
      span[i] = mAdaptor(sx, sy);
      if (++sx == mWidth) {
        sx = 0;
      }
    }
  }

private:
  // Whatever the position (far left or above included), an index inside the source.
  static int Wrap(double position, int size) {
    const long long remainder = static_cast<long long>(position) % size;
    return int(remainder < 0 ? remainder + size : remainder);
  }
  const TAdaptor& mAdaptor;
  const agg::trans_affine& mInverse;
  int mWidth;
  int mHeight;
};

// Exact transformation of every pixel centre, in 1/256 pixel.
class TExactInterpolator {
public:
  explicit TExactInterpolator(const agg::trans_affine& inverse) : mInverse(inverse) {}
  void begin(double x, double y, unsigned) {
    mX = x;
    mY = y;
  }
  void operator++() { mX += 1.0; }
  void coordinates(int* x, int* y) const {
    double sx = mX;
    double sy = mY;
    mInverse.transform(&sx, &sy);
    *x = int(std::trunc(sx * double(agg::image_subpixel_scale)));
    *y = int(std::trunc(sy * double(agg::image_subpixel_scale)));
  }

private:
  const agg::trans_affine& mInverse;
  double mX = 0.0;
  double mY = 0.0;
};

// Bilinear samples clamped into the source, each passed through the adaptor.
template <class TAdaptor>
class TClampedAdaptorAccessor {
public:
  using color_type = agg::rgba8;
  using order_type = agg::order_rgba;
  TClampedAdaptorAccessor(const TAdaptor& adaptor, int width, int height)
      : mAdaptor(adaptor), mWidth(width), mHeight(height) {}
  const agg::int8u* span(int x, int y, unsigned) {
    mX = x;
    mStartX = x;
    mY = y;
    return Fetch();
  }
  const agg::int8u* next_x() {
    ++mX;
    return Fetch();
  }
  const agg::int8u* next_y() {
    ++mY;
    mX = mStartX;
    return Fetch();
  }

private:
  const agg::int8u* Fetch() {
    const int x = mX < 0 ? 0 : (mX >= mWidth ? mWidth - 1 : mX);
    const int y = mY < 0 ? 0 : (mY >= mHeight ? mHeight - 1 : mY);
    const agg::rgba8 c = mAdaptor(x, y);
    mSample[0] = c.r;
    mSample[1] = c.g;
    mSample[2] = c.b;
    mSample[3] = c.a;
    return mSample;
  }
  const TAdaptor& mAdaptor;
  int mWidth;
  int mHeight;
  int mX = 0;
  int mStartX = 0;
  int mY = 0;
  agg::int8u mSample[4] = {};
};

// One destination column of a bilinear blit: the two source columns (clamped into the source)
// and the weight of the right one in 1/256.
struct TAggBilinearColumn {
  int mX0;
  int mX1;
  unsigned mWeight;
};

// The working memory of the bilinear blits, kept by the renderer so that it grows only once.
struct TAggBilinearScratch {
  std::vector<TAggBilinearColumn> mColumns;
  // Per span: the two source rows blended by the row weight, four channels per source column.
  std::vector<uint32_t> mRows;
};

// The bilinear filter of span_image_filter_rgba_bilinear over TExactInterpolator and
// TClampedAdaptorAccessor, for a transformation that only scales and moves (no shear, no
// rotation), with the same integer arithmetic and so the same pixels. The source columns and
// weights of the destination columns are found once per blit, the rows once per span. When
// the source is not scaled down, the two rows are blended once per source column and span and
// each pixel then mixes two of those sums: (256 − wx)·((256 − wy)·a + wy·c) + wx·((256 − wy)·b
// + wy·d) is exactly the four-weight sum of the filter.
template <class TAdaptor>
class TScalingBilinearSpanGenerator {
public:
  static constexpr unsigned kScale = agg::image_subpixel_scale;

  TScalingBilinearSpanGenerator(const TAdaptor& adaptor, const agg::trans_affine& inverse, int width, int height,
                                int firstColumn, int columnCount, TAggBilinearScratch& scratch)
      : mAdaptor(adaptor), mInverse(inverse), mLastX(width - 1), mLastY(height - 1), mFirstColumn(firstColumn),
        mColumnCount(columnCount), mScratch(scratch), mRowsFirst(inverse.sx <= 1.0) {
    if (mScratch.mColumns.size() < size_t(columnCount)) {
      mScratch.mColumns.resize(size_t(columnCount));
    }
    for (int i = 0; i < columnCount; ++i) {
      mScratch.mColumns[size_t(i)] = Column(firstColumn + i);
    }
    if (mRowsFirst && mScratch.mRows.size() < size_t(width) * 4) {
      mScratch.mRows.resize(size_t(width) * 4);
    }
  }
  // Whether the transformation is one this generator takes.
  static bool Handles(const agg::trans_affine& inverse) {
    return inverse.shx == 0.0 && inverse.shy == 0.0 && inverse.sx > 0.0;
  }
  void prepare() {}
  void generate(agg::rgba8* span, int x, int y, unsigned len) {
    // The row centre transformed as trans_affine::transform does; the shear terms are zero.
    const int yHigh = Subpixel(double(y) + 0.5, mInverse.sy, mInverse.ty);
    const int yLow = yHigh >> agg::image_subpixel_shift;
    const unsigned wy = unsigned(yHigh) & agg::image_subpixel_mask;
    const int y0 = Clamp(yLow, mLastY);
    const int y1 = Clamp(yLow + 1, mLastY);
    const bool tabled = x >= mFirstColumn && x - mFirstColumn + int(len) <= mColumnCount;
    if (tabled && mRowsFirst) {
      const TAggBilinearColumn* columns = mScratch.mColumns.data() + (x - mFirstColumn);
      const int first = columns[0].mX0;
      const int last = columns[len - 1].mX1;
      uint32_t* rows = mScratch.mRows.data();
      for (int c = first; c <= last; ++c) {
        const agg::rgba8 top = mAdaptor(c, y0);
        const agg::rgba8 bottom = mAdaptor(c, y1);
        uint32_t* sum = rows + size_t(c - first) * 4;
        sum[0] = (kScale - wy) * top.r + wy * bottom.r;
        sum[1] = (kScale - wy) * top.g + wy * bottom.g;
        sum[2] = (kScale - wy) * top.b + wy * bottom.b;
        sum[3] = (kScale - wy) * top.a + wy * bottom.a;
      }
      for (unsigned i = 0; i < len; ++i) {
        const TAggBilinearColumn& column = columns[i];
        const uint32_t* left = rows + size_t(column.mX0 - first) * 4;
        const uint32_t* right = rows + size_t(column.mX1 - first) * 4;
        const unsigned wx = column.mWeight;
        agg::rgba8& out = span[i];
        out.r = Mix(left[0], right[0], wx);
        out.g = Mix(left[1], right[1], wx);
        out.b = Mix(left[2], right[2], wx);
        out.a = Mix(left[3], right[3], wx);
      }
      return;
    }
    for (unsigned i = 0; i < len; ++i) {
      const TAggBilinearColumn column =
          tabled ? mScratch.mColumns[size_t(x - mFirstColumn) + i] : Column(x + int(i));
      const agg::rgba8 topLeft = mAdaptor(column.mX0, y0);
      const agg::rgba8 topRight = mAdaptor(column.mX1, y0);
      const agg::rgba8 bottomLeft = mAdaptor(column.mX0, y1);
      const agg::rgba8 bottomRight = mAdaptor(column.mX1, y1);
      const unsigned wx = column.mWeight;
      agg::rgba8& out = span[i];
      out.r = Mix((kScale - wy) * topLeft.r + wy * bottomLeft.r, (kScale - wy) * topRight.r + wy * bottomRight.r, wx);
      out.g = Mix((kScale - wy) * topLeft.g + wy * bottomLeft.g, (kScale - wy) * topRight.g + wy * bottomRight.g, wx);
      out.b = Mix((kScale - wy) * topLeft.b + wy * bottomLeft.b, (kScale - wy) * topRight.b + wy * bottomRight.b, wx);
      out.a = Mix((kScale - wy) * topLeft.a + wy * bottomLeft.a, (kScale - wy) * topRight.a + wy * bottomRight.a, wx);
    }
  }

private:
  // A pixel centre in source subpixels, less half a pixel as the filter takes it. The
  // conversion truncates towards zero, as std::trunc does.
  static int Subpixel(double centre, double scale, double offset) {
    return int((centre * scale + offset) * double(kScale)) - int(kScale / 2);
  }
  static int Clamp(int value, int last) { return value < 0 ? 0 : (value > last ? last : value); }
  // The rounded sum of the filter, 1/65536 to a byte.
  static agg::int8u Mix(uint32_t left, uint32_t right, unsigned wx) {
    return agg::int8u((kScale * kScale / 2 + (kScale - wx) * left + wx * right) >> (agg::image_subpixel_shift * 2));
  }
  TAggBilinearColumn Column(int x) const {
    const int xHigh = Subpixel(double(x) + 0.5, mInverse.sx, mInverse.tx);
    const int xLow = xHigh >> agg::image_subpixel_shift;
    return {Clamp(xLow, mLastX), Clamp(xLow + 1, mLastX), unsigned(xHigh) & agg::image_subpixel_mask};
  }

  const TAdaptor& mAdaptor;
  const agg::trans_affine& mInverse;
  int mLastX;
  int mLastY;
  int mFirstColumn;
  int mColumnCount;
  TAggBilinearScratch& mScratch;
  bool mRowsFirst;
};

// The source rectangle cut to the source surface, the destination cut by the same share;
// false when nothing is left.
bool CutBlitToSource(TRectT<int>& destination, TRectT<int>& sourceRect, const TPointT<int>& sourceSize) {
  if (sourceRect.mWidth <= 0 || sourceRect.mHeight <= 0 || destination.mWidth <= 0 || destination.mHeight <= 0) {
    return false;
  }
  const double fx = double(destination.mWidth) / sourceRect.mWidth;
  const double fy = double(destination.mHeight) / sourceRect.mHeight;
  const int x1 = std::max(sourceRect.mX, 0);
  const int y1 = std::max(sourceRect.mY, 0);
  const int x2 = std::min(sourceRect.mX + sourceRect.mWidth, sourceSize.mX);
  const int y2 = std::min(sourceRect.mY + sourceRect.mHeight, sourceSize.mY);
  if (x2 <= x1 || y2 <= y1) {
    return false;
  }
  if (x1 == sourceRect.mX && y1 == sourceRect.mY && x2 - x1 == sourceRect.mWidth && y2 - y1 == sourceRect.mHeight) {
    return true;
  }
  const int dx1 = destination.mX + int(std::lround((x1 - sourceRect.mX) * fx));
  const int dy1 = destination.mY + int(std::lround((y1 - sourceRect.mY) * fy));
  const int dx2 = destination.mX + int(std::lround((x2 - sourceRect.mX) * fx));
  const int dy2 = destination.mY + int(std::lround((y2 - sourceRect.mY) * fy));
  destination = TRectT<int>(dx1, dy1, dx2 - dx1, dy2 - dy1);
  sourceRect = TRectT<int>(x1, y1, x2 - x1, y2 - y1);
  return destination.mWidth > 0 && destination.mHeight > 0;
}

}  // namespace
