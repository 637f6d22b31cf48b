#pragma once

// TFont: a font that measures and draws text, counted. The graph port hands out the font
// engine's fonts by role:
//
//   0 "Standard"  1 "StandardBig"  2 "Bold"  3 "Italic"  4 "Monospaced"  5 "Code"
//
// Sizes are pixels; a font that scales with the UI answers its unscaled size while it
// rasterises at the UI scale. Its one implementation is TFreetypeFont (FreetypeFont.h).
//
// GUI thread only; a last release elsewhere deletes it on the GUI thread.

#include "base/core/ReferenceCountable.h"
#include "base/text/String.h"
#include "base/values/Color.h"
#include "base/values/Point.h"

class TSurface;

enum TFontRole : int {
  kFontRoleStandard = 0,
  kFontRoleStandardBig = 1,
  kFontRoleBold = 2,
  kFontRoleItalic = 3,
  kFontRoleMonospaced = 4,
  kFontRoleCode = 5,
};
inline constexpr int kFontRoleCount = 6;

// A free description of a font, in pixels.
struct TFontDescription {
  TString mFamilyName;
  TString mPostScriptName;
  float mWidth = 0.0f;
  float mHeight = 0.0f;
  float mExtraHorizontalSpacing = 0.0f;
  float mExtraVerticalSpacing = 0.0f;
  bool mAntiAlias = true;
  bool mBold = false;
  bool mItalic = false;
};

class TFont : public TReferenceCountable {
public:
  ~TFont() override = default;

  // The path given to the face load, as given (relative to the skin, or absolute).
  virtual TString FontFilePath() const = 0;
  virtual bool ScalesWithUiScale() const = 0;
  // The requested size in pixels, before the UI scale.
  virtual float Height() const = 0;
  virtual float Width() const = 0;
  virtual bool IsBold() const = 0;
  virtual bool IsItalic() const = 0;
  // Below the baseline, in pixels.
  virtual float UnderlinePosition() const = 0;
  // Of the current (device) size, in pixels.
  virtual float MaxAdvanceWidth() const = 0;
  virtual float FaceLineHeight() const = 0;
  virtual float ExtraHorizontalSpacing() const = 0;
  virtual float ExtraVerticalSpacing() const = 0;

  // ---- measuring, in logical pixels rounded up: at the surface's scale, or without a surface
  // at the UI scale (fonts that scale with the UI) or 1. A line feed is 0 wide, a tab two spaces.
  virtual int CharWidth(const TSurface& surface, char16_t character) = 0;
  virtual int CharWidth(char16_t character) = 0;
  // The widest line.
  virtual int TextWidth(const TSurface& surface, const TString& text) = 0;
  virtual int TextWidth(const TString& text) = 0;
  // Line height × lines (CR, LF and CR LF break lines).
  virtual int TextHeight(const TSurface& surface, const TString& text) = 0;
  virtual int TextHeight(const TString& text) = 0;
  virtual int LineHeight(const TSurface& surface) = 0;
  virtual int LineHeight() = 0;
  // Below the baseline, at the surface's scale.
  virtual int Descent(const TSurface& surface) = 0;

  // ---- drawing into a software surface at a logical position (the top-left of the first
  // line); each answers the pen's end relative to the position, in logical pixels.
  //
  // Mask modes: 0 blends into the pixels; any other value, when the surface has an alpha mask,
  // writes the colour into the pixels and the coverage into the mask, and 1 accumulates where
  // the mask already holds coverage, up to the alpha limit. Orientations: 0 upright, 1 a
  // quarter turn clockwise (reading downwards), 2 mirrored, 3 a quarter turn counter-clockwise
  // (reading upwards). Outlines are device pixels (glyphs stroked with that radius).
  //
  // Grey pixels at or above the high threshold take the colour, at or above the low one the
  // second colour.
  virtual TPointT<int> DrawTextThresholded(TSurface& surface, const TPointT<int>& position, const TString& text,
                                           const TColor& colour, const TColor& secondColour, float lowThreshold,
                                           float highThreshold, float opacity) = 0;
  virtual TPointT<int> DrawText(TSurface& surface, const TPointT<int>& position, const TString& text,
                                const TColor& colour, float opacity = 1.0f, int maskMode = 0,
                                float alphaLimit = 1.0f) = 0;
  virtual TPointT<int> DrawOutlinedText(TSurface& surface, const TPointT<int>& position, const TString& text,
                                        const TColor& colour, int outline, float opacity = 1.0f, int maskMode = 0,
                                        float alphaLimit = 1.0f) = 0;
  virtual TPointT<int> DrawOrientedText(TSurface& surface, const TPointT<int>& position, const TString& text,
                                        const TColor& colour, int orientation, float opacity = 1.0f,
                                        int maskMode = 0, float alphaLimit = 1.0f) = 0;
  virtual TPointT<int> DrawOrientedOutlinedText(TSurface& surface, const TPointT<int>& position,
                                                const TString& text, const TColor& colour, int outline,
                                                int orientation, float opacity = 1.0f, int maskMode = 0,
                                                float alphaLimit = 1.0f) = 0;
};
