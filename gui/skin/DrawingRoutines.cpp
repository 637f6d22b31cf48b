/*
 * Draws text, bevels, gradients, rounded outlines, lamps and ring segments onto a TSurface, in
 * shades derived from the caller's colours and the theme. Text routines that take a font role look
 * the font up through TGraphPort, then join those given a font in DrawTextLayout, which clips,
 * centres and passes the pieces to DrawDecoratedLine. Bevels and gradients switch the surface to
 * device pixels under a restorer, so a scale they need is read before the switch. Theme numbers
 * have fixed defaults while TSkinColors has no instance. What outlives a call is the per-thread
 * table of shades in AdjustBrightness.
 */
#include "gui/skin/DrawingRoutines.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/Surface.h"
#include "app/graphics/surface/SurfaceRestorers.h"
#include "base/text/String.h"
#include "gui/skin/SkinColors.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// ---- the theme's numbers, with the defaults while no theme exists

float DrawingContrast() {
  // Contrast 0 gives AdjustBrightness the exponent 1.65, so shades still differ from their colour
  // before a theme exists.
  const TSkinColors* colours = TSkinColors::Instance();
  return colours ? colours->mContrastAdjustment.Value() : 0.0f;
}

// The default 1.25 becomes a strength of log10(1.25) · 1.5 + 1, about 1.145, so the edges stay
// visible without a theme.
float DrawingBodyBevel() {
  const TSkinColors* colours = TSkinColors::Instance();
  return colours ? colours->mBodyBevalAmount.Value() : 1.25f;
}

// Kept apart from the body amount: this one feeds the inner bevel lines and the lamp box, the body
// one the raised and sunken frames.
float DrawingButtonBevel() {
  const TSkinColors* colours = TSkinColors::Instance();
  return colours ? colours->mButtonBevalAmount.Value() : 1.25f;
}

// True without a theme as well, so the bevel lines that stand in for textures are drawn then too.
bool DrawingWithoutTextures() {
  const TSkinColors* colours = TSkinColors::Instance();
  return !colours || colours->mTextureSet.Value() == TString(u"None");
}

TColor DrawingMainBack() {
  const TSkinColors* colours = TSkinColors::Instance();
  return colours ? colours->mMain_Back.Value() : TSkinColors::DefaultMainBack();
}

int DrawingRoundedScale(const TSurface& surface) {
  const float scale = SurfaceScale(surface);
  // The test comes before the rounding because float(INT_MAX) is 2147483648, one more than an int
  // holds; SurfaceScale returns just that for a zero denominator. A scale of 1.5 rounds to 2.
  return scale >= float(INT_MAX) ? INT_MAX : int(std::lround(scale));
}

// The bevel strength k = log10(amount) · 1.5 + 1.
float DrawingBevelStrength(float amount) { return std::log10(amount) * 1.5f + 1.0f; }

// ---- text

int DrawingLineOffset(int alignment, int width, int textWidth) {
  // In a width of 80 a text 30 wide starts at 48 (right), 25 (centred) or 2 (left). A text wider
  // than the room gives a negative offset when centred, and the clip then cuts it at both ends.
  // For turned text the caller passes the height as the width.
  switch (alignment) {
    case kTextAlignRight:
      return width - textWidth - 2;
    case kTextAlignCentre:
      return (width - textWidth) / 2;
    default:
      return 2;
  }
}

// Null while there is no port; DrawTextOfRole tests the result before it draws.
TPtr<TFont> DrawingFontOfRole(int fontRole) {
  TGraphPort* port = TGraphPort::Instance();
  return port ? port->Font(fontRole) : TPtr<TFont>();
}

// One line (or the whole left-aligned text) at its position, with its decoration; `line` is
// the line's number for the underline.
void DrawDecoratedLine(TSurface& surface, TFont& font, const TPointT<int>& position, const TString& text, int mode,
                       const TColor& colour, const TColor& decorationColour, int orientation, int underlineY,
                       int sideLineX) {
  // The halo goes down first, at the same position, so that the text drawn next covers its inner
  // part and leaves the rim.
  if (mode == kTextHalo) {
    font.DrawOrientedOutlinedText(surface, position, text, decorationColour, DrawingRoundedScale(surface),
                                  orientation);
  }
  font.DrawOrientedText(surface, position, text, colour, orientation);
  if (mode != kTextUnderline) {
    return;
  }
  // The width is measured just for the underline, so plain and halo text save the call.
  const int length = font.TextWidth(surface, text);
  // Orientations 1 and 3 both take a line going down from the text's upper end; 0 and 2 take a
  // horizontal one. The caller passes 0 for the coordinate that its orientation does not use.
  if (orientation == 1 || orientation == 3) {
    surface.DrawVerticalLine({sideLineX, position.mY}, length, decorationColour, 1.0f);
  } else {
    surface.DrawHorizontalLine({position.mX, underlineY}, length, decorationColour, 1.0f);
  }
}

// Common end of the text routines. It centres the block across the reading direction, then places
// it along that direction by alignment: in one piece for left, line by line for right and centred.
// An alignment other than right or centred counts as left, and an orientation other than 1 or 3 is
// laid out as upright.
void DrawTextLayout(TSurface& surface, const TRectT<int>& rect, const TString& text, int alignment, int mode,
                    const TColor& colour, const TColor& decorationColour, int orientation, TFont& font) {
  if (text.IsEmpty()) {
    return;
  }
  // Made before the clip is narrowed, so the caller's clip returns on the early exit below and
  // when a font call throws.
  TSurfaceClipRectRestorer restorer(surface);
  surface.IntersectClipRect(rect);
  // Leaves before the text is measured, which spares the font work for captions outside the area
  // being painted.
  if (surface.ClipRect().IsEmpty()) {
    return;
  }
  const int lineHeight = font.LineHeight(surface);
  const int textHeight = font.TextHeight(surface, text);
  // Stays 0 outside underline mode, where the line positions computed from it are passed on but
  // not drawn.
  const int descent = mode == kTextUnderline ? font.Descent(surface) : 0;
  const bool turned = orientation == 1 || orientation == 3;
  if (!turned) {
    // Negative when the text is taller than the rectangle: 30 in 18 gives −6, so 6 units are cut
    // at the top and 6 at the bottom.
    const int top = (rect.mHeight - textHeight) / 2;
    if (alignment != kTextAlignRight && alignment != kTextAlignCentre) {
      DrawDecoratedLine(surface, font, {rect.mX + 2, rect.mY + top}, text, mode, colour, decorationColour,
                        orientation, rect.mY + lineHeight - descent + 1 + top, 0);
      return;
    }
    // The lines differ in width, so each needs its own offset, while the vertical step is the
    // common line height.
    const TStringDeque lines = text.SplitLines();
    for (int i = 0; i < int(lines.size()); ++i) {
      const TString& line = lines[size_t(i)];
      const TPointT<int> position(rect.mX + DrawingLineOffset(alignment, rect.mWidth, font.TextWidth(surface, line)),
                                  rect.mY + i * lineHeight + top);
      DrawDecoratedLine(surface, font, position, line, mode, colour, decorationColour, orientation,
                        rect.mY + (i + 1) * lineHeight - descent + 1 + top, 0);
    }
    return;
  }
  // Turned a quarter: width and height swap roles.
  const int left = (rect.mWidth - textHeight) / 2;
  // The upright underline position turned on its side. With a line height of 14 and a descent of 3
  // the upright line lies 12 below the top of its text line; here it lies 12 to the left of the
  // text's x.
  const int sideLine = rect.mX + left + descent - lineHeight - 1;
  if (alignment != kTextAlignRight && alignment != kTextAlignCentre) {
    DrawDecoratedLine(surface, font, {rect.mX + left, rect.mY + 2}, text, mode, colour, decorationColour,
                      orientation, 0, sideLine);
    return;
  }
  const TStringDeque lines = text.SplitLines();
  // Further lines go to the left by one line height, for orientation 1 as for 3, and the side line
  // moves with them. The offset along the text counts from the top edge whichever way the text
  // reads.
  for (int i = 0; i < int(lines.size()); ++i) {
    const TString& line = lines[size_t(i)];
    const TPointT<int> position(rect.mX + left - i * lineHeight,
                                rect.mY + DrawingLineOffset(alignment, rect.mHeight, font.TextWidth(surface, line)));
    DrawDecoratedLine(surface, font, position, line, mode, colour, decorationColour, orientation, 0,
                      sideLine - i * lineHeight);
  }
}

// ---- device-pixel shapes

// The outline of the gradients: a rounded frame in the outline shade.
void DrawGradientOutline(TSurface& surface, const TRectT<int>& deviceRect, const TColor& colour, float scale,
                         float opacity) {
  // Grows at three quarters of the scale's pace: 1.5 pixels at scale 1, 2.25 at scale 2. The scale
  // comes in as a parameter because the surface is already in device pixels here.
  const float radius = (scale + 1.0f) * 0.75f;
  surface.DrawRoundRect(deviceRect, AdjustBrightness(colour, kBrightnessOutline), opacity, 1.0f, radius, radius,
                        radius, radius);
}

// A gradient in device pixels: `fill` paints the inside of a rectangle more than 2 pixels
// wide and high, the outline goes round it; nothing when it lies outside the clip.
template <class TFill>
void DrawGradientFill(TSurface& surface, const TRectT<int>& rect, const TColor& colour, float opacity, TFill fill) {
  // Read before ResetScale, since the outline's radius depends on the scale that the call takes
  // away.
  const float scale = SurfaceScale(surface);
  TSurfaceScaleAndClipRestorer restorer(surface);
  TRectT<int> device = rect;
  // Turns the rectangle into device pixels together with the surface, so the clip test below
  // compares like with like.
  surface.ResetScale(&device);
  if (!device.Intersects(surface.ClipRect())) {
    return;
  }
  // Fills rely on this limit: FillTubeGradient divides by the height less 2, which would be 0 for
  // a height of 2. Smaller rectangles get the outline alone.
  if (device.mWidth > 2 && device.mHeight > 2) {
    fill(device);
  }
  // Comes after the fill, because a fill may run under the edge, as the columns of
  // FillHorizontalGradient do.
  DrawGradientOutline(surface, device, colour, scale, opacity);
}

// Draws one line along the top and one down the left, both from one pixel inside the corner,
// leaving the outer pixel to a frame. They are shortened at their far ends to stay out of rounded
// corners; the starting point is the same for every corner type.
void DrawBevelLines(TSurface& surface, const TRectT<int>& rect, const TColor& lineColour, int cornerType) {
  const float scale = SurfaceScale(surface);
  TSurfaceScaleAndClipRestorer restorer(surface);
  TRectT<int> device = rect;
  surface.ResetScale(&device);
  int rowLength = device.mWidth - 2;
  int columnLength = device.mHeight - 2;
  // The large radius of CornerRadiiOf cut to whole pixels: 3 at scale 1, 4 at scale 2. A width of
  // 20 with corner type 1 at scale 1 gives a row of 18 − 2 = 16 pixels.
  const int corner = int((scale + 1.0f) * 3.0f * 0.5f);
  if (cornerType == 1 || cornerType == 2 || cornerType == 4) {
    rowLength -= corner - 1;
    columnLength -= corner - 1;
  } else if (cornerType == 3) {
    // With the right end rounded just the row runs into a round corner; with the bottom end
    // rounded, just the column does.
    rowLength -= corner - 1;
  } else if (cornerType == 5) {
    columnLength -= corner - 1;
  }
  surface.DrawHorizontalLine({device.mX + 1, device.mY + 1}, rowLength, lineColour, 1.0f);
  surface.DrawVerticalLine({device.mX + 1, device.mY + 1}, columnLength, lineColour, 1.0f);
}

// Drops the fractions, so a gradient's channel moves on when its running sum passes the next whole
// number.
TColor DrawingColorFromChannels(const float channels[3]) {
  return TColor(int(channels[0]), int(channels[1]), int(channels[2]));
}

// Nothing for an empty text or a role without a font.
void DrawTextOfRole(TSurface& surface, const TRectT<int>& rect, const TString& text, int alignment, int mode,
                    const TColor& colour, const TColor& decorationColour, int orientation, int fontRole) {
  if (text.IsEmpty()) {
    return;
  }
  if (const TPtr<TFont> font = DrawingFontOfRole(fontRole)) {
    DrawTextLayout(surface, rect, text, alignment, mode, colour, decorationColour, orientation, *font);
  }
}

}  // namespace

float SurfaceScale(const TSurface& surface) {
  const TRatio ratio = surface.ScaleRatio();
  if (ratio.mDenominator == 0) {
    return float(INT_MAX);
  }
  return float(ratio.mNumerator) / float(ratio.mDenominator);
}

// Blend changes its object, so it works on a copy and the caller's colour stays as it is.
TColor BlendedColor(const TColor& colour, const TColor& other, float weight) {
  TColor blended = colour;
  blended.Blend(other, weight);
  return blended;
}

// The size has no lower limit: a width of 10 with an inset of 6 becomes −2. A negative inset
// enlarges the rectangle.
TRectT<int> InsetRect(const TRectT<int>& rect, int inset) {
  return {rect.mX + inset, rect.mY + inset, rect.mWidth - 2 * inset, rect.mHeight - 2 * inset};
}

TColor AdjustBrightness(const TColor& colour, float factor) {
  // At contrast 0 the factor 1.4 raises the value by 1.4^0.65, about 1.24, and the outline factor
  // 1/3 takes it to about 0.49. At contrast −0.65 the exponent is 1 and the colour keeps its
  // value; below that the factors work the other way round.
  const float exponent = std::clamp(DrawingContrast() + 1.65f, 0.2f, 3.0f);
  // The shades made last, each in the slot its colour and factor pick: a paint asks for the
  // same few shades of its theme's colours for every control it draws, and each costs a round
  // trip through HSV and two powers. The transform is a function of the three alone.
  struct TShade {
    TColor mColour;
    // Factor and exponent are held as bit patterns, so a slot matches on exact equality and a tiny
    // contrast change counts as a new shade.
    uint32_t mFactor = 0;
    uint32_t mExponent = 0;
    TColor mShade;
    // Tells an unused slot from one filled for a colour and numbers equal to the initial ones.
    bool mHeld = false;
  };
  // One entry per slot, without probing: two shades that fall on the same slot replace each other,
  // which costs time but not correctness.
  constexpr size_t kShades = 32;
  // On the heap: a plug-in's thread-local storage comes from the loader's small static block.
  thread_local std::unique_ptr<std::array<TShade, kShades>> made;
  // Allocates on a thread's first call; later calls on that thread reuse the table.
  if (!made) {
    made = std::make_unique<std::array<TShade, kShades>>();
  }
  std::array<TShade, kShades>& shades = *made;
  const uint32_t factorBits = std::bit_cast<uint32_t>(factor);
  const uint32_t exponentBits = std::bit_cast<uint32_t>(exponent);
  // The exponent is left out of the mix but is part of the match, so after a contrast change a
  // shade finds its old slot, fails the test and overwrites it. The products wrap, as unsigned
  // arithmetic defines.
  const uint32_t mixed = (uint32_t(colour.mRed) * 0x9E3779B1u) ^ (uint32_t(colour.mGreen) * 0x85EBCA77u) ^
                         (uint32_t(colour.mBlue) * 0xC2B2AE3Du) ^ (factorBits * 0x27D4EB2Fu);
  // The shift brings high bits down, because the remainder by 32 looks at the low five alone, and
  // a factor such as 2.0 has zeros there.
  TShade& shade = shades[(mixed ^ mixed >> 15) % kShades];
  if (shade.mHeld && shade.mColour == colour && shade.mFactor == factorBits && shade.mExponent == exponentBits) {
    return shade.mShade;
  }
  TColor adjusted = colour;
  AdjustColorBrightness(adjusted, factor, exponent);
  shade = {colour, factorBits, exponentBits, adjusted, true};
  return adjusted;
}

// ---- text

void DrawTextInRect(TSurface& surface, const TRectT<int>& rect, const TString& text, int alignment,
                    const TColor& colour, int fontRole) {
  // Plain mode does not use the decoration colour; the text colour just fills the parameter.
  DrawTextOfRole(surface, rect, text, alignment, kTextPlain, colour, colour, 0, fontRole);
}

void DrawTextInRectWithFont(TSurface& surface, const TRectT<int>& rect, const TString& text, int alignment,
                            const TColor& colour, TFont& font) {
  DrawTextLayout(surface, rect, text, alignment, kTextPlain, colour, colour, 0, font);
}

void DrawDecoratedTextInRect(TSurface& surface, const TRectT<int>& rect, const TString& text, int alignment,
                             int mode, const TColor& colour, const TColor& decorationColour, TFont& font) {
  DrawTextLayout(surface, rect, text, alignment, mode, colour, decorationColour, 0, font);
}

// The shadow is a halo round the glyphs, without any offset to one side.
void DrawTextWithShadow(TSurface& surface, const TRectT<int>& rect, const TString& text, int alignment,
                        const TColor& colour, const TColor& haloColour, int fontRole) {
  DrawTextOfRole(surface, rect, text, alignment, kTextHalo, colour, haloColour, 0, fontRole);
}

void DrawRotatedTextInRect(TSurface& surface, const TRectT<int>& rect, const TString& text, int alignment,
                           const TColor& colour, int orientation, TFont& font) {
  DrawTextLayout(surface, rect, text, alignment, kTextPlain, colour, colour, orientation, font);
}

void DrawVerticalTextInRect(TSurface& surface, const TRectT<int>& rect, const TString& text, int alignment,
                            const TColor& colour, int fontRole) {
  DrawTextOfRole(surface, rect, text, alignment, kTextPlain, colour, colour, 3, fontRole);
}

void DrawDecoratedRotatedTextInRect(TSurface& surface, const TRectT<int>& rect, const TString& text, int alignment,
                                    int mode, const TColor& colour, const TColor& decorationColour, int orientation,
                                    TFont& font) {
  DrawTextLayout(surface, rect, text, alignment, mode, colour, decorationColour, orientation, font);
}

void DrawVerticalTextWithHalo(TSurface& surface, const TRectT<int>& rect, const TString& text, const TColor& colour,
                              const TColor& haloColour) {
  DrawTextOfRole(surface, rect, text, kTextAlignCentre, kTextHalo, colour, haloColour, 3, kFontRoleStandard);
}

// ---- outlines, bevels and gradients

void StrokeRoundedRect(TSurface& surface, const TRectT<int>& rect, const TColor& colour, float opacity,
                       float radius) {
  // Unlike the bevels this keeps the surface's scale, so the rectangle is in the surface's own
  // units.
  surface.DrawRoundRect(rect, colour, opacity, 1.0f, radius, radius, radius, radius);
}

void StrokeRoundedRectThick(TSurface& surface, const TRectT<int>& rect, const TColor& colour, float opacity,
                            float radius) {
  surface.DrawRoundRect(rect, colour, opacity, 2.0f, radius, radius, radius, radius);
}

void DrawRaisedBevel(TSurface& surface, const TRectT<int>& rect, const TColor& colour) {
  const float strength = DrawingBevelStrength(DrawingBodyBevel());
  TSurfaceScaleAndClipRestorer restorer(surface);
  TRectT<int> device = rect;
  surface.ResetScale(&device);
  // Written as a negated comparison so that a NaN strength, from the logarithm of a negative
  // amount, also ends in the plain frame. The limit is met by amounts up to about 1.008, where the
  // two shades would hardly differ.
  if (!(strength > 1.005f)) {
    surface.DrawRect(device, colour, 1.0f);
    return;
  }
  const TColor light = colour * strength;
  const TColor dark = colour / strength;
  // The last column inside the rectangle: x 10 and width 20 give 29.
  const int right = device.mX + device.mWidth - 1;
  const int bottom = device.mY + device.mHeight - 1;
  surface.DrawHorizontalLine({device.mX, device.mY}, device.mWidth, light, 1.0f);
  surface.DrawHorizontalLine({device.mX, bottom}, device.mWidth, dark, 1.0f);
  // The verticals stop one pixel short, leaving the bottom-left pixel to the dark bottom line. The
  // right line comes last and covers the light top-right pixel, so both corners where light meets
  // dark end up dark.
  surface.DrawVerticalLine({device.mX, device.mY}, device.mHeight - 1, light, 1.0f);
  surface.DrawVerticalLine({right, device.mY}, device.mHeight - 1, dark, 1.0f);
}

void DrawSunkenBevel(TSurface& surface, const TRectT<int>& rect, const TColor& colour) {
  const float strength = DrawingBevelStrength(DrawingBodyBevel());
  // Without a bevel the frame itself has to look recessed, so it is darker than the colour, about
  // 0.72 of its value at contrast 0, where the raised frame uses the colour unchanged.
  const TColor plainFrame = AdjustBrightness(colour, kBrightnessSunken);
  TSurfaceScaleAndClipRestorer restorer(surface);
  TRectT<int> device = rect;
  surface.ResetScale(&device);
  if (!(strength > 1.005f)) {
    surface.DrawRect(device, plainFrame, 1.0f);
    return;
  }
  const TColor dark = colour / strength;
  const TColor light = colour * strength;
  const int right = device.mX + device.mWidth - 1;
  const int bottom = device.mY + device.mHeight - 1;
  // Here the verticals have full height and the horizontals follow, so the shared corners belong
  // to the rows: top right dark, bottom left light.
  surface.DrawVerticalLine({device.mX, device.mY}, device.mHeight, dark, 1.0f);
  surface.DrawVerticalLine({right, device.mY}, device.mHeight, light, 1.0f);
  surface.DrawHorizontalLine({device.mX, device.mY}, device.mWidth, dark, 1.0f);
  surface.DrawHorizontalLine({device.mX, bottom}, device.mWidth, light, 1.0f);
}

void DrawBevelHighlight(TSurface& surface, const TRectT<int>& rect, const TColor& colour, int cornerType) {
  if (!DrawingWithoutTextures()) {
    return;
  }
  const float strength = DrawingBevelStrength(DrawingButtonBevel());
  // The strength is applied twice, so the default amount gives about 1.31 times the colour. There
  // is no threshold as in the frames: an amount of 1 draws lines in the colour itself.
  DrawBevelLines(surface, rect, colour * strength * strength, cornerType);
}

void DrawBevelShade(TSurface& surface, const TRectT<int>& rect, const TColor& colour, int cornerType) {
  if (!DrawingWithoutTextures()) {
    return;
  }
  const float strength = DrawingBevelStrength(DrawingButtonBevel());
  // Covers the same pixels as the highlight, along the top and left, so of two calls for one
  // rectangle and corner type the later one shows.
  DrawBevelLines(surface, rect, colour / strength / strength, cornerType);
}

void FillTubeGradient(TSurface& surface, const TRectT<int>& rect, const TColor& colour, float factor, float opacity) {
  DrawGradientFill(surface, rect, colour, opacity, [&](const TRectT<int>& device) {
    // A factor above 1 makes the middle darker than the edges, one below 1 makes it lighter.
    const TColor end = colour / factor;
    const int rows = device.mHeight - 2;
    const float step[3] = {float(end.mRed - colour.mRed) / float(rows), float(end.mGreen - colour.mGreen) / float(rows),
                           float(end.mBlue - colour.mBlue) / float(rows)};
    float channels[3] = {float(colour.mRed), float(colour.mGreen), float(colour.mBlue)};
    for (int row = 0; row < rows; ++row) {
      surface.DrawHorizontalLine({device.mX + 1, device.mY + 1 + row}, device.mWidth - 2,
                                 DrawingColorFromChannels(channels), opacity);
      // The step is the full difference over all rows but changes sign halfway, so the middle gets
      // half of the way to the end colour. With 10 rows, a channel of 200 and an end of 100 the
      // rows run 200, 190, down to 150 at row 5, then up to 190 at the last.
      const float direction = row < rows / 2 ? 1.0f : -1.0f;
      for (int c = 0; c < 3; ++c) {
        channels[c] += direction * step[c];
      }
    }
  });
}

void FillHorizontalGradient(TSurface& surface, const TRectT<int>& rect, const TColor& colour, float factor,
                            float opacity) {
  DrawGradientFill(surface, rect, colour, opacity, [&](const TRectT<int>& device) {
    const TColor start = colour / factor;
    const float step[3] = {float(colour.mRed - start.mRed) / float(device.mWidth),
                           float(colour.mGreen - start.mGreen) / float(device.mWidth),
                           float(colour.mBlue - start.mBlue) / float(device.mWidth)};
    float channels[3] = {float(start.mRed), float(start.mGreen), float(start.mBlue)};
    // The columns cover the full width and height, edges included. The last one stays a step short
    // of the colour: from 100 to 200 over 100 columns it is drawn at 199.
    for (int column = 0; column < device.mWidth; ++column) {
      surface.DrawVerticalLine({device.mX + column, device.mY}, device.mHeight, DrawingColorFromChannels(channels),
                               opacity);
      for (int c = 0; c < 3; ++c) {
        channels[c] += step[c];
      }
    }
  });
}

// ---- corner types

TCornerRadii CornerRadiiOf(const TSurface& surface, int cornerType) {
  const float scale = SurfaceScale(surface);
  // At scale 1 the radii are 0.5 and 3 pixels, at scale 2 they are 0.75 and 4.5: they grow more
  // slowly than the surface.
  const float small = (scale + 1.0f) * 0.25f;
  const float large = (scale + 1.0f) * 1.5f;
  switch (cornerType) {
    case 0:
      return {small, small, small, small};
    case 1:
      return {large, large, large, large};
    case 2:
      return {large, 0.0f, large, 0.0f};
    case 3:
      return {0.0f, large, 0.0f, large};
    case 4:
      return {large, large, 0.0f, 0.0f};
    case 5:
      return {0.0f, 0.0f, large, large};
    default:
      // The members' initial zeros, which means square corners.
      return {};
  }
}

void StrokeRoundedRectWithCorners(TSurface& surface, const TRectT<int>& rect, const TColor& colour, int cornerType) {
  const TCornerRadii radii = CornerRadiiOf(surface, cornerType);
  surface.DrawRoundRect(rect, colour, 1.0f, 1.0f, radii.mTopLeft, radii.mTopRight, radii.mBottomLeft,
                        radii.mBottomRight);
}

// ---- lamps and knobs

void DrawLedBox(TSurface& surface, const TRectT<int>& rect, const TColor& lampColour, const TColor& frameColour,
                float opacity) {
  // Painted opaque first, so a lamp with partial opacity mixes with the same ground on each
  // drawing instead of adding to its last state.
  surface.FillRect(rect, DrawingMainBack(), 1.0f);
  if (!(opacity > 0.01f)) {
    return;
  }
  const float bevel = DrawingButtonBevel();
  surface.FillRect(rect, lampColour, opacity);
  surface.DrawRect(rect, frameColour, opacity);
  // The light rows follow the frame and lie inside it, the upper one brighter: with the default
  // amount 1.375 and 1.25 times the lamp colour. They use the bevel amount itself, not the
  // logarithmic strength.
  surface.DrawHorizontalLine({rect.mX + 1, rect.mY + 1}, rect.mWidth - 2, lampColour * bevel * 1.1f, opacity);
  surface.DrawHorizontalLine({rect.mX + 2, rect.mY + 2}, rect.mWidth - 4, lampColour * bevel, opacity);
}

void FillArcRing(TSurface& surface, const TPointT<float>& centre, float outerRadius, float thickness, int segments,
                 float start, float end, const TColor& colour) {
  constexpr float kTurn = 6.2831855f;
  const auto pointAt = [&](float fraction, float radius) {
    // The quarter turn puts fraction 0 at 90 degrees, which points down because y grows downwards;
    // 0.25 then lies to the left and 0.5 at the top.
    const float angle = (fraction + 0.25f) * kTurn;
    return TPointT<float>(centre.mX + radius * std::cos(angle), centre.mY + radius * std::sin(angle));
  };
  const float innerRadius = outerRadius - thickness;
  // Both ends snap to whole steps, so the ring grows in jumps of one segment: 40 segments from 0.1
  // to 0.5 run from step 4 to step 20.
  const long first = std::lround(float(segments) * start);
  const long last = std::lround(float(segments) * end);
  // Also catches an end before the start, and a segment count of 0 or less, which the divisions
  // below could not take. The tick stands at the exact start, not at the snapped one.
  if (last - first <= 1 || segments <= 0) {
    surface.DrawPolyline({pointAt(start, innerRadius), pointAt(start, outerRadius)}, colour, 1.0f, 1.0f);
    return;
  }
  std::vector<TPointT<float>> points;
  points.reserve(size_t(2 * (last - first + 1)));
  for (long j = first; j <= last; ++j) {
    points.push_back(pointAt(float(j) / float(segments), outerRadius));
  }
  // The inner edge is walked backwards so that the outline closes into a band instead of crossing
  // itself. Steps 4 to 20 give 17 points on each edge, the 34 reserved above.
  for (long j = last; j >= first; --j) {
    points.push_back(pointAt(float(j) / float(segments), innerRadius));
  }
  surface.FillPolygon(points, colour, 1.0f);
  surface.DrawPolygon(points, AdjustBrightness(colour, kBrightnessOutline), 1.0f, 1.0f);
}
