#pragma once

// TSkin: the object through which views draw every look that depends on the theme, one per
// plug-in instance, reached through Current at every paint (views never hold it). It owns the
// textures made from the bitmaps of the theme's texture set, tints them with the theme colours
// of TSkinColors, and offers every look as a virtual operation so that a product skin can
// replace single looks.
//
// Textures: 44, in 14 groups of three variants (0 normal, 1 highlighted, 2 dimmed) and two
// single ones (the custom button faces whose tint the drawing code sets before each use).
// Texture sets are folders below the resource folder's "Skin/Textures"; the set "None", or a
// set that lacks any of its twelve bitmaps, gives flat textures everywhere. Bitmaps load on
// first use; a file that exists but does not load throws the reinstall text from that paint.
//
//   TSkin* skin = TSkin::Current();
//   skin->DrawBodyBox(surface, rect, TSkin::kVariantNormal, TString(), kTextAlignLeft, 0);
//   skin->PanelTexture(TSkin::kVariantHighlighted).FillRect(surface, rect);
//
// Lengths: ScaledLength grows half as fast as the interface scale s (length × (s + 1) / 2);
// the radii and line widths of the looks go through CornerRadius and LineWidth, which a
// product skin may change.
//
// The looks of controls (buttons, tabs, scroll bars, sliders, knobs) and of marks, patterns
// and meters keep their place in the operation table between the boxes and the outlines:
//
//   skin->DrawButton(surface, rect, state, cornerType, nullptr, TString(u"Play"), kTextAlignCentre, 0,
//                    false, true);
//   const TColorTable ramp = skin->MeterColorTable(0, meterHeight);  // on resize, not per paint
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/globals/Singleton.h"
#include "base/text/String.h"
#include "base/values/Color.h"
#include "base/values/Point.h"
#include "base/values/Rect.h"
#include "gui/skin/GuiGlobalStorageSlots.h"
#include "gui/skin/SkinTextureSets.h"

#include <array>
#include <vector>

class TBitmap;
class TFont;
class TSurface;
class TTexture;

// The colours of a meter's ramp or a colour-table fill, in order.
using TColorTable = std::vector<TColor>;

class TSkin : public TSingleton<TSkin>, public TSkinTextureSets {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotSkin;

  // The variant of a texture group, and of the looks drawn with it; any other number draws
  // the normal look.
  enum TVariant : int {
    kVariantNormal = 0,
    kVariantHighlighted = 1,
    kVariantDimmed = 2,
  };
  static constexpr int kVariantCount = 3;
  static constexpr int kTextureCount = 44;

  // Registers the skin as the instance's one (and the loader of the current skin's textures
  // with TSkinTextureSets), then loads the textures.
  TSkin();
  ~TSkin() override;

  // The current instance's skin, or null before the toolkit made it.
  static TSkin* Current() { return Instance(); }

  // The texture sets' names and files: TSkinTextureSets.

  // ---- textures
  // Every texture (but the two custom faces) gets the tint of the theme's colours; a texture
  // whose tint did not change keeps its images.
  virtual void UpdateTextureColors();
  // Rebuilds all 44 textures for the theme's texture set (CheckedTextureSet; flat ones for
  // "None" or an incomplete set), then tints them.
  virtual void LoadTextures();
  // The texture of a group's variant (a variant outside 0..2 reads as 0).
  virtual TTexture& BodyTexture(int variant);
  virtual TTexture& InnerBodyTexture(int variant);
  virtual TTexture& PanelTexture(int variant);
  virtual TTexture& ControlBarTexture(int variant);
  virtual TTexture& HorizontalSliderTexture(int variant);
  virtual TTexture& VerticalSliderTexture(int variant);
  virtual TTexture& HorizontalScrollHandleTexture(int variant);
  virtual TTexture& VerticalScrollHandleTexture(int variant);
  virtual TTexture& VerticalScrollTrackTexture(int variant);
  virtual TTexture& HorizontalScrollTrackTexture(int variant);
  virtual TTexture& ButtonTexture(int variant);
  virtual TTexture& PressedButtonTexture(int variant);
  virtual TTexture& CustomButtonTexture();
  virtual TTexture& CustomPressedButtonTexture();
  virtual TTexture& RoundButtonTexture(int variant);
  virtual TTexture& PressedRoundButtonTexture(int variant);

  // ---- text (the drawing routines of the same names)
  virtual void DrawText(TSurface& surface, const TRectT<int>& rect, const TString& text, int alignment,
                        const TColor& colour, TFont& font);
  virtual void DrawDecoratedText(TSurface& surface, const TRectT<int>& rect, const TString& text, int alignment,
                                 int mode, const TColor& colour, const TColor& decorationColour, TFont& font);
  virtual void DrawRotatedText(TSurface& surface, const TRectT<int>& rect, const TString& text, int alignment,
                               const TColor& colour, int orientation, TFont& font);
  virtual void DrawDecoratedRotatedText(TSurface& surface, const TRectT<int>& rect, const TString& text,
                                        int alignment, int mode, const TColor& colour,
                                        const TColor& decorationColour, int orientation, TFont& font);
  // A text cursor 2 units wide, each device row in the grey of the inverted pixel under its
  // left end (mid greys pushed towards black or white), so it shows on any background.
  virtual void DrawCaret(TSurface& surface, const TPointT<int>& point, int length);
  // A zigzag of period 4 and height 3 device pixels from the point over the length.
  virtual void DrawWavyLine(TSurface& surface, const TPointT<int>& point, int length, const TColor& colour);
  virtual void DrawIconAndText(TSurface& surface, const TRectT<int>& rect, const TColor& iconColour,
                               const TColor& textColour, const TColor& secondIconColour, TBitmap* bitmap,
                               const TString& text, int alignment, int fontRole);

  // ---- lengths
  // length × (s + 1) / 2 for the surface's scale s.
  virtual float ScaledLength(float length, const TSurface& surface);
  virtual float UnscaledLength(float length, const TSurface& surface);

  // ---- colours (theme colours by their TSkinColors names)
  virtual TColor AdjustBrightness(const TColor& colour, float factor);
  // Variant 1 lighter (1.4), 2 darker (1 / 1.4), any other the colour.
  virtual TColor VariantColor(const TColor& colour, int variant);
  virtual TColor OutlineColor(const TColor& colour);
  virtual TColor FrameColor(const TColor& colour);
  // Main_Font half-and-half with Body_Back.
  virtual TColor MutedTextColor();
  virtual TColor LineColor();
  virtual TColor DarkBodyColor();

  // ---- boxes and panels. A hit operation answers whether the probe lies entirely inside the
  // box's rectangle shrunk by the look's inset (the area its drawing covers completely).
  // Captions are drawn with the alignment and font role given, and left out where the
  // rectangle is too small for them.
  virtual bool HitFlatBox(const TRectT<int>& rect, const TRectT<int>& probe);
  virtual void DrawFlatBox(TSurface& surface, const TRectT<int>& rect, const TString& caption, int alignment,
                           int fontRole);
  virtual bool HitRoundedBox(const TRectT<int>& rect, const TRectT<int>& probe);
  virtual void DrawRoundedBox(TSurface& surface, const TRectT<int>& rect, const TString& caption, int alignment,
                              int fontRole);
  virtual bool HitBodyBox(const TRectT<int>& rect, const TRectT<int>& probe);
  virtual void DrawBodyBox(TSurface& surface, const TRectT<int>& rect, int variant, const TString& caption,
                           int alignment, int fontRole);
  virtual bool HitInnerBodyBox(const TRectT<int>& rect, const TRectT<int>& probe);
  virtual void DrawInnerBodyBox(TSurface& surface, const TRectT<int>& rect, int variant, const TString& caption,
                                int alignment, int fontRole);
  virtual bool HitBevelBox(const TRectT<int>& rect, const TRectT<int>& probe);
  virtual void DrawSunkenBox(TSurface& surface, const TRectT<int>& rect, int variant, const TString& caption,
                             int alignment, int fontRole);
  virtual bool HitPanelBox(const TRectT<int>& rect, const TRectT<int>& probe);
  virtual void DrawPanelBox(TSurface& surface, const TRectT<int>& rect, int variant, const TString& caption,
                            int alignment, int fontRole);
  virtual void DrawRaisedBox(TSurface& surface, const TRectT<int>& rect, int variant, const TString& caption,
                             int alignment, int fontRole);
  virtual void DrawDarkBox(TSurface& surface, const TRectT<int>& rect, const TString& caption, int alignment,
                           int fontRole);
  virtual void DrawFramedPanel(TSurface& surface, const TRectT<int>& rect);
  virtual void DrawHorizontalSeparator(TSurface& surface, const TPointT<int>& point, int length);
  virtual void DrawVerticalSeparator(TSurface& surface, const TPointT<int>& point, int length);
  virtual bool HitControlBarBox(const TRectT<int>& rect, const TRectT<int>& probe);
  virtual void DrawControlBarBox(TSurface& surface, const TRectT<int>& rect, int variant, const TString& caption,
                                 int alignment, int fontRole);
  virtual void DrawBodyHeaderBox(TSurface& surface, const TRectT<int>& rect, int variant, const TString& caption,
                                 int alignment, int fontRole);
  virtual void DrawControlBarWithBottomLine(TSurface& surface, const TRectT<int>& rect);
  virtual void DrawBodyBoxWithBottomLines(TSurface& surface, const TRectT<int>& rect);
  virtual bool HitValueBox(const TRectT<int>& rect, const TRectT<int>& probe);
  virtual void DrawValueBox(TSurface& surface, const TRectT<int>& rect, const TString& caption, int alignment);
  virtual bool HitValueField(const TRectT<int>& rect, const TRectT<int>& probe);
  // Nothing below 3 × 3; the caption only in a text rectangle of at least 3 × 3, faded when
  // not enabled.
  virtual void DrawValueField(TSurface& surface, const TRectT<int>& rect, const TRectT<int>& textRect,
                              const TString& caption, int alignment, int fontRole, bool enabled);
  virtual void DrawCompactValueField(TSurface& surface, const TRectT<int>& rect, const TRectT<int>& textRect,
                                     const TString& caption, int alignment, bool enabled);
  virtual void DrawSelectionBox(TSurface& surface, const TRectT<int>& rect, const TString& caption, int alignment,
                                float opacity);
  // The selection of a list without the keyboard focus.
  virtual void DrawStandBySelectionBox(TSurface& surface, const TRectT<int>& rect, const TString& caption,
                                       int alignment, float opacity);
  // The fill and frame at the opacity, the caption opaque.
  virtual void DrawColoredRoundBox(TSurface& surface, const TRectT<int>& rect, const TColor& backColour,
                                   const TColor& captionColour, const TString& caption, int alignment,
                                   float opacity);

  // ---- marks (SkinMarks.cpp). Frames, stripes, colour tables and markers draw in device
  // pixels, so that their dots stay one physical pixel fine at any scale.
  // Squares of c × c device pixels (c the integer scale): every square along the first and
  // last 4c positions of a side, every 2c in between; the inside filled at opacity 0.2.
  virtual void DrawMarqueeFrame(TSurface& surface, const TRectT<int>& rect);
  virtual void DrawMarqueeFrameInColor(TSurface& surface, const TRectT<int>& rect, const TColor& colour);
  // The marquee's squares without the fill, the end squares of each side at half opacity.
  virtual void DrawDashedFrame(TSurface& surface, const TRectT<int>& rect, const TColor& colour);
  // Two device pixels wide, dots of two on and two off, solid over the first and last four.
  virtual void DrawDottedFrame(TSurface& surface, const TRectT<int>& rect, const TColor& colour);
  // The outline pixel by pixel, each pixel in the grey (black or white) that contrasts with
  // the pixel under it, blended half with it: visible on any background.
  virtual void DrawContrastFrame(TSurface& surface, const TRectT<int>& rect);
  // The four handle squares: top-left, bottom-right, top-right, bottom-left; their side
  // follows the smaller side of the rectangle.
  virtual std::array<TRectT<int>, 4> CornerHandleRects(const TRectT<int>& rect);
  virtual void DrawSelectionCorners(TSurface& surface, const TRectT<int>& rect, float opacity);
  // Four L-shaped marks pointing into the rectangle, sized like the handles.
  virtual void DrawCornerMarks(TSurface& surface, const TRectT<int>& rect, const TColor& colour, float opacity);

  virtual void DrawTooltipBox(TSurface& surface, const TRectT<int>& rect, const TString& caption, int alignment);

  // ---- controls (SkinControls.cpp). Button states: 1 up, 2 up and highlighted, 0 down,
  // 3 down and highlighted; any other draws like 0. Corner types as in DrawingRoutines.h.
  // A mode of 1 draws a slider or knob bipolar (its value bar grows from the middle).
  virtual void DrawRadioItem(TSurface& surface, const TRectT<int>& rect, const TString& caption, bool selected,
                             bool enabled);
  // Inset by 1 on every side; nothing under 3 wide or high.
  virtual void DrawButton(TSurface& surface, const TRectT<int>& rect, int state, int cornerType, TBitmap* bitmap,
                          const TString& caption, int alignment, int fontRole, bool highlight, bool enabled);
  virtual void DrawRoundButton(TSurface& surface, const TRectT<int>& rect, int state, TBitmap* bitmap,
                               const TString& caption, int alignment, int fontRole, bool highlight, bool enabled);
  // Up states in the caller's colours (the custom button texture tinted with the face).
  virtual void DrawColoredButton(TSurface& surface, const TRectT<int>& rect, int state, int cornerType,
                                 const TColor& captionColour, const TColor& faceColour, TBitmap* bitmap,
                                 const TString& caption, int alignment, int fontRole, bool enabled);
  // The button over the whole rectangle, corner type 0, no highlight.
  virtual void DrawPlainButton(TSurface& surface, const TRectT<int>& rect, int state, TBitmap* bitmap,
                               const TString& caption, int alignment, int fontRole, bool enabled);
  // Edge 0 hangs below a bar (bottom corners rounded), edge 1 stands on one (top corners).
  virtual void DrawTab(TSurface& surface, const TRectT<int>& rect, int state, int edge, TBitmap* bitmap,
                       const TString& caption, int alignment, int fontRole, bool enabled);
  // Rows shading from the pixel above the rectangle to the one below (or the other way round
  // without the direction flag).
  virtual void BlendIntoNeighbors(TSurface& surface, const TRectT<int>& rect, bool direction);
  virtual void DrawHorizontalScrollHandle(TSurface& surface, const TRectT<int>& rect, bool highlighted);
  virtual void DrawVerticalScrollHandle(TSurface& surface, const TRectT<int>& rect, bool highlighted);
  virtual void DrawHorizontalScrollTrack(TSurface& surface, const TRectT<int>& rect, bool highlighted);
  virtual void DrawVerticalScrollTrack(TSurface& surface, const TRectT<int>& rect, bool highlighted);
  // Positions in pixels along the width (from the left) or up the height (from the bottom).
  virtual void DrawHorizontalSlider(TSurface& surface, const TRectT<int>& rect, int position, bool highlighted,
                                    bool enabled, int mode);
  // Its thumb keeps the enabled look.
  virtual void DrawVerticalSlider(TSurface& surface, const TRectT<int>& rect, int position, bool highlighted,
                                  bool enabled);
  // Compact sliders: the thumb as thick as the control.
  virtual void DrawHorizontalMiniSlider(TSurface& surface, const TRectT<int>& rect, int position, bool highlighted,
                                        bool enabled, int mode);
  virtual void DrawVerticalMiniSlider(TSurface& surface, const TRectT<int>& rect, int position, bool highlighted,
                                      bool enabled, int mode);
  virtual void Reserved() {}
  virtual void DrawFader(TSurface& surface, const TRectT<int>& rect, int position, bool highlighted, bool enabled);
  // The value 0..1 as a ring clockwise from straight down.
  virtual void DrawKnob(TSurface& surface, const TRectT<int>& rect, float value, bool highlighted, bool enabled,
                        int mode);

  // ---- patterns, meters and lamps (SkinMarks.cpp)
  // Columns (rows) in two blends of Body_Back and Main_Back, the stripe as wide as the scale,
  // counted from the surface's edge so that neighbouring areas line up.
  virtual void FillVerticalStripes(TSurface& surface, const TRectT<int>& rect);
  virtual void FillVerticalStripesLight(TSurface& surface, const TRectT<int>& rect);
  // Each device column in its entry (the last entry for the columns beyond).
  virtual void FillColorTableColumns(TSurface& surface, const TRectT<int>& rect, const TColorTable& table);
  // A bar 2 device pixels wide just left of the point.
  virtual void DrawVerticalInsertMarker(TSurface& surface, const TPointT<int>& point, int length,
                                        const TColor& colour);
  virtual void FillHorizontalStripes(TSurface& surface, const TRectT<int>& rect);
  virtual void FillHorizontalStripesLight(TSurface& surface, const TRectT<int>& rect);
  // Each device row in its entry counted from the bottom (the last entry for the rows above).
  virtual void FillColorTableRows(TSurface& surface, const TRectT<int>& rect, const TColorTable& table);
  // A bar 2 device pixels high just above the point.
  virtual void DrawHorizontalInsertMarker(TSurface& surface, const TPointT<int>& point, int length,
                                          const TColor& colour);
  // The colour ramp of a level meter: kind 0 low to high, 1 flat brightening at the top, 2 into
  // the clip colour. It allocates: meters build it when their size or the theme changes.
  virtual TColorTable MeterColorTable(int kind, int count);
  // Lamps; at an opacity of 0.01 or less only the Main_Back box (the lamp is off).
  virtual void DrawGreenLed(TSurface& surface, const TRectT<int>& rect, float opacity);
  virtual void DrawRedLed(TSurface& surface, const TRectT<int>& rect, float opacity);
  virtual void DrawLed(TSurface& surface, const TRectT<int>& rect, const TColor& lampColour,
                       const TColor& frameColour);
  virtual void DrawRaisedBevel(TSurface& surface, const TRectT<int>& rect, const TColor& colour);
  virtual void DrawSunkenBevel(TSurface& surface, const TRectT<int>& rect, const TColor& colour);

  // ---- outlines
  // A 1-pixel (and 2-pixel) rounded outline at full opacity, the radius in pixels.
  virtual void StrokeRoundedRect(TSurface& surface, const TRectT<int>& rect, const TColor& colour, float radius);
  virtual void StrokeRoundedRectThick(TSurface& surface, const TRectT<int>& rect, const TColor& colour,
                                      float radius);
  // A filled rounded rectangle in the skin's small corner radius (CornerRadius(2)), outlined in
  // its one-unit line width (LineWidth(1)): switches and frames drawn in colours of their own.
  void FillRoundedFrame(TSurface& surface, const TRectT<int>& rect, const TColor& fill, const TColor& outline);
  // DrawRoundedFrame for views that outline themselves in a colour of their own.
  void StrokeRoundedFrame(TSurface& surface, const TRectT<int>& rect, const TColor& colour) {
    DrawRoundedFrame(surface, rect, colour);
  }
  // Two device pixels wide with softened corners; nothing when no edge meets the clip.
  virtual void DrawFocusFrame(TSurface& surface, const TRectT<int>& rect, const TColor& colour);
  // The one-pixel border of the rectangle half-blended with the inverted grey of each pixel.
  virtual void DrawInvertedFrame(TSurface& surface, const TRectT<int>& rect);
  virtual void FillTubeGradient(TSurface& surface, const TRectT<int>& rect, const TColor& colour, float factor);
  virtual void FillHorizontalGradient(TSurface& surface, const TRectT<int>& rect, const TColor& colour,
                                      float factor);

  // ---- looks of the value widgets (SkinValueLooks.cpp)
  // A row of a chooser: a selected row is filled with Selected_Button_Back and its text drawn in
  // Selected_Button_Font, another one shows its text in Body_Font on what lies behind; disabled
  // texts are blended 0.35 of the way towards the row's background. The text is left aligned
  // in font role 0.
  virtual void DrawChooserEntry(TSurface& surface, const TRectT<int>& rect, const TString& text, bool selected,
                                bool enabled);
  // A rounded highlight over a target: filled with the back colour and outlined with the frame
  // colour (the line width in UI units, 2 or more the thick outline), both at the opacity.
  virtual void DrawHighlightFrame(TSurface& surface, const TRectT<int>& rect, const TColor& back,
                                  const TColor& frame, float lineWidth, float opacity);

protected:
  // The measures and shades the looks are built from; a product skin changes a look by
  // changing these, the rest stays.
  // The radius of a rounded look from its base radius: ScaledLength.
  virtual float CornerRadius(float base, const TSurface& surface);
  // The width of an outline: UnscaledLength.
  virtual float LineWidth(float width, const TSurface& surface);
  // The colour made lighter or darker by the factor: AdjustBrightness.
  virtual TColor ShadeColor(const TColor& colour, float factor);
  // A variant's shade of the colour: VariantColor.
  virtual TColor StateColor(const TColor& colour, int state);
  // The frame of a shape filled in the colour: FrameColor.
  virtual TColor FrameColorOf(const TColor& colour);
  // The outline of the rounded box: LineColor.
  virtual TColor PanelFrameColor();
  // The frames and lines of body boxes: DarkBodyColor.
  virtual TColor BodyFrameColor();
  // A rounded frame of LineWidth(1) with the radius CornerRadius(2).
  virtual void DrawRoundedFrame(TSurface& surface, const TRectT<int>& rect, const TColor& colour);

  // A rounded outline of the width (2 or more: the thick one), the radius in pixels.
  void StrokeRoundedOutline(TSurface& surface, const TRectT<int>& rect, const TColor& colour, float radius,
                            float width);
  // A caption in the rectangle shrunk by the inset when the rectangle is at least minimum
  // wide and high (a minimum of 0 draws it always).
  static void DrawCaption(TSurface& surface, const TRectT<int>& rect, const TString& caption, int alignment,
                          const TColor& colour, int fontRole, int inset, int minimum);
  // The probe inside the rectangle shrunk by the inset.
  static bool HitInside(const TRectT<int>& rect, const TRectT<int>& probe, int inset);

private:
  TTexture& TextureAt(int index, int variant);

  std::array<TPtr<TTexture>, kTextureCount> mTextures;
};
