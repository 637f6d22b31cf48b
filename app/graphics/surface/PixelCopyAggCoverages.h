#pragma once

// The kept coverages of TPixelCopyAggRenderer's rounded rectangles: the scanlines of a shape
// rasterised once, replayed wherever the same shape is drawn again, and the store every
// renderer shares them in.
//
// Private to PixelCopyAggRenderer.cpp, its one includer: the types stay in the unnamed namespace
// they were written in, so that the renderer's code is compiled as before, file-local.

#include "app/graphics/surface/PixelCopyAggSolidSpans.h"
#include "base/values/Point.h"

#include <agg_basics.h>
#include <agg_rounded_rect.h>

#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace {

// What a rounded rectangle's coverage depends on besides its position: the operation, its
// size, stroke width and radii, and the coverage curve the rasterizer applies; a polygon's
// holds its corners relative to its position instead of radii. The floats are kept as their
// bits, which orders every value (NaN included).
struct TCoverageKey {
  int mOperation = 0;
  int mWidth = 0;
  int mHeight = 0;
  std::uint32_t mStroke = 0;
  std::array<std::uint32_t, 4> mRadii{};
  std::array<std::uint32_t, 16> mCorners{};
  const float* mCurve = nullptr;
  auto operator<=>(const TCoverageKey&) const = default;
};

// Where a recording is stretched: the column that repeats `mExtraColumns` times more and the
// row that repeats `mExtraRows` times more, relative to the position. A rounded rectangle
// larger than its corners need is recorded at the smallest size that keeps its corners and
// one straight column and row apart: each of its rows is swept from the cells of its own
// pixel row, and a row or column that only straight edges cross has the same coverage at any
// length of those edges, so the larger shape's scanlines are the small one's with that column
// and row repeated.
struct TStretch {
  int mColumn = 0;
  int mExtraColumns = 0;
  int mRow = 0;
  int mExtraRows = 0;
};

// The working memory of replays: the spans of a row and the coverages of a stretched span.
struct TReplayScratch {
  std::vector<TCoverageSpan> mSpans;
  std::vector<agg::int8u> mCovers;
};

// The scanlines of one rasterised shape, relative to its integer position, and the bounds of
// the vertices the rasterizer received in 1/256 pixel. Drawing the same shape elsewhere moves
// every vertex by whole pixels, so the rasterizer would compute the same cells, coverages and
// spans moved by as much; where the vertices stay inside the rasterizer's clip box it clips
// nothing, and the recorded scanlines stand for what it would sweep.
class TRecordedCoverage {
public:
  template <class TScanline>
  void Record(const TScanline& scanline, const TPointT<int>& position) {
    TRow row{scanline.y() - position.mY, unsigned(mSpans.size()), 0};
    unsigned spans = scanline.num_spans();
    typename TScanline::const_iterator span = scanline.begin();
    for (;;) {
      TStoredSpan stored{span->x - position.mX, span->len, unsigned(mCovers.size())};
      if constexpr (requires { span->covers; }) {
        const int count = span->len > 0 ? span->len : 1;
        mCovers.insert(mCovers.end(), span->covers, span->covers + count);
      }
      mSpans.push_back(stored);
      ++row.mSpanCount;
      if (--spans == 0) {
        break;
      }
      ++span;
    }
    mRows.push_back(row);
    mWidestRow = std::max(mWidestRow, row.mSpanCount);
  }

  // After the last row: counts for every row the rows from it downwards, one below the other,
  // whose spans and coverages equal its own (the straight sides of a rounded rectangle).
  void Finish() {
    mRepeats.assign(mRows.size(), 1);
    for (std::size_t i = mRows.size(); i-- > 1;) {
      if (mRows[i].mY == mRows[i - 1].mY + 1 && SameSpans(mRows[i - 1], mRows[i])) {
        mRepeats[i - 1] = mRepeats[i] + 1;
      }
    }
  }

  // Hands the recorded scanlines, moved to the position and cut to the pixel box (inclusive
  // bounds, as renderer_base clips), to the renderer: the rows outside it are skipped and the
  // spans trimmed, so that what reaches the pixels is what the renderer would keep of the
  // whole shape's sweep, whatever the clip.
  // With `columns`, a row that the next kMinimumColumnRows or more repeat goes to it once with
  // the count of rows (cut to the box), for it to write each span's pixels column by column:
  // every pixel of the shape is written once, so the order does not change what it holds.
  // A stretch widens the recording at one column and heightens it at one row (TStretch).
  template <class TRender, class TColumns = std::nullptr_t>
  void Replay(const TPointT<int>& position, int xMin, int yMin, int xMax, int yMax, TReplayScratch& scratch,
              TRender&& render, TColumns&& columns = nullptr, const TStretch& stretch = {}) const {
    if (scratch.mSpans.size() < mWidestRow) {
      scratch.mSpans.resize(mWidestRow);
    }
    const int extraRows = stretch.mExtraRows;
    // The rows are stored top to bottom: the first one at or below the box's top, found by its
    // place in the recording.
    const int firstY = yMin - position.mY;
    const int firstStoredY = firstY <= stretch.mRow               ? firstY
                             : firstY <= stretch.mRow + extraRows ? stretch.mRow
                                                                  : firstY - extraRows;
    const int lastY = yMax - position.mY;
    auto row = std::lower_bound(mRows.begin(), mRows.end(), firstStoredY,
                                [](const TRow& stored, int y) { return stored.mY < y; });
    while (row != mRows.end()) {
      // The rows of the shape this recorded row stands for.
      const int top = std::max(Stretched(row->mY, stretch), firstY);
      if (top > lastY) {
        break;
      }
      const int bottom =
          std::min(row->mY == stretch.mRow ? row->mY + extraRows : Stretched(row->mY, stretch), lastY);
      unsigned recordedRows = 1;
      int rows = bottom - top + 1;
      if constexpr (!std::is_null_pointer_v<std::remove_cvref_t<TColumns>>) {
        const std::size_t index = std::size_t(row - mRows.begin());
        if (index < mRepeats.size()) {
          // The repeating rows are consecutive: the last of them, stretched.
          const int last = row->mY + int(mRepeats[index]) - 1;
          const int through = std::min(last >= stretch.mRow ? last + extraRows : last, lastY);
          if (through - top + 1 >= int(kMinimumColumnRows)) {
            recordedRows = mRepeats[index];
            rows = through - top + 1;
          }
        }
      }
      const unsigned kept = CutRow(*row, position, xMin, xMax, stretch, scratch);
      if (kept > 0) {
        if constexpr (!std::is_null_pointer_v<std::remove_cvref_t<TColumns>>) {
          if (rows >= int(kMinimumColumnRows)) {
            columns(TScanlineView{top + position.mY, kept, scratch.mSpans.data()}, rows);
            row += recordedRows;
            continue;
          }
        }
        for (int y = top; y <= bottom; ++y) {
          render(TScanlineView{y + position.mY, kept, scratch.mSpans.data()});
        }
      }
      row += recordedRows;
    }
  }

  // The rows a row needs below it, of its own spans, to go to the columns as one.
  static constexpr unsigned kMinimumColumnRows = 4;

private:
  struct TRow {
    int mY;
    unsigned mFirstSpan;
    unsigned mSpanCount;
  };
  struct TStoredSpan {
    int mX;
    int mLength;
    unsigned mCover;
  };
  // The scanline interface the span renderers read.
  struct TScanlineView {
    using const_iterator = const TCoverageSpan*;
    int mY;
    unsigned mCount;
    const TCoverageSpan* mSpans;
    int y() const { return mY; }
    unsigned num_spans() const { return mCount; }
    const_iterator begin() const { return mSpans; }
  };

  // The row of the stretched shape that a recorded row starts.
  static int Stretched(int y, const TStretch& stretch) {
    return y > stretch.mRow ? y + stretch.mExtraRows : y;
  }

  // The spans of the recorded row, stretched, moved to the position and cut to the columns of
  // the box, into the scratch; their count.
  unsigned CutRow(const TRow& row, const TPointT<int>& position, int xMin, int xMax, const TStretch& stretch,
                  TReplayScratch& scratch) const {
    const agg::int8u* covers = mCovers.data();
    const bool hasCovers = !mCovers.empty();
    const int left = xMin - position.mX;
    const int right = xMax - position.mX;
    const int column = stretch.mColumn;
    const int extra = stretch.mExtraColumns;
    const TStoredSpan* stored = mSpans.data() + row.mFirstSpan;
    unsigned kept = 0;
    for (unsigned i = 0; i < row.mSpanCount; ++i) {
      const TStoredSpan& span = stored[i];
      const bool solid = span.mLength < 0;
      const int length = solid ? -span.mLength : span.mLength;
      int x1 = span.mX;
      int x2 = span.mX + length - 1;
      const agg::int8u* cover = hasCovers ? covers + span.mCover : nullptr;
      if (extra > 0 && x1 > column) {
        x1 += extra;
        x2 += extra;
      } else if (extra > 0 && x2 >= column) {
        // The stretched column repeats its coverage.
        if (cover && !solid) {
          std::vector<agg::int8u>& widened = scratch.mCovers;
          widened.resize(std::size_t(length + extra));
          const int at = column - x1;
          std::memcpy(widened.data(), cover, std::size_t(at));
          std::memset(widened.data() + at, cover[at], std::size_t(extra));
          std::memcpy(widened.data() + at + extra, cover + at, std::size_t(length - at));
          cover = widened.data();
        }
        x2 += extra;
      }
      if (x2 < left || x1 > right) {
        continue;
      }
      if (x1 < left) {
        if (cover && !solid) {
          cover += left - x1;
        }
        x1 = left;
      }
      x2 = std::min(x2, right);
      const int cut = x2 - x1 + 1;
      scratch.mSpans[kept++] = {x1 + position.mX, solid ? -cut : cut, cover};
    }
    return kept;
  }

  bool SameSpans(const TRow& a, const TRow& b) const {
    if (a.mSpanCount != b.mSpanCount) {
      return false;
    }
    for (unsigned i = 0; i < a.mSpanCount; ++i) {
      const TStoredSpan& first = mSpans[a.mFirstSpan + i];
      const TStoredSpan& second = mSpans[b.mFirstSpan + i];
      if (first.mX != second.mX || first.mLength != second.mLength) {
        return false;
      }
      if (!mCovers.empty()) {
        const std::size_t count = std::size_t(first.mLength > 0 ? first.mLength : 1);
        if (std::memcmp(mCovers.data() + first.mCover, mCovers.data() + second.mCover, count) != 0) {
          return false;
        }
      }
    }
    return true;
  }

  std::vector<TRow> mRows;
  std::vector<TStoredSpan> mSpans;
  std::vector<agg::int8u> mCovers;
  // Per row: the rows from it downwards that repeat it, itself included (Finish).
  std::vector<unsigned> mRepeats;
  unsigned mWidestRow = 0;
};

// The rounded rectangles drawn so far, by key. A coverage depends on the key alone, not on the
// surface or its pixel format: every renderer shares them, so that a new surface (an editor's
// first paint, the one after a resize) rasterises only the corners no surface drew before.
// Renderers of several threads look them up under the lock and replay outside it.
class TKeptCoverages {
public:
  std::shared_ptr<const TRecordedCoverage> Find(const TCoverageKey& key) {
    const std::lock_guard<std::mutex> lock(mLock);
    const auto found = mCoverages.find(key);
    return found == mCoverages.end() ? nullptr : found->second;
  }
  void Keep(const TCoverageKey& key, std::shared_ptr<const TRecordedCoverage> coverage) {
    const std::lock_guard<std::mutex> lock(mLock);
    if (mCoverages.size() >= kLimit) {
      mCoverages.clear();
    }
    mCoverages.emplace(key, std::move(coverage));
  }

private:
  // More shapes than an editor's controls have kinds; past it the recordings start afresh.
  static constexpr std::size_t kLimit = 512;
  std::mutex mLock;
  std::map<TCoverageKey, std::shared_ptr<const TRecordedCoverage>> mCoverages;
};

TKeptCoverages& KeptCoverages() {
  static TKeptCoverages coverages;
  return coverages;
}

// A rounded rectangle and the rectangle it was made for, which holds its vertices.
struct TBoxedRoundRect {
  agg::rounded_rect mShape;
  agg::rect_d mBox;
  void rewind(unsigned path) { mShape.rewind(path); }
  unsigned vertex(double* x, double* y) { return mShape.vertex(x, y); }
};

// Collects the scanlines a rasterizer sweeps into a recording.
class TCoverageRecorder {
public:
  TCoverageRecorder(TRecordedCoverage& coverage, const TPointT<int>& position)
      : mCoverage(coverage), mPosition(position) {}
  void prepare() {}
  template <class TScanline>
  void render(const TScanline& scanline) {
    mCoverage.Record(scanline, mPosition);
  }

private:
  TRecordedCoverage& mCoverage;
  TPointT<int> mPosition;
};

}  // namespace
