/*
 * Draws the divider as one blended line and shows a link paragraph through a child text link,
 * which decides this view's size. A click runs OpenLink, which passes the stored target to
 * OpenMarkdownLink; the scheme is checked there, before the opener or the browser sees the target.
 * The opener is one pointer shared by all link views, so replacing it also changes what existing
 * links do.
 */
#include "gui/windows/markdown/MarkdownViews.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/Surface.h"
#include "base/desktop/Shell.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/links/TextLinkView.h"
#include "gui/widgets/statics/StaticViews.h"

namespace {

TMarkdownLinkOpener sMarkdownLinkOpener = nullptr;
// Links read like the main text around them.
constexpr int kMarkdownLinkColourStyle = 0;

}  // namespace

void TMarkdownDividerLineView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkinColors* colours = TSkinColors::Instance();
  if (!colours) {
    return;
  }
  TColor colour = colours->mMain_Font.Value();
  colour.Blend(colours->mMain_Back.Value(), 0.5f);
  const TRectT<int> rect = AbsoluteRect();
  // The middle is rounded down: a view 9 high at y 10 draws its line at 10 + 4 = 14.
  port.DrawHorizontalLine({rect.mX, rect.mY + rect.mHeight / 2}, rect.mWidth, colour, mOpacity);
}

TMarkdownLinkView::TMarkdownLinkView(const TString& text, const TString& url, TFont* font)
    : mUrl(url), mLink(new TTextLinkView(text, kMarkdownLinkColourStyle)) {
  TTextView* textView = mLink->TextView();
  if (font && textView->Font() != font) {
    textView->SetFont(font);
  }
  // Sized after the font is set, since the text's size depends on it; the link and then this view
  // take over the result.
  textView->SizeToText();
  mLink->SetSize(textView->Width(), textView->Height());
  mLink->mLeftClickAction = [this] { OpenLink(); };
  InsertChild(mLink.Get(), 0);
  SetSize(mLink->Width(), mLink->Height());
}

TString TMarkdownLinkView::Text() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mLink->TextView()->Text();
}

TFont* TMarkdownLinkView::Font() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mLink->TextView()->Font();
}

bool TMarkdownLinkView::OpenLink() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return OpenMarkdownLink(mUrl);
}

bool IsWebLinkTarget(const TString& url) {
  // The colon is part of the prefix, so "http:" does not cover "https:", and "httpx:" passes
  // neither test.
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
