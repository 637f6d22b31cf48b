/*
 * Moves the keyboard focus between the views of a main frame and lets mouse presses trigger such
 * moves. The state is the focus view and the saved view in the frame's TFocusKeeper, and both are
 * written in SetFocus. TakeFocus, ReleaseFocus, hiding and the mouse handling all go through it.
 * SetFocus calls itself on the view that loses the focus, so the order of its writes matters.
 */
#include "gui/core/FocusRootView.h"

#include "app/windows/Window.h"
#include "app/windows/WindowImpl.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/core/GuiInputState.h"

namespace {
TFocusRootView* FocusRootViewAt(TView* view, int x, int y) {
  const auto& children = view->Children();
  for (size_t i = children.size(); i-- > 0;) {
    TView* child = children[i].Get();
    if (child->ContainsPoint(x, y)) {
      if (TFocusRootView* found = FocusRootViewAt(child, x, y)) {
        return found;
      }
    }
  }
  // When the point lies in children that hold no focus root, the nearest focus root around them is
  // the answer.
  return view->ContainsPoint(x, y) ? dynamic_cast<TFocusRootView*>(view) : nullptr;
}

// A view that is still referenced may have left its main frame or been hidden, so a pointer that
// is not null is not enough to give it the focus.
bool FocusRootAliveAndShown(const TFocusRootView* view) { return view && view->MainFrame() && view->IsVisibleInTree(); }
}  // namespace

TFocusRootView::TFocusRootView() = default;

bool TFocusRootView::HasFocus() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TFocusKeeper* frame = MainFrameFocus();
  return frame && frame->FocusView() == this;
}

void TFocusRootView::TakeFocus() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasFocus()) {
    SetFocus(true);
  }
}

void TFocusRootView::SetFocus(bool focus) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFocusKeeper* frame = MainFrameFocus();
  if (!frame || focus == HasFocus()) {
    return;
  }
  // Both are held because the focus changes below call into other views, which could drop the last
  // reference before the final steps run.
  const TPtr<TFocusRootView> keep = this;
  const TPtr<TFocusRootView> keepFrame = frame->KeeperView();
  if (focus) {
    const TPtr<TFocusRootView> previous = frame->FocusView();
    // Moving from A to B saves A, lets A's nested SetFocus(false) empty mFocusView, then stores B.
    // The nested call must come before mFocusView changes, since it returns early unless A still
    // has the focus.
    frame->mSavedFocusView = previous.Get();
    if (previous) {
      previous->SetFocus(false);
    }
    frame->mFocusView = this;
    SetFocusChainState(previous.Get(), this, true);
    TWindow* window = frame->FrameWindow();
    if (window && !window->UsesRawKeys() && previous && FocusRootAliveAndShown(previous.Get())) {
      previous->PropagateState(0);
    }
  } else {
    frame->mFocusView = nullptr;
    SetFocusChainState(this, frame->SavedFocusView(), false);
  }
  // A saved view that is gone or hidden is forgotten, so a later ReleaseFocus cannot pick it.
  if (!FocusRootAliveAndShown(frame->SavedFocusView())) {
    frame->mSavedFocusView = nullptr;
  }
  InvalidateFocusRect();
  // Follows the focus writes. In a move from A to B it runs first for A's loss, with no focus
  // view, and then for B.
  if (TWindow* window = frame->FrameWindow(); window && window->NativeWindow()) {
    window->NativeWindow()->UpdateImeState();
  }
}

void TFocusRootView::ReleaseFocus() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasFocus()) {
    return;
  }
  TFocusKeeper* frame = MainFrameFocus();
  const TPtr<TFocusRootView> keepFrame = frame->KeeperView();
  // The candidates are read before SetFocus(false), which may clear the saved view. With B focused
  // and A saved, releasing B focuses A; as no view has the focus at that moment, A's
  // SetFocus(true) saves null, and releasing A next turns to the initial view.
  const TPtr<TFocusRootView> previous = frame->SavedFocusView();
  const TPtr<TFocusRootView> initial = frame->InitialFocusView();
  SetFocus(false);
  if (previous && previous.Get() != this && FocusRootAliveAndShown(previous.Get())) {
    previous->SetFocus(true);
  } else if (initial && FocusRootAliveAndShown(initial.Get())) {
    initial->SetFocus(true);
  }
}

void TFocusRootView::OnVisibilityChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TView::OnVisibilityChanged();
  if (!IsVisibleInTree() && HasFocus()) {
    // This view is already hidden here, so it fails the shown test in ReleaseFocus and cannot get
    // the focus back as the initial view.
    ReleaseFocus();
  }
}

void TFocusRootView::DrawOverlay(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TView::DrawOverlay(port);
}

void TFocusRootView::InvalidateFocusRect() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int> focus = FocusRect();
  // FocusRect is in window coordinates while InvalidateRect takes the view's own: a focus x of 110
  // in a view at 100 becomes 10.
  InvalidateRect({focus.mX - AbsolutePosition().mX, focus.mY - AbsolutePosition().mY, focus.mWidth, focus.mHeight});
}

TFocusRootView* TFocusRootView::FocusRootAt(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return FocusRootViewAt(this, x, y);
}

bool TFocusRootView::AcceptsFocusClickAt(TFocusRootView* view, int x, int y, int modifiers) {
  for (TView* candidate = view; candidate; candidate = candidate->Parent()) {
    if (const auto* root = dynamic_cast<const TFocusRootView*>(candidate); root && root->SwallowsFocusClick()) {
      return true;
    }
  }
  return false;
}

bool TFocusRootView::HandleMouseEvent(int x, int y, int code, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (code == kMouseMove) {
    return TView::HandleMouseEvent(x, y, code, modifiers);
  }
  // The views are held because a focus change below may release them before the event is passed
  // on.
  const TPtr<TFocusRootView> keep = this;
  const TPtr<TFocusRootView> target = FocusRootAt(x, y);
  TFocusKeeper* frame = MainFrameFocus();
  const TPtr<TFocusRootView> focus = frame ? frame->FocusView() : nullptr;
  const bool isPress = code >= kMouseLeftDown && code <= kMouseMiddleDown;
  const bool isDoubleClick = code >= kMouseLeftDoubleClick && code <= kMouseMiddleDoubleClick;
  // Decided before any focus change below. Only the main frame does this, and only for single
  // presses, so a double click outside does not take the focus away.
  const bool releaseArmed = IsMainFrame() && isPress && focus && focus->ReleasesFocusOnClickOutside();
  // A focus root leaves the focus alone when the deepest root under the point already has it, so a
  // press in a focused inner view does not move the focus to an outer one.
  if (!(target && target->HasFocus()) && mFocusOnClick != kNeverFocusOnClick && !HasFocus() && !IsMainFrame() &&
      ((isPress && mFocusOnClick == kFocusOnAnyPress) || (isDoubleClick && mFocusOnClick == kFocusOnDoubleClick)) &&
      ContainsFocusPoint(x, y, modifiers)) {
    SetFocus(true);
    if (AcceptsFocusClickAt(this, x, y, modifiers)) {
      if (frame) {
        // The main frame takes the capture, so the rest of this gesture goes to it and not to the
        // view that has just been focused.
        StartMouseCapture(frame->KeeperView(), x, y, modifiers);
      }
      return true;
    }
  }
  // A press on the focus view itself releases nothing. The frame needs no null test inside,
  // because releaseArmed requires a focus view that was read from it.
  if (releaseArmed && target != focus) {
    focus->ReleaseFocus();
    if (target && AcceptsFocusClickAt(target.Get(), x, y, modifiers)) {
      StartMouseCapture(frame->KeeperView(), x, y, modifiers);
      return true;
    }
  }
  return TView::HandleMouseEvent(x, y, code, modifiers);
}

bool TFocusRootView::IsFocusPress(int modifiers) {
  const int buttons = modifiers & (kMouseLeftHeld | kMouseRightHeld | kMouseMiddleHeld);
  const int keys = modifiers & (kMouseShift | kMouseControl | kMouseAlt);
  // Middle with Shift (0x84) passes by its button and left with Alt (0x22) by its key. Left with
  // Alt and Shift (0x26) fails both tests, as does middle with left (0xA0).
  return buttons == kMouseMiddleHeld || keys == kMouseAlt;
}

bool TFocusRootView::FocusLockAllows(int modifiers) {
  const TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance();
  // Without a preferences object there is no lock and any press is allowed.
  return !(prefs && prefs->mLockFocusToMiddleFrame.Value()) || IsFocusPress(modifiers);
}
