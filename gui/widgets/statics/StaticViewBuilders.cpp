// The view's builders of static children, beside the static views they make.

#include "base/threads/ThreadManager.h"
#include "gui/widgets/statics/StaticViews.h"

TTextView* TView::AddTextView(const TPointT<int>& position, const TPointT<int>& size, const TString& text,
                              int colourStyle, int alignment, int fontRole) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TTextView> view = new TTextView(1, 0, 0);
  view->SetPosition(position.mX, position.mY);
  // The constructor used above leaves auto-size off, so the text set next is abbreviated to this
  // size and does not resize the view.
  view->SetSize(size.mX, size.mY);
  view->SetText(text);
  view->SetColourStyle(colourStyle);
  view->SetAlignment(alignment);
  view->SetFontRole(fontRole);
  // The index ChildCount() appends the view after the existing children.
  InsertChild(view.Get(), ChildCount());
  return view.Get();
}

TBackgroundView* TView::AddBackgroundView(const TPointT<int>& position, const TPointT<int>& size, int style) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The font role is chosen from this 3; SetStyle changes the style alone and leaves the role as
  // it is.
  const TPtr<TBackgroundView> view = new TBackgroundView(3);
  view->SetStyle(style);
  view->SetPosition(position.mX, position.mY);
  view->SetSize(size.mX, size.mY);
  InsertChild(view.Get(), ChildCount());
  return view.Get();
}
