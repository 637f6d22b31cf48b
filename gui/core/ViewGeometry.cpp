// TView: positions, sizes and clip rectangles, visibility, invalidation, the cursor, tooltips
// and the mouse-gesture tests.

#include "gui/core/View.h"

#include "app/windows/Cursor.h"
#include "app/windows/Window.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/MainFrameView.h"
#include "gui/core/layout/SizePolicy.h"

#include <cstdlib>

namespace {
constexpr int kViewGeometryGestureDistance = 4;
constexpr float kViewGeometryDragMilliseconds = 250.0f;
constexpr float kViewGeometryLongPressMilliseconds = 180.0f;
constexpr int kViewGeometryHiddenCursor = 9;
}  // namespace

// A view without a parent gets an empty rectangle here, which UpdateClipRect does not read for
// such a view.
TRectT<int> TView::ParentClip() const { return mParent ? mParent->mClipRect : TRectT<int>(); }

TPointT<int> TView::ParentAbsolutePosition() const { return mParent ? mParent->mAbsolutePosition : TPointT<int>(); }

bool TView::UpdateAbsolutePosition(const TPointT<int>& parentPosition) {
  const TPointT<int> position =
      mParent ? TPointT<int>(parentPosition.mX + mPosition.mX, parentPosition.mY + mPosition.mY) : mPosition;
  // An unchanged position ends the walk, because the children's absolute positions depend only on
  // this one and their own offsets. With the parent at (100, 50) and mPosition (10, 5), the result
  // is (110, 55).
  if (position == mAbsolutePosition) {
    return false;
  }
  mAbsolutePosition = position;
  for (size_t i = 0; i < mChildren.size(); ++i) {
    mChildren[i]->UpdateAbsolutePosition(position);
  }
  return true;
}

// Recomputes the visible part of the view and its subtree. A parent clip of (0, 0, 100, 100) and a
// view at (80, 10) sized 50 by 20 give (80, 10, 20, 20). Returns true when this clip or one below
// it changed.
bool TView::UpdateClipRect(const TRectT<int>& parentClip, bool force) {
  TRectT<int> clip;
  if (IsUnsized()) {
    clip = {};
  } else if (!mParent) {
    clip = AbsoluteRect();
  } else if (!parentClip.IsEmpty()) {
    clip = AbsoluteRect();
    clip.Intersect(parentClip);
    if (clip.IsEmpty()) {
      // Every empty result is stored as the same default rectangle, so moving about while fully
      // clipped away does not count as a change.
      clip = {};
    }
  }
  // Force is needed after a move: a view 300 wide moved from x = -50 to -60 under a parent clip
  // spanning 0 to 100 keeps its clip, yet its children have shifted and need new ones.
  if (clip == mClipRect && !force) {
    return false;
  }
  const bool changed = clip != mClipRect;
  mClipRect = clip;
  bool childChanged = false;
  for (size_t i = 0; i < mChildren.size(); ++i) {
    // The call stands before the ||, so it runs for each child even once childChanged is true.
    childChanged = mChildren[i]->UpdateClipRect(clip, force) || childChanged;
  }
  if (changed) {
    // Runs after the children's clips are up to date, so a handler may rely on them.
    OnClipRectChanged();
    return true;
  }
  return childChanged;
}

void TView::SetPosition(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mPosition == TPointT<int>(x, y)) {
    return;
  }
  // Marks the area being left; the call at the end marks the new one. Both are needed, since
  // Invalidate uses the current clip.
  Invalidate();
  mPosition = {x, y};
  // The absolute position has to come first, because the clip is computed from AbsoluteRect.
  const bool moved = UpdateAbsolutePosition(ParentAbsolutePosition());
  UpdateClipRect(ParentClip(), moved);
  OnMoved();
  if (mParent) {
    mParent->OnChildMoved(this);
  }
  Invalidate();
}

void TView::SetSize(int width, int height) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mSize == TPointT<int>(width, height)) {
    return;
  }
  Invalidate();
  mSize = {width, height};
  // No force here: a new size leaves the children's positions alone, so they need new clips only
  // if this clip changes.
  UpdateClipRect(ParentClip(), false);
  OnResized();
  if (mParent) {
    mParent->OnChildResized(this);
  }
  Invalidate();
}

void TView::SetSizePolicy(TSizePolicy* policy) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Null stands for the shared default policy. The counted pointer also keeps a policy just
  // created by the caller alive through the comparison.
  const TPtr<TSizePolicy> keep = policy ? policy : TSizePolicy::SharedDefaultPolicy();
  if (keep->Equals(*mSizePolicy)) {
    return;
  }
  mSizePolicy = keep;
  OnSizePolicyChanged();
  if (mParent) {
    // A relative length is a fraction of the parent's size, so it is applied at once if the parent
    // has a size.
    if (!mParent->IsUnsized() && (mSizePolicy->Horizontal().IsRelative() || mSizePolicy->Vertical().IsRelative())) {
      mParent->LayoutChild(this);
    }
    mParent->OnChildSizePolicyApplied(this);
  }
}

void TView::SetLengthPolicies(TLengthPolicy* horizontal, TLengthPolicy* vertical) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TSizePolicy> policy = new TSizePolicy(horizontal, vertical);
  SetSizePolicy(policy.Get());
}

void TView::LayoutChild(TView* child) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!child || child->IsUnsized()) {
    return;
  }
  const TLengthPolicy& horizontal = child->SizePolicy().Horizontal();
  const TLengthPolicy& vertical = child->SizePolicy().Vertical();
  // The cast drops the fraction: half of a width of 101 gives 50. An axis that is not relative
  // keeps its current length.
  const int width = horizontal.IsRelative() ? int(float(Width()) * horizontal.Fraction()) : child->Width();
  const int height = vertical.IsRelative() ? int(float(Height()) * vertical.Fraction()) : child->Height();
  child->SetSize(width, height);
}

bool TView::ChildHasFlexibleSize(const TLengthPolicy& length) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return length.IsManual() || length.IsRelative();
}

bool TView::IsVisibleInTree() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (const TView* view = this; view; view = view->mParent) {
    if (!view->mVisible) {
      return false;
    }
  }
  return true;
}

void TView::SetVisible(bool visible) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mVisible == visible) {
    return;
  }
  // Takes effect when hiding, while the view still counts as visible; the call at the end does so
  // when showing.
  Invalidate();
  mVisible = visible;
  if (IsVisibleInTree()) {
    // Set without calling OnMouseEnter, so a view that appears under the pointer gets no enter
    // from the next UpdateHover unless the pointer has left in between.
    mMouseInside = Window() && AbsoluteRect().ContainsPoint(MouseWindowPosition());
    RefreshLinkedValues();
    if (mMainFrame) {
      // PropagateState passes hidden views by, so modifier changes made in the meantime are caught
      // up with here.
      PropagateState(mMainFrame->ModifierState());
    }
  } else {
    mMouseInside = false;
  }
  if (mParent) {
    mParent->OnChildVisibilityChanged(this);
  }
  RunVisibilityChanged();
  Invalidate();
}

void TView::RunVisibilityChanged() {
  OnVisibilityChanged();
  // Reaches the whole subtree, including children whose own mVisible is false.
  for (size_t i = 0; i < mChildren.size(); ++i) {
    mChildren[i]->RunVisibilityChanged();
  }
}

bool TView::ContainsPoint(int x, int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return !IsUnsized() && IsVisibleInTree() && AbsoluteRect().ContainsPoint({x, y});
}

bool TView::IsHit(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mVisible && ContainsPoint(x, y);
}

TPointT<int> TView::MouseWindowPosition() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TWindow* window = Window();
  return window ? window->ScreenToWindow(TCursor::ScreenPosition()) : TPointT<int>(-1, -1);
}

void TView::SetMouseWindowPosition(const TPointT<int>& point) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TWindow* window = Window()) {
    TCursor::SetScreenPosition(window->WindowToScreen(point));
  }
}

bool TView::IsMouseOver() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsVisibleInTree() || IsUnsized()) {
    return false;
  }
  if (!mMainFrame || !Window()) {
    return HasMouseCapture();
  }
  if (HasMouseCapture()) {
    return true;
  }
  const TPointT<int> position = mMainFrame->LastMousePosition();
  // While another target holds the capture, the mouse is over no other view, wherever it points.
  return !MouseCaptureView() && const_cast<TView*>(this)->IsHit(position.mX, position.mY);
}

void TView::Invalidate() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The walk up to the frame last: a clipped-away view needs none.
  if (mRedrawLockCount > 0 || !mMainFrame || mMainFrame->mRedrawLockCount > 0 || IsUnsized() ||
      mClipRect.IsEmpty() || !IsVisibleInTree()) {
    return;
  }
  mMainFrame->AddDirtyRect(mClipRect);
}

void TView::InvalidateRect(const TRectT<int>& rect) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mRedrawLockCount > 0 || !mMainFrame || mMainFrame->mRedrawLockCount > 0 || IsUnsized() ||
      !IsVisibleInTree() || mClipRect.IsEmpty()) {
    return;
  }
  // The rectangle is relative to the view: (2, 3, 10, 10) in a view at (110, 55) becomes (112, 58,
  // 10, 10) before clipping.
  TRectT<int> area(rect.mX + mAbsolutePosition.mX, rect.mY + mAbsolutePosition.mY, rect.mWidth, rect.mHeight);
  area.Intersect(mClipRect);
  if (!area.IsEmpty()) {
    mMainFrame->AddDirtyRect(area);
  }
}

void TView::UnlockRedraw() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Locks nest, and only the last unlock repaints. Requests dropped meanwhile are made up for by
  // invalidating the whole view; a surplus unlock does nothing.
  if (mRedrawLockCount > 0 && --mRedrawLockCount == 0) {
    Invalidate();
  }
}

int TView::SetCursor(int shape) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (shape == mCursor) {
    return 0;
  }
  const int old = mCursor;
  mCursor = shape;
  OnMouseCursorChanged(shape);
  // When this view's hidden cursor is the one showing, it is replaced even if the mouse is
  // elsewhere, or the pointer would stay hidden. Here -1, meaning no cursor of its own, becomes
  // shape 0; in the other branch -1 leaves the shown cursor alone.
  if (old == kViewGeometryHiddenCursor && TCursor::ShownCursor() == kViewGeometryHiddenCursor) {
    TCursor::SetCursor(shape == -1 ? 0 : shape, TCursor::kSetUnlessPinned);
  } else if (shape != -1 && (HasMouseCapture() || IsMouseOver())) {
    TCursor::SetCursor(shape, TCursor::kSetUnlessPinned);
  }
  return 0;
}

void TView::SetTooltip(const TString& text) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mTooltip = text;
}

TString TView::TooltipText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return TString();
}

TString TView::ResolveTooltipText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A provider has the final say: even an empty text from it keeps mTooltip and TooltipText from
  // being used.
  if (mTooltipProvider) {
    return mTooltipProvider();
  }
  if (!mTooltip.IsEmpty()) {
    return mTooltip;
  }
  return TooltipText();
}

// Finds the deepest view under the point with a tooltip, later children first. A child without one
// lets the siblings beneath it, and finally this view, answer.
TView* TView::TooltipViewAt(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (size_t i = mChildren.size(); i-- > 0;) {
    TView* child = mChildren[i].Get();
    if (child->ContainsPoint(x, y)) {
      if (TView* view = child->TooltipViewAt(x, y)) {
        return view;
      }
    }
  }
  return ResolveTooltipText().IsEmpty() ? nullptr : this;
}

TView* TView::CursorViewAt(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TView* capture = dynamic_cast<TView*>(MouseCaptureView()); capture && !IsDragAndDropRunning()) {
    if (capture->mMainFrame == mMainFrame && capture->IsVisibleInTree()) {
      // The capturing view is returned even if the point lies outside it or its own cursor is -1.
      return capture;
    }
  }
  if (!IsVisibleInTree()) {
    return nullptr;
  }
  for (size_t i = mChildren.size(); i-- > 0;) {
    TView* child = mChildren[i].Get();
    if (child->ContainsPoint(x, y)) {
      if (TView* view = child->CursorViewAt(x, y)) {
        return view;
      }
    }
  }
  return mCursor != -1 ? this : nullptr;
}

bool TView::IsDragGesture(int x, int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TGuiEventTarget* capture = MouseCaptureView();
  if (!capture || IsDragAndDropRunning()) {
    return false;
  }
  const TPointT<int>& start = capture->CapturePoint();
  // Either axis or time alone is enough. From a press at x = 100, 104 is not yet a drag but 105
  // is; past 250 ms a motionless press counts too.
  return std::abs(x - start.mX) > kViewGeometryGestureDistance ||
         std::abs(y - start.mY) > kViewGeometryGestureDistance ||
         PressStopwatch().ElapsedMilliseconds() > kViewGeometryDragMilliseconds;
}

bool TView::IsLongPress(int x, int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TGuiEventTarget* capture = MouseCaptureView();
  if (!capture || IsDragAndDropRunning()) {
    return false;
  }
  // The pointer must have stayed near the press on both axes: a long drag along one axis is
  // no long press.
  const TPointT<int>& start = capture->CapturePoint();
  // A still press is only a long press between 180 and 250 ms; after that IsDragGesture holds as
  // well, so the order in which a caller asks matters.
  return PressStopwatch().ElapsedMilliseconds() > kViewGeometryLongPressMilliseconds &&
         std::abs(x - start.mX) <= kViewGeometryGestureDistance &&
         std::abs(y - start.mY) <= kViewGeometryGestureDistance;
}
