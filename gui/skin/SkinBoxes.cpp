// The skin's boxes, panels, value fields and selection boxes, its text operations, the caret
// and the wavy underline.

#include "app/graphics/surface/Surface.h"
#include "app/graphics/surface/SurfaceRestorers.h"
#include "app/graphics/textures/Texture.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"

namespace {

// Draws the skin's boxes, value fields, selection boxes and text marks in the current theme's
// colours. A box operation usually paints its fill, then its edge, then hands the caption to
// DrawCaption, which decides whether there is room for it. Measures and shades come mostly from
// virtual operations such as CornerRadius, LineWidth and StateColor, so one override reaches
// several looks. The two value fields collect their look in a TBoxesField, build a key from it and
// draw through DrawKept. Colours are read from the theme at each call, and the TSkinColors
// instance is dereferenced without a test, so it must exist before the first paint.
const TSkinColors& BoxesTheme() { return *TSkinColors::Instance(); }

// The kinds of the value fields' kept drawings.
enum : int { kBoxesDrawnValueField = 11, kBoxesDrawnCompactValueField = 12 };

// A value field's look: the area one pixel in, its colours and corner radius.
struct TBoxesField {
  // One unit inside the field's rectangle on every side; fill and outline both use it, so the
  // outermost ring of the rectangle is not painted by them.
  TRectT<int> mArea;
  TColor mBack;
  TColor mFont;
  TColor mOutline;
  float mRadius = 0.0f;
};

// Resolves the look before the key is built, so the same values go into the key and into the
// drawing. The skin is passed in because this is a free function and OutlineColor is virtual: a
// product skin's own outline must be picked up here.
TBoxesField BoxesField(TSkin& skin, const TRectT<int>& rect, float radius) {
  const TSkinColors& theme = BoxesTheme();
  TBoxesField field;
  field.mArea = InsetRect(rect, 1);
  field.mBack = theme.mValueBox_Back.Value();
  field.mFont = theme.mValueBox_Font.Value();
  field.mOutline = skin.OutlineColor(field.mBack);
  field.mRadius = radius;
  return field;
}

// The fading is done in the colour itself because DrawCaption takes no opacity. It mixes with the
// field's own back colour, so it fits only text that lies on that fill.
TColor BoxesFieldFont(const TBoxesField& field, bool enabled) {
  return enabled ? field.mFont : BlendedColor(field.mFont, field.mBack, 0.35f);
}

// The key of a value field: its kind, the look's state, its look, rectangles, caption and state.
TDrawnPixelsKey BoxesFieldKey(int kind, const TBoxesField& field, const TRectT<int>& rect,
                              const TRectT<int>& textRect, const TString& caption, int alignment,
                              bool enabled) {
  // Holds what both fields share. Anything else that changes a field's pixels has to be added by
  // its caller, as DrawValueField does with the font role; otherwise two different looks would
  // have equal keys.
  TDrawnPixelsKey key;
  // Keeps the two fields apart: with equal colours, rectangles and caption they still differ in
  // the caption's inset, 1 for the normal field and 2 for the compact one.
  key.Add(kind);
  AddLookState(key);
  // The resolved colours are added, not their theme names, so a changed theme colour gives a
  // different key without further bookkeeping.
  key.Add(field.mBack);
  key.Add(field.mFont);
  key.Add(field.mOutline);
  key.Add(field.mRadius);
  key.Add(rect);
  key.Add(textRect);
  key.Add(caption);
  key.Add(alignment);
  key.Add(enabled);
  return key;
}

// The caret's grey for the pixel under it.
TColor BoxesCaretGrey(const TColor& under) {
  // Plain inversion fails near the middle: a pixel of 128 inverts to 127, which nobody could see
  // beside it. The next step handles that range.
  TColor inverted(255 - under.mRed, 255 - under.mGreen, 255 - under.mBlue);
  const int sum = inverted.mRed + inverted.mGreen + inverted.mBlue;
  // The sum runs over three channels, so 234 to 449 means an average of 78 to just under 150.
  // Under a pixel of 128 the sum is 381, and 0.75 takes 127 down to about 95; under 120 it is 405,
  // and 1.25 takes 135 up to about 169. Under 100 the sum is 465 and the grey stays 155.
  if (sum >= 234 && sum <= 449) {
    inverted = inverted * (sum >= 384 ? 1.25f : 0.75f);
  }
  // Averaging drops the hue, so the caret is grey even on a coloured background.
  const int grey = (inverted.mRed + inverted.mGreen + inverted.mBlue) / 3;
  return {grey, grey, grey};
}

}  // namespace

// ---- text

void TSkin::DrawText(TSurface& surface, const TRectT<int>& rect, const TString& text, int alignment,
                     const TColor& colour, TFont& font) {
  // The text operations add only the thread check to the free routines. Captions do not pass
  // through here: DrawCaption calls DrawTextInRect directly, so overriding DrawText leaves the
  // captions of the boxes as they are.
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  DrawTextInRectWithFont(surface, rect, text, alignment, colour, font);
}

void TSkin::DrawDecoratedText(TSurface& surface, const TRectT<int>& rect, const TString& text, int alignment,
                              int mode, const TColor& colour, const TColor& decorationColour, TFont& font) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  DrawDecoratedTextInRect(surface, rect, text, alignment, mode, colour, decorationColour, font);
}

void TSkin::DrawRotatedText(TSurface& surface, const TRectT<int>& rect, const TString& text, int alignment,
                            const TColor& colour, int orientation, TFont& font) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  DrawRotatedTextInRect(surface, rect, text, alignment, colour, orientation, font);
}

void TSkin::DrawDecoratedRotatedText(TSurface& surface, const TRectT<int>& rect, const TString& text,
                                     int alignment, int mode, const TColor& colour,
                                     const TColor& decorationColour, int orientation, TFont& font) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  DrawDecoratedRotatedTextInRect(surface, rect, text, alignment, mode, colour, decorationColour, orientation, font);
}

void TSkin::DrawCaret(TSurface& surface, const TPointT<int>& point, int length) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Has to stand before ResetScale: it puts the surface's scale and clip back when the method
  // returns, so that the caller goes on drawing in its own units.
  TSurfaceScaleAndClipRestorer restorer(surface);
  // Starts in the caller's units and is converted in place by ResetScale. At scale 2 a caret 15
  // units long becomes 4 by 30 device pixels, and each of the 30 rows gets a grey of its own.
  TRectT<int> device(point.mX, point.mY, 2, length);
  surface.ResetScale(&device);
  // Read after ResetScale, so that the clip is in the same device pixels as the rows compared with
  // it.
  const TRectT<int> clip = surface.ClipRect();
  const TPointT<int> size = surface.Size();
  for (int row = device.mY; row < device.mY + device.mHeight; ++row) {
    // The range is half open: a clip from 10 with height 5 lets rows 10 to 14 through.
    if (row < clip.mY || row >= clip.mY + clip.mHeight) {
      continue;
    }
    // The pixel read never goes past the surface, whatever the clip says.
    if (device.mX < 0 || device.mX >= size.mX || row < 0 || row >= size.mY) {
      continue;
    }
    // The pixel is read before the line covers it. The grey therefore depends on what the surface
    // holds at this moment: a second call without repainting the background would read the first
    // caret and invert that, turning black on white into white.
    surface.DrawHorizontalLine({device.mX, row}, device.mWidth, BoxesCaretGrey(surface.GetPixel({device.mX, row})),
                               1.0f);
  }
}

void TSkin::DrawWavyLine(TSurface& surface, const TPointT<int>& point, int length, const TColor& colour) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSurfaceScaleAndClipRestorer restorer(surface);
  TRectT<int> device(point.mX, point.mY, length, 1);
  surface.ResetScale(&device);
  // Each pass sets two pixels, an extreme and the middle row after it. For i = 0 the rows are 0
  // and 1, for i = 2 they are 2 and 1, and i = 4 starts again at row 0, which gives the period of
  // 4.
  for (int i = 0; i < device.mWidth; i += 2) {
    const bool up = (i / 2) % 2 == 0;
    surface.SetPixel({device.mX + i, device.mY + (up ? 0 : 2)}, colour, 1.0f);
    surface.SetPixel({device.mX + i + 1, device.mY + 1}, colour, 1.0f);
  }
}

void TSkin::DrawIconAndText(TSurface& surface, const TRectT<int>& rect, const TColor& iconColour,
                            const TColor& textColour, const TColor& secondIconColour, TBitmap* bitmap,
                            const TString& text, int alignment, int fontRole) {
  // The call below needs its leading colons: the free routine has the same name and parameters,
  // and without them the method would call itself.
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ::DrawIconAndText(surface, rect, iconColour, textColour, secondIconColour, bitmap, text, alignment, fontRole);
}

// ---- helpers

void TSkin::DrawCaption(TSurface& surface, const TRectT<int>& rect, const TString& caption, int alignment,
                        const TColor& colour, int fontRole, int inset, int minimum) {
  // The minimum is compared with the full rectangle, before the inset. The usual pairs leave at
  // least one unit for text: inset 1 with minimum 3 gives 3 - 2 = 1, and inset 2 with minimum 5
  // gives 5 - 4 = 1. With a minimum of 0 only an empty caption is left out, so such callers test
  // the size themselves or want no test.
  if (caption.IsEmpty() || rect.mWidth < minimum || rect.mHeight < minimum) {
    return;
  }
  DrawTextInRect(surface, InsetRect(rect, inset), caption, alignment, colour, fontRole);
}

void TSkin::StrokeRoundedOutline(TSurface& surface, const TRectT<int>& rect, const TColor& colour, float radius,
                                 float width) {
  // There are only two outlines, so widths between are not drawn as such: 1.5 gives the thin one
  // and 2.0 the thick one. Both go through virtual operations, which a product skin may replace
  // singly.
  if (width >= 2.0f) {
    StrokeRoundedRectThick(surface, rect, colour, radius);
  } else {
    StrokeRoundedRect(surface, rect, colour, radius);
  }
}

void TSkin::DrawRoundedFrame(TSurface& surface, const TRectT<int>& rect, const TColor& colour) {
  StrokeRoundedOutline(surface, rect, colour, CornerRadius(2.0f, surface), LineWidth(1.0f, surface));
}

void TSkin::FillRoundedFrame(TSurface& surface, const TRectT<int>& rect, const TColor& fill, const TColor& outline) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // One radius serves fill and outline, so that their corners coincide; by default it is 3 at
  // scale 2, from 2 × (2 + 1) / 2.
  const float radius = CornerRadius(2.0f, surface);
  surface.FillRoundRect(rect, fill, 1.0f, radius, radius, radius, radius);
  // Strokes directly instead of through DrawRoundedFrame, so an override of DrawRoundedFrame does
  // not change frames filled here.
  StrokeRoundedOutline(surface, rect, outline, radius, LineWidth(1.0f, surface));
}

void TSkin::StrokeRoundedRect(TSurface& surface, const TRectT<int>& rect, const TColor& colour, float radius) {
  // The free routine also takes an opacity, fixed at 1 here. Looks that need a translucent
  // outline, such as DrawColoredRoundBox, call the free routine themselves.
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ::StrokeRoundedRect(surface, rect, colour, 1.0f, radius);
}

void TSkin::StrokeRoundedRectThick(TSurface& surface, const TRectT<int>& rect, const TColor& colour,
                                   float radius) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ::StrokeRoundedRectThick(surface, rect, colour, 1.0f, radius);
}

// ---- boxes

void TSkin::DrawFlatBox(TSurface& surface, const TRectT<int>& rect, const TString& caption, int alignment,
                        int fontRole) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors& theme = BoxesTheme();
  surface.FillRect(rect, theme.mMain_Back.Value(), 1.0f);
  DrawCaption(surface, rect, caption, alignment, theme.mMain_Font.Value(), fontRole, 1, 3);
}

void TSkin::DrawRoundedBox(TSurface& surface, const TRectT<int>& rect, const TString& caption, int alignment,
                           int fontRole) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors& theme = BoxesTheme();
  const float radius = CornerRadius(4.0f, surface);
  surface.FillRoundRect(rect, theme.mMain_Back.Value(), 1.0f, radius, radius, radius, radius);
  // The base width of 2 asks for the thick outline, but LineWidth has the last word: if it returns
  // less than 2, the thin one is drawn.
  StrokeRoundedOutline(surface, rect, PanelFrameColor(), radius, LineWidth(2.0f, surface));
  DrawCaption(surface, rect, caption, alignment, theme.mMain_Font.Value(), fontRole, 2, 5);
}

void TSkin::DrawBodyBox(TSurface& surface, const TRectT<int>& rect, int variant, const TString& caption,
                        int alignment, int fontRole) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors& theme = BoxesTheme();
  // The texture and the bevel's shade take the same variant, so edge and face change together; a
  // number outside 0 to 2 gives the normal look in both. The bevel is the free routine, so
  // overriding the skin's DrawRaisedBevel does not reach this box.
  BodyTexture(variant).FillRect(surface, rect);
  ::DrawRaisedBevel(surface, rect, StateColor(theme.mBody_Back.Value(), variant));
  DrawCaption(surface, rect, caption, alignment, theme.mBody_Font.Value(), fontRole, 1, 3);
}

void TSkin::DrawInnerBodyBox(TSurface& surface, const TRectT<int>& rect, int variant, const TString& caption,
                             int alignment, int fontRole) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors& theme = BoxesTheme();
  const float radius = CornerRadius(4.0f, surface);
  InnerBodyTexture(variant).FillRoundRect(surface, rect, radius, radius, radius, radius);
  // The shades build on each other: body colour darkened to 0.8, then the variant's shade, then
  // the frame colour derived from the result. The frame thus follows the variant as the texture
  // does.
  const TColor shade = StateColor(ShadeColor(theme.mBody_Back.Value(), 0.8f), variant);
  StrokeRoundedOutline(surface, rect, FrameColorOf(shade), radius, LineWidth(2.0f, surface));
  DrawCaption(surface, rect, caption, alignment, theme.mBody_Font.Value(), fontRole, 2, 5);
}

void TSkin::DrawSunkenBox(TSurface& surface, const TRectT<int>& rect, int variant, const TString& caption,
                          int alignment, int fontRole) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors& theme = BoxesTheme();
  // Takes VariantColor directly, where DrawRaisedBox asks StateColor. A product skin that
  // overrides only StateColor changes the raised box and not this one.
  const TColor colour = VariantColor(theme.mBody_Back.Value(), variant);
  surface.FillRect(rect, colour, 1.0f);
  ::DrawSunkenBevel(surface, rect, colour);
  DrawCaption(surface, rect, caption, alignment, theme.mBody_Font.Value(), fontRole, 1, 2);
}

void TSkin::DrawPanelBox(TSurface& surface, const TRectT<int>& rect, int variant, const TString& caption,
                         int alignment, int fontRole) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors& theme = BoxesTheme();
  PanelTexture(variant).FillRect(surface, rect);
  ::DrawRaisedBevel(surface, rect, StateColor(theme.mBody_Back.Value(), variant));
  // No inset and no minimum: the caption gets the whole rectangle at any size, unlike in
  // DrawBodyBox.
  DrawCaption(surface, rect, caption, alignment, theme.mBody_Font.Value(), fontRole, 0, 0);
}

void TSkin::DrawRaisedBox(TSurface& surface, const TRectT<int>& rect, int variant, const TString& caption,
                          int alignment, int fontRole) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors& theme = BoxesTheme();
  const TColor colour = StateColor(theme.mBody_Back.Value(), variant);
  surface.FillRect(rect, colour, 1.0f);
  ::DrawRaisedBevel(surface, rect, colour);
  DrawCaption(surface, rect, caption, alignment, theme.mBody_Font.Value(), fontRole, 0, 0);
}

void TSkin::DrawDarkBox(TSurface& surface, const TRectT<int>& rect, const TString& caption, int alignment,
                        int fontRole) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  surface.FillRect(rect, DarkBodyColor(), 1.0f);
  DrawCaption(surface, rect, caption, alignment, BoxesTheme().mBody_Font.Value(), fontRole, 0, 0);
}

void TSkin::DrawFramedPanel(TSurface& surface, const TRectT<int>& rect) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  DrawPanelBox(surface, rect, kVariantNormal, TString(), kTextAlignLeft, 0);
  // The frame comes last because the panel's texture fills the whole rectangle and would cover it.
  surface.DrawRect(rect, DarkBodyColor(), 1.0f);
}

void TSkin::DrawHorizontalSeparator(TSurface& surface, const TPointT<int>& point, int length) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  surface.DrawHorizontalLine(point, length, DarkBodyColor(), 1.0f);
}

void TSkin::DrawVerticalSeparator(TSurface& surface, const TPointT<int>& point, int length) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  surface.DrawVerticalLine(point, length, DarkBodyColor(), 1.0f);
}

void TSkin::DrawControlBarBox(TSurface& surface, const TRectT<int>& rect, int variant, const TString& caption,
                              int alignment, int fontRole) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors& theme = BoxesTheme();
  ControlBarTexture(variant).FillRect(surface, rect);
  ::DrawRaisedBevel(surface, rect, StateColor(theme.mBody_Back.Value(), variant));
  DrawCaption(surface, rect, caption, alignment, theme.mStrong_Body_Font.Value(), fontRole, 1, 3);
}

void TSkin::DrawBodyHeaderBox(TSurface& surface, const TRectT<int>& rect, int variant, const TString& caption,
                              int alignment, int fontRole) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors& theme = BoxesTheme();
  // The empty caption keeps DrawBodyBox from drawing text in Body_Font; the header's own caption
  // follows in a half-strength Strong_Body_Font.
  DrawBodyBox(surface, rect, variant, TString(), alignment, fontRole);
  DrawCaption(surface, rect, caption, alignment,
              BlendedColor(theme.mStrong_Body_Font.Value(), theme.mBody_Back.Value(), 0.5f), fontRole, 1, 3);
}

void TSkin::DrawControlBarWithBottomLine(TSurface& surface, const TRectT<int>& rect) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  DrawControlBarBox(surface, rect, kVariantNormal, TString(), kTextAlignLeft, 0);
  // The last row inside the rectangle: at y 10 with height 20 it is row 29. It is drawn after the
  // bar, whose texture covers that row too.
  surface.DrawHorizontalLine({rect.mX, rect.mY + rect.mHeight - 1}, rect.mWidth, BodyFrameColor(), 1.0f);
}

void TSkin::DrawBodyBoxWithBottomLines(TSurface& surface, const TRectT<int>& rect) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  DrawBodyBox(surface, rect, kVariantNormal, TString(), kTextAlignLeft, 0);
  // Asked once, so that both lines have one colour; with y 10 and height 20 they lie on rows 29
  // and 28.
  const TColor line = BodyFrameColor();
  surface.DrawHorizontalLine({rect.mX, rect.mY + rect.mHeight - 1}, rect.mWidth, line, 1.0f);
  surface.DrawHorizontalLine({rect.mX, rect.mY + rect.mHeight - 2}, rect.mWidth, line, 1.0f);
}

// ---- value boxes

void TSkin::DrawValueBox(TSurface& surface, const TRectT<int>& rect, const TString& caption, int alignment) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors& theme = BoxesTheme();
  const TColor back = theme.mValueBox_Back.Value();
  // The fill stays one unit inside while the outline runs along the full rectangle, so the square
  // corners of the fill keep clear of the outer edge.
  surface.FillRect(InsetRect(rect, 1), back, 1.0f);
  StrokeRoundedRect(surface, rect, OutlineColor(back), CornerRadius(2.0f, surface));
  if (rect.mWidth > 2 && rect.mHeight > 2) {
    // The size test above takes the place of the minimum, hence the 0. Together they equal inset 1
    // with minimum 3.
    DrawCaption(surface, rect, caption, alignment, theme.mValueBox_Font.Value(), 4, 1, 0);
  }
  // A soft highlight along the top, in device pixels.
  const float bevel = theme.mButtonBevalAmount.Value();
  // Created only now, since outline and caption above still need the caller's scale.
  TSurfaceScaleAndClipRestorer restorer(surface);
  // A copy, because ResetScale rewrites the rectangle it is given.
  TRectT<int> device = rect;
  surface.ResetScale(&device);
  // The two lines step inwards: in a box 20 device pixels wide the first covers 18 from x + 1 and
  // the second 16 from x + 2. They are blended over what is there, the caption included.
  surface.DrawHorizontalLine({device.mX + 1, device.mY + 1}, device.mWidth - 2, (back * 4.0f) * bevel, 0.35f);
  surface.DrawHorizontalLine({device.mX + 2, device.mY + 2}, device.mWidth - 4, (back * 2.0f) * bevel, 0.55f);
}

void TSkin::DrawValueField(TSurface& surface, const TRectT<int>& rect, const TRectT<int>& textRect,
                           const TString& caption, int alignment, int fontRole, bool enabled) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (rect.mWidth < 3 || rect.mHeight < 3) {
    return;
  }
  const TBoxesField field = BoxesField(*this, rect, CornerRadius(2.0f, surface));
  TDrawnPixelsKey key =
      BoxesFieldKey(kBoxesDrawnValueField, field, rect, textRect, caption, alignment, enabled);
  // Only this field lets the caller choose the font role; the compact one always uses role 0 and
  // needs no such entry.
  key.Add(fontRole);
  // The drawing uses nothing that is absent from the key except through the skin's own operations.
  // A new parameter that alters the pixels belongs in the key as well.
  DrawKept(surface, rect, key, [&] {
    surface.FillRoundRect(field.mArea, field.mBack, 1.0f, field.mRadius, field.mRadius, field.mRadius,
                          field.mRadius);
    StrokeRoundedRect(surface, field.mArea, field.mOutline, field.mRadius);
    // Tests the text rectangle, not the field: the field is still drawn when its text area is too
    // small, only without the caption.
    if (textRect.mWidth >= 3 && textRect.mHeight >= 3) {
      DrawCaption(surface, textRect, caption, alignment, BoxesFieldFont(field, enabled), fontRole, 1, 0);
    }
  });
}

void TSkin::DrawCompactValueField(TSurface& surface, const TRectT<int>& rect, const TRectT<int>& textRect,
                                  const TString& caption, int alignment, bool enabled) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TBoxesField field = BoxesField(*this, rect, CornerRadius(2.0f, surface));
  TDrawnPixelsKey key =
      BoxesFieldKey(kBoxesDrawnCompactValueField, field, rect, textRect, caption, alignment, enabled);
  DrawKept(surface, rect, key, [&] {
    surface.FillRoundRect(field.mArea, field.mBack, 1.0f, field.mRadius, field.mRadius, field.mRadius,
                          field.mRadius);
    ::StrokeRoundedRect(surface, field.mArea, field.mOutline, 1.0f, field.mRadius);
    // Stricter than in DrawValueField because the inset is 2: the text rectangle must be at least
    // 5 by 5, which leaves 1 by 1 for the text.
    if (textRect.mWidth - 2 >= 3 && textRect.mHeight - 2 >= 3) {
      DrawCaption(surface, textRect, caption, alignment, BoxesFieldFont(field, enabled), 0, 2, 0);
    }
  });
}

// ---- selection and tooltip boxes

void TSkin::DrawColoredRoundBox(TSurface& surface, const TRectT<int>& rect, const TColor& backColour,
                                const TColor& captionColour, const TString& caption, int alignment,
                                float opacity) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const float radius = CornerRadius(2.5f, surface);
  // The opacity applies to the fill and to the outline below. The caption takes none, so a faint
  // selection still has text at full strength.
  surface.FillRoundRect(rect, backColour, opacity, radius, radius, radius, radius);
  ::StrokeRoundedRect(surface, rect, FrameColor(backColour), opacity, radius);
  if (rect.mWidth > 2 && rect.mHeight > 2) {
    DrawCaption(surface, rect, caption, alignment, captionColour, 0, 1, 0);
  }
}

void TSkin::DrawSelectionBox(TSurface& surface, const TRectT<int>& rect, const TString& caption, int alignment,
                             float opacity) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors& theme = BoxesTheme();
  // Both selection boxes differ only in their pair of theme colours; shape, frame and caption
  // rules come from DrawColoredRoundBox, so an override of that one changes both.
  DrawColoredRoundBox(surface, rect, theme.mSelection_Back.Value(), theme.mSelection_Font.Value(), caption,
                      alignment, opacity);
}

void TSkin::DrawStandBySelectionBox(TSurface& surface, const TRectT<int>& rect, const TString& caption,
                                    int alignment, float opacity) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors& theme = BoxesTheme();
  DrawColoredRoundBox(surface, rect, theme.mStandBy_Selection_Back.Value(), theme.mStandBy_Selection_Font.Value(),
                      caption, alignment, opacity);
}

void TSkin::DrawTooltipBox(TSurface& surface, const TRectT<int>& rect, const TString& caption, int alignment) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors& theme = BoxesTheme();
  const TColor back = theme.mToolTip_Back.Value();
  surface.FillRect(rect, back, 1.0f);
  // Drawn over the edge of the fill, with square corners and a colour derived from the back
  // colour, so a theme needs no separate tooltip frame colour.
  surface.DrawRect(rect, FrameColor(back), 1.0f);
  DrawCaption(surface, rect, caption, alignment, theme.mToolTip_Font.Value(), 0, 1, 3);
}
