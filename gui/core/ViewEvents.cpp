// TView: mouse dispatch through the tree, the hover pass, key dispatch and the modifier state.

#include "gui/core/View.h"

#include "app/keyboard/KeyboardKey.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/MainFrameView.h"

// Returns whether the event was handled. A hit child is asked before or after the view's own
// handler, depending on HandlesEventsFirst, and the first handler to return true ends the search.
bool TView::HandleMouseEvent(int x, int y, int code, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TGuiEventTarget* capture = MouseCaptureView();
  if (capture && !IsDragAndDropRunning()) {
    const TView* captureView = dynamic_cast<const TView*>(capture);
    if (captureView && captureView->mMainFrame == mMainFrame) {
      const TPtr<TGuiEventTarget> keep = capture;
      // The qualified call skips this override, which would find the same capture still set and
      // call itself again without end.
      return capture->TGuiEventTarget::HandleMouseEvent(x, y, code, modifiers);
    }
  }
  if (!IsHit(x, y)) {
    return false;
  }
  if (code >= kMouseLeftDown && code <= kMouseMiddleDoubleClick) {
    mClickedSinceEnter = true;
  }
  const TPtr<TView> keep = this;
  const auto tryChildren = [&]() {
    // A copy: handlers may change the child list.
    const std::vector<TPtr<TView>> children = mChildren;
    // Runs from last to first because DrawTree paints in list order, so the last child lies on
    // top.
    for (size_t i = children.size(); i-- > 0;) {
      TView* child = children[i].Get();
      if (child->IsHit(x, y) && child->HandleMouseEvent(x, y, code, modifiers)) {
        return true;
      }
      // A child that took the capture but returned false still ends the search, so no sibling
      // below it sees the same event.
      if (MouseCaptureView() == child) {
        return false;
      }
    }
    return false;
  };
  if (HandlesEventsFirst() == 1) {
    return TGuiEventTarget::HandleMouseEvent(x, y, code, modifiers) || tryChildren();
  }
  return tryChildren() || TGuiEventTarget::HandleMouseEvent(x, y, code, modifiers);
}

void TView::UpdateHover(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mVisible) {
    return;
  }
  const TPtr<TView> keep = this;
  // Holding the capture counts as inside, so no leave is reported while a drag runs beyond the
  // view's edge.
  const bool inside = ContainsPoint(x, y) || HasMouseCapture();
  if (inside != mMouseInside) {
    mClickedSinceEnter = false;
    if (inside) {
      OnMouseEnter(x, y, modifiers);
    } else {
      OnMouseLeave(x, y, modifiers);
    }
  }
  // Stored after the callbacks, which therefore still find the previous value in mMouseInside.
  mMouseInside = inside;
  const std::vector<TPtr<TView>> children = mChildren;
  // Visible children are visited even when the pointer is outside this view; otherwise a child it
  // has just left would get no OnMouseLeave.
  for (const TPtr<TView>& child : children) {
    if (child->mVisible) {
      child->UpdateHover(x, y, modifiers);
    }
  }
}

bool TView::HandleRawKey(const TKeyboardKey& key, int released, int repeat) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Only views in the focus chain take keys; the main frame is exempt, so dispatch can start
  // there.
  if (!mInFocusChain && !IsMainFrame()) {
    return false;
  }
  const TPtr<TView> keep = this;
  const auto tryChildren = [&]() {
    const std::vector<TPtr<TView>> children = mChildren;
    for (const TPtr<TView>& child : children) {
      if (child->IsVisibleInTree()) {
        const TKeyboardKey copy(key);
        if (child->HandleRawKey(copy, released, repeat)) {
          return true;
        }
      }
    }
    return false;
  };
  if (HandlesEventsFirst() == 1) {
    return TGuiEventTarget::HandleRawKey(key, released, repeat) || tryChildren();
  }
  return tryChildren() || TGuiEventTarget::HandleRawKey(key, released, repeat);
}

void TView::PropagateState(int state) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mVisible) {
    return;
  }
  if (state != ModifierState()) {
    StoreModifierState(state);
    OnStateChanged(state);
  }
  // Goes on even when this view's state already matched, since a child hidden during an earlier
  // change may hold an older one. Hidden subtrees are skipped here and catch up in SetVisible.
  for (size_t i = 0; i < mChildren.size(); ++i) {
    if (mChildren[i]->mVisible) {
      mChildren[i]->PropagateState(state);
    }
  }
}
