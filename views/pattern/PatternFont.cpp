/*
 * Renders the characters of the pattern editor into one offscreen atlas, with a column per glyph
 * and a row per colour set, so that drawing a character is a copy of one cell. The atlas is built
 * at the first draw, dropped when the master font changes and built again at the next draw, with
 * the sizes of the new font. The normal rows come first and the taller ones below them; painting
 * and copying compute the same row positions, so they have to change together. Colours come from
 * the skin through one mapping per row kind, which the background fills use too.
 */
#include "views/pattern/PatternFont.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/Surface.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/SkinColors.h"
#include "views/pattern/PatternMasterFont.h"

#include <algorithm>
#include <cmath>

namespace {

// The position of a character is its glyph number, so the order has to agree with GlyphIndex:
// digits are 0 to 9 and 'A' to 'Z' 10 to 35. Glyphs with their own case in PaintRow never read
// their character; it only keeps the later ones in place.
constexpr char16_t kGlyphCharacters[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ.-#  OFF!";
constexpr float kOverlayOpacity = 0.5f;

// The colours of one row before blending: mBack is not what is seen when there is an overlay.
// VisibleBackground gives the visible colour.
struct TSetColours {
  TColor mText;
  TColor mBack;
  bool mHasOverlay = false;
  TColor mOverlay;
};

// Falls back to the built-in default colours while there is no skin object, so callers always get
// a colour.
TColor SkinColour(int group, int index) {
  const TSkinColors* colours = TSkinColors::Instance();
  return colours ? colours->ColorAt(group, index).Value() : TSkinColors::DefaultColorAt(group, index);
}

// Pattern group indexes (SkinColors.h).
enum : int {
  // The gaps between the numbers are in use: SetColours adds to the two font indexes and so
  // reaches 2 to 9 and 12 to 19.
  kDefaultBack = 0,
  kDefaultFont = 1,
  kHighlightedBack = 10,
  kHighlightedFont = 11,
  kPlayPositionBack = 20,
  kPlayPositionFont = 21,
  kCenterBarBack = 22,
  kCenterBarFont = 23,
  kCenterBarBackStandBy = 24,
  kCenterBarFontStandBy = 25,
  kSelection = 26,
  kStandBySelection = 27,
};
// Main group indexes.
enum : int {
  kMainBack = 0,
  kSelectionBack = 12,
  kSelectionFont = 13,
  kStandBySelectionBack = 14,
  kStandBySelectionFont = 15,
};

TColor Pattern(int index) { return SkinColour(TSkinColors::kGroupPattern, index); }
TColor Main(int index) { return SkinColour(TSkinColors::kGroupMain, index); }

// 0.6 of the main background and 0.4 of the colour, each channel clamped to 255.
TColor Dimmed(const TColor& colour) {
  const TColor main = Main(kMainBack) * 0.6f;
  const TColor part = colour * 0.4f;
  return TColor(std::min(255, main.mRed + part.mRed), std::min(255, main.mGreen + part.mGreen),
                std::min(255, main.mBlue + part.mBlue));
}

TSetColours PlainSet(int fontIndex, int backIndex) { return {Pattern(fontIndex), Pattern(backIndex), false, {}}; }

// Works on a copy of the base set, so a selected set differs from its base in the overlay alone.
TSetColours WithOverlay(TSetColours colours, int overlayIndex) {
  colours.mHasOverlay = true;
  colours.mOverlay = Pattern(overlayIndex);
  return colours;
}

// Sets 1 to 8 are the coloured variants of set 0, and 10 to 17 those of the highlighted set 9: set
// 12 takes font index 11 + 12 - 9 = 14. From 18 on come the selected, dimmed and play position
// sets. A number out of range is clamped to the nearest set.
TSetColours SetColours(int set) {
  set = std::clamp(set, 0, TPatternFont::kSetCount - 1);
  if (set == 0) {
    return PlainSet(kDefaultFont, kDefaultBack);
  }
  if (set <= 8) {
    return PlainSet(kDefaultFont + set, kDefaultBack);
  }
  if (set == 9) {
    return PlainSet(kHighlightedFont, kHighlightedBack);
  }
  if (set <= 17) {
    return PlainSet(kHighlightedFont + set - 9, kHighlightedBack);
  }
  switch (set) {
    // The selected sets are built from their base by a call back into this function, so a change
    // to set 0, 9 or 24 carries over to them.
    case 18: return WithOverlay(SetColours(0), kSelection);
    case 19: return WithOverlay(SetColours(9), kSelection);
    case 20: return WithOverlay(SetColours(0), kStandBySelection);
    case 21: return WithOverlay(SetColours(9), kStandBySelection);
    case 22: return {Dimmed(Pattern(kDefaultFont)), Dimmed(Pattern(kDefaultBack)), false, {}};
    case 23: return {Dimmed(Pattern(kHighlightedFont)), Dimmed(Pattern(kHighlightedBack)), false, {}};
    case 24: return PlainSet(kPlayPositionFont, kPlayPositionBack);
    case 25: return WithOverlay(SetColours(24), kSelection);
    default: return WithOverlay(SetColours(24), kStandBySelection);
  }
}

TSetColours TallSetColours(int set) {
  switch (std::clamp(set, 0, TPatternFont::kTallSetCount - 1)) {
    case 0: return PlainSet(kCenterBarFont, kCenterBarBack);
    case 1: return PlainSet(kCenterBarFontStandBy, kCenterBarBackStandBy);
    case 2: return WithOverlay(TallSetColours(0), kSelection);
    case 3: return WithOverlay(TallSetColours(1), kStandBySelection);
    case 4: return {Main(kSelectionFont), Main(kSelectionBack), false, {}};
    default: return {Main(kStandBySelectionFont), Main(kStandBySelectionBack), false, {}};
  }
}

void Overlay(TSurface& atlas, int y, int height, const TColor& overlay) {
  const int width = atlas.Size().mX;
  for (int row = y; row < y + height; ++row) {
    for (int x = 0; x < width; ++x) {
      TColor colour = atlas.GetPixel({x, row});
      colour.Blend(overlay, kOverlayOpacity);
      atlas.SetPixel({x, row}, colour, 1.0f);
    }
  }
}

// Has to use the same blend and opacity as Overlay, or a fill would differ in colour from the
// empty part of a cell.
TColor VisibleBackground(const TSetColours& colours) {
  TColor back = colours.mBack;
  if (colours.mHasOverlay) {
    back.Blend(colours.mOverlay, kOverlayOpacity);
  }
  return back;
}

}  // namespace

TPatternFont::TPatternFont(const TPtr<TPatternMasterFont>& master) : mMaster(master) {
  mMaster->Changed().AddDidChangeNotifier<&TPatternFont::FollowMasterFont>(this);
}

// Undoes the registration of the constructor; without it the master font would notify a destroyed
// object.
TPatternFont::~TPatternFont() { mMaster->Changed().RemoveDidChangeNotifier<&TPatternFont::FollowMasterFont>(this); }

// Hexadecimal digits map to their own value, 'F' to 15, so a number's digit can serve directly as
// a glyph. Characters other than digits and capitals give glyph 0, which shows as "0".
int TPatternFont::GlyphIndex(char16_t character) {
  if (character >= u'0' && character <= u'9') {
    return character - u'0';
  }
  if (character >= u'A' && character <= u'Z') {
    return character - u'A' + 10;
  }
  return 0;
}

int TPatternFont::NoteNameGlyph(int note) {
  // A sharp shares the letter of the note below it, and the accidental cell tells them apart: note
  // 61 gives index 1, so 'C' and '#'. The double modulo keeps negative notes in range: -1 becomes
  // 11, 'B'.
  static constexpr char16_t kNames[] = u"CCDDEFFGGAAB";
  return GlyphIndex(kNames[((note % 12) + 12) % 12]);
}

int TPatternFont::NoteAccidentalGlyph(int note) {
  static constexpr bool kSharp[] = {false, true, false, true, false, false, true, false, true, false, true, false};
  return kSharp[((note % 12) + 12) % 12] ? kGlyphSharp : kGlyphMinus;
}

// Follows the numbering of SetColours: kind 2 is set 3, or 12 when highlighted. A kind outside 0
// to 7 gets the plain set of its row.
int TPatternFont::SyntaxSetOf(int kind, bool highlighted) {
  if (kind < 0 || kind > 7) {
    return highlighted ? 9 : 0;
  }
  return highlighted ? kind + 10 : kind + 1;
}

void TPatternFont::FollowMasterFont() {
  // Only drops the atlas. Several changes in a row cost one rebuild, at the next draw.
  mAtlas = nullptr;
}

TSurface& TPatternFont::Atlas() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mAtlas) {
    RenderAtlas();
  }
  return *mAtlas;
}

void TPatternFont::RenderAtlas() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int advance = mMaster->CellAdvance();
  const int height = mMaster->CellHeight();
  // The tall rows are 6 pixels higher and lie below all the normal ones. With a cell height of 12
  // they start at kSetCount * 12 and follow each other every 18 pixels.
  const TPointT<int> size(kGlyphCount * advance, kSetCount * height + kTallSetCount * (height + 6));
  // The surface keeps the callback, so it holds the font weakly: a strong pointer would make font
  // and atlas keep each other alive.
  const TWeakPtr<TPatternFont> self(this);
  mAtlas = TGraphPort::Instance()->CreateOffscreenSurface(size, 0, [self]() {
    if (TPatternFont* font = self.Get()) {
      font->RestoreAtlasContents();
    }
  });
  ++mAtlasBuilds;
  PaintAtlas(*mAtlas);
}

void TPatternFont::RestoreAtlasContents() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mAtlas) {
    const bool wasLocked = mAtlas->IsLocked();
    // An existing lock is used and left in place; only a lock taken here is released here.
    if (wasLocked || mAtlas->Lock()) {
      PaintAtlas(*mAtlas);
      if (!wasLocked) {
        mAtlas->Unlock();
      }
    }
  }
}

void TPatternFont::PaintAtlas(TSurface& atlas) const {
  const int height = mMaster->CellHeight();
  for (int set = 0; set < kSetCount; ++set) {
    const TSetColours colours = SetColours(set);
    PaintRow(atlas, set * height, height, 0, colours.mText, colours.mBack, false);
  }
  for (int set = 0; set < kTallSetCount; ++set) {
    const TSetColours colours = TallSetColours(set);
    // The text shift of 3 is half of the 6 extra pixels, which centres the glyphs in the taller
    // cell.
    PaintRow(atlas, kSetCount * height + set * (height + 6), height + 6, 3, colours.mText, colours.mBack, true);
  }
  // The selection overlays cover the glyphs too, as they would cover drawn text; blended the
  // way BackgroundColour blends, so that a fill beside the copied cells matches them.
  for (int set = 0; set < kSetCount; ++set) {
    const TSetColours colours = SetColours(set);
    if (colours.mHasOverlay) {
      Overlay(atlas, set * height, height, colours.mOverlay);
    }
  }
  for (int set = 0; set < kTallSetCount; ++set) {
    const TSetColours colours = TallSetColours(set);
    if (colours.mHasOverlay) {
      Overlay(atlas, kSetCount * height + set * (height + 6), height + 6, colours.mOverlay);
    }
  }
}

void TPatternFont::PaintRow(TSurface& atlas, int y, int height, int textShift, const TColor& text,
                            const TColor& back, bool tall) const {
  const int advance = mMaster->CellAdvance();
  const int w = mMaster->CharWidth();
  const int h = mMaster->CharHeight();
  const TRectT<int> fullClip = atlas.ClipRect();
  atlas.FillRect({0, y, atlas.Size().mX, height}, back, 1.0f);
  TColor mixed = text;
  // A faded text colour for the marks that stand for empty values, so they recede behind real
  // text.
  mixed.Blend(back, 0.65f);
  TFont* font = mMaster->CurrentFont().Get();
  const int underline = font ? static_cast<int>(std::lround(font->UnderlinePosition())) : 0;
  for (int glyph = 0; glyph < kGlyphCount; ++glyph) {
    const int x = glyph * advance;
    // Clipped to its own cell, since a wide character would otherwise leave pixels that show up
    // when the neighbouring glyph is copied.
    atlas.SetClipRect({x, y, advance, height});
    const int innerX = x + mMaster->CharSpacing() / 2;
    const int innerY = y + mMaster->LineSpacing() / 2 + textShift;
    switch (glyph) {
      case kGlyphPlaceholder:
        // Dots on every second pixel in the middle of the cell: a width of 8 gives offsets 2, 4
        // and 6. The minimum span of 2 ensures at least two dots in a narrow font.
        for (int dot = w / 4; dot <= w / 4 + std::max(2, (w + 1) / 2); dot += 2) {
          atlas.SetPixel({innerX + dot, innerY + h / 2}, mixed, 1.0f);
        }
        break;
      case kGlyphShortDash:
        atlas.DrawHorizontalLine({innerX + w / 3, innerY + h / 2}, std::max(1, w / 3), mixed, 1.0f);
        break;
      case kGlyphLowDash:
        atlas.DrawHorizontalLine({innerX + w / 4, innerY + 6 * h / 8}, std::max(1, w / 3), mixed, 1.0f);
        break;
      case kGlyphBox:
        atlas.FillRect({x + mMaster->CharSpacing() / 2 + 1, y + mMaster->LineSpacing() / 2 + textShift + 1, w - 2,
                        h - 2},
                       tall ? mixed : text, 1.0f);
        break;
      default:
        // Without a font the character cells stay plain background, while the marks drawn above
        // still appear.
        if (font) {
          const char16_t character = kGlyphCharacters[glyph];
          const TString glyphText(&character, 1);
          const int characterAdvance = font->CharWidth(atlas, character);
          // Centres a character narrower than the cell: with a width of 8 and an advance of 5 it
          // moves right by 1.
          font->DrawText(atlas, {innerX + (w - characterAdvance) / 2, innerY - underline}, glyphText, text);
        }
        break;
    }
  }
  atlas.SetClipRect(fullClip);
}

// The row position and height have to come from the same row kind. The glyph is clamped so that
// the source stays inside the atlas.
void TPatternFont::CopyCell(TSurface& target, const TPointT<int>& position, int glyph, int y, int height) {
  const TSurface& atlas = Atlas();
  const int advance = mMaster->CellAdvance();
  target.DeviceBlit(position, atlas, {std::clamp(glyph, 0, kGlyphCount - 1) * advance, y, advance, height}, false);
}

void TPatternFont::DrawGlyph(TSurface& target, const TPointT<int>& position, int glyph, int set) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int height = mMaster->CellHeight();
  CopyCell(target, position, glyph, std::clamp(set, 0, kSetCount - 1) * height, height);
}

void TPatternFont::DrawTallGlyph(TSurface& target, const TPointT<int>& position, int glyph, int set) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int height = mMaster->CellHeight();
  CopyCell(target, position, glyph, kSetCount * height + std::clamp(set, 0, kTallSetCount - 1) * (height + 6),
           height + 6);
}

// Takes the drawing as a parameter so that normal and tall notes share one choice of glyphs.
template <class TDraw>
void TPatternFont::DrawNoteCells(const TPointT<int>& position, int note, TDraw draw) const {
  const int advance = mMaster->CellAdvance();
  int glyphs[3] = {kGlyphPlaceholder, kGlyphPlaceholder, kGlyphPlaceholder};
  // 120 shows "OFF" and 121 leaves the three placeholders. For other notes the octave is used
  // directly as a glyph, as digits are glyphs 0 to 9: note 57 gives 'A', '-' and 4, so "A-4".
  if (note == 120) {
    glyphs[0] = kGlyphOffO;
    glyphs[1] = kGlyphOffF1;
    glyphs[2] = kGlyphOffF2;
  } else if (note != 121) {
    glyphs[0] = NoteNameGlyph(note);
    glyphs[1] = NoteAccidentalGlyph(note);
    glyphs[2] = note / 12;
  }
  for (int cell = 0; cell < 3; ++cell) {
    draw(TPointT<int>(position.mX + cell * advance, position.mY), glyphs[cell]);
  }
}

void TPatternFont::DrawNote(TSurface& target, const TPointT<int>& position, int note, int set) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  DrawNoteCells(position, note, [&](const TPointT<int>& at, int glyph) { DrawGlyph(target, at, glyph, set); });
}

void TPatternFont::DrawTallNote(TSurface& target, const TPointT<int>& position, int note, int set) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  DrawNoteCells(position, note, [&](const TPointT<int>& at, int glyph) { DrawTallGlyph(target, at, glyph, set); });
}

// The colour after the overlay, for areas beside the cells that have to look like the same row.
TColor TPatternFont::BackgroundColour(int set) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return VisibleBackground(SetColours(set));
}

TColor TPatternFont::TallBackgroundColour(int set) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return VisibleBackground(TallSetColours(set));
}

void TPatternFont::FillBackground(TSurface& target, const TPointT<int>& position, int width, int set) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  target.FillRect({position.mX, position.mY, width, mMaster->CellHeight()}, BackgroundColour(set), 1.0f);
}

// The 6 has to equal the extra height of the tall rows in the atlas, or the fill would end above
// or below the cells next to it.
void TPatternFont::FillTallBackground(TSurface& target, const TPointT<int>& position, int width, int set) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  target.FillRect({position.mX, position.mY, width, mMaster->CellHeight() + 6}, TallBackgroundColour(set), 1.0f);
}
