// Text measuring and glyph drawing of TFreetypeFont: advances, kerning, line walking, and the
// glyph bitmaps written into a software surface's pixels (and alpha mask).

#include "app/graphics/fonts/FreetypeFont.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/PixelCopySurface.h"
#include "app/graphics/surface/ScaleRatios.h"
#include "app/graphics/text/TextCoverage.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <bit>
#include <cmath>
#include <optional>

namespace {

constexpr char16_t kTextLineFeed = 10;
constexpr char16_t kTextTab = 9;
constexpr char16_t kTextSpace = 32;

// Pixels per logical unit: (12, 8) gives 1.5. The measuring methods divide pixel lengths by it.
double TextScaleOf(const TRatio& ratio) {
  return ratio.mDenominator == 0 ? std::nan("") : double(ratio.mNumerator) / double(ratio.mDenominator);
}

int TextCeil(double value) { return int(std::ceil(value)); }

// Half away from zero.
int TextRound(float value) { return int(std::lround(value)); }

// The text's units up to its end or its first NUL.
int TextLength(const TString& text) {
  const char16_t* units = text.Chars();
  const int length = text.Length();
  for (int i = 0; i < length; ++i) {
    if (units[i] == 0) {
      return i;
    }
  }
  return length;
}

// The HSV value is the largest channel, so one strong channel is enough for the light table: (0,
// 0, 200) has the value 0.78 and takes it, though its channel mean, 66 / 255 = 0.26, lies below
// the limit.
const float* TextCoverageFor(const TColor& colour) {
  return RgbToHsv(colour).mValue > 0.3f ? LightTextCoverageTable() : DarkTextCoverageTable();
}

// Spreads the glyph's levels over the table indices 0 to 256, so the table needs 257 entries. With
// 256 levels, 255 gives index 256 and 128 gives 128 (128.5 truncated). One level or fewer divides
// by 1 instead of 0, and the clamp catches values beyond the top level.
float TextGreyCoverage(const float* table, int value, int greyLevels) {
  const int levels = greyLevels > 1 ? greyLevels - 1 : 1;
  const int index = int(double(value) / double(levels) * 256.0);
  return table[index < 0 ? 0 : (index > 256 ? 256 : index)];
}

// Where the pixels of one glyph go: its box on the surface and the mapping of its (row, column).
struct TGlyphPlacement {
  // The pixels the glyph covers on the surface, used for the quick test against the clip. In the
  // turned orientations it starts one pixel after mOrigin on the mirrored axis, to match PixelAt.
  TRectT<int> mBox;
  int mOrientation = 0;
  TPointT<int> mOrigin;
  int mRows = 0;
  int mColumns = 0;

  // Orientation 1 turns the glyph a quarter clockwise, 2 mirrors it left to right, 3 turns it a
  // quarter anticlockwise. The mirrored axis counts down from the full size, not from the size
  // less one: with 10 rows in orientation 1, row 0 lands at origin + 10 and row 9 at origin + 1.
  // TextVisibleSpan inverts these formulas, so the two must change together.
  TPointT<int> PixelAt(int row, int column) const {
    switch (mOrientation) {
      case 1: return {mOrigin.mX + mRows - row, mOrigin.mY + column};
      case 2: return {mOrigin.mX + mColumns - column, mOrigin.mY + row};
      case 3: return {mOrigin.mX + row, mOrigin.mY + mColumns - column};
      default: return {mOrigin.mX + column, mOrigin.mY + row};
    }
  }
};

// The rows [mFirstRow, mEndRow) and columns [mFirstColumn, mEndColumn) of a glyph whose pixels
// can fall inside the clip: the loops visit those only, however large the glyph's bitmap.
struct TGlyphSpan {
  int mFirstRow = 0;
  int mEndRow = 0;
  int mFirstColumn = 0;
  int mEndColumn = 0;
};

// Solves PixelAt for the rows and columns that land inside the clip. The sums are made in 64 bits
// so that extreme clips or origins cannot overflow before the clamp.
TGlyphSpan TextVisibleSpan(const TGlyphPlacement& place, const TRectT<int>& clip, int rows, int columns) {
  const int64_t left = clip.mX;
  const int64_t top = clip.mY;
  const int64_t right = int64_t(clip.mX) + clip.mWidth;
  const int64_t bottom = int64_t(clip.mY) + clip.mHeight;
  const int64_t x = place.mOrigin.mX;
  const int64_t y = place.mOrigin.mY;
  // [first, end) of the inverse mappings of PixelAt, per orientation.
  int64_t rowFirst = 0, rowEnd = 0, columnFirst = 0, columnEnd = 0;
  switch (place.mOrientation) {
    case 1:
      // A mirrored axis swaps the ends of the range, and the + 1 turns the half-open clip into a
      // half-open row range again. With x = 100, 10 rows and a clip from 105 to 200, the rows are
      // -89 to 6, clamped to 0 to 6; row 5 is the last one visible, at 105.
      rowFirst = x + place.mRows - right + 1, rowEnd = x + place.mRows - left + 1;
      columnFirst = top - y, columnEnd = bottom - y;
      break;
    case 2:
      rowFirst = top - y, rowEnd = bottom - y;
      columnFirst = x + place.mColumns - right + 1, columnEnd = x + place.mColumns - left + 1;
      break;
    case 3:
      rowFirst = left - x, rowEnd = right - x;
      columnFirst = y + place.mColumns - bottom + 1, columnEnd = y + place.mColumns - top + 1;
      break;
    default:
      rowFirst = top - y, rowEnd = bottom - y;
      columnFirst = left - x, columnEnd = right - x;
      break;
  }
  // Clamping both ends to the glyph turns a range wholly outside it into an empty one, which the
  // loops skip.
  const auto within = [](int64_t value, int limit) {
    return int(value < 0 ? 0 : (value > limit ? limit : value));
  };
  TGlyphSpan span;
  span.mFirstRow = within(rowFirst, rows);
  span.mEndRow = within(rowEnd, rows);
  span.mFirstColumn = within(columnFirst, columns);
  span.mEndColumn = within(columnEnd, columns);
  return span;
}

// One pixel of a glyph with coverage a, by the mask mode.
void TextWritePixel(TPixelCopySurface& surface, TPixelCopyAlphaMask* mask, const TPointT<int>& point,
                    const TColor& colour, uint32_t native, float a, int maskMode, float alphaLimit) {
  if (!surface.PixelClip().ContainsPoint(point)) {
    return;
  }
  if (mask) {
    a = a < 1.0f ? a : 1.0f;
    const float held = mask->GetAlpha(point);
    // In mode 1, over a pixel the mask already shows, the colour is blended in and the alphas add
    // up to at most alphaLimit: 0.5 held and 0.25 new give 0.75 under a limit of 1. Otherwise the
    // full colour replaces the pixel and the coverage goes into the mask alone, so nothing of the
    // old pixel colour is mixed in.
    if (maskMode == 1 && held > 0.0f) {
      surface.BlendPixelAt(point, colour, a);
      const float sum = held + a;
      mask->SetAlpha(point, sum < alphaLimit ? sum : alphaLimit);
    } else {
      surface.SetNativePixelAt(point, native);
      mask->SetAlpha(point, a);
    }
    return;
  }
  // Full coverage needs no reading of the pixel below, and a coverage of practically nothing
  // leaves it as it is. TGlyphPixels::Grey uses the same two limits.
  if (a >= 1.0f) {
    surface.SetNativePixelAt(point, native);
  } else if (a > 1e-7f) {
    surface.BlendPixelAt(point, colour, a);
  }
}

// Writes the pixels of the glyphs of one text run. On a 32-bit surface without an alpha mask
// each pixel is read and written in place, and each coverage byte keeps the last pixel it was
// mixed with and what that gave: text lies over few backgrounds, so most pixels of a run find
// their mix there instead of converting and mixing colours anew. Each stored value is the one
// TextWritePixel stores (the mix depends on the pixel, the colour and the coverage alone).
class TGlyphPixels {
public:
  TGlyphPixels(TPixelCopySurface& surface, const TColor& colour, float opacity, int maskMode,
               float alphaLimit)
      : mSurface(surface),
        mMask(maskMode != 0 ? dynamic_cast<TPixelCopyAlphaMask*>(surface.AlphaMask()) : nullptr),
        mColour(colour),
        mNative(surface.NativeFromColor(colour)),
        mOpacity(opacity),
        mMaskMode(maskMode),
        mAlphaLimit(alphaLimit),
        mClip(surface.PixelClip()) {
    // Mask mode 0 leaves mMask null even when the surface has a mask, so the direct path is open
    // to it. The pixel address, pitch and clip are taken once here, so the surface must keep them
    // for as long as this object draws.
    const TPixelCopy* copy = surface.PixelCopy();
    if (!mMask && copy && copy->Format().mBitDepth == 32 && surface.Pixels()) {
      // Addressed as the 32-bit pixel copy addresses them.
      mWords = reinterpret_cast<uint32_t*>(surface.Pixels());
      // Bytes per row become 32-bit words per row, because mWords is indexed in pixels.
      mPitch = surface.Pitch() >> 2;
    }
  }

  const TPixelCopySurface& Surface() const { return mSurface; }

  // A set pixel of a one-bit glyph: the colour at the run's opacity.
  void Set(const TPointT<int>& point) {
    // The direct store has no bounds check of its own, so the clip test must come first. An
    // opacity from 0.99999 up counts as opaque, which lets float values just short of 1 take the
    // fast store.
    if (!mWords || mOpacity < 0.99999f || !mClip.ContainsPoint(point)) {
      SetSlowly(point);
      return;
    }
    mWords[ptrdiff_t(point.mY) * mPitch + point.mX] = mNative;
  }

  // The set pixels of an upright one-bit glyph's row from column first up to end, whose
  // pixels lie inside the clip (TextVisibleSpan), the first at the point: stored in place
  // where Set would store them, the others through Set.
  void SetRow(const TPointT<int>& point, const uint8_t* bits, int first, int end) {
    if (!mWords || mOpacity < 0.99999f) {
      for (int column = first; column < end; ++column) {
        // The leftmost pixel is the top bit: column 10 is bit 0x20 of byte 1.
        if (bits[column / 8] & (0x80 >> (column % 8))) {
          Set({point.mX + column - first, point.mY});
        }
      }
      return;
    }
    // Moved back by first so that the glyph's own column numbers index it: with column 3 at x =
    // 100, row[3] is the pixel at 100.
    uint32_t* row = mWords + ptrdiff_t(point.mY) * mPitch + (point.mX - first);
    // A byte at a time, visiting its set bits within [first, end) only (the leftmost pixel is
    // the top bit).
    for (int byteStart = first & ~7; byteStart < end; byteStart += 8) {
      unsigned set = bits[byteStart / 8];
      // Clears the columns before first in its byte: first = 3 leaves 0x1F, columns 3 to 7.
      if (byteStart < first) {
        set &= 0xFFu >> (first - byteStart);
      }
      // Clears the columns from end on in the last byte: with end = 6 in the first byte, the kept
      // bits are 0xFC, columns 0 to 5. Both cuts can apply to the same byte.
      if (end - byteStart < 8) {
        set &= 0xFFu << (8 - (end - byteStart));
      }
      while (set != 0) {
        // The highest set bit is the leftmost remaining pixel: 0x20 has 26 leading zeros, hence
        // bit 5 and column 2 of the byte. Clearing it afterwards ends the loop once the byte is
        // used up.
        const int bit = 31 - std::countl_zero(set);
        row[byteStart + 7 - bit] = mNative;
        set &= ~(1u << bit);
      }
    }
  }

  // A grey glyph's pixel of coverage value (not 0) out of the glyph's levels.
  void Grey(const TPointT<int>& point, int value, int greyLevels) {
    if (!mTable) {
      mTable = TextCoverageFor(mColour);
    }
    if (!mWords) {
      TextWritePixel(mSurface, mMask, point, mColour, mNative,
                     mOpacity * TextGreyCoverage(mTable, value, greyLevels), mMaskMode, mAlphaLimit);
      return;
    }
    if (!mClip.ContainsPoint(point)) {
      return;
    }
    // The kept alphas were worked out for one number of levels, so a glyph with another number
    // makes all of them void. Clearing the known bits is enough, as no mix is read without its
    // bit.
    if (greyLevels != mGreyLevels) {
      mGreyLevels = greyLevels;
      mKnown.fill(0);
    }
    const auto index = size_t(value & 0xFF);
    TMix& mix = mMixes[index];
    const uint64_t bit = uint64_t(1) << (index % 64);
    // First meeting of this coverage byte: its alpha and kind are worked out once for the run.
    // Byte 200, for example, is bit 8 of word 3. mHasBelow has to be reset here, because mBelow
    // may still be unset or stem from another number of levels.
    if (!(mKnown[index / 64] & bit)) {
      mKnown[index / 64] |= bit;
      mix.mAlpha = mOpacity * TextGreyCoverage(mTable, value, greyLevels);
      mix.mKind = mix.mAlpha >= 1.0f ? kStore : (mix.mAlpha > 1e-7f ? kBlend : kSkip);
      mix.mHasBelow = false;
    }
    uint32_t* pixel = mWords + ptrdiff_t(point.mY) * mPitch + point.mX;
    if (mix.mKind == kStore) {
      *pixel = mNative;
    } else if (mix.mKind == kBlend) {
      // One ground pixel is remembered for each coverage byte. A different ground replaces it, so
      // alternating grounds are mixed anew each time while a flat one is mixed once.
      if (!mix.mHasBelow || mix.mBelow != *pixel) {
        TColor blended = mColour;
        blended.Blend(mSurface.ColorFromNative(*pixel), mix.mAlpha);
        // The ground has to be noted before the pixel is overwritten below, since it is the key
        // for the next use of this mix.
        mix.mBelow = *pixel;
        mix.mResult = mSurface.NativeFromColor(blended);
        mix.mHasBelow = true;
      }
      *pixel = mix.mResult;
    }
  }

private:
  // Takes the pixels Set cannot store directly, and repeats the clip test because Set also sends
  // points outside the clip here. An opaque pixel replaces colour and mask alpha whatever the mask
  // mode, without the sum or alphaLimit of TextWritePixel; a translucent one follows the mask's
  // rules or, without a mask, is blended.
  void SetSlowly(const TPointT<int>& point) {
    if (!mClip.ContainsPoint(point)) {
      return;
    }
    if (mOpacity >= 0.99999f) {
      mSurface.SetNativePixelAt(point, mNative);
      if (mMask) {
        mMask->SetAlpha(point, mOpacity);
      }
    } else if (mMask) {
      TextWritePixel(mSurface, mMask, point, mColour, mNative, mOpacity, mMaskMode, mAlphaLimit);
    } else {
      mSurface.BlendPixelAt(point, mColour, mOpacity);
    }
  }

  enum EKind : uint8_t { kSkip, kStore, kBlend };
  // Set when its coverage byte is first met (mKnown).
  struct TMix {
    EKind mKind;
    bool mHasBelow;
    float mAlpha;
    uint32_t mBelow;
    uint32_t mResult;
  };

  TPixelCopySurface& mSurface;
  TPixelCopyAlphaMask* mMask;
  TColor mColour;
  uint32_t mNative;
  float mOpacity;
  int mMaskMode;
  float mAlphaLimit;
  // The coverage curve of the colour, looked up at the first grey pixel.
  const float* mTable = nullptr;
  TRectT<int> mClip;
  uint32_t* mWords = nullptr;
  ptrdiff_t mPitch = 0;
  int mGreyLevels = -1;
  // The coverage bytes whose mix is set, a bit each.
  std::array<uint64_t, 4> mKnown{};
  // Left without initial values; an entry may be read only once its bit in mKnown is set.
  std::array<TMix, 256> mMixes;
};

// Draws one placed glyph: the box test drops it as a whole, then only the rows and columns that
// reach the clip are visited. One-bit and grey bitmaps are handled; a glyph of any other pixel
// mode draws nothing.
void TextDrawGlyph(TGlyphPixels& pixels, const TGlyphPlacement& place,
                   const TFreetypeFont::TCachedGlyph& glyph) {
  const TPixelCopySurface& surface = pixels.Surface();
  if (!place.mBox.Intersects(surface.PixelClip())) {
    return;
  }
  const TGlyphSpan span = TextVisibleSpan(place, surface.PixelClip(), glyph.mRows, glyph.mColumns);
  if (glyph.mPixelMode == FT_PIXEL_MODE_MONO) {
    for (int row = span.mFirstRow; row < span.mEndRow; ++row) {
      const uint8_t* line = glyph.mPixels.data() + size_t(row) * size_t(glyph.mPitch);
      // Only in the upright orientation do neighbouring columns lie side by side on one pixel row
      // in rising order, which SetRow relies on. The span also gives it the guarantee that the
      // pixels are inside the clip.
      if (place.mOrientation == 0) {
        if (span.mFirstColumn < span.mEndColumn) {
          pixels.SetRow(place.PixelAt(row, span.mFirstColumn), line, span.mFirstColumn, span.mEndColumn);
        }
        continue;
      }
      for (int column = span.mFirstColumn; column < span.mEndColumn; ++column) {
        if (line[column / 8] & (0x80 >> (column % 8))) {
          pixels.Set(place.PixelAt(row, column));
        }
      }
    }
  } else if (glyph.mPixelMode == FT_PIXEL_MODE_GRAY) {
    for (int row = span.mFirstRow; row < span.mEndRow; ++row) {
      const uint8_t* line = glyph.mPixels.data() + size_t(row) * size_t(glyph.mPitch);
      for (int column = span.mFirstColumn; column < span.mEndColumn; ++column) {
        if (line[column] != 0) {
          pixels.Grey(place.PixelAt(row, column), line[column], glyph.mGreyLevels);
        }
      }
    }
  }
}

// mTop is added, so it counts downwards from the pen to the glyph's first row. Unlike in the
// turned orientations, the box starts exactly at the origin.
TGlyphPlacement TextUprightPlacement(const TPointT<int>& pen, const TFreetypeFont::TCachedGlyph& glyph) {
  TGlyphPlacement place;
  place.mOrigin = {pen.mX + glyph.mLeft, pen.mY + glyph.mTop};
  place.mBox = TRectT<int>(place.mOrigin.mX, place.mOrigin.mY, glyph.mColumns, glyph.mRows);
  place.mRows = glyph.mRows;
  place.mColumns = glyph.mColumns;
  return place;
}

}  // namespace

// The scale for measuring without a surface. A font that does not follow the UI scale, or a
// program without a graph port, measures in plain pixels.
double TFreetypeFont::UiScale() const {
  if (!mScalesWithUI) {
    return 1.0;
  }
  TGraphPort* port = TGraphPort::Instance();
  return port ? TextScaleOf(port->GetUIScaleFactor()) : 1.0;
}

// The extra spacing is added before the rounding: 7.4 plus 0.25 gives 8 in a font of width 12, but
// stays 7.65 at width 12.5. Measuring and drawing both advance by this value, which keeps them in
// step.
float TFreetypeFont::GlyphAdvance(const TCachedGlyph& glyph) const {
  const float advance = glyph.mAdvanceX + mRequest.mExtraHorizontalSpacing;
  // Fonts of a whole-pixel width keep every advance on whole pixels.
  return mRequest.mWidth == std::trunc(mRequest.mWidth) ? float(TextRound(advance)) : advance;
}

// For callers that do not hold the second character's glyph: it is fetched for its face, in which
// both characters of the pair are then looked up.
float TFreetypeFont::Kerning(char16_t first, char16_t second, int outline) {
  return Kerning(first, second, outline, CachedGlyph(second, outline).mFace);
}

float TFreetypeFont::Kerning(char16_t first, char16_t second, int outline, FT_FaceRec_* secondFace) {
  FT_Face face = secondFace;
  if (!face || !FT_HAS_KERNING(face)) {
    return 0.0f;
  }
  // The first character fills bits 0 to 15, the second bits 16 to 31 and the outline the upper
  // half: 'A' then 'V' without outline gives 0x00560041. The face is not part of the key, so a
  // pair at one outline must always come with the same face.
  const uint64_t pair = uint64_t(first) | uint64_t(second) << 16 | uint64_t(uint32_t(outline)) << 32;
  static_assert(kKerningSlots == 512, "the slot is the product's top nine bits");
  // A small table in front of the map: the product wraps in 64 bits, and its top nine bits pick a
  // slot from 0 to 511. Pairs that share a slot displace each other there, which is why the whole
  // pair is compared before the value is used.
  TKerningSlot& slot = mKerningSlots[(pair * 0x9E3779B97F4A7C15ull) >> 55];
  if (slot.mHeld && slot.mPair == pair) {
    return slot.mValue;
  }
  float value = 0.0f;
  if (const auto found = mKernings.find(pair); found != mKernings.end()) {
    value = found->second;
  } else {
    // FreeType gives the distance in 64ths of a pixel, so -128 is -2.0. When the call fails the
    // value stays 0 and is kept like any other, so the pair is not asked for again.
    FT_Vector kerning{};
    if (FT_Get_Kerning(face, FT_Get_Char_Index(face, first), FT_Get_Char_Index(face, second),
                       FT_KERNING_DEFAULT, &kerning) == 0) {
      value = float(kerning.x) / 64.0f;
    }
    // The map is emptied as a whole when full, which bounds it without tracking use. The slots may
    // keep their values, since each one carries its own pair.
    if (mKernings.size() >= kMaxKernings) {
      mKernings.clear();
    }
    mKernings.emplace(pair, value);
  }
  slot = {pair, value, true};
  return value;
}

// The width in logical units, rounded up, with a tab as wide as two spaces. The advance is not
// rounded to whole pixels first as in GlyphAdvance: 7.65 pixels at scale 1.5 are 5.1 units, hence
// 6.
int TFreetypeFont::MeasureCharWidth(double scale, char16_t character) {
  if (character == kTextLineFeed) {
    return 0;
  }
  if (character == kTextTab) {
    return TextCeil(2.0 * (CachedGlyph(kTextSpace, 0).mAdvanceX + mRequest.mExtraHorizontalSpacing) / scale);
  }
  return TextCeil((CachedGlyph(character, 0).mAdvanceX + mRequest.mExtraHorizontalSpacing) / scale);
}

// Width of the widest line in logical units. Lines are added up in pixels with the same kerning
// and advances as the draw loops, and the result is kept per text.
int TFreetypeFont::MeasureTextWidth(double scale, const TString& text) {
  const char16_t* units = text.Chars();
  const int length = TextLength(text);
  const std::u16string_view measured(units, size_t(length));
  // The kept widths belong to a single scale, as they are already divided by it; another scale, or
  // a full store, empties them before the lookup.
  if (scale != mMeasuredScale || mMeasuredWidths.size() >= kMaxMeasuredWidths) {
    mMeasuredWidths.clear();
    mMeasuredScale = scale;
  }
  if (const auto found = mMeasuredWidths.find(measured); found != mMeasuredWidths.end()) {
    return found->second;
  }
  float line = 0.0f;
  float widest = 0.0f;
  for (int i = 0; i < length; ++i) {
    const char16_t character = units[i];
    if (character == kTextLineFeed) {
      line = 0.0f;
    } else if (character == kTextTab) {
      // A tab moves the pen but does not count towards the widest line until a glyph follows it.
      line += 2.0f * GlyphAdvance(CachedGlyph(kTextSpace, 0));
    } else {
      const TCachedGlyph& glyph = CachedGlyph(character, 0);
      if (i > 0) {
        line += Kerning(units[i - 1], character, 0, glyph.mFace);
      }
      line += GlyphAdvance(glyph);
      widest = line > 0.0f ? std::max(widest, line) : std::min(widest, line);
    }
  }
  // Rounded once for the whole line rather than per character, so the widths of single characters
  // can add up to more: 20.4 pixels at scale 1.5 are 13.6 units, hence 14.
  const int width = TextCeil(widest / scale);
  mMeasuredWidths.emplace(measured, width);
  return width;
}

int TFreetypeFont::MeasureLineHeight(double scale) const {
  return TextCeil((FaceLineHeight() + mRequest.mExtraVerticalSpacing) / scale);
}

int TFreetypeFont::CharWidth(const TSurface& surface, char16_t character) {
  return MeasureCharWidth(TextScaleOf(surface.ScaleRatio()), character);
}
int TFreetypeFont::CharWidth(char16_t character) { return MeasureCharWidth(UiScale(), character); }
int TFreetypeFont::TextWidth(const TSurface& surface, const TString& text) {
  return MeasureTextWidth(TextScaleOf(surface.ScaleRatio()), text);
}
int TFreetypeFont::TextWidth(const TString& text) { return MeasureTextWidth(UiScale(), text); }
int TFreetypeFont::LineHeight(const TSurface& surface) { return MeasureLineHeight(TextScaleOf(surface.ScaleRatio())); }
int TFreetypeFont::LineHeight() { return MeasureLineHeight(UiScale()); }
int TFreetypeFont::Descent(const TSurface& surface) {
  // FreeType's descender is negative below the baseline and in 64ths of a pixel: -256 is 4 pixels
  // down, which at scale 1.5 is 2.67 units, hence 3.
  return TextCeil(-double(mFace->size->metrics.descender) / 64.0 / TextScaleOf(surface.ScaleRatio()));
}

namespace {

// One more than the number of line breaks, so an empty text has one line and a break at the end
// adds an empty one.
int TextLineCount(const TString& text) {
  const char16_t* units = text.Chars();
  const int length = TextLength(text);
  int lines = 1;
  for (int i = 0; i < length; ++i) {
    if (units[i] == 13) {
      ++lines;
      // A carriage return with a line feed after it is one break, so the line feed is skipped
      // here.
      if (i + 1 < length && units[i + 1] == 10) {
        ++i;
      }
    } else if (units[i] == 10) {
      ++lines;
    }
  }
  return lines;
}

}  // namespace

int TFreetypeFont::TextHeight(const TSurface& surface, const TString& text) {
  return LineHeight(surface) * TextLineCount(text);
}
int TFreetypeFont::TextHeight(const TString& text) { return LineHeight() * TextLineCount(text); }

TPointT<int> TFreetypeFont::DrawText(TSurface& surface, const TPointT<int>& position, const TString& text,
                                     const TColor& colour, float opacity, int maskMode, float alphaLimit) {
  return DrawOutlinedText(surface, position, text, colour, 0, opacity, maskMode, alphaLimit);
}

TPointT<int> TFreetypeFont::DrawOrientedText(TSurface& surface, const TPointT<int>& position, const TString& text,
                                             const TColor& colour, int orientation, float opacity, int maskMode,
                                             float alphaLimit) {
  return DrawOrientedOutlinedText(surface, position, text, colour, 0, orientation, opacity, maskMode, alphaLimit);
}

TPointT<int> TFreetypeFont::DrawOutlinedText(TSurface& surface, const TPointT<int>& position, const TString& text,
                                             const TColor& colour, int outline, float opacity, int maskMode,
                                             float alphaLimit) {
  return DrawOrientedOutlinedText(surface, position, text, colour, outline, 0, opacity, maskMode, alphaLimit);
}

// The other three forms end up here with outline or orientation 0. The pen runs in fractional
// pixels relative to the position; on a surface that is not a TPixelCopySurface nothing is drawn,
// but the pen still moves, so the returned end is the same.
TPointT<int> TFreetypeFont::DrawOrientedOutlinedText(TSurface& target, const TPointT<int>& position,
                                                     const TString& text, const TColor& colour, int outline,
                                                     int orientation, float opacity, int maskMode, float alphaLimit) {
  auto* surface = dynamic_cast<TPixelCopySurface*>(&target);
  const double scale = TextScaleOf(target.ScaleRatio());
  const TPointT<int> device = UnscaleByRatio(position, target.ScaleRatio());
  const float lineStep = FaceLineHeight() + mRequest.mExtraVerticalSpacing;
  const char16_t* units = text.Chars();
  const int length = TextLength(text);
  // The pen's advance is added with the same sign in every orientation. Orientations 2 and 3 take
  // the characters from the last to the first instead, so in 3 the end of the text is at the top
  // and it reads upwards.
  const bool backwards = orientation == 2 || orientation == 3;
  // Orientations 1 and 3 advance downwards or upwards, 0 and 2 to the right.
  const bool vertical = orientation == 1 || orientation == 3;
  // In orientations 0 and 1 the pen starts the outline's width before the position on both axes.
  // The return value adds that width back, so an empty text ends at (0, 0).
  const float startX = orientation == 2 ? float(outline) : float(-outline);
  const float startY = orientation == 3 ? float(outline) : float(-outline);
  float x = startX;
  float y = startY;
  // One object for the whole run, so that the mixes one glyph leaves behind serve the following
  // ones.
  std::optional<TGlyphPixels> pixels;
  if (surface) {
    pixels.emplace(*surface, colour, opacity, maskMode, alphaLimit);
  }
  for (int step = 0; step < length; ++step) {
    const int i = backwards ? length - 1 - step : step;
    const char16_t character = units[i];
    // Refers to the axis the text runs along, so kerning, tabs and advances need no case for each
    // orientation.
    float& along = vertical ? y : x;
    if (character == kTextLineFeed) {
      if (vertical) {
        y = startY;
        x += lineStep;
      } else {
        x = startX;
        y += lineStep;
      }
      continue;
    }
    if (character == kTextTab) {
      along += 2.0f * GlyphAdvance(CachedGlyph(kTextSpace, outline));
      continue;
    }
    const TCachedGlyph& glyph = CachedGlyph(character, outline);
    // Here the neighbour already placed is the following character of the text, so the pair is
    // formed with it and stays in text order. That lookup may fetch another glyph while this one
    // is still in use, so CachedGlyph must keep earlier references valid.
    if (orientation == 3) {
      if (i + 1 < length) {
        along += Kerning(character, units[i + 1], outline);
      }
    } else if (i > 0) {
      along += Kerning(units[i - 1], character, outline, glyph.mFace);
    }
    if (surface) {
      // Only the glyph's position is rounded; x and y keep their fractions, so rounding errors do
      // not add up along the line.
      const TPointT<int> pen(TextRound(x) + device.mX, TextRound(y) + device.mY);
      TGlyphPlacement place;
      if (orientation == 0) {
        place = TextUprightPlacement(pen, glyph);
      } else {
        const int advance = TextRound(glyph.mAdvanceX + mRequest.mExtraHorizontalSpacing);
        place.mOrientation = orientation;
        place.mRows = glyph.mRows;
        place.mColumns = glyph.mColumns;
        if (orientation == 1) {
          // Measured back from the far side of the line, since the glyph's top points right. With
          // a line height of 20, mTop 4 and 10 rows, the origin is pen + 6, the box starts at pen
          // + 7, and row 0 lies at pen + 16.
          place.mOrigin = {pen.mX + int(FaceLineHeight()) - glyph.mTop - glyph.mRows, pen.mY + glyph.mLeft};
          place.mBox = TRectT<int>(place.mOrigin.mX + 1, place.mOrigin.mY, glyph.mRows, glyph.mColumns);
        } else if (orientation == 2) {
          // Mirrored within its advance: with advance 10, 6 columns and mLeft 1, the origin is pen
          // + 3, so column 0 lands at pen + 9 and column 5 at pen + 4, where the box starts.
          place.mOrigin = {pen.mX + advance - glyph.mColumns - glyph.mLeft, pen.mY + glyph.mTop};
          place.mBox = TRectT<int>(place.mOrigin.mX + 1, place.mOrigin.mY, glyph.mColumns, glyph.mRows);
        } else {
          // The same mirroring as in orientation 2, on the vertical axis, with mTop now measured
          // from the line's left side.
          place.mOrigin = {pen.mX + glyph.mTop, pen.mY + advance - glyph.mColumns - glyph.mLeft};
          place.mBox = TRectT<int>(place.mOrigin.mX, place.mOrigin.mY + 1, glyph.mRows, glyph.mColumns);
        }
      }
      TextDrawGlyph(*pixels, place, glyph);
    }
    along += GlyphAdvance(glyph);
  }
  // The end of the text relative to the position, truncated where the measured widths are rounded
  // up: 20.4 pixels at scale 1.5 give 13 here and 14 from TextWidth.
  return {int((float(outline) + x) / scale), int((float(outline) + y) / scale)};
}

// Upright text in up to two solid colours without blending for grey glyphs: coverage times opacity
// from highThreshold up takes the first colour, from lowThreshold up the second, and anything
// lower leaves the pixel alone. The second colour appears only when lowThreshold is below
// highThreshold.
TPointT<int> TFreetypeFont::DrawTextThresholded(TSurface& target, const TPointT<int>& position, const TString& text,
                                                const TColor& colour, const TColor& secondColour, float lowThreshold,
                                                float highThreshold, float opacity) {
  auto* surface = dynamic_cast<TPixelCopySurface*>(&target);
  const double scale = TextScaleOf(target.ScaleRatio());
  const TPointT<int> device = UnscaleByRatio(position, target.ScaleRatio());
  const char16_t* units = text.Chars();
  const int length = TextLength(text);
  // The channel mean decides the table here, not the HSV value.
  const float* table = float((colour.mRed + colour.mGreen + colour.mBlue) / 3) / 255.0f > 0.3f
                           ? LightTextCoverageTable()
                           : DarkTextCoverageTable();
  float x = 0.0f;
  float y = 0.0f;
  for (int i = 0; i < length; ++i) {
    const char16_t character = units[i];
    if (character == kTextLineFeed) {
      x = 0.0f;
      y += FaceLineHeight() + mRequest.mExtraVerticalSpacing;
      continue;
    }
    if (character == kTextTab) {
      x += 2.0f * GlyphAdvance(CachedGlyph(kTextSpace, 0));
      continue;
    }
    const TCachedGlyph& glyph = CachedGlyph(character, 0);
    if (i > 0) {
      x += Kerning(units[i - 1], character, 0, glyph.mFace);
    }
    if (surface) {
      const TGlyphPlacement place = TextUprightPlacement({TextRound(x) + device.mX, TextRound(y) + device.mY}, glyph);
      if (glyph.mPixelMode != FT_PIXEL_MODE_GRAY) {
        // A glyph without grey levels has nothing to compare with the thresholds and is drawn in
        // the first colour at the opacity. Mask mode 0 keeps the alpha mask out of it, so the
        // limit passed last plays no part.
        TGlyphPixels pixels(*surface, colour, opacity, 0, opacity);
        TextDrawGlyph(pixels, place, glyph);
      } else if (place.mBox.Intersects(surface->PixelClip())) {
        const uint32_t first = surface->NativeFromColor(colour);
        const uint32_t second = surface->NativeFromColor(secondColour);
        // The stores below make no clip test of their own; this span is what keeps them inside.
        const TGlyphSpan span = TextVisibleSpan(place, surface->PixelClip(), glyph.mRows, glyph.mColumns);
        for (int row = span.mFirstRow; row < span.mEndRow; ++row) {
          const uint8_t* line = glyph.mPixels.data() + size_t(row) * size_t(glyph.mPitch);
          for (int column = span.mFirstColumn; column < span.mEndColumn; ++column) {
            // The opacity counts before the comparison: coverage 0.8 at opacity 0.5 is 0.4, which
            // thresholds of 0.3 and 0.6 turn into the second colour. Unlike in TextDrawGlyph, zero
            // bytes are not skipped but compared as well.
            const float a = opacity * TextGreyCoverage(table, line[column], glyph.mGreyLevels);
            const TPointT<int> point = place.PixelAt(row, column);
            if (a >= highThreshold) {
              surface->SetNativePixelAt(point, first);
            } else if (a >= lowThreshold) {
              surface->SetNativePixelAt(point, second);
            }
          }
        }
      }
    }
    x += GlyphAdvance(glyph);
  }
  return {int(x / scale), int(y / scale)};
}
