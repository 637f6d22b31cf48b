/*
 * Stacks the header above the grid and passes sizes and scrolling between them. Sizes travel both
 * ways: OnResized hands this view's size down to the children, and OnChildResized takes the grid's
 * new width back up.
 */
#include "views/phrase/InstrumentPhraseEditorContentScrollerView.h"

#include "base/threads/ThreadManager.h"
#include "views/phrase/InstrumentPhraseEditorContentView.h"
#include "views/phrase/InstrumentPhraseEditorHeaderView.h"

#include <algorithm>

TInstrumentPhraseEditorContentScrollerView::TInstrumentPhraseEditorContentScrollerView(
    TInstrumentPhraseEditorHeaderView* header, TInstrumentPhraseEditorContentView* grid)
    : mHeader(header), mGrid(grid) {
  InsertChild(header, ChildCount());
  InsertChild(grid, ChildCount());
}

void TInstrumentPhraseEditorContentScrollerView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mHeader->SetPosition(0, 0);
  mHeader->SetSize(Width(), mHeader->Height());
  mGrid->SetPosition(0, mHeader->Height());
  // A view 20 high under a 30 high header gives the grid height 0, not -10.
  mGrid->SetSize(Width(), std::max(0, Height() - mHeader->Height()));
}

void TInstrumentPhraseEditorContentScrollerView::OnChildResized(TView* child) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Empty sizes are ignored, so a layout that is not yet complete does not trigger a resize.
  if (child == mGrid.Get() && Width() > 0 && Height() > 0 && mGrid->Width() > 0 && mGrid->Height() > 0) {
    const TPointT<int> preferred = PreferredContentSize();
    // Resizing only on a difference lets the exchange between this view and the grid settle
    // instead of repeating.
    if (preferred.mX != Width() || preferred.mY != Height()) {
      SetSize(preferred.mX, preferred.mY);
    }
  }
}

TPointT<int> TInstrumentPhraseEditorContentScrollerView::PreferredContentSize() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int> viewport = GetViewportRect();
  return {mGrid->ShownPhrase() ? mGrid->TotalWidthPx() : viewport.mWidth, viewport.mHeight};
}

void TInstrumentPhraseEditorContentScrollerView::OnScrolledHorizontally() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mHeader->UpdateVisibleWindow();
  mGrid->CursorFollowsScroll();
}

void TInstrumentPhraseEditorContentScrollerView::OnViewportChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mGrid->ScrollToCursor();
}
