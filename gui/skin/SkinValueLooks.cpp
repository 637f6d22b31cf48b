/*
 * Draws a chooser's entry in the theme's colours, and a filled and framed rounded rectangle in
 * colours the caller gives. Both must run on the GUI thread and draw nothing into an empty
 * rectangle.
 */
#include "app/graphics/surface/Surface.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"

void TSkin::DrawChooserEntry(TSurface& surface, const TRectT<int>& rect, const TString& text, bool selected,
                             bool enabled) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* theme = TSkinColors::Instance();
  if (!theme || rect.IsEmpty()) {
    return;
  }
  TColor back = theme->mBody_Back.Value();
  TColor font = theme->mBody_Font.Value();
  if (selected) {
    back = theme->mSelected_Button_Back.Value();
    font = theme->mSelected_Button_Font.Value();
    const float radius = CornerRadius(2.0f, surface);
    surface.FillRoundRect(rect, back, 1.0f, radius, radius, radius, radius);
  }
  // An unselected entry paints no background, so its back colour serves only here, as the colour a
  // disabled caption is mixed with.
  if (!enabled) {
    font.Blend(back, 0.35f);
  }
  DrawCaption(surface, rect, text, 0, font, 0, 0, 0);
}

void TSkin::DrawHighlightFrame(TSurface& surface, const TRectT<int>& rect, const TColor& back, const TColor& frame,
                               float lineWidth, float opacity) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (rect.IsEmpty()) {
    return;
  }
  const float radius = CornerRadius(2.0f, surface);
  surface.FillRoundRect(rect, back, opacity, radius, radius, radius, radius);
  // The width only picks the stroke: 1.5 takes the thin one, 2.0 the thick one.
  if (lineWidth >= 2.0f) {
    ::StrokeRoundedRectThick(surface, rect, frame, opacity, radius);
  } else {
    ::StrokeRoundedRect(surface, rect, frame, opacity, radius);
  }
}
