#pragma once

// The background styles 0 to 29 by which background views choose their look: the skin
// operation each draws, and the colour of the caption the view draws over it.
//
//   DrawBackgroundStyle(*TSkin::Current(), surface, rect, kBackgroundStyleBody, caption,
//                       {kTextAlignCentre, fontRole, enabled});
//
// Styles 1 to 19, 21 and 23 to 29 draw the background without caption, then the caption over
// the whole rectangle in the style's caption colour; style 20 lets the value field draw the
// caption; styles 0, 22 and numbers above 29 draw no caption. A disabled caption is 35 % of
// the caption colour over the style's back colour (styles 19 and 29 have no disabled form).
// The view's own bitmap is the view's to draw, after this.
//
// GUI thread only.

#include "base/values/Color.h"
#include "base/values/Rect.h"

class TSkin;
class TString;
class TSurface;

enum TBackgroundStyle : int {
  kBackgroundStyleNone = 0,
  kBackgroundStyleFlat = 1,
  kBackgroundStyleRounded = 2,
  kBackgroundStyleBody = 3,  // 3, 4, 5: variants 0, 1, 2
  kBackgroundStyleInnerBody = 6,
  kBackgroundStyleSunken = 9,
  kBackgroundStylePanel = 12,
  kBackgroundStyleDark = 15,
  kBackgroundStyleControlBar = 16,
  kBackgroundStyleBodyHeader = 19,
  kBackgroundStyleValueField = 20,
  kBackgroundStyleValueBox = 21,
  kBackgroundStyleCentreLine = 22,
  kBackgroundStyleDarkFill = 23,
  kBackgroundStyleTopLine = 24,
  kBackgroundStyleBottomLine = 25,
  kBackgroundStyleMainText = 26,
  kBackgroundStyleBodyText = 27,
  kBackgroundStyleStrongText = 28,
  kBackgroundStyleThemeColorText = 29,
};
inline constexpr int kBackgroundStyleCount = 30;

// How the view draws its caption.
struct TBackgroundCaption {
  int mAlignment = 0;
  int mFontRole = 0;
  bool mEnabled = true;
  // Style 29: the theme colour of this group and index.
  int mColorGroup = 0;
  int mColorIndex = 0;
};

// The caption colour of the style (its disabled form when not enabled).
TColor BackgroundStyleCaptionColor(int style, const TBackgroundCaption& caption);
// True for the styles whose caption the view draws over the background.
bool BackgroundStyleDrawsCaption(int style);
// True when the style's background drawn in the rectangle paints every pixel of the probe
// opaquely (the skin's inner area of the look).
bool BackgroundStyleCoversOpaque(TSkin& skin, int style, const TRectT<int>& rect, const TRectT<int>& probe);
// The style's background, then its caption.
void DrawBackgroundStyle(TSkin& skin, TSurface& surface, const TRectT<int>& rect, int style, const TString& text,
                         const TBackgroundCaption& caption);
