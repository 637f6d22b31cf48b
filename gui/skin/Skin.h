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
// and meters keep their place in the operation table between the boxes and the outlines.
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/Singleton.h"
#include "base/text/String.h"
#include "base/values/Color.h"
#include "base/values/Point.h"
#include "base/values/Rect.h"
#include "gui/GuiGlobalStorageSlots.h"

#include <array>

class TBitmap;
class TFont;
class TSurface;
class TTexture;

class TSkin : public TSingleton<TSkin> {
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

  // Registers the skin as the instance's one, then loads the textures.
  TSkin();
  ~TSkin() override;

  // The current instance's skin, or null before the toolkit made it.
  static TSkin* Current() { return Instance(); }

  // The file of a texture set: the set's folder's file with ".bmp" replaced by "Win.bmp" when
  // that exists, else the file itself (whether it exists or not).
  static TString TexturePath(const TString& textureSet, const TString& fileName);
  // True for "None"; otherwise true only when all twelve bitmaps of a set exist in its folder.
  static bool IsTextureSetComplete(const TString& textureSet);

  // ---- textures
  // Every texture (but the two custom faces) gets the tint of the theme's colours; a texture
  // whose tint did not change keeps its images.
  virtual void UpdateTextureColors();
  // Rebuilds all 44 textures for the theme's texture set (flat ones for "None" or an
  // incomplete set), then tints them.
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
  virtual void DrawTooltipBox(TSurface& surface, const TRectT<int>& rect, const TString& caption, int alignment);

  // ---- controls. State: 1 up, 2 up and highlighted, 0 down, 3 down and highlighted (any
  // other draws as 0). Corner type: which corners are rounded (DrawingRoutines.h). Not
  // enabled: the dimmed texture and a softer caption.
  // Inset by 1; nothing under 3 × 3.
  virtual void DrawButton(TSurface& surface, const TRectT<int>& rect, int state, int cornerType,
                          TBitmap* bitmap, const TString& caption, int alignment, int fontRole,
                          bool highlight, bool enabled);
  virtual void DrawRoundButton(TSurface& surface, const TRectT<int>& rect, int state, TBitmap* bitmap,
                               const TString& caption, int alignment, int fontRole, bool highlight,
                               bool enabled);
  // The up states in the caller's face and caption colours.
  virtual void DrawColoredButton(TSurface& surface, const TRectT<int>& rect, int state, int cornerType,
                                 const TColor& captionColour, const TColor& faceColour, TBitmap* bitmap,
                                 const TString& caption, int alignment, int fontRole, bool enabled);
  // The button look over the whole rectangle, all corners rounded, no highlight.
  virtual void DrawPlainButton(TSurface& surface, const TRectT<int>& rect, int state, TBitmap* bitmap,
                               const TString& caption, int alignment, int fontRole, bool enabled);
  // Edge 0: a tab below its content (overlapping it by 1), edge 1 above it.
  virtual void DrawTab(TSurface& surface, const TRectT<int>& rect, int state, int edge, TBitmap* bitmap,
                       const TString& caption, int alignment, int fontRole, bool enabled);

  // ---- (the marks, patterns and meters have their place here)
  virtual void Reserved() {}

  // ---- outlines
  // A 1-pixel (and 2-pixel) rounded outline at full opacity, the radius in pixels.
  virtual void StrokeRoundedRect(TSurface& surface, const TRectT<int>& rect, const TColor& colour, float radius);
  virtual void StrokeRoundedRectThick(TSurface& surface, const TRectT<int>& rect, const TColor& colour,
                                      float radius);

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
