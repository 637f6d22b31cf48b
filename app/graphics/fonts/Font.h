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
};
