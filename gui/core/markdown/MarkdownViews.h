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

// One horizontal line across the view's width at its vertical middle, halfway between the main
// font and the main background colour.
class TMarkdownDividerLineView : public TView {
public:
  TMarkdownDividerLineView() = default;

  void Draw(TSurface& port) override;

  float mOpacity = 1.0f;
};

// A paragraph that ends in a link: the whole paragraph's text, which opens the link's target.
class TMarkdownLinkView : public TView {
public:
  // Sized to the text in the font (the graph port's role 0 font when null).
  TMarkdownLinkView(const TString& text, const TString& url, TFont* font);
  ~TMarkdownLinkView() override;

  const TString& Text() const { return mText; }
  const TString& Url() const { return mUrl; }
  TFont* Font() const { return mFont.Get(); }
  // Opens the target in the browser when it is a web address; false when nothing was opened.
  bool OpenLink() const;

private:
  TString mText;
  TString mUrl;
  TPtr<TFont> mFont;
};

// Whether a link target is a web address: "http:" or "https:" in any case.
bool IsWebLinkTarget(const TString& url);

// Opens a web address through the link opener (the system browser, OpenUrlInBrowser);
// any other target opens nothing and answers false.
bool OpenMarkdownLink(const TString& url);

// What opens web addresses; tests record the calls instead. Null restores the browser.
using TMarkdownLinkOpener = bool (*)(const TString& url);
void SetMarkdownLinkOpener(TMarkdownLinkOpener opener);
