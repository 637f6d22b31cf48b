#pragma once

// TMultiLineMarkdownTextView: a Markdown text shown as a scrollable column of views (see
// MarkdownColumnBuilder.h for what each block becomes). The view holds a scroller without a
// horizontal bar and with a self-hiding vertical one; the scroller's content holds the column,
// which is built again from scratch whenever the text, the wrap width or the text size changes.
//
//   TPtr<TMultiLineMarkdownTextView> hover = new TMultiLineMarkdownTextView({});
//   hover->Scroller()->SetBackgroundStyle(1);
//   hover->SetTextSize(12);
//   hover->SetMaximumWidth(480);
//   hover->SetText(markdown);
//   const TPointT<int> size = hover->ContentSize();
//   hover->SetSize(size.mX + 20, size.mY);
//
// Links open in the system browser, web addresses only (MarkdownViews.h). GUI thread only.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "base/values/Point.h"
#include "gui/core/View.h"

class TDynamicColumnLayoutView;
class TScrollableContentView;
class TScrollerView;

class TMultiLineMarkdownTextView : public TView {
public:
  // The text is the lines joined with LF; size 120 × 108.
  explicit TMultiLineMarkdownTextView(const TStringDeque& lines);

  // The scroller takes the view's size.
  void OnResized() override;

  const TString& Text() const { return mText; }
  // Nothing when unchanged; else the column is built again.
  void SetText(const TString& text);
  // The width text wraps at (600 at first).
  int MaximumWidth() const { return mWrapWidth; }
  void SetMaximumWidth(int width);
  // The base font size; -1 (at first) uses the fonts' default sizes.
  int TextSize() const { return mBaseFontSize; }
  void SetTextSize(int size);

  // Its background style can be set (style 0 at first).
  TScrollerView* Scroller() const { return mScroller.Get(); }
  TScrollableContentView* Content() const { return mContent.Get(); }
  TDynamicColumnLayoutView* Column() const { return mColumn.Get(); }
  // The size of the rendered text: the scroller's content.
  TPointT<int> ContentSize() const;
  // False when the parser gave up on the text: the views built before it stay.
  bool IsRenderedWhole() const { return mRenderedWhole; }

private:
  void Rebuild();

  TString mText;
  int mWrapWidth = 600;
  int mBaseFontSize = -1;
  TPtr<TScrollerView> mScroller;
  TPtr<TScrollableContentView> mContent;
  TPtr<TDynamicColumnLayoutView> mColumn;
  bool mRenderedWhole = true;
};
