#pragma once

// TFont: a font that measures and draws text, counted. The graph port hands out the font
// engine's fonts by role:
//
//   0 "Standard"  1 "StandardBig"  2 "Bold"  3 "Italic"  4 "Monospaced"  5 "Code"
//
// GUI thread only.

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
};
