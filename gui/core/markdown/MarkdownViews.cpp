/*
 * Draws a divider, sizes a link paragraph to its text and opens link targets. OpenLink keeps no
 * rules of its own: it passes the target to OpenMarkdownLink, which checks the scheme before it
 * calls the installed opener or the browser.
 */
#include "gui/core/markdown/MarkdownViews.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/Surface.h"
#include "base/desktop/Shell.h"
#include "gui/skin/SkinColors.h"

namespace {

TMarkdownLinkOpener sMarkdownLinkOpener = nullptr;

}  // namespace

void TMarkdownDividerLineView::Draw(TSurface& port) {
  TSkinColors* colours = TSkinColors::Instance();
  if (!colours) {
    return;
  }
  TColor colour = colours->mMain_Font.Value();
  colour.Blend(colours->mMain_Back.Value(), 0.5f);
  const TRectT<int> rect = AbsoluteRect();
  // The halving rounds down: a view at y 10 with height 9 gets its line at 10 + 4 = 14.
  port.DrawHorizontalLine({rect.mX, rect.mY + rect.mHeight / 2}, rect.mWidth, colour, mOpacity);
}

TMarkdownLinkView::TMarkdownLinkView(const TString& text, const TString& url, TFont* font)
    : mText(text), mUrl(url), mFont(font) {
  if (!mFont) {
    if (TGraphPort* port = TGraphPort::Instance()) {
      mFont = port->Font(0);
    }
  }
  // With neither a font nor a graph port the size is left unset here.
  if (mFont) {
    SetSize(mFont->TextWidth(mText), mFont->TextHeight(mText));
  }
}

TMarkdownLinkView::~TMarkdownLinkView() = default;

bool TMarkdownLinkView::OpenLink() const {
  return OpenMarkdownLink(mUrl);
}

bool IsWebLinkTarget(const TString& url) {
  return url.StartsWithNoCase(TString(u"http:")) || url.StartsWithNoCase(TString(u"https:"));
}

bool OpenMarkdownLink(const TString& url) {
  if (!IsWebLinkTarget(url)) {
    return false;
  }
  return sMarkdownLinkOpener ? sMarkdownLinkOpener(url) : OpenUrlInBrowser(url);
}

void SetMarkdownLinkOpener(TMarkdownLinkOpener opener) {
  sMarkdownLinkOpener = opener;
}
