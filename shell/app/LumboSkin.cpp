/*
 * Paints the boxes of the skin and answers which part of them is fully covered. Each box goes down
 * in layers: a texture or colour fill, then the frame, then the caption where the look has one, so
 * a later layer lies over an earlier one. The variant picks a texture or shades the body colour,
 * and the frame colour is derived from that same shade. Theme colours are fetched from the shared
 * TSkinColors instance on each draw and not kept here.
 */
#include "shell/app/LumboSkin.h"

#include "app/graphics/surface/Surface.h"
#include "app/graphics/textures/Texture.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"

namespace {

const TSkinColors& LumboSkinTheme() { return *TSkinColors::Instance(); }

// The body colour of the label box before its state shade.
constexpr float kLumboSkinLabelShade = 0.8333333f;

}  // namespace

TSkin* CreateLumboSkin() { return new TLumboSkin(); }

// ---- inner areas

bool TLumboSkin::HitRoundedBox(const TRectT<int>& rect, const TRectT<int>& probe) {
  // The inset is a fixed pixel count, while the corner radius of the drawing is worked out per
  // surface. With inset 1, a box at 0,0 of 100 by 20 counts as covered from 1,1 over 98 by 18, so
  // a change to the drawn edge or rounding has to be matched here.
  return HitInside(rect, probe, 1);
}

bool TLumboSkin::HitInnerBodyBox(const TRectT<int>& rect, const TRectT<int>& probe) {
  return HitInside(rect, probe, 1);
}

bool TLumboSkin::HitPanelBox(const TRectT<int>& rect, const TRectT<int>& probe) {
  return HitInside(rect, probe, 2);
}

bool TLumboSkin::HitControlBarBox(const TRectT<int>& rect, const TRectT<int>& probe) {
  return HitInside(rect, probe, 2);
}

bool TLumboSkin::CoversInsetBox(const TRectT<int>& rect, const TRectT<int>& probe) {
  return HitInside(rect, probe, 2);
}

// ---- looks

void TLumboSkin::DrawFlatStateFrame(TSurface& surface, const TRectT<int>& rect, const TColor& stateColour) {
  // Both frames get the same rectangle. The outer one ignores the state colour; the state shows in
  // the inner one only.
  surface.DrawRect(rect, BodyFrameColor(), 1.0f);
  DrawRoundedFrame(surface, rect, FrameColorOf(stateColour));
}

void TLumboSkin::DrawRoundedBox(TSurface& surface, const TRectT<int>& rect, const TString& caption,
                                int alignment, int fontRole) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors& theme = LumboSkinTheme();
  const float radius = CornerRadius(2.0f, surface);
  surface.FillRoundRect(rect, theme.mMain_Back.Value(), 1.0f, radius, radius, radius, radius);
  DrawRoundedFrame(surface, rect, PanelFrameColor());
  DrawCaption(surface, rect, caption, alignment, theme.mMain_Font.Value(), fontRole, 0, 0);
}

void TLumboSkin::DrawInnerBodyBox(TSurface& surface, const TRectT<int>& rect, int variant, const TString&,
                                  int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The label shade goes on before the state, so a variant alters the already shaded colour. The
  // caption, alignment and font role are unnamed because this look draws no text.
  const TColor fill =
      StateColor(ShadeColor(LumboSkinTheme().mBody_Back.Value(), kLumboSkinLabelShade), variant);
  const float radius = CornerRadius(2.0f, surface);
  surface.FillRoundRect(rect, fill, 1.0f, radius, radius, radius, radius);
  DrawRoundedFrame(surface, rect, FrameColorOf(fill));
}

void TLumboSkin::DrawPanelBox(TSurface& surface, const TRectT<int>& rect, int variant, const TString& caption,
                              int alignment, int fontRole) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors& theme = LumboSkinTheme();
  PanelTexture(variant).FillRect(surface, rect);
  // The shaded colour serves the frame alone, as the texture has already filled the box.
  DrawFlatStateFrame(surface, rect, StateColor(theme.mBody_Back.Value(), variant));
  DrawCaption(surface, rect, caption, alignment, theme.mBody_Font.Value(), fontRole, 0, 0);
}

void TLumboSkin::DrawRaisedBox(TSurface& surface, const TRectT<int>& rect, int variant,
                               const TString& caption, int alignment, int fontRole) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors& theme = LumboSkinTheme();
  // Fill and frame share this one colour, so they cannot drift apart between variants.
  const TColor colour = StateColor(theme.mBody_Back.Value(), variant);
  surface.FillRect(rect, colour, 1.0f);
  DrawFlatStateFrame(surface, rect, colour);
  DrawCaption(surface, rect, caption, alignment, theme.mBody_Font.Value(), fontRole, 0, 0);
}

void TLumboSkin::DrawControlBarBox(TSurface& surface, const TRectT<int>& rect, int variant,
                                   const TString& caption, int alignment, int fontRole) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors& theme = LumboSkinTheme();
  // The textures after the body group: the inner body's, by variant.
  InnerBodyTexture(variant).FillRect(surface, rect);
  DrawFlatStateFrame(surface, rect, StateColor(theme.mBody_Back.Value(), variant));
  DrawCaption(surface, rect, caption, alignment, theme.mBody_Font.Value(), fontRole, 0, 0);
}

void TLumboSkin::DrawControlBarWithBottomLine(TSurface& surface, const TRectT<int>& rect) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const float radius = CornerRadius(2.0f, surface);
  InnerBodyTexture(kVariantNormal).FillRoundRect(surface, rect, radius, radius, radius, radius);
  const TColor line = BodyFrameColor();
  // The line spans the full width and so crosses the corners that the rounded fill leaves open;
  // the rounded frame then follows in the same colour.
  surface.DrawHorizontalLine({rect.mX, rect.mY}, rect.mWidth, line, 1.0f);
  DrawRoundedFrame(surface, rect, line);
}

void TLumboSkin::DrawBodyBoxWithBottomLines(TSurface& surface, const TRectT<int>& rect) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // For a rectangle at y 10 with height 20, the box starts at y 6 with height 23 and ends on row
  // 28. That leaves row 29, the last of the rectangle, to the line below. The box's upper edge
  // falls outside the given rectangle.
  DrawRaisedBox(surface, {rect.mX, rect.mY - 4, rect.mWidth, rect.mHeight + 3}, kVariantNormal, TString(),
                kTextAlignLeft, 0);
  surface.DrawHorizontalLine({rect.mX, rect.mY + rect.mHeight - 1}, rect.mWidth, BodyFrameColor(), 1.0f);
}
