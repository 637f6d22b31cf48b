#pragma once

// TDirtyRectGrid: finds the queued rectangles that may contain a given one without testing all
// of them. The area is cut into at most kMaxCells × kMaxCells cells; each registered rectangle
// is listed in every cell it covers (cells outside the area clamp to its edge ones). A
// rectangle that contains another holds that one's top-left point, so the cell of that point
// lists every possible container:
//
//   grid.Reset(bounds, count);
//   if (!grid.AnyInCellOf(rect.mX, rect.mY, [&](uint32_t i) { return list[i].Contains(rect); }))
//     grid.Insert(uint32_t(list.size()), rect), list.push_back(rect);
//
// Registered rectangles are indices into the caller's list. GUI thread only.

#include "base/values/Rect.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TDirtyRectGrid {
public:
  static constexpr int kMaxCells = 64;

  // Empties the grid and lays it over the area in about √expectedCount cells per side.
  void Reset(const TRectT<int>& bounds, size_t expectedCount);
  // Forgets the registered rectangles, keeping the cells.
  void Clear();
  bool IsLaidOut() const { return mColumns > 0; }
  // The count the cells were laid out for: far more rectangles fill every cell, and a
  // containment test scans each of them.
  size_t LaidOutCount() const { return mLaidOutCount; }
  const TRectT<int>& Bounds() const { return mBounds; }

  // Lists the index in every cell the rectangle covers; an empty rectangle holds no point and
  // is not listed.
  void Insert(uint32_t index, const TRectT<int>& rect);

  // True as soon as the test answers true for an index listed in the point's cell.
  template <typename TTest>
  bool AnyInCellOf(int x, int y, TTest&& test) const {
    if (!IsLaidOut()) {
      return false;
    }
    for (const uint32_t index : mCells[size_t(Row(y) * mColumns + Column(x))]) {
      if (test(index)) {
        return true;
      }
    }
    return false;
  }

private:
  int Column(long long x) const;
  int Row(long long y) const;

  TRectT<int> mBounds;
  int mColumns = 0;
  int mRows = 0;
  int mCellWidth = 1;
  int mCellHeight = 1;
  size_t mLaidOutCount = 0;
  std::vector<std::vector<uint32_t>> mCells;
  // The cells that hold something, so that clearing costs what was registered.
  std::vector<uint32_t> mUsedCells;
};
