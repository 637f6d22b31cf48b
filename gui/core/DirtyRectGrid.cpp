#include "gui/core/DirtyRectGrid.h"
#include "base/threads/ThreadManager.h"

#include <algorithm>
#include <cmath>

void TDirtyRectGrid::Reset(const TRectT<int>& bounds, size_t expectedCount) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  Clear();
  mBounds = bounds;
  mLaidOutCount = std::max<size_t>(expectedCount, 1);
  const int side = std::clamp(int(std::ceil(std::sqrt(double(std::max<size_t>(expectedCount, 1))))), 1, kMaxCells);
  mColumns = std::clamp(std::max(bounds.mWidth, 1), 1, side);
  mRows = std::clamp(std::max(bounds.mHeight, 1), 1, side);
  mCellWidth = std::max((std::max(bounds.mWidth, 1) + mColumns - 1) / mColumns, 1);
  mCellHeight = std::max((std::max(bounds.mHeight, 1) + mRows - 1) / mRows, 1);
  mCells.resize(size_t(mColumns) * size_t(mRows));
}

void TDirtyRectGrid::Clear() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (const uint32_t cell : mUsedCells) {
    mCells[cell].clear();
  }
  mUsedCells.clear();
}

int TDirtyRectGrid::Column(long long x) const {
  return int(std::clamp<long long>((x - mBounds.mX) / mCellWidth, 0, mColumns - 1));
}

int TDirtyRectGrid::Row(long long y) const {
  return int(std::clamp<long long>((y - mBounds.mY) / mCellHeight, 0, mRows - 1));
}

void TDirtyRectGrid::Insert(uint32_t index, const TRectT<int>& rect) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsLaidOut() || rect.IsEmpty()) {
    return;
  }
  // The last covered pixel, summed wide so that a rectangle reaching past the largest
  // coordinate does not wrap.
  const int firstColumn = Column(rect.mX);
  const int lastColumn = Column(static_cast<long long>(rect.mX) + rect.mWidth - 1);
  const int firstRow = Row(rect.mY);
  const int lastRow = Row(static_cast<long long>(rect.mY) + rect.mHeight - 1);
  for (int row = firstRow; row <= lastRow; ++row) {
    for (int column = firstColumn; column <= lastColumn; ++column) {
      const auto cell = uint32_t(row * mColumns + column);
      if (mCells[cell].empty()) {
        mUsedCells.push_back(cell);
      }
      mCells[cell].push_back(index);
    }
  }
}
