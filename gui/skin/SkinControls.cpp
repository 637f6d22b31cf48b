// The skin's controls: radio items, buttons in four forms, tabs, scroll-bar handles and tracks,
// sliders, compact sliders, faders and knobs.

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/surface/DrawnPixelsCache.h"
#include "app/graphics/surface/Surface.h"
#include "app/graphics/surface/SurfaceRestorers.h"
#include "app/graphics/textures/Texture.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"

#include <algorithm>
#include <cmath>

namespace {

// Dereferences the instance without a check, so the theme must exist before any control is drawn.
const TSkinColors& ControlsTheme() { return *TSkinColors::Instance(); }

// Button states are 0 down, 1 up, 2 up and highlighted, 3 down and highlighted. Any other number
// counts as down and not highlighted.
bool ControlsIsUp(int state) { return state == 1 || state == 2; }

// The kinds of kept drawings of this file.
enum : int { kDrawnSkinButton = 1 };
bool ControlsIsHighlighted(int state) { return state == 2 || state == 3; }

void ControlsFillRound(TSurface& surface, TTexture& texture, const TRectT<int>& rect, float radius) {
  texture.FillRoundRect(surface, rect, radius, radius, radius, radius);
}

void ControlsStrokeRound(TSurface& surface, const TRectT<int>& rect, const TColor& colour, float radius) {
  surface.DrawRoundRect(rect, colour, 1.0f, 1.0f, radius, radius, radius, radius);
}

// Only for telling which of two colours is darker; the sum is not itself a colour value.
int ControlsChannelSum(const TColor& colour) { return colour.mRed + colour.mGreen + colour.mBlue; }

// ---- shared pieces

// The colours and texture of the standard button in a state.
struct TSkinButtonLook {
  bool mUp = true;
  // Points at a texture held by the skin; the look does not own it.
  TTexture* mTexture = nullptr;
  // The plain colour that stands for the textured face. It tints the bevel and serves as the
  // background for the icon and caption drawing.
  TColor mFace;
  TColor mOutline;
  TColor mIcon;
  TColor mText;
};

// Settles everything about a standard button that depends on state, highlight and enabled, so that
// DrawSkinButton can use the result both as part of its key and for the drawing.
TSkinButtonLook SkinButtonLook(TSkin& skin, int state, TBitmap* bitmap, const TString& caption,
                               bool highlight, bool enabled) {
  const TSkinColors& theme = ControlsTheme();
  const TColor buttonBack = theme.mButton_Back.Value();
  // Disabled outranks highlighted: a disabled button under the pointer keeps the dimmed texture.
  const int variant = enabled ? (ControlsIsHighlighted(state) ? TSkin::kVariantHighlighted : TSkin::kVariantNormal)
                              : TSkin::kVariantDimmed;
  TSkinButtonLook look;
  look.mUp = ControlsIsUp(state);
  if (look.mUp) {
    look.mFace = state == 2 ? skin.AdjustBrightness(buttonBack, 1.5f) : buttonBack;
    look.mText = highlight ? theme.mButton_Highlight_Font.Value() : theme.mButton_Font.Value();
    look.mIcon = look.mText;
    // With both an icon and a caption, only the icon keeps the highlight colour and the caption
    // goes back to the normal font. A button with just one of them shows the highlight on that
    // one.
    if (highlight && bitmap && !caption.IsEmpty()) {
      look.mText = theme.mButton_Font.Value();
    }
    if (!enabled) {
      // Comes after the highlight choice, so a disabled highlighted button fades from its
      // highlight colour.
      look.mText = BlendedColor(look.mText, look.mFace, 0.35f);
      look.mIcon = BlendedColor(look.mIcon, look.mFace, 0.35f);
    }
    look.mTexture = &skin.ButtonTexture(variant);
    look.mOutline = skin.AdjustBrightness(buttonBack, kBrightnessOutline);
    return look;
  }
  const TColor selectedBack = theme.mSelected_Button_Back.Value();
  // Kept apart from mFace because the disabled text below is blended with this face, not with the
  // one already mixed with the normal button colour.
  const TColor undimmedFace = state == 3 ? skin.AdjustBrightness(selectedBack, 1.5f) : selectedBack;
  look.mFace = undimmedFace;
  look.mText = theme.mSelected_Button_Font.Value();
  if (!enabled) {
    look.mFace = BlendedColor(undimmedFace, buttonBack, 0.35f);
    look.mText = BlendedColor(look.mText, undimmedFace, 0.45f);
  }
  // Copied after the dimming, so icon and caption match in the down states, where highlight has no
  // effect.
  look.mIcon = look.mText;
  look.mTexture = &skin.PressedButtonTexture(variant);
  look.mOutline = skin.AdjustBrightness(selectedBack, kBrightnessOutline);
  return look;
}

// The standard button in a state: texture, inner lines, outline, then icon and caption. A
// button drawn before in the same look over the same pixels is copied from the kept drawing.
void DrawSkinButton(TSkin& skin, TSurface& surface, const TRectT<int>& rect, int state, int cornerType,
                    TBitmap* bitmap, const TString& caption, int alignment, int fontRole, bool highlight,
                    bool enabled) {
  const TSkinButtonLook look = SkinButtonLook(skin, state, bitmap, caption, highlight, enabled);
  // The icon's colours as the drawing sets them, also when it is copied.
  if (auto* recolorable = dynamic_cast<TRecolorableBitmap*>(bitmap)) {
    recolorable->SetRecolor(true, look.mIcon, look.mFace);
  }
  // The key has to cover whatever can change the pixels, or an outdated drawing would be copied.
  // State, highlight and enabled are not added themselves: they act only through the look's
  // colours, its up flag and its texture, which are.
  TDrawnPixelsKey key;
  key.Add(kDrawnSkinButton);
  AddLookState(key);
  key.Add(rect);
  key.Add(look.mUp);
  key.Add(cornerType);
  key.Add(caption);
  key.Add(alignment);
  key.Add(fontRole);
  key.Add(look.mFace);
  key.Add(look.mOutline);
  key.Add(look.mIcon);
  key.Add(look.mText);
  AddTextureState(key, *look.mTexture);
  const bool keyed = AddBitmapState(key, bitmap);
  // Looks for a kept drawing under the key. When one was copied, Replayed is true and the function
  // ends without drawing anything itself.
  TDrawnPixelsCache::TScope kept(SkinDrawnPixels(), surface, rect, key, keyed);
  if (kept.Replayed()) {
    return;
  }
  DrawTextureWithCorners(surface, rect, *look.mTexture, cornerType);
  // A raised button gets a highlight along its edge and a pressed one a shade. The outline
  // follows, so that it lies over both texture and bevel.
  if (look.mUp) {
    DrawBevelHighlight(surface, rect, look.mFace, cornerType);
  } else {
    DrawBevelShade(surface, rect, look.mFace, cornerType);
  }
  StrokeRoundedRectWithCorners(surface, rect, look.mOutline, cornerType);
  skin.DrawIconAndText(surface, rect, look.mIcon, look.mText, look.mFace, bitmap, caption, alignment,
                       fontRole);
  // Must be the last call: the drawing kept for later copies has to include the icon and caption.
  kept.Keep();
}

// Up states in the caller's colours; down states in the standard down look.
void DrawColoredSkinButton(TSkin& skin, TSurface& surface, const TRectT<int>& rect, int state, int cornerType,
                           const TColor& captionColour, const TColor& faceColour, TBitmap* bitmap,
                           const TString& caption, int alignment, int fontRole, bool enabled) {
  // The caller's two colours count only in this branch; a pressed button ignores them and uses the
  // theme's selected colours. Nothing is kept for copying here, so each call draws afresh.
  if (ControlsIsUp(state)) {
    const TColor face = state == 2 ? skin.AdjustBrightness(faceColour, 1.5f) : faceColour;
    const TColor textColour = enabled ? captionColour : BlendedColor(captionColour, face, 0.35f);
    TTexture& texture = skin.CustomButtonTexture();
    // One custom texture serves buttons of any colour, so it must be given this button's face
    // before it is drawn.
    texture.SetColor(face, false);
    DrawTextureWithCorners(surface, rect, texture, cornerType);
    DrawBevelHighlight(surface, rect, face, cornerType);
    // Made from the unbrightened face colour, so the outline stays the same while the button is
    // highlighted.
    StrokeRoundedRectWithCorners(surface, rect, skin.AdjustBrightness(faceColour, kBrightnessOutline), cornerType);
    skin.DrawIconAndText(surface, rect, textColour, textColour, face, bitmap, caption, alignment, fontRole);
    return;
  }
  const TSkinColors& theme = ControlsTheme();
  const TColor selectedBack = theme.mSelected_Button_Back.Value();
  const int variant = enabled ? (state == 3 ? TSkin::kVariantHighlighted : TSkin::kVariantNormal)
                              : TSkin::kVariantDimmed;
  const TColor undimmedFace = state == 3 ? skin.AdjustBrightness(selectedBack, 1.5f) : selectedBack;
  TColor face = undimmedFace;
  TColor textColour = theme.mSelected_Button_Font.Value();
  if (!enabled) {
    // The face moves towards the normal button colour, while the text below is blended with the
    // face as it was before that.
    face = BlendedColor(undimmedFace, theme.mButton_Back.Value(), 0.35f);
    textColour = BlendedColor(textColour, undimmedFace, 0.45f);
  }
  DrawTextureWithCorners(surface, rect, skin.PressedButtonTexture(variant), cornerType);
  DrawBevelShade(surface, rect, selectedBack, cornerType);
  StrokeRoundedRectWithCorners(surface, rect, skin.AdjustBrightness(face, kBrightnessOutline), cornerType);
  skin.DrawIconAndText(surface, rect, textColour, textColour, face, bitmap, caption, alignment, fontRole);
}

void DrawRoundSkinButton(TSkin& skin, TSurface& surface, const TRectT<int>& rect, int state, TBitmap* bitmap,
                         const TString& caption, int alignment, int fontRole, bool highlight, bool enabled) {
  const TSkinColors& theme = ControlsTheme();
  float cx = float(rect.mX) + float(rect.mWidth) / 2.0f;
  float cy = float(rect.mY) + float(rect.mHeight) / 2.0f;
  // An even size puts the middle on a pixel boundary, and the centre is moved back by a quarter
  // pixel: a width of 20 at x 10 gives 19.75 instead of 20.
  if (rect.mWidth % 2 == 0) {
    cx -= 0.25f;
  }
  if (rect.mHeight % 2 == 0) {
    cy -= 0.25f;
  }
  // The width alone sets the size. In a rectangle that is not square the circle stays centred but
  // may be shorter or taller than the rectangle.
  const float radius = float(rect.mWidth) / 2.0f;
  TColor face;
  TColor outline;
  TColor textColour;
  TTexture* texture = nullptr;
  if (ControlsIsUp(state)) {
    const TColor back = theme.mButton_Back.Value();
    face = state == 2 ? skin.AdjustBrightness(back, 1.5f) : back;
    texture = &skin.RoundButtonTexture(state == 2 ? TSkin::kVariantHighlighted : TSkin::kVariantNormal);
    textColour = highlight ? theme.mButton_Highlight_Font.Value() : theme.mButton_Font.Value();
    outline = skin.AdjustBrightness(back, kBrightnessOutline);
  } else {
    const TColor back = theme.mSelected_Button_Back.Value();
    face = state == 3 ? skin.AdjustBrightness(back, 1.5f) : back;
    texture = &skin.PressedRoundButtonTexture(state == 3 ? TSkin::kVariantHighlighted : TSkin::kVariantNormal);
    textColour = theme.mSelected_Button_Font.Value();
    outline = skin.AdjustBrightness(back, kBrightnessOutline);
  }
  // Disabled fades only the icon and caption here; the circle's texture and outline depend on the
  // state alone.
  if (!enabled) {
    textColour = BlendedColor(textColour, face, 0.35f);
  }
  texture->FillCircle(surface, {cx, cy}, radius);
  surface.DrawCircle({cx, cy}, radius, outline, 1.0f, 1.0f);
  skin.DrawIconAndText(surface, rect, textColour, textColour, face, bitmap, caption, alignment, fontRole);
}

// A scroll handle or track: the texture with all corners rounded and a 1-pixel outline.
void DrawScrollBarPiece(TSkin& skin, TSurface& surface, const TRectT<int>& rect, TTexture& texture) {
  // The two wrappers below take 2 pixels off one side, so a bar only 2 pixels thick arrives here
  // with nothing left to draw.
  if (rect.mWidth < 1 || rect.mHeight < 1) {
    return;
  }
  const float radius = skin.ScaledLength(2.0f, surface);
  ControlsFillRound(surface, texture, rect, radius);
  // Handles and tracks share this outline, whatever their texture or highlight, because it comes
  // from the scroll-bar colour.
  ControlsStrokeRound(surface, rect, skin.AdjustBrightness(ControlsTheme().mScrollbar.Value(), kBrightnessOutline),
                      radius);
}

// Leaves one pixel free above and below, so the piece does not touch the long edges of its bar;
// the vertical form does the same at left and right.
void DrawHorizontalScrollBarPiece(TSkin& skin, TSurface& surface, const TRectT<int>& rect, TTexture& texture) {
  DrawScrollBarPiece(skin, surface, {rect.mX, rect.mY + 1, rect.mWidth, rect.mHeight - 2}, texture);
}

void DrawVerticalScrollBarPiece(TSkin& skin, TSurface& surface, const TRectT<int>& rect, TTexture& texture) {
  DrawScrollBarPiece(skin, surface, {rect.mX + 1, rect.mY, rect.mWidth - 2, rect.mHeight}, texture);
}

void DrawSliderGroove(TSkin& skin, TSurface& surface, const TRectT<int>& rect) {
  // The groove is 2 pixels smaller on each side than the rectangle passed in. Callers reckon with
  // this: the compact sliders first grow their rectangle by 2, so that the groove fills it
  // exactly.
  const TRectT<int> groove = InsetRect(rect, 2);
  if (groove.mWidth < 1 || groove.mHeight < 1) {
    return;
  }
  // Grows with the surface scale: 2 at scale 1, 3 at scale 2.
  const float radius = SurfaceScale(surface) + 1.0f;
  const TColor colour = skin.AdjustBrightness(ControlsTheme().mBody_Back.Value(), kBrightnessOutline);
  surface.FillRoundRect(groove, colour, 1.0f, radius, radius, radius, radius);
  ControlsStrokeRound(surface, groove, colour, radius);
}

// Disabled is tested first, so it wins over highlighted.
int ControlsTextureVariant(bool highlighted, bool enabled) {
  return !enabled ? TSkin::kVariantDimmed : highlighted ? TSkin::kVariantHighlighted : TSkin::kVariantNormal;
}

// The outline of a value bar: the darker of Slider and Button_Back, made an outline.
TColor ControlsBarOutline(TSkin& skin) {
  const TSkinColors& theme = ControlsTheme();
  const TColor slider = theme.mSlider.Value();
  const TColor button = theme.mButton_Back.Value();
  // On equal sums the slider colour is taken. With button 240 and slider 420, the button is the
  // darker and gives the outline.
  return skin.AdjustBrightness(ControlsChannelSum(button) < ControlsChannelSum(slider) ? button : slider,
                               kBrightnessOutline);
}

void DrawSliderBar(TSkin& skin, TSurface& surface, const TRectT<int>& rect, TTexture& texture, float radius) {
  // With 4 pixels, the inset below still leaves 2 in each direction; anything smaller is left out.
  if (rect.mWidth < 4 || rect.mHeight < 4) {
    return;
  }
  const TRectT<int> bar = InsetRect(rect, 1);
  ControlsFillRound(surface, texture, bar, radius);
  ControlsStrokeRound(surface, bar, ControlsBarOutline(skin), radius);
}

void DrawHorizontalSliderBar(TSkin& skin, TSurface& surface, const TRectT<int>& rect, bool highlighted,
                             bool enabled) {
  // The same limit as in DrawSliderBar, tested early so that no texture is requested for a bar
  // that will not be drawn.
  if (rect.mWidth < 4 || rect.mHeight < 4) {
    return;
  }
  DrawSliderBar(skin, surface, rect, skin.HorizontalSliderTexture(ControlsTextureVariant(highlighted, enabled)),
                (SurfaceScale(surface) + 1.0f) * 1.5f);
}

void DrawVerticalSliderBar(TSkin& skin, TSurface& surface, const TRectT<int>& rect, bool highlighted,
                           bool enabled) {
  if (rect.mWidth < 4 || rect.mHeight < 4) {
    return;
  }
  DrawSliderBar(skin, surface, rect, skin.VerticalSliderTexture(ControlsTextureVariant(highlighted, enabled)),
                SurfaceScale(surface) + 1.0f);
}

void DrawSliderThumb(TSkin& skin, TSurface& surface, const TRectT<int>& rect, bool highlighted, float radiusLimit,
                     bool enabled) {
  if (rect.mWidth < 1 || rect.mHeight < 1) {
    return;
  }
  // A quarter of the width times the surface scale, but no more than the caller's limit. A thumb
  // 12 wide at scale 1 would get 3, and a limit of 2.5 holds it at 2.5.
  const float radius = std::min(float(rect.mWidth) * SurfaceScale(surface) * 0.25f, radiusLimit);
  ControlsFillRound(surface, skin.ButtonTexture(ControlsTextureVariant(highlighted, enabled)), rect, radius);
  const TColor back = ControlsTheme().mButton_Back.Value();
  const TColor face = highlighted ? skin.AdjustBrightness(back, 1.5f) : back;
  DrawBevelHighlight(surface, rect, face, 1);
  ControlsStrokeRound(surface, rect, skin.AdjustBrightness(face, kBrightnessOutline), radius);
}

// The groove of the full-size sliders: a flat Main_Back fill when the control is too thin.
void ControlsSliderGroove(TSkin& skin, TSurface& surface, const TRectT<int>& rect, int thickness) {
  // The thickness is the size across the travel: the height of a horizontal slider and the width
  // of a vertical one.
  if (thickness < 7) {
    surface.FillRect(InsetRect(rect, 2), ControlsTheme().mMain_Back.Value(), 1.0f);
  } else {
    DrawSliderGroove(skin, surface, InsetRect(rect, 3));
  }
}

// The travel position position ÷ (length ÷ travel), truncated and limited to 0 .. travel.
int ControlsTravel(int position, int length, int travel) {
  // With length 36 and travel 18, each step of travel covers 2 positions: position 20 gives 10,
  // and 40 gives 20 and is limited to 18. The travel must be above zero; the callers ensure this
  // by turning away lengths under 19.
  const float f = float(position) / (float(length) / float(travel));
  return std::clamp(int(f), 0, travel);
}

// A compact slider's value bar with the given texture.
void ControlsMiniBar(TSkin& skin, TSurface& surface, const TRectT<int>& bar, TTexture& texture) {
  // Tested before the bar is grown, because an empty bar, as the centred mode leaves near the
  // middle, would otherwise become a visible 2 by 2 spot.
  if (bar.mWidth < 2 || bar.mHeight < 2) {
    return;
  }
  const TRectT<int> grown = InsetRect(bar, -1);
  const float radius = skin.ScaledLength(2.0f, surface);
  ControlsFillRound(surface, texture, grown, radius);
  ControlsStrokeRound(surface, grown, skin.OutlineColor(ControlsTheme().mSlider.Value()), radius);
}

}  // namespace

// ---- radio items and buttons

void TSkin::DrawRadioItem(TSurface& surface, const TRectT<int>& rect, const TString& caption, bool selected,
                          bool enabled) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors& theme = ControlsTheme();
  // The mark sits at a fixed offset from the top left corner, whatever the height of the item.
  const TPointT<float> centre(float(rect.mX + 5), float(rect.mY + 7));
  TColor captionColour;
  if (selected) {
    TColor face = theme.mStrong_Body_Font.Value();
    if (!enabled) {
      face = BlendedColor(face, theme.mBody_Back.Value(), 0.25f);
    }
    // Largest circle first, since each smaller and brighter one is painted over it; together they
    // look like a rounded bead.
    surface.FillCircle(centre, 3.0f, face, 1.0f);
    surface.FillCircle(centre, 2.0f, face * 1.2f, 1.0f);
    surface.FillCircle(centre, 1.0f, face * 1.5f, 1.0f);
    surface.DrawCircle(centre, 3.5f, OutlineColor(face), 1.0f, 1.0f);
    captionColour = theme.mStrong_Body_Font.Value();
  } else {
    // The empty mark looks the same whether or not the item is enabled; only its caption fades.
    const TColor face = DarkBodyColor();
    surface.FillCircle(centre, 2.5f, face, 1.0f);
    surface.DrawCircle(centre, 2.5f, OutlineColor(face), 1.0f, 1.0f);
    captionColour = theme.mBody_Font.Value();
  }
  if (!enabled) {
    captionColour = BlendedColor(captionColour, theme.mBody_Back.Value(), 0.35f);
  }
  // A square as wide as the item is high stays free for the mark: at height 14 the caption starts
  // 14 pixels in and has 14 less to use.
  DrawTextInRect(surface, {rect.mX + rect.mHeight, rect.mY, rect.mWidth - rect.mHeight, rect.mHeight}, caption,
                 kTextAlignLeft, captionColour, 0);
}

void TSkin::DrawButton(TSurface& surface, const TRectT<int>& rect, int state, int cornerType, TBitmap* bitmap,
                       const TString& caption, int alignment, int fontRole, bool highlight, bool enabled) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The button is drawn one pixel in from each side, so 3 is the smallest size that leaves
  // anything.
  if (rect.mWidth < 3 || rect.mHeight < 3) {
    return;
  }
  DrawSkinButton(*this, surface, InsetRect(rect, 1), state, cornerType, bitmap, caption, alignment, fontRole,
                 highlight, enabled);
}

void TSkin::DrawRoundButton(TSurface& surface, const TRectT<int>& rect, int state, TBitmap* bitmap,
                            const TString& caption, int alignment, int fontRole, bool highlight, bool enabled) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (rect.mWidth < 3 || rect.mHeight < 3) {
    return;
  }
  DrawRoundSkinButton(*this, surface, InsetRect(rect, 1), state, bitmap, caption, alignment, fontRole, highlight,
                      enabled);
}

void TSkin::DrawColoredButton(TSurface& surface, const TRectT<int>& rect, int state, int cornerType,
                              const TColor& captionColour, const TColor& faceColour, TBitmap* bitmap,
                              const TString& caption, int alignment, int fontRole, bool enabled) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (rect.mWidth < 3 || rect.mHeight < 3) {
    return;
  }
  DrawColoredSkinButton(*this, surface, InsetRect(rect, 1), state, cornerType, captionColour, faceColour, bitmap,
                        caption, alignment, fontRole, enabled);
}

void TSkin::DrawPlainButton(TSurface& surface, const TRectT<int>& rect, int state, TBitmap* bitmap,
                            const TString& caption, int alignment, int fontRole, bool enabled) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (rect.mWidth < 1 || rect.mHeight < 1) {
    return;
  }
  // Uses the full rectangle, corner type 0 and no highlight. Without the inset, a single pixel is
  // already enough to draw.
  DrawSkinButton(*this, surface, rect, state, 0, bitmap, caption, alignment, fontRole, false, enabled);
}

void TSkin::DrawTab(TSurface& surface, const TRectT<int>& rect, int state, int edge, TBitmap* bitmap,
                    const TString& caption, int alignment, int fontRole, bool enabled) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors& theme = ControlsTheme();
  const TColor bodyBack = theme.mBody_Back.Value();
  // One pixel taller than the rectangle, so that the tab overlaps what it is attached to. The
  // extra row lies below, or above when edge 0 shifts the tab up.
  TRectT<int> tab(rect.mX, rect.mY, rect.mWidth - 1, rect.mHeight + 1);
  if (edge == 0) {
    tab.mY -= 1;
  }
  const int cornerType = edge == 0 ? 5 : 4;
  // The state indexes a table of four, so other values skip the background; the icon and caption
  // are still drawn.
  if (state >= 0 && state <= 3 && tab.mWidth > 0 && tab.mHeight > 0) {
    // Tab states read differently from button states: 0 and 3 are the selected tabs, and the
    // dimmed texture marks state 1, not a disabled tab.
    static constexpr int kTabVariants[4] = {kVariantNormal, kVariantDimmed, kVariantNormal, kVariantHighlighted};
    DrawTextureWithCorners(surface, tab, ControlBarTexture(kTabVariants[state]), cornerType);
    StrokeRoundedRectWithCorners(surface, tab, OutlineColor(bodyBack), cornerType);
  }
  const bool selected = state == 0 || state == 3;
  TColor textColour = selected ? theme.mStrong_Body_Font.Value() : theme.mBody_Font.Value();
  // A selected tab with both icon and caption shows the highlight colour on its icon only; an icon
  // alone takes the text colour.
  TColor iconColour = selected && bitmap && !caption.IsEmpty() ? theme.mButton_Highlight_Font.Value() : textColour;
  if (!enabled) {
    textColour = BlendedColor(textColour, bodyBack, 0.35f);
    iconColour = BlendedColor(iconColour, bodyBack, 0.35f);
  }
  // The content moves 1 pixel right, and 1 down, or 1 up for edge 0 (1 - 2 = -1).
  DrawIconAndText(surface, {rect.mX + 1, rect.mY + 1 - (edge == 0 ? 2 : 0), rect.mWidth, rect.mHeight}, iconColour,
                  textColour, bodyBack, bitmap, caption, alignment, fontRole);
}

// Fills the rectangle with a vertical run between the colours found just above and just below it.
// It reads the surface, so those neighbours must be drawn before it is called.
void TSkin::BlendIntoNeighbors(TSurface& surface, const TRectT<int>& rect, bool direction) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Puts scale and clip back on every way out, including the early returns below.
  TSurfaceScaleAndClipRestorer restorer(surface);
  TRectT<int> device(rect.mX, rect.mY, rect.mWidth - 1, rect.mHeight);
  // Turns the rectangle into device pixels, which the pixel reads and line positions after it rely
  // on.
  surface.ResetScale(&device);
  if (device.mHeight < 1) {
    return;
  }
  const TRectT<int> bounds(0, 0, surface.Size().mX, surface.Size().mY);
  const TPointT<int> above(device.mX + 2, device.mY - 1);
  const TPointT<int> below(device.mX + 2, device.mY + device.mHeight);
  // At the top or bottom of the surface one neighbour does not exist, and then nothing is drawn.
  if (!bounds.ContainsPoint(above) || !bounds.ContainsPoint(below)) {
    return;
  }
  // With direction set, the run starts from the colour above and leads to the one below; otherwise
  // the two are swapped.
  const TColor first = surface.GetPixel(direction ? above : below);
  const TColor last = surface.GetPixel(direction ? below : above);
  const float height = float(device.mHeight);
  for (int i = 0; i < device.mHeight; ++i) {
    // The first row has exactly the first colour, while the last row stops one step short of the
    // second. At height 4 a channel going from 100 to 200 takes 100, 125, 150, 175.
    const float w = float(i) / height;
    const TColor row(int(float(first.mRed) * (1.0f - w) + float(last.mRed) * w),
                     int(float(first.mGreen) * (1.0f - w) + float(last.mGreen) * w),
                     int(float(first.mBlue) * (1.0f - w) + float(last.mBlue) * w));
    surface.DrawHorizontalLine({device.mX + 1, device.mY + i}, device.mWidth - 2, row, 1.0f);
  }
}

// ---- scroll bars

void TSkin::DrawHorizontalScrollHandle(TSurface& surface, const TRectT<int>& rect, bool highlighted) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  DrawHorizontalScrollBarPiece(*this, surface, rect,
                               HorizontalScrollHandleTexture(highlighted ? kVariantHighlighted : kVariantNormal));
}

void TSkin::DrawVerticalScrollHandle(TSurface& surface, const TRectT<int>& rect, bool highlighted) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  DrawVerticalScrollBarPiece(*this, surface, rect,
                             VerticalScrollHandleTexture(highlighted ? kVariantHighlighted : kVariantNormal));
}

// Tracks take the same path as handles and differ only in the texture.
void TSkin::DrawHorizontalScrollTrack(TSurface& surface, const TRectT<int>& rect, bool highlighted) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  DrawHorizontalScrollBarPiece(*this, surface, rect,
                               HorizontalScrollTrackTexture(highlighted ? kVariantHighlighted : kVariantNormal));
}

void TSkin::DrawVerticalScrollTrack(TSurface& surface, const TRectT<int>& rect, bool highlighted) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  DrawVerticalScrollBarPiece(*this, surface, rect,
                             VerticalScrollTrackTexture(highlighted ? kVariantHighlighted : kVariantNormal));
}

// ---- sliders

void TSkin::DrawHorizontalSlider(TSurface& surface, const TRectT<int>& rect, int position, bool highlighted,
                                 bool enabled, int mode) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The travel below is the width less 18, so 19 is the smallest width that leaves a step to move
  // and avoids a division by zero.
  if (rect.mWidth < 19) {
    return;
  }
  // The 18 pixels are the 12 of the thumb and 3 on each side. At full travel the thumb ends 3
  // pixels before the right edge.
  const int travel = rect.mWidth - 18;
  const int f = ControlsTravel(position, rect.mWidth, travel);
  ControlsSliderGroove(*this, surface, rect, rect.mHeight);
  // A low slider halves the bar's margins, so that a height of 10 still leaves 6 for the bar; with
  // the larger margin it would leave 2.
  const bool low = rect.mHeight < 11;
  const int barY = rect.mY + (low ? 2 : 4);
  const int barHeight = rect.mHeight - (low ? 4 : 8);
  if (mode == 1) {
    const int centre = travel / 2;
    if (centre < f) {
      // The bar runs from the centre to beneath the thumb. With width 118, travel 100 and f 80, it
      // covers 57 to 87 and the thumb 83 to 95. The limit keeps it one short at full travel: 99 -
      // 50 = 49.
      const int width = std::min(f, rect.mWidth - 19) - centre;
      if (width >= 4) {
        DrawHorizontalSliderBar(*this, surface, {rect.mX + centre + 7, barY, width, barHeight}, highlighted, enabled);
      }
    } else if (f < centre) {
      // The other side of the centre: with f 20 the bar covers 31 to 61 and the thumb 23 to 35, so
      // the bar's left end is hidden. When f equals the centre, neither branch draws a bar.
      const int width = centre - f;
      if (width >= 4) {
        DrawHorizontalSliderBar(*this, surface, {rect.mX + f + 11, barY, width, barHeight}, highlighted, enabled);
      }
    }
  } else {
    // Ends 4 pixels inside the thumb. Even at f 0 it is 5 wide, enough to pass the size check.
    DrawHorizontalSliderBar(*this, surface, {rect.mX + 2, barY, f + 5, barHeight}, highlighted, enabled);
  }
  // Drawn after the bar, so that it covers the bar's end.
  DrawSliderThumb(*this, surface, {rect.mX + f + 3, rect.mY + 3, 12, rect.mHeight - 6}, highlighted,
                  ScaledLength(2.5f, surface), enabled);
}

void TSkin::DrawVerticalSlider(TSurface& surface, const TRectT<int>& rect, int position, bool highlighted,
                               bool enabled) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (rect.mHeight < 19) {
    return;
  }
  const int travel = rect.mHeight - 18;
  const int p = ControlsTravel(position, rect.mHeight, travel);
  ControlsSliderGroove(*this, surface, rect, rect.mWidth);
  // A slider up to 10 wide gets 2 pixels more bar on each side: at width 10 the bar is 6 wide, not
  // 2.
  const int k = rect.mWidth <= 10 ? 2 : 0;
  // The position counts from the bottom, so y falls as p grows. The bar starts halfway down the
  // thumb and ends 2 pixels above the bottom edge.
  DrawVerticalSliderBar(*this, surface,
                        {rect.mX + 4 - k, rect.mY + rect.mHeight - p - 9, rect.mWidth - 8 + 2 * k, p + 7}, highlighted,
                        enabled);
  DrawSliderThumb(*this, surface, {rect.mX + 3, rect.mY + rect.mHeight - p - 15, rect.mWidth - 6, 12}, highlighted,
                  ScaledLength(2.0f, surface), true);
}

void TSkin::DrawHorizontalMiniSlider(TSurface& surface, const TRectT<int>& rect, int position, bool highlighted,
                                     bool enabled, int mode) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  DrawSliderGroove(*this, surface, InsetRect(rect, -2));
  // The nominal side of the square thumb; it is drawn 4 pixels larger, and the bar has this
  // height.
  const int t = rect.mHeight - 2;
  int thumbX = 0;
  TRectT<int> bar(0, 0, 0, 0);
  if (mode == 1) {
    const int half = rect.mWidth / 2;
    const int b = t / 2;
    // The thumb rests on the centre, with no bar, while the position is within b of it. For a 100
    // by 12 slider, t is 10, half 50 and b 5, so that is 45 to 55. Position 80 gives a bar from 50
    // to 80, with the thumb at 70.
    if (position > half + b) {
      const int end = std::min(position, rect.mWidth - 1);
      thumbX = rect.mX + end - t;
      bar = {rect.mX + half, rect.mY + 1, end - half, t};
    } else if (position < half - b) {
      const int start = std::max(position, 0);
      thumbX = rect.mX + b + start - 1;
      bar = {thumbX, rect.mY + 1, half - start, t};
    } else {
      thumbX = rect.mX + half - b;
    }
  } else {
    // The room is what the thumb leaves free. In a 20 by 12 slider it is 10, so position 12 maps
    // to 6, the bar is 5 wide and the thumb starts at 6. Without room the value stays at 1 and the
    // bar is empty.
    const int room = rect.mWidth - t;
    // The inner maximum keeps the upper limit from falling below the lower one, which std::clamp
    // does not allow: a room of 1 would otherwise give limits 1 and 0.
    const int v = room > 0 ? std::clamp(int(float(position) / (float(rect.mWidth) / float(room))), 1, std::max(1, room - 1))
                           : 1;
    const int barWidth = v >= 2 ? v - 1 : 0;
    bar = {rect.mX + 1, rect.mY + 1, barWidth, t};
    thumbX = rect.mX + barWidth + 1;
  }
  ControlsMiniBar(*this, surface, bar, HorizontalSliderTexture(ControlsTextureVariant(highlighted, enabled)));
  // The extra 4 pixels let the thumb stand out by one pixel above and below the slider.
  DrawSliderThumb(*this, surface, {thumbX - 2, rect.mY - 1, t + 4, t + 4}, highlighted, ScaledLength(2.5f, surface),
                  enabled);
}

void TSkin::DrawVerticalMiniSlider(TSurface& surface, const TRectT<int>& rect, int position, bool highlighted,
                                   bool enabled, int mode) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  DrawSliderGroove(*this, surface, InsetRect(rect, -2));
  const int t = rect.mWidth - 2;
  const int bottom = rect.mY + rect.mHeight;
  // Applied in both modes, before the position is used; the inner maximum keeps the limits in
  // order for sliders less than 4 high.
  position = std::clamp(position, 2, std::max(2, rect.mHeight - 2));
  // Offsets measured upwards from the bottom edge: the thumb's lower edge and the bar.
  int thumbOffset = 0;
  int barOffset = 0;
  int barLength = 0;
  if (mode == 1) {
    const int half = rect.mHeight / 2;
    const int b = t / 2;
    // The same centred logic as in the horizontal form, but upwards: at 12 by 100, position 80
    // gives a bar offset of 50, a length of 30 and a thumb offset of 70.
    if (position > half + b) {
      const int end = std::min(position, rect.mHeight - 1);
      thumbOffset = end - t;
      barOffset = half;
      barLength = end - half;
    } else if (position < half - b) {
      const int start = std::max(position, 0);
      thumbOffset = b + start - 1;
      barOffset = thumbOffset;
      barLength = half - start;
    } else {
      thumbOffset = half - b;
    }
  } else {
    const int room = rect.mHeight - t;
    // Maps onto the room beside the thumb as the horizontal form does, with the same guard against
    // a division by zero.
    const int v = room > 0 ? std::clamp(int(float(position) / (float(rect.mHeight) / float(room))), 1,
                                        std::max(1, room - 1))
                           : 1;
    barLength = v >= 2 ? v - 1 : 0;
    barOffset = 1;
    thumbOffset = barLength + 1;
  }
  // Turns the upward offsets into a top edge: offset 50 and length 30 put the top 80 pixels above
  // the bottom.
  ControlsMiniBar(*this, surface, {rect.mX + 1, bottom - barOffset - barLength, t, barLength},
                  VerticalSliderTexture(ControlsTextureVariant(highlighted, true)));
  DrawSliderThumb(*this, surface, {rect.mX - 1, bottom - thumbOffset - t - 2, t + 4, t + 4}, highlighted,
                  ScaledLength(2.0f, surface), true);
}

void TSkin::DrawFader(TSurface& surface, const TRectT<int>& rect, int position, bool highlighted, bool enabled) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (rect.mHeight < 19) {
    return;
  }
  const int travel = rect.mHeight - 18;
  const int p = ControlsTravel(position, rect.mHeight, travel);
  // A groove of fixed width about the middle, however wide the control is. Its own inset leaves 6
  // of the 10 pixels, the same as the 8-wide bar keeps after losing one on each side.
  DrawSliderGroove(*this, surface, {rect.mX + rect.mWidth / 2 - 5, rect.mY + 2, 10, rect.mHeight - 4});
  DrawVerticalSliderBar(*this, surface, {rect.mX + rect.mWidth / 2 - 4, rect.mY + rect.mHeight - p - 9, 8, p + 8},
                        highlighted, enabled);
  // The sum centres a thumb 16 wide: in a control 30 wide it starts at 4 + 3 = 7 and leaves 7 on
  // the right.
  DrawSliderThumb(*this, surface, {rect.mX + (rect.mWidth - 22) / 2 + 3, rect.mY + rect.mHeight - p - 15, 16, 12},
                  highlighted, ScaledLength(1.5f, surface), true);
}

void TSkin::DrawKnob(TSurface& surface, const TRectT<int>& rect, float value, bool highlighted, bool enabled,
                     int mode) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The smaller side sets the size, less one pixel all round. A side of 3 gives 0.5 and is not
  // drawn; 4 gives 1.
  const float r = float(std::min(rect.mWidth, rect.mHeight) - 2) / 2.0f;
  if (!(r > 0.5f)) {
    return;
  }
  // Measured from the top left corner, so in a rectangle that is not square the knob stays at the
  // left or top and is not centred.
  const TPointT<float> centre(float(rect.mX) + 1.0f + r + 0.5f, float(rect.mY) + 1.0f + r + 0.5f);
  const TSkinColors& theme = ControlsTheme();
  const TColor back = theme.mButton_Back.Value();
  const TColor face = highlighted ? AdjustBrightness(back, 1.5f) : back;
  const TColor outline = AdjustBrightness(face, kBrightnessOutline);
  const TColor slider = theme.mSlider.Value();
  // Disabled wins over highlighted for the value arc.
  const TColor arc = !enabled ? BlendedColor(slider, face, 0.35f) : highlighted ? AdjustBrightness(slider, 1.5f)
                                                                                  : slider;
  // The plain knob takes the dimmed texture and the highlighted one the normal texture, one level
  // lower than on the round buttons.
  RoundButtonTexture(highlighted ? kVariantNormal : kVariantDimmed).FillCircle(surface, centre, r - 0.5f);
  surface.DrawCircle(centre, r, outline, 1.0f, UnscaledLength(1.0f, surface));
  surface.FillCircle(centre, r / 2.0f, face, 1.0f);
  surface.DrawCircle(centre, r / 2.0f, outline, 1.0f, 1.0f);
  // About one segment for every 2 pixels of circumference: radius 10 gives 31, made even to 30. An
  // even count has a boundary at the middle, where the arc of mode 1 begins or ends.
  int segments = std::max(2, int(r * 3.1415927f));
  segments -= segments % 2;
  value = std::clamp(value, 0.0f, 1.0f);
  float start = 0.0f;
  float end = value;
  // The arc grows from the middle either way while start stays at or below end: 0.8 gives 0.5 to
  // 0.8, 0.3 gives 0.3 to 0.5, and exactly 0.5 gives an empty arc.
  if (mode == 1) {
    start = value >= 0.5f ? 0.5f : value;
    end = value >= 0.5f ? value : 0.5f;
  }
  // Drawn last, over the ring texture. The inner radius reaches one unit inside the inner circle,
  // so no gap shows between the arc and the face.
  FillArcRing(surface, centre, r, r / 2.0f - 1.0f, segments, start, end, arc);
}
