#include "gui/widgets/statics/StaticViews.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/Surface.h"
#include "gui/skin/BackgroundStyles.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"

void TBackgroundView::SetStyle(int style) {
  if (style == mStyle) {
    return;
  }
  mStyle = style;
  Invalidate();
}

void TBackgroundView::Draw(TSurface& port) { DrawIn(port, AbsoluteRect()); }

void TBackgroundView::DrawIn(TSurface& port, const TRectT<int>& rect) const {
  if (TSkin* skin = TSkin::Current()) {
    DrawBackgroundStyle(*skin, port, rect, mStyle, TString(), TBackgroundCaption());
  }
}

void TTextView::SetText(const TString& text) {
  if (text == mText) {
    return;
  }
  mText = text;
  Invalidate();
  if (IsUnsized() && !mText.IsEmpty()) {
    SetSize(StaticTextWidth(mText, mFontRole) + 4, 18);
  }
}

void TTextView::SetAlignment(int alignment) {
  if (alignment != mAlignment) {
    mAlignment = alignment;
    Invalidate();
  }
}

void TTextView::SetFontRole(int role) {
  if (role != mFontRole) {
    mFontRole = role;
    Invalidate();
  }
}

void TTextView::Draw(TSurface& port) {
  TSkin* skin = TSkin::Current();
  TSkinColors* colours = TSkinColors::Instance();
  TGraphPort* graphPort = TGraphPort::Instance();
  if (!skin || !colours || !graphPort || mText.IsEmpty()) {
    return;
  }
  const TRectT<int> rect = AbsoluteRect();
  const TRectT<int> inner =
      mAlignment == 2 ? rect : TRectT<int>(rect.mX + 2, rect.mY, rect.mWidth - 4, rect.mHeight);
  skin->DrawText(port, inner, mText, mAlignment, colours->mBody_Font.Value(), *graphPort->Font(mFontRole));
}

int StaticTextWidth(const TString& text, int fontRole) {
  TGraphPort* port = TGraphPort::Instance();
  if (!port || text.IsEmpty()) {
    return 0;
  }
  TPtr<TFont> font = port->Font(fontRole);
  return font ? font->TextWidth(text) : 0;
}
