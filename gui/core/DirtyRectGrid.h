#pragma once

// TDirtyRectGrid: tells whether a registered rectangle contains a given one without testing
// all of them. The area is cut into at most kMaxCells × kMaxCells cells; each registered
// rectangle is listed in every cell it covers (cells outside the area clamp to its edge ones).
// A rectangle that contains another holds that one's top-left point, so the cell of that point
// lists every possible container:
//
//   grid.Reset(bounds, count);
//   if (!grid.AnyContains(rect))
//     grid.Insert(rect), list.push_back(rect);
//
// A cell keeps the edges of its rectangles in blocks of kSlots, each edge in an array of its
// own, the slots not used holding edges that contain nothing: a test compares whole blocks
// without a branch per rectangle, so a full cell costs a few more compares, not a
// mispredicted branch for each of its rectangles. GUI thread only.

#include "base/values/Rect.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TDirtyRectGrid {
public:
  static constexpr int kMaxCells = 64;
  static constexpr int kSlots = 8;
  // The count a cell is laid out for: a test compares a block of kSlots at once, so a cell
  // that holds about a block costs what one with a single rectangle does, and coarser cells
  // list each rectangle in fewer of them.
  static constexpr int kRectsPerCell = 8;

  // Empties the grid and lays it over the area in about √(expectedCount / kRectsPerCell)
  // cells per side.
  void Reset(const TRectT<int>& bounds, size_t expectedCount);
  // Forgets the registered rectangles, keeping the cells.
  void Clear();
  bool IsLaidOut() const { return mColumns > 0; }
  // The count the cells were laid out for: far more rectangles fill every cell, and a
  // containment test compares each of their blocks.
  size_t LaidOutCount() const { return mLaidOutCount; }
  const TRectT<int>& Bounds() const { return mBounds; }

  // Lists the rectangle in every cell it covers; an empty rectangle holds no point and is not
  // listed.
  void Insert(const TRectT<int>& rect);

  // True when a registered rectangle contains the given one (as TRectT::Contains tells).
  bool AnyContains(const TRectT<int>& rect) const { return AnyContainsIn<false>(rect); }
  // True when two registered rectangles contain the given one: for one that was registered,
  // whether another one than its own entry contains it.
  bool AnyOtherContains(const TRectT<int>& rect) const { return AnyContainsIn<true>(rect); }

private:
  // Four lanes of an edge (the compilers' vector extension: lane-wise compares in the baseline
  // instruction set), kSlots / 4 of them per edge of a block.
  using TLanes = int32_t __attribute__((vector_size(4 * sizeof(int32_t))));
  static constexpr int kLaneGroups = kSlots / 4;
  static_assert(kSlots % 4 == 0, "a block holds whole lane groups");
  static constexpr TLanes Splat(int32_t value) { return TLanes{value, value, value, value}; }
  // The edges of up to kSlots rectangles: left and top, and the last column and row they
  // cover (clamped to the largest int, which no point of a tested rectangle lies past).
  struct alignas(64) TBlock {
    TLanes mLeft[kLaneGroups];
    TLanes mTop[kLaneGroups];
    TLanes mLast[kLaneGroups];
    TLanes mBottom[kLaneGroups];
  };
  static const TBlock kEmptyBlock;

  template <bool kOther>
  bool AnyContainsIn(const TRectT<int>& rect) const;
  int Column(long long x) const;
  int Row(long long y) const;

  TRectT<int> mBounds;
  int mColumns = 0;
  int mRows = 0;
  int mCellWidth = 1;
  int mCellHeight = 1;
  size_t mLaidOutCount = 0;
  // Block c is the first one of cell c; the ones past the cells continue a cell's list.
  std::vector<TBlock> mBlocks;
  // Per block, the next block of its cell (0 ends the list: block 0 is a first one).
  std::vector<uint32_t> mNext;
  // Per cell, its last block and the slots used in it.
  std::vector<uint32_t> mTail;
  std::vector<uint8_t> mTailFill;
  // The cells that hold something, so that clearing costs what was registered.
  std::vector<uint32_t> mUsedCells;
};
