/*
 * Records changes as one pair of smallest and largest x per band of four rows, and merges
 * neighbouring dirty bands into rectangles. AddRect and AddPoint widen the pairs; CollectRects
 * reads them without a reset, so changes are reported again until Clear runs. Positions count from
 * 0, as the area's own x and y are not used.
 */
#include "app/graphics/port/DirtyRects.h"

#include <algorithm>

namespace {

// First the minimum with the limit, then at least 0.
int DirtyClamp(int value, int limit) { return std::max(std::min(value, limit), 0); }

}  // namespace

TDirtyScanlines::TDirtyScanlines(const TRectT<int>& area) : mBandArea(area), mRequestedArea(area) {
  // Rounds up: 481 rows become 484, a negative height 0. The band added past the end (484 / 4 + 1
  // = 122) gives a rectangle ending on the bottom edge a valid index.
  mBandArea.mHeight = (std::max(area.mHeight, 0) + 3) / 4 * 4;
  mBands.assign(size_t(mBandArea.mHeight / 4 + 1), {kEmptyMin, kEmptyMax});
}

void TDirtyScanlines::Clear() {
  std::fill(mBands.begin(), mBands.end(), std::pair<int32_t, int32_t>{kEmptyMin, kEmptyMax});
  mDirty = false;
}

bool TDirtyScanlines::IsDirty() const {
  // The flag alone does not prove a change: a rectangle at x 10 with width -5 stores (10, 5),
  // which still counts as empty.
  return mDirty && std::any_of(mBands.begin(), mBands.end(),
                               [](const std::pair<int32_t, int32_t>& band) { return band.first <= band.second; });
}

void TDirtyScanlines::AddRect(const TRectT<int>& rect) {
  const int left = DirtyClamp(rect.mX, mBandArea.mWidth);
  const int right = DirtyClamp(rect.mX + rect.mWidth, mBandArea.mWidth);
  const int first = DirtyClamp(rect.mY, mBandArea.mHeight) / 4;
  const int last = DirtyClamp(rect.mY + rect.mHeight, mBandArea.mHeight) / 4;
  for (int band = first; band <= last; ++band) {
    mBands[size_t(band)].first = std::min(mBands[size_t(band)].first, left);
    mBands[size_t(band)].second = std::max(mBands[size_t(band)].second, right);
  }
  mDirty = true;
}

void TDirtyScanlines::AddPoint(const TPointT<int>& point) {
  // A y equal to the padded height is accepted, because the extra band holds it.
  if (point.mY < 0 || point.mY > mBandArea.mHeight) {
    return;
  }
  auto& band = mBands[size_t(point.mY / 4)];
  band.first = std::min(band.first, point.mX);
  band.second = std::max(band.second, point.mX);
  mDirty = true;
}

void TDirtyScanlines::CollectRects(std::deque<TRectT<int>>& rects) const {
  rects.clear();
  const int lastBand = mBandArea.mHeight / 4;
  int band = 0;
  while (band <= lastBand) {
    if (mBands[size_t(band)].first > mBands[size_t(band)].second) {
      ++band;
      continue;
    }
    int minX = mBands[size_t(band)].first;
    int maxX = mBands[size_t(band)].second;
    int end = band + 1;
    // The run takes the union of its bands: (0, 10) and (300, 310) give 0 to 310, including the
    // unchanged pixels between.
    while (end <= lastBand && mBands[size_t(end)].first <= mBands[size_t(end)].second) {
      minX = std::min(minX, mBands[size_t(end)].first);
      maxX = std::max(maxX, mBands[size_t(end)].second);
      ++end;
    }
    int height = 4 * (end - band);
    // Cuts the padding off again: with 481 rows, band 120 starts at row 480, so its height of 4
    // becomes 1.
    if (4 * band + height > mRequestedArea.mHeight) {
      height = mRequestedArea.mHeight - 4 * band;
    }
    int width = maxX + 1 - minX;
    if (maxX + 1 > mRequestedArea.mWidth) {
      width = mRequestedArea.mWidth - minX;
    }
    // Drops what lies wholly outside: a rectangle right of a 640 wide area was clamped to (640,
    // 640) and has width 0 here.
    if (height > 0 && width > 0) {
      rects.emplace_back(minX, 4 * band, width, height);
    }
    band = end;
  }
}
