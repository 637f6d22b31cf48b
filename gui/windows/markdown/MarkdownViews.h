#pragma once

// The small views of a Markdown text's column: the divider of a thematic break and the view of
// a paragraph that ends in a link.
//
// Links come from outside (help files, hover texts of a language server) and open in the
// system browser, so only web addresses are opened: targets whose scheme is "http" or "https"
// (compared without regard to case), handed to the browser as one argument. Anything else
// ("file:", "javascript:", relative targets) opens nothing.
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "gui/core/View.h"

class TFont;
class TTextLinkView;

// One horizontal line across the view's width at its vertical middle, halfway between the main
// font and the main background colour.
class TMarkdownDividerLineView : public TView {
public:
  TMarkdownDividerLineView() = default;

  void Draw(TSurface& port) override;

  float mOpacity = 1.0f;
};

// A paragraph that ends in a link: the whole paragraph's text shown by its one child, a text
// link, whose click opens the link's target.
class TMarkdownLinkView : public TView {
public:
  // The link shows the text in the font (its role 0 font when null), sized to the text; this
  // view takes the link's size.
  TMarkdownLinkView(const TString& text, const TString& url, TFont* font);

  TString Text() const;
  const TString& Url() const { return mUrl; }
  TFont* Font() const;
  TTextLinkView* Link() const { return mLink.Get(); }
  // Opens the target in the browser when it is a web address; false when nothing was opened.
  bool OpenLink() const;

private:
  TString mUrl;
  TPtr<TTextLinkView> mLink;
};

// Whether a link target is a web address: "http:" or "https:" in any case.
bool IsWebLinkTarget(const TString& url);

// Opens a web address through the link opener (the system browser, OpenUrlInBrowser);
// any other target opens nothing and answers false.
bool OpenMarkdownLink(const TString& url);

// What opens web addresses; tests record the calls instead. Null restores the browser.
using TMarkdownLinkOpener = bool (*)(const TString& url);
void SetMarkdownLinkOpener(TMarkdownLinkOpener opener);
