#include "app/graphics/surface/PixelCopy.h"

#include "app/graphics/surface/AlphaMask.h"
#include "app/graphics/surface/PixelCopyAggRenderer.h"
#include "app/graphics/surface/PixelRuns.h"
#include "app/graphics/surface/Surface.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

struct TPixel24 {
  uint8_t mBytes[3];
};

// The byte mix of the 24- and 32-bit blends: the pixel scaled by (255 − a)/255, then
// (colour · a) >> 8 added with saturation.
inline uint8_t BlendByte(uint8_t pixel, uint32_t colour, uint32_t a) {
  const uint32_t scaled = (uint32_t(pixel) * (255u - a) + 127u) / 255u;
  return static_cast<uint8_t>(std::min(255u, scaled + ((colour * a) >> 8)));
}

// The blend's per-channel terms in 16-bit lanes: 255 − a, and the colour's (c · a) >> 8 for
// blue, green and red of one pixel (its fourth lane 0).
struct TBlendTerms {
  TBlendTerms(uint32_t blue, uint32_t green, uint32_t red, uint32_t a)
      : mInverse(short(255u - a)),
        mAdded(int64_t(((blue * a) >> 8) | ((green * a) >> 8) << 16 | uint64_t((red * a) >> 8) << 32)) {}
  short mInverse;
  int64_t mAdded;
};

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define LUMBO_PIXEL_COPY_AVX2 1
// The same mix eight pixels at a time, for processors with AVX2 (chosen at run time): the
// unpacks and the pack work within each 128-bit half, so every pixel keeps its place. Returns
// the pixels done, a multiple of eight.
__attribute__((target("avx2"))) int BlendRow32Avx2(uint8_t* bytes, int count, uint32_t blue, uint32_t green,
                                                    uint32_t red, uint32_t a) {
  const TBlendTerms terms(blue, green, red, a);
  const __m256i inverse = _mm256_set1_epi16(terms.mInverse);
  const __m256i added = _mm256_set1_epi64x(terms.mAdded);
  const __m256i zero = _mm256_setzero_si256();
  int x = 0;
  for (; x + 8 <= count; x += 8) {
    uint8_t* at = bytes + std::size_t(x) * 4;
    const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    __m256i lanes[2] = {_mm256_unpacklo_epi8(pixels, zero), _mm256_unpackhi_epi8(pixels, zero)};
    for (__m256i& lane : lanes) {
      const __m256i y = _mm256_add_epi16(_mm256_mullo_epi16(lane, inverse), _mm256_set1_epi16(127));
      const __m256i rounded = _mm256_add_epi16(_mm256_add_epi16(y, _mm256_set1_epi16(1)), _mm256_srli_epi16(y, 8));
      lane = _mm256_add_epi16(_mm256_srli_epi16(rounded, 8), added);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_or_si256(_mm256_packus_epi16(lanes[0], lanes[1]),
                                                                        _mm256_set1_epi32(int(0xFF000000u))));
  }
  return x;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

// BlendByte over a row of 32-bit pixels, the fourth byte set to 255. With SSE2 four pixels at
// a time in 16-bit lanes: p · (255 − a) + 127 stays below 65536, and for every y below 65535
// (y + 1 + (y >> 8)) >> 8 is y / 255; the saturating pack is the min with 255.
inline void BlendRow32(uint8_t* bytes, int count, uint32_t blue, uint32_t green, uint32_t red, uint32_t a) {
  int x = 0;
#if defined(LUMBO_PIXEL_COPY_AVX2)
  if (count >= 8 && HasAvx2()) {
    x = BlendRow32Avx2(bytes, count, blue, green, red, a);
  }
#endif
#if defined(__SSE2__)
  const TBlendTerms terms(blue, green, red, a);
  const __m128i zero = _mm_setzero_si128();
  const __m128i inverse = _mm_set1_epi16(terms.mInverse);
  const __m128i half = _mm_set1_epi16(127);
  const __m128i one = _mm_set1_epi16(1);
  const __m128i added = _mm_set1_epi64x(terms.mAdded);
  const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
  const auto blend = [&](__m128i lanes) {
    const __m128i y = _mm_add_epi16(_mm_mullo_epi16(lanes, inverse), half);
    const __m128i quotient = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(y, one), _mm_srli_epi16(y, 8)), 8);
    return _mm_add_epi16(quotient, added);
  };
  for (; x + 4 <= count; x += 4) {
    uint8_t* at = bytes + std::size_t(x) * 4;
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i low = blend(_mm_unpacklo_epi8(pixels, zero));
    const __m128i high = blend(_mm_unpackhi_epi8(pixels, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_or_si128(_mm_packus_epi16(low, high), opaque));
  }
#endif
  for (; x < count; ++x) {
    uint8_t* pixel = bytes + std::size_t(x) * 4;
    pixel[0] = BlendByte(pixel[0], blue, a);
    pixel[1] = BlendByte(pixel[1], green, a);
    pixel[2] = BlendByte(pixel[2], red, a);
    pixel[3] = 255;
  }
}

// One 16-bit channel: widened to 8 bits, mixed, narrowed again.
inline uint32_t BlendChannel16(uint32_t colour, uint32_t pixel, uint32_t shift, uint32_t a) {
  const uint32_t mixed = (((colour << shift) * a) + ((pixel << shift) * (255u - a))) >> 8;
  return mixed >> shift;
}

template <class TPixel>
class TPixelCopyT final : public TPixelCopy {
public:
  using TPixelCopy::TPixelCopy;

  uint32_t GetPixel(const TPointT<int>& point) const override {
    const TPixel* pixel = Row(point.mY) + point.mX;
    if constexpr (std::is_same_v<TPixel, TPixel24>) {
      return uint32_t(pixel->mBytes[0]) | uint32_t(pixel->mBytes[1]) << 8 | uint32_t(pixel->mBytes[2]) << 16;
    } else {
      return *pixel;
    }
  }

  void SetPixel(const TPointT<int>& point, uint32_t native) override { Store(Row(point.mY) + point.mX, native); }

  void VerticalLine(const TPointT<int>& top, int count, uint32_t native) override {
    for (int i = 0; i < count; ++i) {
      Store(Row(top.mY + i) + top.mX, native);
    }
  }

  void VerticalLines(int left, int count, const int* tops, const int* bottoms, const uint32_t* natives) override {
    int first = INT_MAX;
    int last = INT_MIN;
    // The rows that every column covers: there the row is the natives side by side.
    int everyFirst = INT_MIN;
    int everyLast = INT_MAX;
    int64_t covered = 0;
    for (int i = 0; i < count; ++i) {
      everyFirst = std::max(everyFirst, tops[i]);
      everyLast = std::min(everyLast, bottoms[i]);
      if (tops[i] < bottoms[i]) {
        first = std::min(first, tops[i]);
        last = std::max(last, bottoms[i]);
        covered += bottoms[i] - tops[i];
      }
    }
    if (first >= last) {
      return;
    }
    // Sparse lines (a grid's) cost less one column after the other than a pass over every
    // pixel of their rows; dense ones (a waveform's) are written row by row.
    if (covered * 2 < int64_t(last - first) * count) {
      for (int i = 0; i < count; ++i) {
        if (tops[i] < bottoms[i]) {
          VerticalLine({left + i, tops[i]}, bottoms[i] - tops[i], natives[i]);
        }
      }
      return;
    }
    for (int y = first; y < last; ++y) {
      TPixel* row = Row(y) + left;
      int i = 0;
      if constexpr (std::is_same_v<TPixel, uint32_t>) {
        if (y >= everyFirst && y < everyLast) {
          std::memcpy(row, natives, std::size_t(count) * sizeof(uint32_t));
          continue;
        }
      }
      if constexpr (std::is_same_v<TPixel, uint32_t>) {
        // Four pixels at a time: each takes its line's native where the row lies within the
        // line, else keeps its value.
        const __m128i rowY = _mm_set1_epi32(y);
        for (; i + 4 <= count; i += 4) {
          const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tops + i));
          const __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottoms + i));
          const __m128i inside = _mm_andnot_si128(_mm_cmpgt_epi32(top, rowY), _mm_cmpgt_epi32(bottom, rowY));
          const __m128i value = _mm_loadu_si128(reinterpret_cast<const __m128i*>(natives + i));
          __m128i* pixels = reinterpret_cast<__m128i*>(row + i);
          const __m128i old = _mm_loadu_si128(pixels);
          _mm_storeu_si128(pixels, _mm_or_si128(_mm_and_si128(inside, value), _mm_andnot_si128(inside, old)));
        }
      }
      for (; i < count; ++i) {
        if (y >= tops[i] && y < bottoms[i]) {
          Store(row + i, natives[i]);
        }
      }
    }
  }

  void HorizontalLine(const TPointT<int>& left, int count, uint32_t native) override {
    FillRow(Row(left.mY) + left.mX, count, native);
  }

  void FillRect(const TRectT<int>& rect, uint32_t native) override {
    if constexpr (sizeof(TPixel) == 4) {
      native |= 0xFF000000u;
    }
    for (int y = 0; y < rect.mHeight; ++y) {
      FillRow(Row(rect.mY + y) + rect.mX, rect.mWidth, native);
    }
  }

  void BlendRect(const TRectT<int>& rect, uint32_t native, float alpha) override {
    const uint32_t a = AlphaByte(alpha);
    // 32-bit rows mix four pixels at a time. A large 24-bit area looks each channel's result
    // up in a table of all 256 inputs, built by the same mix: translucent panel bodies cover
    // much of a page, and the mix per byte costs several times the look-up.
    [[maybe_unused]] bool blended = false;
    if constexpr (std::is_same_v<TPixel, uint32_t>) {
      for (int y = 0; y < rect.mHeight; ++y) {
        BlendRow32(reinterpret_cast<uint8_t*>(Row(rect.mY + y) + rect.mX), rect.mWidth, native & 0xFF,
                   (native >> 8) & 0xFF, (native >> 16) & 0xFF, a);
      }
      return;
    } else if constexpr (!std::is_same_v<TPixel, uint16_t>) {
      if (int64_t(rect.mWidth) * rect.mHeight >= kBlendTableArea) {
        const uint32_t channels[3] = {native & 0xFF, (native >> 8) & 0xFF, (native >> 16) & 0xFF};
        for (int channel = 0; channel < 3; ++channel) {
          for (uint32_t value = 0; value < 256; ++value) {
            mBlendTable[channel][value] = BlendByte(uint8_t(value), channels[channel], a);
          }
        }
        blended = true;
      }
    }
    for (int y = 0; y < rect.mHeight; ++y) {
      TPixel* row = Row(rect.mY + y) + rect.mX;
      if constexpr (std::is_same_v<TPixel, uint16_t>) {
        const bool is565 = mFormat.mFormatCode == kPixelFormatRgb565;
        const uint32_t redShift = is565 ? 11 : 10;
        const uint32_t greenMask = is565 ? 0x3F : 0x1F;
        const uint32_t greenWiden = is565 ? 2 : 3;
        for (int x = 0; x < rect.mWidth; ++x) {
          const uint32_t pixel = row[x];
          const uint32_t red = BlendChannel16((native >> redShift) & 0x1F, (pixel >> redShift) & 0x1F, 3, a);
          const uint32_t green = BlendChannel16((native >> 5) & greenMask, (pixel >> 5) & greenMask, greenWiden, a);
          const uint32_t blue = BlendChannel16(native & 0x1F, pixel & 0x1F, 3, a);
          row[x] = static_cast<uint16_t>((red << redShift) | (green << 5) | blue);
        }
      } else {
        const uint32_t blue = native & 0xFF;
        const uint32_t green = (native >> 8) & 0xFF;
        const uint32_t red = (native >> 16) & 0xFF;
        auto* bytes = reinterpret_cast<uint8_t*>(row);
        constexpr int kStride = int(sizeof(TPixel));
        if (blended) {
          for (int x = 0; x < rect.mWidth; ++x) {
            uint8_t* pixel = bytes + x * kStride;
            pixel[0] = mBlendTable[0][pixel[0]];
            pixel[1] = mBlendTable[1][pixel[1]];
            pixel[2] = mBlendTable[2][pixel[2]];
            if constexpr (kStride == 4) {
              pixel[3] = 255;
            }
          }
          continue;
        }
        for (int x = 0; x < rect.mWidth; ++x) {
          uint8_t* pixel = bytes + x * kStride;
          pixel[0] = BlendByte(pixel[0], blue, a);
          pixel[1] = BlendByte(pixel[1], green, a);
          pixel[2] = BlendByte(pixel[2], red, a);
          if constexpr (kStride == 4) {
            pixel[3] = 255;
          }
        }
      }
    }
  }

  void CopyRect(const TPointT<int>& destination, const TSurface& source, const TRectT<int>& sourceRect) override {
    for (int y = 0; y < sourceRect.mHeight; ++y) {
      std::memmove(Row(destination.mY + y) + destination.mX, SourceRow(source, sourceRect.mY + y) + sourceRect.mX,
                   size_t(sourceRect.mWidth) * sizeof(TPixel));
    }
  }

  void StretchRect(const TRectT<int>& destinationRect, const TSurface& source,
                   const TRectT<int>& sourceRect) override {
    if (destinationRect.mHeight < 1 || destinationRect.mWidth < 1) {
      return;
    }
    if constexpr (std::is_same_v<TPixel, TPixel24>) {
      // 16.16 fixed point: the last destination pixel need not read the last source pixel.
      const uint32_t stepX = uint32_t(sourceRect.mWidth) * 65536u / uint32_t(destinationRect.mWidth);
      const uint32_t stepY = uint32_t(sourceRect.mHeight) * 65536u / uint32_t(destinationRect.mHeight);
      uint32_t positionY = 0;
      for (int y = 0; y < destinationRect.mHeight; ++y, positionY += stepY) {
        const TPixel* from = SourceRow(source, sourceRect.mY + int(positionY >> 16)) + sourceRect.mX;
        TPixel* to = Row(destinationRect.mY + y) + destinationRect.mX;
        uint32_t positionX = 0;
        for (int x = 0; x < destinationRect.mWidth; ++x, positionX += stepX) {
          to[x] = from[positionX >> 16];
        }
      }
    } else {
      const double stepX = StretchStep(sourceRect.mWidth, destinationRect.mWidth);
      const double stepY = StretchStep(sourceRect.mHeight, destinationRect.mHeight);
      for (int y = 0; y < destinationRect.mHeight; ++y) {
        const TPixel* from = SourceRow(source, sourceRect.mY + StretchedSourceOffset(y, stepY)) + sourceRect.mX;
        TPixel* to = Row(destinationRect.mY + y) + destinationRect.mX;
        for (int x = 0; x < destinationRect.mWidth; ++x) {
          to[x] = from[StretchedSourceOffset(x, stepX)];
        }
      }
    }
  }

  void CopyRectKeyed(const TPointT<int>& destination, const TSurface& source,
                     const TRectT<int>& sourceRect) override {
    const uint32_t key = source.NativeFromColor(source.ColorKey()) & KeyMask();
    for (int y = 0; y < sourceRect.mHeight; ++y) {
      const TPixel* from = SourceRow(source, sourceRect.mY + y) + sourceRect.mX;
      TPixel* to = Row(destination.mY + y) + destination.mX;
      int x = 0;
#if defined(__SSE2__)
      // Four pixels at a time from another surface's memory: each takes the source's value
      // unless the source's equals the key, else keeps its own.
      if constexpr (std::is_same_v<TPixel, uint32_t>) {
        if (source.Pixels() != mPixels) {
          const __m128i mask = _mm_set1_epi32(int(KeyMask()));
          const __m128i keyed = _mm_set1_epi32(int(key));
          for (; x + 4 <= sourceRect.mWidth; x += 4) {
            const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
            const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + x));
            const __m128i skip = _mm_cmpeq_epi32(_mm_and_si128(in, mask), keyed);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x),
                             _mm_or_si128(_mm_and_si128(skip, old), _mm_andnot_si128(skip, in)));
          }
        }
      }
#endif
      for (; x < sourceRect.mWidth; ++x) {
        if ((Native(from[x]) & KeyMask()) != key) {
          to[x] = from[x];
        }
      }
    }
  }

  void TileRect(const TRectT<int>& rect, const TSurface& source, const TPointT<int>& phase) override {
    const TPointT<int> tile = source.Size();
    if (rect.mWidth < 1 || rect.mHeight < 1 || tile.mX < 1 || tile.mY < 1) {
      return;
    }
    const auto offsetInTile = [](int position, int start, int size) {
      const int remainder = static_cast<int>((static_cast<long long>(position) - start) % size);
      return remainder < 0 ? remainder + size : remainder;
    };
    const size_t width = size_t(rect.mWidth);
    const size_t period = size_t(tile.mX);
    const size_t firstColumn = size_t(offsetInTile(rect.mX, phase.mX, tile.mX));
    for (int y = 0; y < rect.mHeight; ++y) {
      TPixel* to = Row(rect.mY + y) + rect.mX;
      // A row one tile further down repeats the one above it.
      if (y >= tile.mY) {
        std::memcpy(to, Row(rect.mY + y - tile.mY) + rect.mX, width * sizeof(TPixel));
        continue;
      }
      const TPixel* from = SourceRow(source, offsetInTile(rect.mY + y, phase.mY, tile.mY));
      // One period from the phase's column, then the row doubled onto itself: every copied
      // length is a whole number of periods, so each pixel lands on its own column's texel.
      const size_t head = std::min(period - firstColumn, width);
      std::memcpy(to, from + firstColumn, head * sizeof(TPixel));
      size_t done = head;
      if (done < width) {
        const size_t tail = std::min(firstColumn, width - done);
        std::memcpy(to + done, from, tail * sizeof(TPixel));
        done += tail;
      }
      while (done < width) {
        const size_t count = std::min(done, width - done);
        std::memcpy(to + done, to, count * sizeof(TPixel));
        done += count;
      }
    }
  }

private:
  // Below this many pixels the table would cost more than the mix it saves.
  static constexpr int64_t kBlendTableArea = 1024;

  static constexpr uint32_t KeyMask() {
    if constexpr (std::is_same_v<TPixel, uint16_t>) {
      return 0xFFFFu;
    } else {
      return 0xFFFFFFu;
    }
  }

  static uint32_t Native(const TPixel& pixel) {
    if constexpr (std::is_same_v<TPixel, TPixel24>) {
      return uint32_t(pixel.mBytes[0]) | uint32_t(pixel.mBytes[1]) << 8 | uint32_t(pixel.mBytes[2]) << 16;
    } else {
      return pixel;
    }
  }

  static TPixel PixelOf(uint32_t native) {
    if constexpr (std::is_same_v<TPixel, TPixel24>) {
      return TPixel24{{uint8_t(native), uint8_t(native >> 8), uint8_t(native >> 16)}};
    } else {
      return static_cast<TPixel>(native);
    }
  }

  TPixel* Row(int y) const {
    if constexpr (std::is_same_v<TPixel, TPixel24>) {
      return reinterpret_cast<TPixel*>(mPixels + ptrdiff_t(y) * mPitch);
    } else {
      return reinterpret_cast<TPixel*>(mPixels) + ptrdiff_t(y) * mPitch;
    }
  }

  // The source's byte pitch rounded down to whole pixels (24 bits: bytes).
  static const TPixel* SourceRow(const TSurface& source, int y) {
    const uint8_t* pixels = source.Pixels();
    if constexpr (std::is_same_v<TPixel, TPixel24>) {
      return reinterpret_cast<const TPixel*>(pixels + ptrdiff_t(y) * source.Pitch());
    } else {
      return reinterpret_cast<const TPixel*>(pixels) + ptrdiff_t(y) * (source.Pitch() / int(sizeof(TPixel)));
    }
  }

  static void Store(TPixel* pixel, uint32_t native) { *pixel = PixelOf(native); }

  // A plain loop the compiler turns into vector stores.
  static void FillRow(TPixel* row, int count, uint32_t native) {
    const TPixel value = PixelOf(native);
    if constexpr (std::is_same_v<TPixel, uint32_t>) {
      FillPixels32(row, std::size_t(std::max(count, 0)), value);
      return;
    }
    for (int x = 0; x < count; ++x) {
      row[x] = value;
    }
  }

  uint8_t mBlendTable[3][256] = {};
};

}  // namespace

TPtr<TPixelCopy> CreatePixelCopy(const TPixelFormat& format, uint8_t* pixels, int pitchInBytes) {
  switch (format.mBitDepth) {
    case 24:
      return TPtr<TPixelCopy>(new TPixelCopyT<TPixel24>(format, pixels, pitchInBytes));
    case 32:
      return TPtr<TPixelCopy>(new TPixelCopyT<uint32_t>(format, pixels, pitchInBytes >> 2));
    default:
      return TPtr<TPixelCopy>(new TPixelCopyT<uint16_t>(format, pixels, pitchInBytes >> 1));
  }
}

TPtr<TPixelCopyAggRenderer> CreateRenderer(const TPixelFormat& format, TSurface& surface) {
  return CreateAggRenderer(format, surface);
}
