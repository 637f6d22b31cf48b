#pragma once

// The spans of solid colours behind TPixelCopyAggRenderer: the RGB555 pixel format it writes,
// the span type its scanline views hand out, and the solid scanline renderer that stores an
// opaque colour's fully covered runs as whole pixels.
//
// Private to PixelCopyAggRenderer.cpp, its one includer: the types stay in the unnamed namespace
// they were written in, so that the renderer's code is compiled as before, file-local.

#include "app/graphics/surface/PixelRuns.h"
#include "app/graphics/surface/SolidBlend.h"

#include <agg_basics.h>
#include <agg_pixfmt_rgb_packed.h>
#include <agg_pixfmt_rgba.h>
#include <agg_renderer_base.h>
#include <agg_rendering_buffer.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// Whether the format's pixels are 32-bit words (the RGBA formats).
template <class TPixfmt>
constexpr bool kWordPixelFormat = [] {
  if constexpr (requires { typename TPixfmt::pixel_type; }) {
    return sizeof(typename TPixfmt::pixel_type) == 4;
  } else {
    return false;
  }
}();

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
        } else if constexpr (kBlendsWords) {
          BlendCovered(x, y, span->len, span->covers);
        } else {
          mBase.blend_solid_hspan(x, y, unsigned(span->len), mColour, span->covers);
        }
      } else if (*span->covers == agg::cover_full && mColour.is_opaque()) {
        StoreRun(x, y, x - span->len - 1);
      } else if constexpr (kBlendsWords) {
        BlendRun(x, y, x - span->len - 1, *span->covers);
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

  // The scanline's spans as one run from its first pixel to its last, the gaps between them at
  // alpha 0, mixed by one BlendSolidRgba32 call (which leaves a pixel at alpha 0 as it is, and
  // mixing at full alpha stores the colour): every pixel gets the bytes render gives it. A small
  // shape's rows are a few short spans each, whose calls cost more than their pixels; formats
  // that BlendSolidRgba32 does not mix go to render.
  template <class TScanline>
  void render_row(const TScanline& scanline) {
    if constexpr (kBlendsWords) {
      const int y = scanline.y();
      const unsigned spans = scanline.num_spans();
      if (y > mBase.ymax() || y < mBase.ymin() || spans == 0 || mColour.is_transparent()) {
        return;
      }
      typename TScanline::const_iterator span = scanline.begin();
      const int first = int(span->x);
      span += spans - 1;
      const int last = int(span->x) + (span->len < 0 ? -int(span->len) : int(span->len)) - 1;
      const int x1 = std::max(first, mBase.xmin());
      const int x2 = std::min(last, mBase.xmax());
      if (x1 > x2) {
        return;
      }
      const auto length = std::size_t(x2 - x1 + 1);
      // The row's coverages, then their alphas in place (a loop the compiler widens).
      mRowAlphas.assign(length, 0);
      std::uint8_t* row = mRowAlphas.data();
      span = scanline.begin();
      for (unsigned n = 0; n < spans; ++n, ++span) {
        const int at = int(span->x);
        const int len = int(span->len);
        const bool solid = len < 0;
        const int from = std::max(at, x1);
        const int to = std::min(at + (solid ? -len : len) - 1, x2);
        if (from > to) {
          continue;
        }
        if (solid) {
          std::memset(row + (from - x1), *span->covers, std::size_t(to - from + 1));
        } else {
          std::memcpy(row + (from - x1), span->covers + (from - at), std::size_t(to - from + 1));
        }
      }
      // An opaque colour's alpha over a coverage is the coverage.
      if (mColour.a != agg::cover_full) {
        const unsigned alpha = mColour.a;
        for (std::size_t i = 0; i < length; ++i) {
          row[i] = SolidBlendAlpha(alpha, row[i]);
        }
      }
      std::uint8_t colour[4];
      ColourBytes(colour);
      BlendSolidRgba32(reinterpret_cast<std::uint8_t*>(mPixels.pix_value_ptr(x1, y, unsigned(length))), int(length),
                       colour, mRowAlphas.data());
    } else {
      render(scanline);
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

  static constexpr bool kWordPixels = kWordPixelFormat<TPixfmt>;
  // Whether the blends of a translucent colour or a partial coverage go to BlendSolidRgba32,
  // which mixes as the format's blender does: the RGBA formats with the alpha in the fourth
  // byte and AGG's straight-alpha blender.
  static constexpr bool kBlendsWords = [] {
    if constexpr (kWordPixelFormat<TPixfmt>) {
      using TOrder = typename TPixfmt::order_type;
      return TOrder::A == 3 &&
             std::is_same_v<typename TPixfmt::blender_type, agg::blender_rgba<agg::rgba8, TOrder>>;
    } else {
      return false;
    }
  }();

  // The colour's bytes in the pixels' order.
  void ColourBytes(std::uint8_t (&bytes)[4]) const {
    if constexpr (kBlendsWords) {
      using TOrder = typename TPixfmt::order_type;
      bytes[TOrder::R] = mColour.r;
      bytes[TOrder::G] = mColour.g;
      bytes[TOrder::B] = mColour.b;
      bytes[TOrder::A] = mColour.a;
    }
  }

  // What renderer_base's blend_solid_hspan does with a colour that is not opaque: each pixel of
  // the span within the clip box (CutSpan) mixed at the colour's alpha over its coverage.
  void BlendCovered(int x, int y, int len, const agg::int8u* covers) {
    if (mColour.is_transparent() || !CutSpan(x, y, len, covers)) {
      return;
    }
    std::uint8_t colour[4];
    ColourBytes(colour);
    auto* pixels = reinterpret_cast<std::uint8_t*>(mPixels.pix_value_ptr(x, y, unsigned(len)));
    // The alphas a piece at a time, in a buffer of the renderer's stack.
    constexpr int kPiece = 256;
    std::uint8_t alphas[kPiece];
    for (int done = 0; done < len; done += kPiece) {
      const int count = std::min(kPiece, len - done);
      for (int i = 0; i < count; ++i) {
        alphas[i] = SolidBlendAlpha(mColour.a, covers[done + i]);
      }
      BlendSolidRgba32(pixels + std::size_t(done) * 4, count, colour, alphas);
    }
  }

  // What renderer_base's blend_hline does with a colour that is not opaque or a coverage that
  // is not full: the run from x1 to x2 (inclusive) within the clip box mixed at one alpha.
  void BlendRun(int x1, int y, int x2, unsigned cover) {
    if (y > mBase.ymax() || y < mBase.ymin() || x1 > mBase.xmax() || x2 < mBase.xmin() ||
        mColour.is_transparent()) {
      return;
    }
    x1 = std::max(x1, mBase.xmin());
    x2 = std::min(x2, mBase.xmax());
    std::uint8_t colour[4];
    ColourBytes(colour);
    const int length = x2 - x1 + 1;
    BlendSolidRgba32(reinterpret_cast<std::uint8_t*>(mPixels.pix_value_ptr(x1, y, unsigned(length))), length,
                     colour, SolidBlendAlpha(mColour.a, cover));
  }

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

  // The span of coverages cut to the clip box as renderer_base cuts it; false when nothing is
  // left.
  bool CutSpan(int& x, int y, int& len, const agg::int8u*& covers) const {
    if (y > mBase.ymax() || y < mBase.ymin()) {
      return false;
    }
    if (x < mBase.xmin()) {
      len -= mBase.xmin() - x;
      if (len <= 0) {
        return false;
      }
      covers += mBase.xmin() - x;
      x = mBase.xmin();
    }
    if (x + len > mBase.xmax()) {
      len = mBase.xmax() - x + 1;
      if (len <= 0) {
        return false;
      }
    }
    return true;
  }

  // A span of coverages in an opaque colour, cut to the clip box as renderer_base cuts it:
  // the fully covered runs stored as whole pixels (the value blend_solid_hspan sets there),
  // the others mixed by the pixel format's blend_solid_hspan.
  void StoreCovered(int x, int y, int len, const agg::int8u* covers) {
    if (!CutSpan(x, y, len, covers)) {
      return;
    }
    if constexpr (kWordPixels) {
      const std::uint32_t word = ColourWord();
      auto* run = reinterpret_cast<std::uint32_t*>(mPixels.pix_value_ptr(x, y, unsigned(len)));
      int i = 0;
      while (i < len) {
        int end = i;
        if (covers[i] == agg::cover_full) {
          end = FullCoverRunEnd(covers, end, len);
          FillPixels32(run + i, std::size_t(end - i), word);
        } else {
          while (end < len && covers[end] != agg::cover_full) {
            ++end;
          }
          if constexpr (kBlendsWords) {
            // An opaque colour's alpha over a coverage is the coverage.
            std::uint8_t colour[4];
            ColourBytes(colour);
            BlendSolidRgba32(reinterpret_cast<std::uint8_t*>(run + i), end - i, colour, covers + i);
          } else {
            mPixels.blend_solid_hspan(x + i, y, unsigned(end - i), mColour, covers + i);
          }
        }
        i = end;
      }
    }
  }

  // The end of the run of full coverages from `at` on, sixteen coverages at a time: a stroked
  // frame's top and bottom rows are one long such run between their corners.
  static int FullCoverRunEnd(const agg::int8u* covers, int at, int len) {
#if defined(__SSE2__)
    const __m128i full = _mm_set1_epi8(char(agg::cover_full));
    for (; at + 16 <= len; at += 16) {
      const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(covers + at));
      const unsigned same = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, full)));
      if (same != 0xFFFFu) {
        return at + std::countr_one(same);
      }
    }
#endif
    while (at < len && covers[at] == agg::cover_full) {
      ++at;
    }
    return at;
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
  std::vector<std::uint8_t> mRowAlphas;
};

}  // namespace
