#include "gui/skin/RepeatedDrawings.h"

#include "app/graphics/surface/PixelCopySurface.h"

#include <cstring>

#include <emmintrin.h>

struct TRepeatedDrawings::TLook {
  std::vector<uint64_t> mWords;
  // Per pixel of the clip, row by row: its ways (before and after; the first ways of all
  // pixels, then the second ...), how many of them hold pairs of their own and the one to
  // replace next.
  std::vector<uint32_t> mBefore;
  std::vector<uint32_t> mAfter;
  std::vector<uint8_t> mCount;
  std::vector<uint8_t> mNext;
  // Once kept, every way of every pixel holds a pair drawn.
  bool mKept = false;
};

namespace {

uint32_t* PixelRow(const TPixelCopySurface& surface, const TRectT<int>& region, int row) {
  return reinterpret_cast<uint32_t*>(surface.Pixels() + ptrdiff_t(region.mY + row) * surface.Pitch() +
                                     ptrdiff_t(region.mX) * 4);
}

}  // namespace

TRepeatedDrawings::TRepeatedDrawings() = default;

void TRepeatedDrawings::Clear() { mLooks.clear(); }

TRepeatedDrawings::TScope::TScope(TRepeatedDrawings& drawings, TSurface& surface, const TRectT<int>& drawn,
                                  TDrawnPixelsKey& look)
    : mDrawings(drawings) {
  auto* software = dynamic_cast<TPixelCopySurface*>(&surface);
  if (!software || !software->Pixels() || !software->PixelCopy() || software->AlphaMask() ||
      software->PixelCopy()->Format().mBitDepth != 32) {
    return;
  }
  const TRatio ratio = software->ScaleRatio();
  if (ratio.mNumerator != ratio.mDenominator) {
    return;
  }
  const TRectT<int> region = software->PixelClip();
  const TRectT<int> pixels = software->RectToPixels(drawn);
  if (region.IsEmpty() || !pixels.Contains(region)) {
    return;
  }
  look.Add(TRectT<int>(region.mX - pixels.mX, region.mY - pixels.mY, region.mWidth, region.mHeight));
  look.Add(pixels.mWidth);
  look.Add(pixels.mHeight);
  look.Add(software->PixelCopy()->Format().mFormatCode);
  const std::vector<uint64_t>& words = look.Words();
  for (const std::shared_ptr<TLook>& kept : drawings.mLooks) {
    if (kept->mWords == words) {
      mLook = kept;
      break;
    }
  }
  const size_t count = size_t(region.mWidth) * size_t(region.mHeight);
  if (!mLook) {
    if (drawings.mLooks.size() >= kMaxLooks) {
      drawings.mLooks.clear();
    }
    mLook = std::make_shared<TLook>();
    mLook->mWords = words;
    mLook->mBefore.resize(count * kWays);
    mLook->mAfter.resize(count * kWays);
    mLook->mCount.assign(count, 0);
    mLook->mNext.assign(count, 0);
    drawings.mLooks.push_back(mLook);
  }
  mSurface = software;
  mRegion = region;
  const size_t width = size_t(region.mWidth);
  // What the clip holds before the drawing, for Keep: only when the drawing is not copied.
  const auto holdBefore = [&] {
    mBefore.resize(count);
    for (int row = 0; row < region.mHeight; ++row) {
      std::memcpy(mBefore.data() + width * size_t(row), PixelRow(*software, region, row), width * 4);
    }
  };
  const TLook& kept = *mLook;
  if (!kept.mKept) {
    holdBefore();
    return;
  }
  // Every pixel must find what it holds among its ways before any is written: the copy is
  // worked out from the surface's rows as they are, and written once all have found theirs.
  // Every way of every pixel holds a pair drawn (Keep fills the ways not yet used with the
  // first), and two ways with the same value before hold the same after: the copy is what the
  // matching ways hold, four pixels at a time.
  std::vector<uint32_t>& copy = drawings.mCopy;
  copy.resize(count);
  const auto plane = [count](const std::vector<uint32_t>& ways, int way, size_t i) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(ways.data() + size_t(way) * count + i));
  };
  for (int row = 0; row < region.mHeight; ++row) {
    const uint32_t* pixels = PixelRow(*software, region, row);
    const size_t first = width * size_t(row);
    size_t column = 0;
    for (; column + 4 <= width; column += 4) {
      const size_t i = first + column;
      const __m128i held = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + column));
      __m128i found = _mm_setzero_si128();
      __m128i after = _mm_setzero_si128();
      for (int way = 0; way < kWays; ++way) {
        const __m128i same = _mm_cmpeq_epi32(plane(kept.mBefore, way, i), held);
        found = _mm_or_si128(found, same);
        after = _mm_or_si128(after, _mm_and_si128(same, plane(kept.mAfter, way, i)));
      }
      if (_mm_movemask_epi8(found) != 0xFFFF) {
        holdBefore();
        return;
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(copy.data() + i), after);
    }
    for (; column < width; ++column) {
      const size_t i = first + column;
      int way = 0;
      while (way < kWays && kept.mBefore[size_t(way) * count + i] != pixels[column]) {
        ++way;
      }
      if (way == kWays) {
        holdBefore();
        return;
      }
      copy[i] = kept.mAfter[size_t(way) * count + i];
    }
  }
  for (int row = 0; row < region.mHeight; ++row) {
    std::memcpy(PixelRow(*software, region, row), copy.data() + width * size_t(row), width * 4);
  }
  mCopied = true;
}

void TRepeatedDrawings::TScope::Keep() {
  if (!mLook || mCopied) {
    return;
  }
  TLook& kept = *mLook;
  const size_t width = size_t(mRegion.mWidth);
  const size_t count = kept.mCount.size();
  for (int row = 0; row < mRegion.mHeight; ++row) {
    const uint32_t* after = PixelRow(*mSurface, mRegion, row);
    for (size_t column = 0; column < width; ++column) {
      const size_t i = width * size_t(row) + column;
      const uint32_t held = mBefore[i];
      if (!kept.mKept) {
        for (int way = 0; way < kWays; ++way) {
          kept.mBefore[size_t(way) * count + i] = held;
          kept.mAfter[size_t(way) * count + i] = after[column];
        }
        kept.mCount[i] = 1;
        continue;
      }
      int way = 0;
      while (way < kWays && kept.mBefore[size_t(way) * count + i] != held) {
        ++way;
      }
      if (way < kWays) {
        continue;
      }
      // The ways past the count still hold copies of the first.
      if (kept.mCount[i] < kWays) {
        way = kept.mCount[i]++;
      } else {
        way = kept.mNext[i];
        kept.mNext[i] = uint8_t((way + 1) % kWays);
      }
      kept.mBefore[size_t(way) * count + i] = held;
      kept.mAfter[size_t(way) * count + i] = after[column];
    }
  }
  kept.mKept = true;
  mLook.reset();
}
