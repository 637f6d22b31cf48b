#pragma once

// The toolkit's drawing routines: text in a rectangle with an alignment (multi-line, turned by
// quarter turns, with a halo or an underline), the brightness adjustment that derives lighter
// and darker shades of a theme colour, rounded outlines, raised and sunken bevels, gradient
// fills, rounded shapes whose corners follow a corner type, a lamp box and the filled ring
// segment of knobs. They keep no state; the theme's numbers (contrast, bevel amounts, texture
// set) come from the instance's TSkinColors.
//
// Alignment: 0 left (2 units inset), 1 right (2 units inset), 2 centred. Corner types: 0 all
// corners slightly rounded, 1 all rounded, 2 the left end, 3 the right end, 4 the top end,
// 5 the bottom end, any other none. The bevels, gradients and bevel lines draw in device
// pixels, one physical pixel wide at any scale. Clip and scale are put back on every way out,
// exceptions of fonts included (they pass on to the caller).
//
//   DrawTextInRect(surface, {10, 10, 80, 18}, TString(u"Volume"), 2, colours->mBody_Font.Value(), 0);
//   DrawRaisedBevel(surface, buttonRect, colours->mButton_Back.Value());
//
// GUI thread only.

#include "app/graphics/surface/DrawnPixelsCache.h"
#include "base/values/Color.h"
#include "base/values/Point.h"
#include "base/values/Rect.h"

class TBitmap;
class TFont;
class TString;
class TSurface;
class TTexture;

enum TTextAlignment : int {
  kTextAlignLeft = 0,
  kTextAlignRight = 1,
  kTextAlignCentre = 2,
};

// The decorations of DrawDecoratedTextInRect; any other mode draws the text alone.
enum TTextDecoration : int {
  kTextUnderline = 0,
  kTextHalo = 1,
  kTextPlain = -1,
};

// The skin's standard brightness factors.
inline constexpr float kBrightnessLighter = 1.4f;
inline constexpr float kBrightnessDarker = 0.71428573f;
inline constexpr float kBrightnessSunken = 0.6060606f;
inline constexpr float kBrightnessOutline = 0.33333334f;

// The colour with its HSV value v (above 1e-4) taken to v · factor^(e − 1), e = contrast +
// 1.65 limited to 0.2..3, then clamped: at contrast 0 a factor above 1 lightens, at −2 it darkens.
TColor AdjustBrightness(const TColor& colour, float factor);

// The surface's scale n / d; the largest int when d is 0.
float SurfaceScale(const TSurface& surface);
// w · colour + (1 − w) · other.
TColor BlendedColor(const TColor& colour, const TColor& other, float weight);
// The rectangle moved in by the inset on every side.
TRectT<int> InsetRect(const TRectT<int>& rect, int inset);

// ---- text
// Nothing for an empty text or a rectangle outside the clip. The text is centred vertically
// (a text taller than the rectangle is cut evenly at both ends); right and centred texts place
// every line on its own, a left-aligned text goes to the font in one piece.
void DrawTextInRect(TSurface& surface, const TRectT<int>& rect, const TString& text, int alignment,
                    const TColor& colour, int fontRole);
void DrawTextInRectWithFont(TSurface& surface, const TRectT<int>& rect, const TString& text, int alignment,
                            const TColor& colour, TFont& font);
// Halo: the glyph outlines in the decoration colour, as wide as the scale rounded (device
// pixels), under the text. Underline: a line in the decoration colour under each line.
void DrawDecoratedTextInRect(TSurface& surface, const TRectT<int>& rect, const TString& text, int alignment,
                             int mode, const TColor& colour, const TColor& decorationColour, TFont& font);
void DrawTextWithShadow(TSurface& surface, const TRectT<int>& rect, const TString& text, int alignment,
                        const TColor& colour, const TColor& haloColour, int fontRole);
// Orientation in quarter turns: 0 upright, 1 reading downwards, 2 mirrored, 3 reading upwards.
void DrawRotatedTextInRect(TSurface& surface, const TRectT<int>& rect, const TString& text, int alignment,
                           const TColor& colour, int orientation, TFont& font);
void DrawVerticalTextInRect(TSurface& surface, const TRectT<int>& rect, const TString& text, int alignment,
                            const TColor& colour, int fontRole);
// For turned text the underline is a side line along the text.
void DrawDecoratedRotatedTextInRect(TSurface& surface, const TRectT<int>& rect, const TString& text, int alignment,
                                    int mode, const TColor& colour, const TColor& decorationColour, int orientation,
                                    TFont& font);
// Centred, reading upwards, with a halo, in font role 0.
void DrawVerticalTextWithHalo(TSurface& surface, const TRectT<int>& rect, const TString& text, const TColor& colour,
                              const TColor& haloColour);
// An icon (when given; recoloured with the two icon colours when it is recolourable) 4 units
// from the left, or centred without text, then the text shortened with dots to the room beside
// it. (DrawingRoutinesImages.cpp: built with the skin bitmaps, textures and text fitting.)
void DrawIconAndText(TSurface& surface, const TRectT<int>& rect, const TColor& iconColour, const TColor& textColour,
                     const TColor& secondIconColour, TBitmap* bitmap, const TString& text, int alignment,
                     int fontRole);

// ---- outlines, bevels and gradients
// One-pixel (and two-pixel) rounded outlines, the radius in pixels.
void StrokeRoundedRect(TSurface& surface, const TRectT<int>& rect, const TColor& colour, float opacity, float radius);
void StrokeRoundedRectThick(TSurface& surface, const TRectT<int>& rect, const TColor& colour, float opacity,
                            float radius);
// Light top and left edges, dark bottom and right ones, by the body bevel amount; a bevel
// amount of 1 or less gives a plain frame in the colour (sunken: in the colour at 1/1.65).
void DrawRaisedBevel(TSurface& surface, const TRectT<int>& rect, const TColor& colour);
void DrawSunkenBevel(TSurface& surface, const TRectT<int>& rect, const TColor& colour);
// The inner light (highlight) or dark (shade) lines that stand in for textures: drawn only
// while the texture set is "None".
void DrawBevelHighlight(TSurface& surface, const TRectT<int>& rect, const TColor& colour, int cornerType);
void DrawBevelShade(TSurface& surface, const TRectT<int>& rect, const TColor& colour, int cornerType);
// Rows shading from the colour towards colour / factor at the middle and back, then an outline.
void FillTubeGradient(TSurface& surface, const TRectT<int>& rect, const TColor& colour, float factor, float opacity);
// Columns shading from colour / factor at the left towards the colour, then an outline.
void FillHorizontalGradient(TSurface& surface, const TRectT<int>& rect, const TColor& colour, float factor,
                            float opacity);

// ---- corner types
// The corner radii of a corner type in pixels (at the surface's scale), in the order
// top-left, top-right, bottom-left, bottom-right.
struct TCornerRadii {
  float mTopLeft = 0.0f;
  float mTopRight = 0.0f;
  float mBottomLeft = 0.0f;
  float mBottomRight = 0.0f;
};
TCornerRadii CornerRadiiOf(const TSurface& surface, int cornerType);
// The texture fills the rectangle clipped to the corner type's rounded shape.
void DrawTextureWithCorners(TSurface& surface, const TRectT<int>& rect, TTexture& texture, int cornerType);
void StrokeRoundedRectWithCorners(TSurface& surface, const TRectT<int>& rect, const TColor& colour, int cornerType);

// ---- lamps and knobs
// The rectangle in Main_Back, then above an opacity of 0.01 the lamp with its frame and two
// light rows.
void DrawLedBox(TSurface& surface, const TRectT<int>& rect, const TColor& lampColour, const TColor& frameColour,
                float opacity);
// The ring between outerRadius − thickness and outerRadius from the fraction start to end of
// the full circle (0 straight down, clockwise on screen) in steps of 1 / segments, filled and
// outlined; a segment of at most one step is a single radial tick.
void FillArcRing(TSurface& surface, const TPointT<float>& centre, float outerRadius, float thickness, int segments,
                 float start, float end, const TColor& colour);

// ---- kept drawings
// The process's cache of drawn pixels (TDrawnPixelsCache) for the skin's controls and the
// views' small looks drawn again and again alike, and what each of their keys holds besides the
// routine's own inputs: the theme and its numbers (contrast, bevel amounts, texture set), the
// skin, and the fonts with their build count. A texture counts with its tint and file, a
// bitmap with its image, colour key and recolouring, a font with its file, size and style;
// AddBitmapState is false for a bitmap that its owner draws into, which no key can stand for.
// It keeps a look from its second drawing on.
TDrawnPixelsCache& SkinDrawnPixels();
void AddLookState(TDrawnPixelsKey& key);
void AddTextureState(TDrawnPixelsKey& key, const TTexture& texture);
bool AddBitmapState(TDrawnPixelsKey& key, TBitmap* bitmap);
void AddFontState(TDrawnPixelsKey& key, const TFont& font);
// The drawing over the rectangle through SkinDrawnPixels: copied when kept for the key and the
// pixels below, else drawn (and kept when its look was drawn before).
template <class TDraw>
void DrawKept(TSurface& surface, const TRectT<int>& rect, TDrawnPixelsKey& key, const TDraw& draw,
              bool usable = true) {
  TDrawnPixelsCache::TScope kept(SkinDrawnPixels(), surface, rect, key, usable);
  if (kept.Replayed()) {
    return;
  }
  draw();
  kept.Keep();
}
