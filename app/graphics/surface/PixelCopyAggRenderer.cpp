#include "app/graphics/surface/PixelCopyAggRenderer.h"

#include "app/graphics/surface/AlphaMask.h"
#include "app/graphics/surface/PixelCopySurface.h"
#include "app/graphics/surface/PixelRuns.h"
#include "app/graphics/surface/TextGamma.h"

#include <agg_bounding_rect.h>
#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_ellipse.h>
#include <agg_path_storage.h>
#include <agg_path_storage_integer.h>
#include <agg_pixfmt_rgb.h>
#include <agg_pixfmt_rgb_packed.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_rounded_rect.h>
#include <agg_scanline_p.h>
#include <agg_scanline_bin.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <agg_span_image_filter_rgba.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace {

// AGG's rgb555 blender leaves bit 15 clear; written pixels carry it, as the screen formats do.
struct TBlenderRgb555WithTopBit : agg::blender_rgb555 {
  static AGG_INLINE pixel_type make_pix(unsigned r, unsigned g, unsigned b) {
    return agg::blender_rgb555::make_pix(r, g, b) | 0x8000;
  }
  static AGG_INLINE void blend_pix(pixel_type* p, unsigned cr, unsigned cg, unsigned cb, unsigned alpha, unsigned cover) {
    agg::blender_rgb555::blend_pix(p, cr, cg, cb, alpha, cover);
    *p |= 0x8000;
  }
};
using TPixfmtRgb555 = agg::pixfmt_alpha_blend_rgb_packed<TBlenderRgb555WithTopBit, agg::rendering_buffer>;

// A span as the span renderers read it from a scanline.
struct TCoverageSpan {
  int x = 0;
  int len = 0;
  const agg::int8u* covers = nullptr;
};

// AGG's solid scanline renderer, except that an opaque colour's fully covered runs are stored
// as whole 32-bit pixels: AGG's own loop for them stores one byte at a time (its pixel is a
// byte array), which leaves the interiors of large filled shapes the slowest part of a page.
// Every pixel receives the value AGG's loop would store; the other spans go through AGG.
template <class TPixfmt>
class TSolidSpanRenderer {
public:
  using color_type = typename TPixfmt::color_type;

  TSolidSpanRenderer(agg::renderer_base<TPixfmt>& base, TPixfmt& pixels) : mBase(base), mPixels(pixels) {}

  void color(const color_type& colour) { mColour = colour; }
  void prepare() {}

  template <class TScanline>
  void render(const TScanline& scanline) {
    const int y = scanline.y();
    unsigned spans = scanline.num_spans();
    typename TScanline::const_iterator span = scanline.begin();
    for (;;) {
      const int x = span->x;
      if (span->len > 0) {
        if (kWordPixels && mColour.is_opaque()) {
          StoreCovered(x, y, span->len, span->covers);
        } else {
          mBase.blend_solid_hspan(x, y, unsigned(span->len), mColour, span->covers);
        }
      } else if (*span->covers == agg::cover_full && mColour.is_opaque()) {
        StoreRun(x, y, x - span->len - 1);
      } else {
        mBase.blend_hline(x, y, x - span->len - 1, mColour, *span->covers);
      }
      if (--spans == 0) {
        break;
      }
      ++span;
    }
  }

  // The scanline's spans over `rows` rows from its own downwards, as `rows` calls of render
  // would write them: a span with its coverages one pixel column after the other (each column
  // of one coverage, as blend_solid_vspan takes it, which mixes every pixel as
  // blend_solid_hspan does), a solid span row by row.
  template <class TScanline>
  void render_columns(const TScanline& scanline, int rows) {
    const int y = scanline.y();
    const unsigned spans = scanline.num_spans();
    typename TScanline::const_iterator span = scanline.begin();
    for (unsigned n = 0; n < spans; ++n, ++span) {
      const int x = span->x;
      if (span->len > 0) {
        if (mColumnCovers.size() < std::size_t(rows)) {
          mColumnCovers.resize(std::size_t(rows));
        }
        for (int i = 0; i < span->len; ++i) {
          if (kWordPixels && span->covers[i] == agg::cover_full && mColour.is_opaque()) {
            StoreColumn(x + i, y, rows);
            continue;
          }
          std::fill_n(mColumnCovers.begin(), rows, span->covers[i]);
          mBase.blend_solid_vspan(x + i, y, unsigned(rows), mColour, mColumnCovers.data());
        }
      } else {
        const TCoverageSpan one[1] = {{x, span->len, span->covers}};
        for (int row = 0; row < rows; ++row) {
          render(TSingleSpan{y + row, one});
        }
      }
    }
  }

private:
  struct TSingleSpan {
    using const_iterator = const TCoverageSpan*;
    int mY;
    const TCoverageSpan* mSpans;
    int y() const { return mY; }
    unsigned num_spans() const { return 1; }
    const_iterator begin() const { return mSpans; }
  };

  static constexpr bool kWordPixels = [] {
    if constexpr (requires { typename TPixfmt::pixel_type; }) {
      return sizeof(typename TPixfmt::pixel_type) == 4;
    } else {
      return false;
    }
  }();

  // The opaque colour's pixel word.
  std::uint32_t ColourWord() const {
    std::uint32_t word = 0;
    if constexpr (kWordPixels) {
      typename TPixfmt::pixel_type value;
      value.set(mColour);
      std::memcpy(&word, &value, sizeof(word));
    }
    return word;
  }

  // A span of coverages in an opaque colour, cut to the clip box as renderer_base cuts it:
  // the fully covered runs stored as whole pixels (the value blend_solid_hspan sets there),
  // the others mixed by the pixel format's blend_solid_hspan.
  void StoreCovered(int x, int y, int len, const agg::int8u* covers) {
    if (y > mBase.ymax() || y < mBase.ymin()) {
      return;
    }
    if (x < mBase.xmin()) {
      len -= mBase.xmin() - x;
      if (len <= 0) {
        return;
      }
      covers += mBase.xmin() - x;
      x = mBase.xmin();
    }
    if (x + len > mBase.xmax()) {
      len = mBase.xmax() - x + 1;
      if (len <= 0) {
        return;
      }
    }
    if constexpr (kWordPixels) {
      const std::uint32_t word = ColourWord();
      auto* run = reinterpret_cast<std::uint32_t*>(mPixels.pix_value_ptr(x, y, unsigned(len)));
      int i = 0;
      while (i < len) {
        int end = i;
        if (covers[i] == agg::cover_full) {
          while (end < len && covers[end] == agg::cover_full) {
            ++end;
          }
          FillPixels32(run + i, std::size_t(end - i), word);
        } else {
          while (end < len && covers[end] != agg::cover_full) {
            ++end;
          }
          mPixels.blend_solid_hspan(x + i, y, unsigned(end - i), mColour, covers + i);
        }
        i = end;
      }
    }
  }

  // One column of `rows` fully covered pixels in an opaque colour, cut to the clip box as
  // renderer_base cuts a vertical span.
  void StoreColumn(int x, int y, int rows) {
    if (x > mBase.xmax() || x < mBase.xmin()) {
      return;
    }
    if (y < mBase.ymin()) {
      rows -= mBase.ymin() - y;
      y = mBase.ymin();
    }
    if (y + rows > mBase.ymax()) {
      rows = mBase.ymax() - y + 1;
    }
    if constexpr (kWordPixels) {
      const std::uint32_t word = ColourWord();
      for (int row = 0; row < rows; ++row) {
        std::memcpy(mPixels.pix_value_ptr(x, y + row, 1), &word, sizeof(word));
      }
    }
  }

  // The run from x1 to x2 (inclusive) within the clip box, as renderer_base clips it.
  void StoreRun(int x1, int y, int x2) {
    if constexpr (requires { typename TPixfmt::pixel_type; } && sizeof(typename TPixfmt::pixel_type) == 4) {
      if (y > mBase.ymax() || y < mBase.ymin() || x1 > mBase.xmax() || x2 < mBase.xmin()) {
        return;
      }
      x1 = std::max(x1, mBase.xmin());
      x2 = std::min(x2, mBase.xmax());
      const unsigned length = unsigned(x2 - x1 + 1);
      typename TPixfmt::pixel_type value;
      value.set(mColour);
      std::uint32_t word = 0;
      std::memcpy(&word, &value, sizeof(word));
      FillPixels32(reinterpret_cast<std::uint32_t*>(mPixels.pix_value_ptr(x1, y, length)), length, word);
    } else {
      mBase.blend_hline(x1, y, x2, mColour, agg::cover_full);
    }
  }

  agg::renderer_base<TPixfmt>& mBase;
  TPixfmt& mPixels;
  color_type mColour;
  std::vector<agg::int8u> mColumnCovers;
};

// What a rounded rectangle's coverage depends on besides its position: the operation, its
// size, stroke width and radii, and the coverage curve the rasterizer applies. The floats are
// kept as their bits, which orders every value (NaN included).
struct TCoverageKey {
  int mOperation = 0;
  int mWidth = 0;
  int mHeight = 0;
  std::uint32_t mStroke = 0;
  std::array<std::uint32_t, 4> mRadii{};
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

// The colour byte of an alpha: clamped to 0..1 first (NaN gives 0).
agg::int8u AlphaColourByte(float alpha) {
  if (!(alpha > 0.0f)) {
    return 0;
  }
  return static_cast<agg::int8u>(std::trunc((alpha < 1.0f ? alpha : 1.0f) * 255.0f));
}

unsigned EllipseSteps(double rx, double ry) {
  const double ra = (std::fabs(rx) + std::fabs(ry)) / 2.0;
  if (!(ra > 0.0)) {
    return 4;
  }
  return unsigned(std::trunc(agg::pi / std::acos(ra / (ra + 0.125))));
}

// The opacity byte of a blit: the low byte of trunc(alpha · 255), with alpha clamped first.
unsigned BlitOpacity(float alpha) { return AlphaColourByte(alpha); }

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

template <class TPixfmt>
class TPixelCopyAggRendererT final : public TPixelCopyAggRenderer {
public:
  explicit TPixelCopyAggRendererT(TSurface& surface)
      : mRows(surface.Pixels(), unsigned(surface.Size().mX), unsigned(surface.Size().mY), surface.Pitch()),
        mPixels(mRows), mBase(mPixels), mSolid(mBase, mPixels), mSurface(surface) {
    mBase.clip_box(0, 0, surface.Size().mX - 1, surface.Size().mY - 1);
  }

  void DrawPolyline(const TFloatPointList& points, const TColor& colour, float alpha, float width) override {
    if (BuildPath(points, false)) {
      StrokePath(colour, alpha, width);
    }
  }

  void DrawPolygon(const TFloatPointList& points, const TColor& colour, float alpha, float width) override {
    if (BuildPath(points, true)) {
      StrokePath(colour, alpha, width);
    }
  }

  void FillPolygon(const TFloatPointList& points, const TColor& colour, float alpha) override {
    if (!BuildPath(points, true) || !PrepareSolid(colour, alpha)) {
      return;
    }
    mRasterizer.add_path(mPath);
    agg::render_scanlines(mRasterizer, mPackedScanline, mSolid);
  }

  void DrawRoundRect(const TRectT<int>& rect, const TColor& colour, float alpha, float width, float topLeft,
                     float topRight, float bottomLeft, float bottomRight) override {
    const TRoundRectPlan plan = PlanRoundRect(rect, width, topLeft, topRight, bottomLeft, bottomRight);
    const TRectT<int>& recorded = plan.mRecorded;
    const double half = width / 2.0;
    mRoundRect.rect(recorded.mX + half, recorded.mY + half, recorded.mX + recorded.mWidth - half,
                    recorded.mY + recorded.mHeight - half);
    SetCornerRadii(mRoundRect, topLeft, topRight, bottomLeft, bottomRight);
    mRoundRectStroke.width(width);
    if (PrepareSolid(colour, alpha)) {
      const TCoverageKey key =
          RoundRectKey(kCoverageStroke, recorded, width, topLeft, topRight, bottomLeft, bottomRight);
      SweepCached(
          mRasterizer, mUnpackedScanline, key, {rect.mX, rect.mY}, mSolidClipBox, mRoundRectStroke,
          [this](const auto& scanline) { mSolid.render(scanline); },
          [this](const auto& scanline, int rows) { mSolid.render_columns(scanline, rows); }, plan.mStretch);
    }
  }

  void FillRoundRect(const TRectT<int>& rect, const TColor& colour, float alpha, float topLeft, float topRight,
                     float bottomLeft, float bottomRight) override {
    const TRoundRectPlan plan = PlanRoundRect(rect, 0.0f, topLeft, topRight, bottomLeft, bottomRight);
    agg::rounded_rect shape = FilledRoundRect(plan.mRecorded, topLeft, topRight, bottomLeft, bottomRight);
    if (PrepareSolid(colour, alpha)) {
      const TCoverageKey key =
          RoundRectKey(kCoverageFill, plan.mRecorded, 0.0f, topLeft, topRight, bottomLeft, bottomRight);
      SweepCached(
          mRasterizer, mPackedScanline, key, {rect.mX, rect.mY}, mSolidClipBox, shape,
          [this](const auto& scanline) { mSolid.render(scanline); },
          [this](const auto& scanline, int rows) { mSolid.render_columns(scanline, rows); }, plan.mStretch);
    }
  }

  void DrawEllipse(const TPointT<float>& centre, float rx, float ry, const TColor& colour, float alpha,
                   float width) override {
    const double half = width / 2.0;
    mEllipse.init(centre.mX, centre.mY, rx + half, ry + half, EllipseSteps(rx + half, ry + half));
    mEllipseStroke.width(width);
    if (PrepareSolid(colour, alpha)) {
      mRasterizer.add_path(mEllipseStroke);
      agg::render_scanlines(mRasterizer, mUnpackedScanline, mSolid);
    }
  }

  void FillEllipse(const TPointT<float>& centre, float rx, float ry, const TColor& colour, float alpha) override {
    agg::ellipse shape(centre.mX, centre.mY, rx, ry, EllipseSteps(rx, ry));
    if (PrepareSolid(colour, alpha)) {
      mRasterizer.add_path(shape);
      agg::render_scanlines(mRasterizer, mPackedScanline, mSolid);
    }
  }

  void BlitSurface(const TRectT<int>& destination, const TSurface& source, const TRectT<int>& sourceRect,
                   float alpha, bool useColorKey, const TColor& colorKey) override {
    const TSourceView<TPixfmt> view(source);
    const unsigned k = BlitOpacity(alpha);
    if (useColorKey) {
      TColorKeyImageSource<TPixfmt> adaptor{view, k, {}};
      StoredKey(colorKey, adaptor.mKey);
      BlitFromSource(destination, view, adaptor, sourceRect);
    } else if (alpha < 1.0f) {
      BlitFromSource(destination, view, TAlphaImageSource<TPixfmt>{view, k}, sourceRect);
    } else {
      BlitFromSource(destination, view, TOpaqueImageSource<TPixfmt>{view}, sourceRect);
    }
  }

  void BlitSurfaceMasked(const TRectT<int>& destination, const TSurface& source, const TRectT<int>& sourceRect,
                         const TAlphaMask& mask, float alpha) override {
    const TSourceView<TPixfmt> view(source);
    BlitFromSource(destination, view, TMaskedImageSource<TPixfmt>{view, mask, BlitOpacity(alpha)}, sourceRect);
  }

  void BlitSurfaceRecolored(const TRectT<int>& destination, const TSurface& source, const TRectT<int>& sourceRect,
                            const TColor& colour, float alpha) override {
    const TSourceView<TPixfmt> view(source);
    BlitFromSource(destination, view, TRecoloredImageSource<TPixfmt>{view, ColourBytes(colour), BlitOpacity(alpha)},
                   sourceRect);
  }

  void BlitSurfaceRecoloredMasked(const TRectT<int>& destination, const TSurface& source,
                                  const TRectT<int>& sourceRect, const TAlphaMask& mask, const TColor& colour,
                                  float alpha) override {
    const TSourceView<TPixfmt> view(source);
    BlitFromSource(destination, view,
                   TMaskedRecoloredImageSource<TPixfmt>{view, mask, ColourBytes(colour), BlitOpacity(alpha)},
                   sourceRect);
  }

  void FillIntegerPath(const TIntegerPath& path, const TPointT<int>& offset, const TColor& colour,
                       float alpha) override {
    TIntegerPath& readable = const_cast<TIntegerPath&>(path);  // reading moves only its cursor
    mIntegerCurves.attach(readable);
    mIntegerCurves.approximation_scale(4.0);
    agg::trans_affine moved = agg::trans_affine_translation(offset.mX, offset.mY);
    agg::conv_transform<agg::conv_curve<TIntegerPath>> transformed(mIntegerCurves, moved);
    if (PrepareSolid(colour, alpha)) {
      mRasterizer.add_path(transformed);
      agg::render_scanlines(mRasterizer, mUnpackedScanline, mSolid);
    }
  }

  void FillRoundRectWithSurface(const TRectT<int>& rect, const TPointT<float>& origin, const TSurface& source,
                                float alpha, float topLeft, float topRight, float bottomLeft,
                                float bottomRight) override {
    const TRoundRectPlan plan = PlanRoundRect(rect, 0.0f, topLeft, topRight, bottomLeft, bottomRight);
    agg::rounded_rect shape = FilledRoundRect(rect, topLeft, topRight, bottomLeft, bottomRight);
    agg::rounded_rect recorded = FilledRoundRect(plan.mRecorded, topLeft, topRight, bottomLeft, bottomRight);
    const TCoverageKey key =
        RoundRectKey(kCoverageTexture, plan.mRecorded, 0.0f, topLeft, topRight, bottomLeft, bottomRight);
    FillShapeWithSurface(shape, origin, source, alpha, &key, {rect.mX, rect.mY}, &recorded, plan.mStretch);
  }

  void FillPolygonWithSurface(const TFloatPointList& points, const TPointT<float>& origin, const TSurface& source,
                              float alpha) override {
    if (BuildPath(points, true)) {
      FillShapeWithSurface(mPath, origin, source, alpha);
    }
  }

  void FillEllipseWithSurface(const TPointT<float>& centre, float rx, float ry, const TPointT<float>& origin,
                              const TSurface& source, float alpha) override {
    agg::ellipse shape(centre.mX, centre.mY, rx, ry, EllipseSteps(rx, ry));
    FillShapeWithSurface(shape, origin, source, alpha);
  }

  int GammaLoadCount() const override { return mGammaLoadCount; }

private:
  static agg::rgba8 ColourBytes(const TColor& colour) {
    return agg::rgba8(agg::int8u(colour.mRed), agg::int8u(colour.mGreen), agg::int8u(colour.mBlue), 255);
  }

  // The key colour in the stored pixel form of this format.
  static void StoredKey(const TColor& colour, agg::int8u (&key)[4]) {
    agg::rendering_buffer rows(key, 1, 1, 4);
    TPixfmt pixels(rows);
    pixels.copy_pixel(0, 0, typename TPixfmt::color_type(ColourBytes(colour)));
  }

  // Clip boxes of the image operations; false when the clip is empty.
  bool PrepareImage() {
    const auto* software = dynamic_cast<const TPixelCopySurface*>(&mSurface);
    const TRectT<int> clip = software ? software->PixelClip() : TRectT<int>(0, 0, mSurface.Size().mX, mSurface.Size().mY);
    if (clip.IsEmpty()) {
      return false;
    }
    mBase.reset_clipping(true);
    mBase.clip_box(clip.mX, clip.mY, clip.mX + clip.mWidth - 1, clip.mY + clip.mHeight - 1);
    mImageClipBox = TRectT<int>(clip.mX - 2, clip.mY - 2, clip.mWidth + 3, clip.mHeight + 3);
    ApplyClipBox(mImageRasterizer, mImageClipBox);
    return true;
  }

  // A key and position let the shape's coverage be kept and replayed; a recorded shape, when
  // given, is what the key records, stretched to the shape.
  template <class TShape>
  void FillShapeWithSurface(TShape& shape, const TPointT<float>& origin, const TSurface& source, float alpha,
                            const TCoverageKey* key = nullptr, const TPointT<int>& position = {0, 0},
                            TShape* recorded = nullptr, const TStretch& stretch = {}) {
    const TSourceView<TPixfmt> view(source);
    if (view.mWidth <= 0 || view.mHeight <= 0 || !(alpha > 0.0f) || !PrepareImage()) {
      return;
    }
    const agg::trans_affine inverse = agg::trans_affine_translation(-double(origin.mX), -double(origin.mY));
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
    if (!ShapeBounds(shape, x1, y1, x2, y2)) {
      return;
    }
    // The source positions the copy would read, one more on every side: a fractional origin
    // can move the reads a column or a row past the rounded box.
    const int firstX = int(std::floor(x1 - origin.mX)) - 1;
    const int firstY = int(std::floor(y1 - origin.mY)) - 1;
    const int lastX = int(std::ceil(x2 - origin.mX)) + 1;
    const int lastY = int(std::ceil(y2 - origin.mY)) + 1;
    const bool inside = firstX >= 0 && firstY >= 0 && lastX < view.mWidth && lastY < view.mHeight;
    const bool opaque = !(alpha < 1.0f);
    const auto sweep = [&](auto& generator) {
      generator.prepare();
      const auto render = [&](const auto& scanline) {
        if constexpr (kCopiesOpaqueRows) {
          if (opaque) {
            CopyOpaqueSpans(scanline, generator, view);
            return;
          }
        }
        agg::render_scanline_bin(scanline, mBase, mSpans, generator);
      };
      if (key) {
        SweepCached(mImageRasterizer, mBinScanline, *key, position, mImageClipBox,
                    recorded ? *recorded : shape, render, nullptr, stretch);
      } else {
        mImageRasterizer.add_path(shape);
        Sweep(mImageRasterizer, mBinScanline, render);
      }
    };
    if (alpha < 1.0f) {
      RenderShapeSpans(TAlphaImageSource<TPixfmt>{view, BlitOpacity(alpha)}, inverse, view, inside, sweep);
    } else {
      RenderShapeSpans(TOpaqueImageSource<TPixfmt>{view}, inverse, view, inside, sweep);
    }
  }

  // Whether an opaque source's rows can be copied: the pixels of 32-bit BGRA are set to the
  // source's bytes where their alpha is full, as the blend sets them.
  static constexpr bool kCopiesOpaqueRows = std::is_same_v<TPixfmt, agg::pixfmt_bgra32>;

  // The scanline's spans of an opaque source as render_scanline_bin would draw them: a span
  // whose every pixel read has full alpha is copied from the source's rows (each such pixel the
  // blend sets to the source's), tile by tile; any other goes through the generator and the
  // blend.
  template <class TScanline, class TGenerator>
  void CopyOpaqueSpans(const TScanline& scanline, TGenerator& generator, const TSourceView<TPixfmt>& view) {
    const int y = scanline.y();
    unsigned spans = scanline.num_spans();
    typename TScanline::const_iterator span = scanline.begin();
    for (;;) {
      const int x = span->x;
      const int len = span->len < 0 ? -span->len : span->len;
      if (!CopyOpaqueSpan(x, y, len, generator, view)) {
        agg::rgba8* colours = mSpans.allocate(unsigned(len));
        generator.generate(colours, x, y, unsigned(len));
        mBase.blend_color_hspan(x, y, unsigned(len), colours, nullptr, agg::cover_full);
      }
      if (--spans == 0) {
        break;
      }
      ++span;
    }
  }

  // False, with nothing drawn, when a pixel the span would read is not opaque.
  template <class TGenerator>
  bool CopyOpaqueSpan(int x, int y, int len, const TGenerator& generator, const TSourceView<TPixfmt>& view) {
    static_assert(TPixfmt::order_type::A == 3 && std::endian::native == std::endian::little,
                  "the alpha is the top byte of a pixel word");
    // Cut to the clip box as renderer_base cuts a span.
    if (y > mBase.ymax() || y < mBase.ymin()) {
      return true;
    }
    if (x < mBase.xmin()) {
      len -= mBase.xmin() - x;
      if (len <= 0) {
        return true;
      }
      x = mBase.xmin();
    }
    if (x + len > mBase.xmax()) {
      len = mBase.xmax() - x + 1;
      if (len <= 0) {
        return true;
      }
    }
    int sx = 0;
    int sy = 0;
    generator.SourceStart(x, y, sx, sy);
    const auto* row = reinterpret_cast<const std::uint32_t*>(view.mRows.row_ptr(sy));
    const auto eachPiece = [&](const auto& piece) {
      for (int done = 0, at = sx; done < len; at = 0) {
        const int count = TGenerator::kTiled ? std::min(len - done, view.mWidth - at) : len - done;
        if (!piece(row + at, done, count)) {
          return false;
        }
        done += count;
      }
      return true;
    };
    const bool opaque = eachPiece([](const std::uint32_t* source, int, int count) {
      std::uint32_t all = ~std::uint32_t(0);
      for (int i = 0; i < count; ++i) {
        all &= source[i];
      }
      return (all >> 24) == 0xFF;
    });
    if (!opaque) {
      return false;
    }
    auto* out = reinterpret_cast<std::uint32_t*>(mPixels.pix_value_ptr(x, y, unsigned(len)));
    eachPiece([out](const std::uint32_t* source, int done, int count) {
      std::memcpy(out + done, source, std::size_t(count) * sizeof(std::uint32_t));
      return true;
    });
    return true;
  }

  template <class TAdaptor, class TSweep>
  void RenderShapeSpans(const TAdaptor& adaptor, const agg::trans_affine& inverse, const TSourceView<TPixfmt>& view,
                        bool inside, const TSweep& sweep) {
    if (inside) {
      TImageCopySpanGenerator<TAdaptor> generator(adaptor, inverse);
      sweep(generator);
    } else {
      TImageTileSpanGenerator<TAdaptor> generator(adaptor, inverse, view.mWidth, view.mHeight);
      sweep(generator);
    }
  }

  // The box of the shape's vertices; false for a shape without any.
  template <class TShape>
  static bool ShapeBounds(TShape& shape, double& x1, double& y1, double& x2, double& y2) {
    return agg::bounding_rect_single(shape, 0, &x1, &y1, &x2, &y2);
  }

  // The operations whose rounded rectangles keep their coverage.
  enum : int { kCoverageStroke = 1, kCoverageFill = 2, kCoverageTexture = 3 };
  static constexpr int kLargestRecordedShape = kLargestKeptRoundRect;

  TCoverageKey RoundRectKey(int operation, const TRectT<int>& rect, float stroke, float topLeft, float topRight,
                            float bottomLeft, float bottomRight) const {
    TCoverageKey key;
    key.mOperation = operation;
    key.mWidth = rect.mWidth;
    key.mHeight = rect.mHeight;
    key.mStroke = std::bit_cast<std::uint32_t>(stroke);
    key.mRadii = {std::bit_cast<std::uint32_t>(topLeft), std::bit_cast<std::uint32_t>(topRight),
                  std::bit_cast<std::uint32_t>(bottomLeft), std::bit_cast<std::uint32_t>(bottomRight)};
    key.mCurve = operation == kCoverageTexture ? nullptr : mLoadedCurve;
    return key;
  }

  static void ApplyClipBox(agg::rasterizer_scanline_aa<>& rasterizer, const TRectT<int>& box) {
    rasterizer.clip_box(box.mX, box.mY, box.mX + box.mWidth, box.mY + box.mHeight);
    rasterizer.reset();
  }

  // What agg::render_scanlines does, with a callable for the renderer.
  template <class TScanline, class TRender>
  static void Sweep(agg::rasterizer_scanline_aa<>& rasterizer, TScanline& scanline, const TRender& render) {
    if (rasterizer.rewind_scanlines()) {
      scanline.reset(rasterizer.min_x(), rasterizer.max_x());
      while (rasterizer.sweep_scanline(scanline)) {
        render(scanline);
      }
    }
  }

  // Sweeps the shape at the position into render. A shape first drawn under this key is
  // rasterised once without a clip and its scanlines recorded; from then on the recording is
  // replayed, moved to the position and cut to the renderer's clip, so that a clipped draw
  // leaves exactly the pixels of an unclipped one inside the clip (the rasterizer's own clipping
  // moves the edges it cuts by rounding) and costs only the rows and spans the clip shows.
  // Shapes larger than kLargestRecordedShape on a side are swept within the clip box, unkept.
  // A stretch replays a shape recorded smaller (PlanRoundRect).
  template <class TScanline, class TShape, class TRender, class TColumns = std::nullptr_t>
  void SweepCached(agg::rasterizer_scanline_aa<>& rasterizer, TScanline& scanline, const TCoverageKey& key,
                   const TPointT<int>& position, const TRectT<int>& clipBox, TShape& shape,
                   const TRender& render, const TColumns& columns = nullptr, const TStretch& stretch = {}) {
    if (key.mWidth > kLargestRecordedShape || key.mHeight > kLargestRecordedShape) {
      rasterizer.add_path(shape);
      Sweep(rasterizer, scanline, render);
      return;
    }
    std::shared_ptr<const TRecordedCoverage> kept = KeptCoverages().Find(key);
    if (!kept) {
      auto coverage = std::make_shared<TRecordedCoverage>();
      rasterizer.reset_clipping();
      rasterizer.reset();
      rasterizer.add_path(shape);
      TCoverageRecorder recorder(*coverage, position);
      agg::render_scanlines(rasterizer, scanline, recorder);
      coverage->Finish();
      ApplyClipBox(rasterizer, clipBox);
      kept = coverage;
      KeptCoverages().Keep(key, kept);
    }
    kept->Replay(position, mBase.xmin(), mBase.ymin(), mBase.xmax(), mBase.ymax(), mReplay, render, columns,
                 stretch);
  }

  template <class TAdaptor>
  void BlitFromSource(TRectT<int> destination, const TSourceView<TPixfmt>& view, const TAdaptor& adaptor,
                      TRectT<int> sourceRect) {
    if (!CutBlitToSource(destination, sourceRect, {view.mWidth, view.mHeight}) || !PrepareImage()) {
      return;
    }
    const double fx = double(destination.mWidth) / sourceRect.mWidth;
    const double fy = double(destination.mHeight) / sourceRect.mHeight;
    agg::trans_affine inverse;
    inverse *= agg::trans_affine_translation(-sourceRect.mX, -sourceRect.mY);
    inverse *= agg::trans_affine_scaling(fx, fy);
    inverse *= agg::trans_affine_translation(destination.mX, destination.mY);
    inverse.invert();
    if (fx == 1.0 && fy == 1.0) {
      // The rasterizer would sweep the whole-pixel rectangle as one span a row, each pixel fully
      // inside: the rows of the rectangle within the clip go to the blend directly.
      TImageCopySpanGenerator<TAdaptor> generator(adaptor, inverse);
      const int x1 = std::max(destination.mX, mBase.xmin());
      const int x2 = std::min(destination.mX + destination.mWidth - 1, mBase.xmax());
      const int y1 = std::max(destination.mY, mBase.ymin());
      const int y2 = std::min(destination.mY + destination.mHeight - 1, mBase.ymax());
      if (x1 > x2) {
        return;
      }
      const auto length = unsigned(x2 - x1 + 1);
      for (int y = y1; y <= y2; ++y) {
        agg::rgba8* colours = mSpans.allocate(length);
        generator.generate(colours, x1, y, length);
        mBase.blend_color_hspan(x1, y, length, colours, nullptr, agg::cover_full);
      }
      return;
    }
    mImageRasterizer.move_to_d(destination.mX, destination.mY);
    mImageRasterizer.line_to_d(destination.mX + destination.mWidth, destination.mY);
    mImageRasterizer.line_to_d(destination.mX + destination.mWidth, destination.mY + destination.mHeight);
    mImageRasterizer.line_to_d(destination.mX, destination.mY + destination.mHeight);
    mImageRasterizer.close_polygon();
    if (TScalingBilinearSpanGenerator<TAdaptor>::Handles(inverse)) {
      // The columns the spans can ask for: the destination within the rasterizer's clip.
      const int firstColumn = std::max(destination.mX, mBase.xmin() - 2);
      const int endColumn = std::min(destination.mX + destination.mWidth, mBase.xmax() + 3);
      TScalingBilinearSpanGenerator<TAdaptor> generator(adaptor, inverse, view.mWidth, view.mHeight, firstColumn,
                                                        std::max(endColumn - firstColumn, 0), mBilinearScratch);
      agg::render_scanlines_aa(mImageRasterizer, mPackedScanline, mBase, mSpans, generator);
    } else {
      using TAccessor = TClampedAdaptorAccessor<TAdaptor>;
      TAccessor accessor(adaptor, view.mWidth, view.mHeight);
      TExactInterpolator interpolator(inverse);
      agg::span_image_filter_rgba_bilinear<TAccessor, TExactInterpolator> generator(accessor, interpolator);
      agg::render_scanlines_aa(mImageRasterizer, mPackedScanline, mBase, mSpans, generator);
    }
  }
  // Clip, colour and coverage gamma of a solid operation; false when nothing would be drawn.
  bool PrepareSolid(const TColor& colour, float alpha) {
    const agg::int8u alphaByte = AlphaColourByte(alpha);
    const auto* software = dynamic_cast<const TPixelCopySurface*>(&mSurface);
    const TRectT<int> clip = software ? software->PixelClip() : TRectT<int>(0, 0, mSurface.Size().mX, mSurface.Size().mY);
    if (alphaByte == 0 || clip.IsEmpty()) {
      return false;
    }
    mBase.reset_clipping(true);
    mBase.clip_box(clip.mX, clip.mY, clip.mX + clip.mWidth - 1, clip.mY + clip.mHeight - 1);
    mSolidClipBox = TRectT<int>(clip.mX - 1, clip.mY - 1, clip.mWidth + 1, clip.mHeight + 1);
    mRasterizer.clip_box(mSolidClipBox.mX, mSolidClipBox.mY, mSolidClipBox.mX + mSolidClipBox.mWidth,
                         mSolidClipBox.mY + mSolidClipBox.mHeight);
    mSolid.color(agg::rgba8(agg::int8u(colour.mRed), agg::int8u(colour.mGreen), agg::int8u(colour.mBlue), alphaByte));
    const float* curve = TextGammaTable(colour);
    if (curve != mLoadedCurve) {
      mLoadedCurve = curve;
      ++mGammaLoadCount;
      for (int i = 0; i < 256; ++i) {
        mGamma[i] = int(std::trunc(double(curve[int(std::trunc(double(i) / 255.0 * 1024.0))]) * 255.0));
      }
      mRasterizer.gamma([this](double coverage) {
        return double(mGamma[int(std::lround(coverage * 255.0))]) / 255.0;
      });
    }
    mRasterizer.reset();
    return true;
  }

  bool BuildPath(const TFloatPointList& points, bool closed) {
    if (points.size() < 2) {
      return false;
    }
    mPath.remove_all();
    mPath.move_to(points[0].mX, points[0].mY);
    for (size_t i = 1; i < points.size(); ++i) {
      mPath.line_to(points[i].mX, points[i].mY);
    }
    if (closed) {
      mPath.close_polygon();
    }
    return true;
  }

  void StrokePath(const TColor& colour, float alpha, float width) {
    mPathStroke.line_cap(agg::square_cap);
    mPathStroke.line_join(agg::round_join);
    mPathStroke.width(width);
    if (PrepareSolid(colour, alpha)) {
      mRasterizer.add_path(mPathStroke);
      agg::render_scanlines(mRasterizer, mUnpackedScanline, mSolid);
    }
  }

  static void SetCornerRadii(agg::rounded_rect& shape, double topLeft, double topRight, double bottomLeft,
                             double bottomRight) {
    shape.radius(topLeft, topLeft, topRight, topRight, bottomRight, bottomRight, bottomLeft, bottomLeft);
    shape.normalize_radius();
  }

  // The filled shape of a rounded rectangle: a pixel inside its edges.
  static agg::rounded_rect FilledRoundRect(const TRectT<int>& rect, float topLeft, float topRight,
                                           float bottomLeft, float bottomRight) {
    agg::rounded_rect shape(rect.mX + 1.0, rect.mY + 1.0, rect.mX + rect.mWidth - 1.0,
                            rect.mY + rect.mHeight - 1.0, 0.0);
    SetCornerRadii(shape, topLeft, topRight, bottomLeft, bottomRight);
    return shape;
  }

  // What a rounded rectangle's coverage is recorded at: the rectangle itself, or, where it is
  // wider or taller than its corners need, the smallest size that leaves a straight column
  // and row between them (two pixels to spare on each side of the corners' reach), and the
  // stretch from there (TStretch). Radii that are no plain lengths keep the whole size.
  struct TRoundRectPlan {
    TRectT<int> mRecorded;
    TStretch mStretch;
  };
  static TRoundRectPlan PlanRoundRect(const TRectT<int>& rect, float stroke, float topLeft, float topRight,
                                      float bottomLeft, float bottomRight) {
    TRoundRectPlan plan{rect, {}};
    constexpr float kLongestReach = 4096.0f;
    const float width = std::max(stroke, 1.0f);
    for (const float length : {topLeft, topRight, bottomLeft, bottomRight, stroke}) {
      if (!(length >= 0.0f && length < kLongestReach)) {
        return plan;
      }
    }
    const auto reach = [width](float first, float second) {
      return int(std::ceil(std::max(first, second) + width)) + 2;
    };
    const int left = reach(topLeft, bottomLeft);
    const int top = reach(topLeft, topRight);
    const int recordedWidth = left + 1 + reach(topRight, bottomRight);
    const int recordedHeight = top + 1 + reach(bottomLeft, bottomRight);
    if (rect.mWidth > recordedWidth) {
      plan.mRecorded.mWidth = recordedWidth;
      plan.mStretch.mColumn = left;
      plan.mStretch.mExtraColumns = rect.mWidth - recordedWidth;
    }
    if (rect.mHeight > recordedHeight) {
      plan.mRecorded.mHeight = recordedHeight;
      plan.mStretch.mRow = top;
      plan.mStretch.mExtraRows = rect.mHeight - recordedHeight;
    }
    return plan;
  }

  agg::rendering_buffer mRows;
  TPixfmt mPixels;
  agg::renderer_base<TPixfmt> mBase;
  TSolidSpanRenderer<TPixfmt> mSolid;
  agg::rasterizer_scanline_aa<> mRasterizer;
  agg::scanline_p8 mPackedScanline;
  agg::scanline_u8 mUnpackedScanline;
  agg::rasterizer_scanline_aa<> mImageRasterizer;
  agg::scanline_bin mBinScanline;
  agg::span_allocator<agg::rgba8> mSpans;
  agg::path_storage mPath;
  agg::conv_stroke<agg::path_storage> mPathStroke{mPath};
  TAggBilinearScratch mBilinearScratch;
  // The stroked outlines and the flattened integer paths keep their vertex buffers from one
  // draw to the next, so that a warm renderer allocates nothing; every draw sets their shape.
  agg::rounded_rect mRoundRect;
  agg::conv_stroke<agg::rounded_rect> mRoundRectStroke{mRoundRect};
  agg::ellipse mEllipse;
  agg::conv_stroke<agg::ellipse> mEllipseStroke{mEllipse};
  // Stands in until the first integer path is attached.
  TIntegerPath mNoIntegerPath;
  agg::conv_curve<TIntegerPath> mIntegerCurves{mNoIntegerPath};
  // The working memory of a replay.
  TReplayScratch mReplay;
  // The rasterizers' clip boxes of the current operation, in whole pixels.
  TRectT<int> mSolidClipBox;
  TRectT<int> mImageClipBox;
  const float* mLoadedCurve = nullptr;
  int mGamma[256] = {};
  int mGammaLoadCount = 0;
  TSurface& mSurface;
};

}  // namespace

TPtr<TPixelCopyAggRenderer> CreateAggRenderer(const TPixelFormat& format, TSurface& surface) {
  switch (format.mFormatCode) {
    case kPixelFormatRgb565:
      return TPtr<TPixelCopyAggRenderer>(new TPixelCopyAggRendererT<agg::pixfmt_rgb565>(surface));
    case kPixelFormatBgr24:
      return TPtr<TPixelCopyAggRenderer>(new TPixelCopyAggRendererT<agg::pixfmt_bgr24>(surface));
    case kPixelFormatBgra32:
      return TPtr<TPixelCopyAggRenderer>(new TPixelCopyAggRendererT<agg::pixfmt_bgra32>(surface));
    default:
      return TPtr<TPixelCopyAggRenderer>(new TPixelCopyAggRendererT<TPixfmtRgb555>(surface));
  }
}
