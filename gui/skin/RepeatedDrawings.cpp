#include "gui/skin/RepeatedDrawings.h"

#include "app/graphics/surface/PixelCopySurface.h"

#include <cstring>

#include <emmintrin.h>

struct TRepeatedDrawings::TLook {
  std::vector<uint64_t> mWords;
  // Per pixel of the clip, row by row: its ways (before and after; the first ways of all
  // pixels, then the second ...), how many it holds and the one to replace next.
  std::vector<uint32_t> mBefore;
  std::vector<uint32_t> mAfter;
  std::vector<uint8_t> mCount;
  std::vector<uint8_t> mNext;
  // Once kept, every pixel holds at least one way.
  bool mKept = false;
};

namespace {

uint32_t* PixelRow(const TPixelCopySurface& surface, const TRectT<int>& region, int row) {
  return reinterpret_cast<uint32_t*>(surface.Pixels() + ptrdiff_t(region.mY + row) * surface.Pitch() +
                                     ptrdiff_t(region.mX) * 4);
}

}  // namespace

TRepeatedDrawings::TRepeatedDrawings() = default;

TRepeatedDrawings::~TRepeatedDrawings() = default;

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
  mBefore.resize(count);
  const size_t width = size_t(region.mWidth);
  for (int row = 0; row < region.mHeight; ++row) {
    std::memcpy(mBefore.data() + width * size_t(row), PixelRow(*software, region, row), width * 4);
  }
  // Every pixel must find what it holds among its ways before any is written. Most pixels
  // find it in the first way (the ground, the shape's inside): that one is compared row by row
  // at once, the others pixel by pixel.
  std::vector<uint32_t>& copy = drawings.mCopy;
  copy.resize(count);
  const TLook& kept = *mLook;
  if (!kept.mKept) {
    return;
  }
  // The first way's after for every pixel; then the pixels whose value the first way does not
  // hold, four at a time found, look in the others.
  std::memcpy(copy.data(), kept.mAfter.data(), count * 4);
  const auto findOther = [&](size_t i) {
    const int ways = kept.mCount[i];
    for (int way = 1; way < ways; ++way) {
      if (kept.mBefore[size_t(way) * count + i] == mBefore[i]) {
        copy[i] = kept.mAfter[size_t(way) * count + i];
        return true;
      }
    }
    return false;
  };
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kept.mBefore.data() + i));
    const __m128i held = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mBefore.data() + i));
    const int same = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(before, held)));
    if (same == 0xF) {
      continue;
    }
    for (int lane = 0; lane < 4; ++lane) {
      if (!(same & (1 << lane)) && !findOther(i + size_t(lane))) {
        return;
      }
    }
  }
  for (; i < count; ++i) {
    if (kept.mBefore[i] != mBefore[i] && !findOther(i)) {
      return;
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
  for (int row = 0; row < mRegion.mHeight; ++row) {
    const uint32_t* after = PixelRow(*mSurface, mRegion, row);
    for (size_t column = 0; column < width; ++column) {
      const size_t i = width * size_t(row) + column;
      const size_t count = kept.mCount.size();
      uint32_t* before = kept.mBefore.data() + i;
      const int ways = kept.mCount[i];
      int way = 0;
      while (way < ways && before[size_t(way) * count] != mBefore[i]) {
        ++way;
      }
      if (way < ways) {
        continue;
      }
      if (ways < kWays) {
        way = ways;
        ++kept.mCount[i];
      } else {
        way = kept.mNext[i];
        kept.mNext[i] = uint8_t((way + 1) % kWays);
      }
      before[size_t(way) * count] = mBefore[i];
      kept.mAfter[size_t(way) * count + i] = after[column];
    }
  }
  kept.mKept = true;
  mLook.reset();
}
