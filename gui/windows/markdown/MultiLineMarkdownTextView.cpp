/*
 * Keeps a text, a wrap width and a font size, and turns them into a column of views inside the
 * scroller's content. Each setter compares with the stored value first and calls Rebuild only on a
 * change. Rebuild replaces the column with a new one, so a pointer taken from Column() does not
 * stay current across these calls.
 */
#include "gui/windows/markdown/MultiLineMarkdownTextView.h"

#include "base/core/AssignIfChanged.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/widgets/scrolling/ScrollableContentView.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "gui/windows/markdown/MarkdownColumnBuilder.h"

namespace {
constexpr int kMarkdownViewColumnSpacing = 4;
constexpr int kMarkdownViewBackgroundStyle = 0;
}  // namespace

TMultiLineMarkdownTextView::TMultiLineMarkdownTextView(const TStringDeque& lines)
    : mScroller(new TScrollerView(TScrollerView::kPlainBar, TScrollerView::kNoBar, TScrollerView::kPlainBar,
                                  TScrollerView::kAutoHideBar)),
      mContent(new TScrollableContentView()) {
  mScroller->SetBackgroundStyle(kMarkdownViewBackgroundStyle);
  mScroller->SetContentView(mContent.Get());
  InsertChild(mScroller.Get(), ChildCount());
  SetText(TString::Join(lines, TString(u"\n")));
  SetSize(120, 108);
}

void TMultiLineMarkdownTextView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mScroller->SetSize(Width(), Height());
}

void TMultiLineMarkdownTextView::SetText(const TString& text) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The column is null until the first build, so the constructor's call gets through even when its
  // text is empty and equals the initial mText.
  if (text == mText && mColumn) {
    return;
  }
  mText = text;
  Rebuild();
}

void TMultiLineMarkdownTextView::SetMaximumWidth(int width) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!AssignIfChanged(mWrapWidth, width)) {
    return;
  }
  Rebuild();
}

void TMultiLineMarkdownTextView::SetTextSize(int size) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!AssignIfChanged(mBaseFontSize, size)) {
    return;
  }
  Rebuild();
}

TPointT<int> TMultiLineMarkdownTextView::ContentSize() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mContent->Size();
}

void TMultiLineMarkdownTextView::Rebuild() {
  if (mColumn) {
    mContent->RemoveChild(mColumn.Get());
    mColumn = nullptr;
  }
  mColumn = new TDynamicColumnLayoutView();
  mColumn->SetSpacing(kMarkdownViewColumnSpacing);
  mContent->InsertChild(mColumn.Get(), mContent->ChildCount());
  // Filled before it is measured, as ContentSize below depends on the views added here. A false
  // result does not stop the sizing: a partly built column still gets its size.
  mRenderedWhole = BuildMarkdownColumn(mText, *mColumn, mWrapWidth, mBaseFontSize);
  const TPointT<int> size = mColumn->ContentSize();
  mColumn->SetSize(size.mX, size.mY);
  const TPointT<int> contentSize = mContent->ConstrainSize(size);
  mContent->SetSize(contentSize.mX, contentSize.mY);
}
