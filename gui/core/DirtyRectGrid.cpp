#include "gui/core/DirtyRectGrid.h"
#include "base/threads/ThreadManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr long long kDirtyGridIntLow = std::numeric_limits<int32_t>::min();
constexpr long long kDirtyGridIntHigh = std::numeric_limits<int32_t>::max();

// The last column or row of a side, summed wide and clamped to int: past the largest int lies
// no point of an int rectangle.
int32_t DirtyGridLast(int start, int length) {
  return int32_t(std::clamp(static_cast<long long>(start) + length - 1, kDirtyGridIntLow, kDirtyGridIntHigh));
}
}  // namespace

// Left and top past every point, last column and row before every point: no rectangle lies
// inside these edges.
constinit const TDirtyRectGrid::TBlock TDirtyRectGrid::kEmptyBlock = [] {
  TBlock block = {};
  for (int group = 0; group < kLaneGroups; ++group) {
    block.mLeft[group] = Splat(std::numeric_limits<int32_t>::max());
    block.mTop[group] = Splat(std::numeric_limits<int32_t>::max());
    block.mLast[group] = Splat(std::numeric_limits<int32_t>::min());
    block.mBottom[group] = Splat(std::numeric_limits<int32_t>::min());
  }
  return block;
}();

void TDirtyRectGrid::Reset(const TRectT<int>& bounds, size_t expectedCount) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  Clear();
  mBounds = bounds;
  mLaidOutCount = std::max<size_t>(expectedCount, 1);
  const int side = std::clamp(
      int(std::ceil(std::sqrt(double(std::max<size_t>(expectedCount, 1)) / kRectsPerCell))), 1, kMaxCells);
  mColumns = std::clamp(std::max(bounds.mWidth, 1), 1, side);
  mRows = std::clamp(std::max(bounds.mHeight, 1), 1, side);
  mCellWidth = std::max((std::max(bounds.mWidth, 1) + mColumns - 1) / mColumns, 1);
  mCellHeight = std::max((std::max(bounds.mHeight, 1) + mRows - 1) / mRows, 1);
  const size_t cells = size_t(mColumns) * size_t(mRows);
  mBlocks.assign(cells, kEmptyBlock);
  mNext.assign(cells, 0);
  mTail.resize(cells);
  for (size_t cell = 0; cell < cells; ++cell) {
    mTail[cell] = uint32_t(cell);
  }
  mTailFill.assign(cells, 0);
}

void TDirtyRectGrid::Clear() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (const uint32_t cell : mUsedCells) {
    mBlocks[cell] = kEmptyBlock;
    mNext[cell] = 0;
    mTail[cell] = cell;
    mTailFill[cell] = 0;
  }
  mUsedCells.clear();
  // The continuing blocks go; their room stays for the next ones.
  const size_t cells = size_t(mColumns) * size_t(mRows);
  mBlocks.resize(std::min(mBlocks.size(), cells));
  mNext.resize(std::min(mNext.size(), cells));
}

int TDirtyRectGrid::Column(long long x) const {
  return int(std::clamp<long long>((x - mBounds.mX) / mCellWidth, 0, mColumns - 1));
}

int TDirtyRectGrid::Row(long long y) const {
  return int(std::clamp<long long>((y - mBounds.mY) / mCellHeight, 0, mRows - 1));
}

void TDirtyRectGrid::Insert(const TRectT<int>& rect) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsLaidOut() || rect.IsEmpty()) {
    return;
  }
  const int32_t last = DirtyGridLast(rect.mX, rect.mWidth);
  const int32_t bottom = DirtyGridLast(rect.mY, rect.mHeight);
  const int firstColumn = Column(rect.mX);
  const int lastColumn = Column(last);
  const int firstRow = Row(rect.mY);
  const int lastRow = Row(bottom);
  for (int row = firstRow; row <= lastRow; ++row) {
    for (int column = firstColumn; column <= lastColumn; ++column) {
      const auto cell = uint32_t(row * mColumns + column);
      uint32_t block = mTail[cell];
      uint8_t fill = mTailFill[cell];
      if (fill == kSlots) {
        const auto next = uint32_t(mBlocks.size());
        mBlocks.push_back(kEmptyBlock);
        mNext.push_back(0);
        mNext[block] = next;
        block = mTail[cell] = next;
        fill = 0;
      } else if (fill == 0 && block == cell) {
        mUsedCells.push_back(cell);
      }
      TBlock& slots = mBlocks[block];
      slots.mLeft[fill / 4][fill % 4] = rect.mX;
      slots.mTop[fill / 4][fill % 4] = rect.mY;
      slots.mLast[fill / 4][fill % 4] = last;
      slots.mBottom[fill / 4][fill % 4] = bottom;
      mTailFill[cell] = uint8_t(fill + 1);
    }
  }
}

template <bool kOther>
bool TDirtyRectGrid::AnyContainsIn(const TRectT<int>& rect) const {
  if (!IsLaidOut()) {
    return false;
  }
  // A registered rectangle contains the given one when it holds both its top-left point and
  // its last one (which lie the other way round for an empty one).
  const int32_t last = DirtyGridLast(rect.mX, rect.mWidth);
  const int32_t bottom = DirtyGridLast(rect.mY, rect.mHeight);
  const int32_t lowX = std::min(rect.mX, last);
  const int32_t highX = std::max(rect.mX, last);
  const int32_t lowY = std::min(rect.mY, bottom);
  const int32_t highY = std::max(rect.mY, bottom);
  // Without an equal one counted, a registered rectangle contains itself: a second container
  // is another one.
  constexpr int kNeeded = kOther ? 2 : 1;
  const TLanes lowXs = Splat(lowX);
  const TLanes lowYs = Splat(lowY);
  const TLanes highXs = Splat(highX);
  const TLanes highYs = Splat(highY);
  // Lanes that hold a container count -1.
  TLanes found = {};
  uint32_t block = uint32_t(Row(rect.mY) * mColumns + Column(rect.mX));
  while (true) {
    const TBlock& slots = mBlocks[block];
    for (int group = 0; group < kLaneGroups; ++group) {
      found += (slots.mLeft[group] <= lowXs) & (slots.mTop[group] <= lowYs) & (highXs <= slots.mLast[group]) &
               (highYs <= slots.mBottom[group]);
    }
    const int count = -(found[0] + found[1] + found[2] + found[3]);
    if (count >= kNeeded) {
      return true;
    }
    block = mNext[block];
    if (block == 0) {
      return false;
    }
  }
}

template bool TDirtyRectGrid::AnyContainsIn<false>(const TRectT<int>& rect) const;
template bool TDirtyRectGrid::AnyContainsIn<true>(const TRectT<int>& rect) const;
