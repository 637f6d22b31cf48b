// The skin's looks of push buttons, round buttons, coloured buttons, plain buttons and tabs.

#include "app/graphics/surface/Surface.h"
#include "app/graphics/textures/Texture.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"

namespace {

TColor SkinControlsBlend(TColor colour, const TColor& other, float amount) {
  colour.Blend(other, amount);
  return colour;
}

bool SkinControlsIsUp(int state) { return state == 1 || state == 2; }

struct TSkinControlsButtonLook {
  TColor mFace;
  TColor mOutline;
  TColor mCaption;
  TColor mIcon;
  TTexture* mTexture = nullptr;
  bool mUp = true;
};

// The look of the standard button in the state.
TSkinControlsButtonLook SkinControlsStandardLook(TSkin& skin, int state, bool highlight, bool enabled,
                                                 bool hasBitmapAndCaption) {
  const TSkinColors& theme = *TSkinColors::Instance();
  TSkinControlsButtonLook look;
  look.mUp = SkinControlsIsUp(state);
  if (look.mUp) {
    const TColor back = theme.mButton_Back.Value();
    look.mFace = state == 2 ? skin.AdjustBrightness(back, 1.5f) : back;
    look.mOutline = skin.AdjustBrightness(back, 1.0f / 3.0f);
    look.mTexture = &skin.ButtonTexture(enabled ? (state == 2 ? 1 : 0) : 2);
    look.mCaption = highlight ? theme.mButton_Highlight_Font.Value() : theme.mButton_Font.Value();
    look.mIcon = look.mCaption;
    if (highlight && hasBitmapAndCaption) {
      look.mCaption = theme.mButton_Font.Value();
    }
    if (!enabled) {
      look.mCaption = SkinControlsBlend(look.mCaption, look.mFace, 0.35f);
      look.mIcon = SkinControlsBlend(look.mIcon, look.mFace, 0.35f);
    }
  } else {
    const TColor selected = theme.mSelected_Button_Back.Value();
    const TColor face = state == 3 ? skin.AdjustBrightness(selected, 1.5f) : selected;
    look.mFace = face;
    look.mOutline = skin.AdjustBrightness(selected, 1.0f / 3.0f);
    look.mTexture = &skin.PressedButtonTexture(enabled ? (state == 3 ? 1 : 0) : 2);
    look.mCaption = theme.mSelected_Button_Font.Value();
    if (!enabled) {
      look.mFace = SkinControlsBlend(face, theme.mButton_Back.Value(), 0.35f);
      look.mCaption = SkinControlsBlend(theme.mSelected_Button_Font.Value(), face, 0.45f);
    }
    look.mIcon = look.mCaption;
  }
  return look;
}

void SkinControlsDrawLook(TSurface& surface, const TRectT<int>& rect, const TSkinControlsButtonLook& look,
                          int cornerType, TBitmap* bitmap, const TString& caption, int alignment,
                          int fontRole) {
  DrawTextureWithCorners(surface, rect, *look.mTexture, cornerType);
  if (look.mUp) {
    DrawBevelHighlight(surface, rect, look.mFace, cornerType);
  } else {
    DrawBevelShade(surface, rect, look.mFace, cornerType);
  }
  StrokeRoundedRectWithCorners(surface, rect, look.mOutline, cornerType);
  DrawIconAndText(surface, rect, look.mIcon, look.mCaption, look.mFace, bitmap, caption, alignment, fontRole);
}

TRectT<int> SkinControlsInset(const TRectT<int>& rect) {
  return {rect.mX + 1, rect.mY + 1, rect.mWidth - 2, rect.mHeight - 2};
}

}  // namespace

void TSkin::DrawButton(TSurface& surface, const TRectT<int>& rect, int state, int cornerType, TBitmap* bitmap,
                       const TString& caption, int alignment, int fontRole, bool highlight, bool enabled) {
  if (rect.mWidth < 3 || rect.mHeight < 3) {
    return;
  }
  const TSkinControlsButtonLook look =
      SkinControlsStandardLook(*this, state, highlight, enabled, bitmap && !caption.IsEmpty());
  SkinControlsDrawLook(surface, SkinControlsInset(rect), look, cornerType, bitmap, caption, alignment,
                       fontRole);
}

void TSkin::DrawPlainButton(TSurface& surface, const TRectT<int>& rect, int state, TBitmap* bitmap,
                            const TString& caption, int alignment, int fontRole, bool enabled) {
  if (rect.mWidth < 1 || rect.mHeight < 1) {
    return;
  }
  const TSkinControlsButtonLook look = SkinControlsStandardLook(*this, state, false, enabled, false);
  SkinControlsDrawLook(surface, rect, look, 0, bitmap, caption, alignment, fontRole);
}

void TSkin::DrawColoredButton(TSurface& surface, const TRectT<int>& rect, int state, int cornerType,
                              const TColor& captionColour, const TColor& faceColour, TBitmap* bitmap,
                              const TString& caption, int alignment, int fontRole, bool enabled) {
  if (rect.mWidth < 3 || rect.mHeight < 3) {
    return;
  }
  TSkinControlsButtonLook look = SkinControlsStandardLook(*this, state, false, enabled, false);
  if (look.mUp) {
    look.mFace = state == 2 ? AdjustBrightness(faceColour, 1.5f) : faceColour;
    look.mOutline = AdjustBrightness(faceColour, 1.0f / 3.0f);
    CustomButtonTexture().SetColor(look.mFace, false);
    look.mTexture = &CustomButtonTexture();
    look.mCaption = enabled ? captionColour : SkinControlsBlend(captionColour, look.mFace, 0.35f);
    look.mIcon = look.mCaption;
  } else {
    look.mOutline = AdjustBrightness(look.mFace, 1.0f / 3.0f);
  }
  SkinControlsDrawLook(surface, SkinControlsInset(rect), look, cornerType, bitmap, caption, alignment,
                       fontRole);
}

void TSkin::DrawRoundButton(TSurface& surface, const TRectT<int>& rect, int state, TBitmap* bitmap,
                            const TString& caption, int alignment, int fontRole, bool highlight,
                            bool enabled) {
  if (rect.mWidth < 3 || rect.mHeight < 3) {
    return;
  }
  const TSkinColors& theme = *TSkinColors::Instance();
  const TRectT<int> inner = SkinControlsInset(rect);
  float cx = float(inner.mX) + float(inner.mWidth) / 2.0f;
  float cy = float(inner.mY) + float(inner.mHeight) / 2.0f;
  if (inner.mWidth % 2 == 0) {
    cx -= 0.25f;
  }
  if (inner.mHeight % 2 == 0) {
    cy -= 0.25f;
  }
  const float radius = float(inner.mWidth / 2);
  const bool up = SkinControlsIsUp(state);
  TColor face;
  TColor caption_colour;
  TColor outline;
  if (up) {
    const TColor back = theme.mButton_Back.Value();
    face = state == 2 ? AdjustBrightness(back, 1.5f) : back;
    RoundButtonTexture(state == 2 ? 1 : 0).FillCircle(surface, {cx, cy}, radius);
    caption_colour = highlight ? theme.mButton_Highlight_Font.Value() : theme.mButton_Font.Value();
    outline = AdjustBrightness(back, 1.0f / 3.0f);
  } else {
    const TColor selected = theme.mSelected_Button_Back.Value();
    face = state == 3 ? AdjustBrightness(selected, 1.5f) : selected;
    PressedRoundButtonTexture(state == 3 ? 1 : 0).FillCircle(surface, {cx, cy}, radius);
    caption_colour = theme.mSelected_Button_Font.Value();
    outline = AdjustBrightness(selected, 1.0f / 3.0f);
  }
  if (!enabled) {
    caption_colour = SkinControlsBlend(caption_colour, face, 0.35f);
  }
  surface.DrawCircle({cx, cy}, radius, outline, 1.0f, 1.0f);
  DrawIconAndText(surface, inner, caption_colour, caption_colour, face, bitmap, caption, alignment, fontRole);
}

void TSkin::DrawTab(TSurface& surface, const TRectT<int>& rect, int state, int edge, TBitmap* bitmap,
                    const TString& caption, int alignment, int fontRole, bool enabled) {
  const TSkinColors& theme = *TSkinColors::Instance();
  TRectT<int> tab(rect.mX, rect.mY, rect.mWidth - 1, rect.mHeight + 1);
  if (edge == 0) {
    tab.mY -= 1;
  }
  const int cornerType = edge == 0 ? 5 : 4;
  if (state >= 0 && state <= 3) {
    static constexpr int kVariants[4] = {0, 2, 0, 1};
    DrawTextureWithCorners(surface, tab, ControlBarTexture(kVariants[state]), cornerType);
    StrokeRoundedRectWithCorners(surface, tab, OutlineColor(theme.mBody_Back.Value()), cornerType);
  }
  const bool selected = state == 0 || state == 3;
  TColor text = selected ? theme.mStrong_Body_Font.Value() : theme.mBody_Font.Value();
  TColor icon = selected && bitmap && !caption.IsEmpty() ? theme.mButton_Highlight_Font.Value() : text;
  if (!enabled) {
    text = SkinControlsBlend(text, theme.mBody_Back.Value(), 0.35f);
    icon = SkinControlsBlend(icon, theme.mBody_Back.Value(), 0.35f);
  }
  TRectT<int> area(tab.mX + 1, tab.mY + 1, tab.mWidth, tab.mHeight);
  if (edge == 0) {
    area.mY -= 2;
  }
  DrawIconAndText(surface, area, icon, text, theme.mBody_Back.Value(), bitmap, caption, alignment, fontRole);
}
