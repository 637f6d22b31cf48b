/*
 * Turns a style number into a painted background with an optional caption. Drawing picks the skin
 * routine for the style and then, where the style takes one, puts the caption on top in colours
 * read from the current theme. The opaque test groups the same numbers by the shape they cover.
 * These switches are separate, so a new or renumbered style has to be entered in each of them.
 */
#include "gui/skin/BackgroundStyles.h"

#include "app/graphics/surface/Surface.h"
#include "base/text/String.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"

namespace {

struct TBackgroundColours {
  TColor mCaption;
  TColor mBack;
  // Stays true for styles that name just two colours below, so their captions fade when disabled;
  // 19 and 29 set it to false.
  bool mHasDisabledForm = true;
};

// Pairs the caption colour with the background it stands on, which is needed to fade it. The
// caption argument matters for style 29 alone, where it selects a colour from the theme.
TBackgroundColours BackgroundColoursOf(int style, const TBackgroundCaption& caption) {
  const TSkinColors& theme = *TSkinColors::Instance();
  const TColor mainFont = theme.mMain_Font.Value();
  const TColor mainBack = theme.mMain_Back.Value();
  const TColor bodyFont = theme.mBody_Font.Value();
  const TColor bodyBack = theme.mBody_Back.Value();
  const TColor strongFont = theme.mStrong_Body_Font.Value();
  switch (style) {
    case 1:
    case 2:
    case 24:
    case 25:
    case 26:
      return {mainFont, mainBack};
    case 16:
    case 17:
    case 18:
    case 22:
    case 28:
      return {strongFont, bodyBack};
    // This caption is already at half strength against the body, so it is not faded further when
    // disabled.
    case 19: {
      TColor half = bodyFont;
      half.Blend(bodyBack, 0.5f);
      return {half, bodyBack, false};
    }
    case 20:
    case 21:
      return {theme.mValueBox_Font.Value(), theme.mValueBox_Back.Value()};
    case 29:
      return {theme.ColorAt(caption.mColorGroup, caption.mColorIndex).Value(), bodyBack, false};
    default:
      // Numbers in range without a case use the body colours; numbers out of range, such as -1,
      // fall back to the main colours.
      if (style >= 0 && style < kBackgroundStyleCount) {
        return {bodyFont, bodyBack};
      }
      return {mainFont, mainBack};
  }
}

}  // namespace

TColor BackgroundStyleCaptionColor(int style, const TBackgroundCaption& caption) {
  const TBackgroundColours colours = BackgroundColoursOf(style, caption);
  if (caption.mEnabled || !colours.mHasDisabledForm) {
    return colours.mCaption;
  }
  TColor faded = colours.mCaption;
  // Mixing in the style's own background keeps a disabled caption in tune with the box behind it,
  // whatever the theme.
  faded.Blend(colours.mBack, 0.35f);
  return faded;
}

bool BackgroundStyleDrawsCaption(int style) {
  return style >= 1 && style < kBackgroundStyleCount && style != kBackgroundStyleValueField &&
         style != kBackgroundStyleCentreLine;
}

// Answers with the hit test of the shape that the style draws. Neighbouring styles share one: 15
// is drawn by a routine of its own but tested as a panel, and 19 is tested as a control bar.
bool BackgroundStyleCoversOpaque(TSkin& skin, int style, const TRectT<int>& rect, const TRectT<int>& probe) {
  switch (style) {
    case 1:
      return skin.HitFlatBox(rect, probe);
    case 2:
      return skin.HitRoundedBox(rect, probe);
    case 3:
    case 4:
    case 5:
      return skin.HitBodyBox(rect, probe);
    case 6:
    case 7:
    case 8:
      return skin.HitInnerBodyBox(rect, probe);
    case 9:
    case 10:
    case 11:
      return skin.HitBevelBox(rect, probe);
    case 12:
    case 13:
    case 14:
    case 15:
      return skin.HitPanelBox(rect, probe);
    case 16:
    case 17:
    case 18:
    case 19:
      return skin.HitControlBarBox(rect, probe);
    case 20:
      return skin.HitValueField(rect, probe);
    case 21:
      return skin.HitValueBox(rect, probe);
    default:
      // The line styles 22, 24 and 25 end here, as they leave most of the rect unpainted; so do 23
      // and unknown numbers.
      return false;
  }
}

void DrawBackgroundStyle(TSkin& skin, TSurface& surface, const TRectT<int>& rect, int style, const TString& text,
                         const TBackgroundCaption& caption) {
  // The boxes get an empty text, because the caption is drawn once at the end in the style's own
  // colour; passing the text here would draw it twice.
  const TString none;
  const int align = caption.mAlignment;
  const int role = caption.mFontRole;
  switch (style) {
    case 1:
      skin.DrawFlatBox(surface, rect, none, align, role);
      break;
    case 2:
      skin.DrawRoundedBox(surface, rect, none, align, role);
      break;
    case 3:
    case 4:
    case 5:
      // The subtraction gives the variant within the group: 3, 4 and 5 become 0, 1 and 2. The
      // groups below count from their own first style in the same way.
      skin.DrawBodyBox(surface, rect, style - 3, none, align, role);
      break;
    case 6:
    case 7:
    case 8:
      skin.DrawInnerBodyBox(surface, rect, style - 6, none, align, role);
      break;
    case 9:
    case 10:
    case 11:
      skin.DrawSunkenBox(surface, rect, style - 9, none, align, role);
      break;
    case 12:
    case 13:
    case 14:
      skin.DrawPanelBox(surface, rect, style - 12, none, align, role);
      break;
    case 15:
      skin.DrawDarkBox(surface, rect, none, align, role);
      break;
    case 16:
    case 17:
    case 18:
      skin.DrawControlBarBox(surface, rect, style - 16, none, align, role);
      break;
    case 19:
      skin.DrawBodyHeaderBox(surface, rect, TSkin::kVariantNormal, none, align, role);
      break;
    case 20:
      // The one routine that is given the real text, along with the enabled state.
      skin.DrawValueField(surface, rect, rect, text, align, role, caption.mEnabled);
      break;
    case 21:
      skin.DrawValueBox(surface, rect, none, align);
      break;
    case 22: {
      const TColor line = TSkinColors::Instance()->mBody_Back.Value() * 0.75f;
      // The line runs along the longer side through the middle. A rect at (10, 40) of 100 x 20
      // gets a horizontal line at y = 50; a square one gets a vertical line.
      if (rect.mWidth > rect.mHeight) {
        surface.DrawHorizontalLine({rect.mX, rect.mY + rect.mHeight / 2}, rect.mWidth, line, 1.0f);
      } else {
        surface.DrawVerticalLine({rect.mX + rect.mWidth / 2, rect.mY}, rect.mHeight, line, 1.0f);
      }
      break;
    }
    case 23:
      surface.FillRect(rect, skin.DarkBodyColor(), 1.0f);
      break;
    case 24:
      surface.DrawHorizontalLine({rect.mX, rect.mY + 1}, rect.mWidth, skin.LineColor(), 1.0f);
      break;
    case 25:
      // The last row inside the rect: y = 40 with height 20 gives 59, while 60 would already lie
      // outside.
      surface.DrawHorizontalLine({rect.mX, rect.mY + rect.mHeight - 1}, rect.mWidth, skin.LineColor(), 1.0f);
      break;
    // Styles without a case paint no background, but may still get their caption below.
    default:
      break;
  }
  if (BackgroundStyleDrawsCaption(style)) {
    DrawTextInRect(surface, rect, text, align, BackgroundStyleCaptionColor(style, caption), role);
  }
}
