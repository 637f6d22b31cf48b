/*
 * Lets a scrolled content drive the scroller around it, and stacks the children of a rack.
 * Scroller operations look the scroller up through the parents on each call, so they follow the
 * view when it is moved elsewhere. The rack's length is a result of its layout: LayoutChildren
 * places and sizes the children, then sets the rack's own size. Those changes can come back
 * through the resize hooks, which consult mLayoutCounter to tell them from changes made outside.
 */
#include "gui/widgets/scrolling/ScrollableContentView.h"

#include "app/graphics/port/GraphPortPrefs.h"
#include "base/threads/ThreadManager.h"
#include "gui/widgets/scrolling/ScrollBar.h"
#include "gui/widgets/scrolling/ContentScroller.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Without a bar the wheel steps 5 % of the content.
int ScrollableDefaultStep(int contentExtent) { return std::max(1, int(double(contentExtent) * 0.05)); }

}  // namespace

// ---- TScrollableContentView

TScrollableContentView::TScrollableContentView() { mSpeed = 1.0f; }

TContentScroller* TScrollableContentView::EnclosingScroller() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TView* clip = Parent();
  // The cast yields null both for a clip view without a parent and for a grandparent that is no
  // scroller, so callers need just one null check.
  return clip ? dynamic_cast<TContentScroller*>(clip->Parent()) : nullptr;
}

TScrollerView* TScrollableContentView::Scroller() const {
  TContentScroller* scroller = EnclosingScroller();
  return scroller ? scroller->AsScrollerView() : nullptr;
}

bool TScrollableContentView::ContainsPoint(int x, int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!TSlideableView::ContainsPoint(x, y)) {
    return false;
  }
  // Outside a scroller the viewport is 0 by 0 and no point passes the test below.
  const TRectT<int> viewport = GetViewportRect();
  return x >= viewport.mX && y >= viewport.mY && x < viewport.mX + viewport.mWidth &&
         y < viewport.mY + viewport.mHeight;
}

void TScrollableContentView::OnSlid(bool xChanged, bool yChanged) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (xChanged) {
    OnScrolledHorizontally();
  }
  if (yChanged) {
    OnScrolledVertically();
  }
}

TRectT<int> TScrollableContentView::GetViewportRect() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TContentScroller* scroller = EnclosingScroller();
  return scroller ? scroller->GetViewportRect() : TRectT<int>{0, 0, 0, 0};
}

bool TScrollableContentView::ExceedsViewport() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (Width() < 1 || Height() < 1 || !Scroller()) {
    return false;
  }
  const TRectT<int> viewport = GetViewportRect();
  return viewport.mWidth < Width() || viewport.mHeight < Height();
}

TPointT<int> TScrollableContentView::GetScrollPosition() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPointT<int> target = TargetPosition();
  return {-target.mX, -target.mY};
}

bool TScrollableContentView::AnimatesScrolling() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mSpeed <= 1.0f || mPositionSlidingOff) {
    return false;
  }
  const TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  return prefs && prefs->mVisualEffects.Value();
}

void TScrollableContentView::ScrollTo(const TPointT<int>& point) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TContentScroller* scroller = EnclosingScroller();
  if (!scroller) {
    return;
  }
  // Moving one axis may run hooks that let go of the scroller; this reference keeps it alive for
  // the second call.
  const TPtr<TView> keep = scroller->ScrollerView();
  // Read once, so both axes slide or both jump even if the setting changes in between.
  const bool animate = AnimatesScrolling();
  scroller->SetHorizontalPosition(point.mX, animate);
  scroller->SetVerticalPosition(point.mY, animate);
}

TPointT<int> TScrollableContentView::ScrollSteps() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TContentScroller* scroller = EnclosingScroller();
  if (!scroller) {
    return {0, 0};
  }
  const TScrollBarBase* horizontal = scroller->HorizontalBar();
  const TScrollBarBase* vertical = scroller->VerticalBar();
  return {horizontal ? horizontal->mStep : ScrollableDefaultStep(scroller->ContentWidth()),
          vertical ? vertical->mStep : ScrollableDefaultStep(scroller->ContentHeight())};
}

bool TScrollableContentView::CanScrollHorizontally(int delta) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TContentScroller* scroller = EnclosingScroller();
  if (!scroller || delta == 0) {
    return false;
  }
  const int position = scroller->HorizontalPosition();
  // With content 1000 wide and 300 visible, scrolling forward is possible below position 700.
  // Content narrower than the visible width gives a negative limit, so at position 0 neither
  // direction is possible.
  return delta > 0 ? position < scroller->ContentWidth() - scroller->VisibleWidth() : position > 0;
}

bool TScrollableContentView::CanScrollVertically(int delta) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TContentScroller* scroller = EnclosingScroller();
  if (!scroller || delta == 0) {
    return false;
  }
  const int position = scroller->VerticalPosition();
  return delta > 0 ? position < scroller->ContentHeight() - scroller->VisibleHeight() : position > 0;
}

int TScrollableContentView::ScrollHorizontallyBy(int delta) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return ScrollBy(delta, &TContentScroller::HorizontalPosition, &TContentScroller::SetHorizontalPosition);
}

int TScrollableContentView::ScrollVerticallyBy(int delta) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return ScrollBy(delta, &TContentScroller::VerticalPosition, &TContentScroller::SetVerticalPosition);
}

// Shared by both axes through the pair of member pointers. The sum is formed in 64 bits so that a
// large delta cannot overflow. The upper end of the content is not checked here; reading the
// position back tells how far the scroller really went. From 690 with delta 20, a scroller that
// stops at 700 makes this return 10.
int TScrollableContentView::ScrollBy(int delta, int (TContentScroller::*position)() const,
                                     void (TContentScroller::*setPosition)(int, bool)) {
  TContentScroller* scroller = EnclosingScroller();
  if (!scroller) {
    return 0;
  }
  const int before = (scroller->*position)();
  (scroller->*setPosition)(int(std::clamp<long long>(static_cast<long long>(before) + delta, 0, INT32_MAX)),
                           false);
  return (scroller->*position)() - before;
}

// A factor below 1 widens the content: 0.5 takes a width of 1000 to 2000 and a position of 200 to
// 400.
void TScrollableContentView::ZoomHorizontally(float factor) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TContentScroller* scroller = EnclosingScroller();
  if (!scroller || factor == 0.0f) {
    return;
  }
  const int oldWidth = scroller->ContentWidth();
  scroller->SetContentWidth(int(std::clamp(double(oldWidth) / double(factor), 0.0, double(kMaximumExtent))));
  // Read back instead of reusing the requested width, since the position must scale by what the
  // scroller took.
  const int newWidth = scroller->ContentWidth();
  // Either width is a divisor below, so an empty content keeps its position.
  if (oldWidth <= 0 || newWidth <= 0) {
    return;
  }
  scroller->SetHorizontalPosition(int(double(scroller->HorizontalPosition()) / (double(oldWidth) / double(newWidth))),
                                  false);
}

void TScrollableContentView::ZoomHorizontallyAt(float factor, int anchorX) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TContentScroller* scroller = EnclosingScroller();
  if (!scroller || factor == 0.0f) {
    return;
  }
  const int oldWidth = Width();
  // Taken before the zoom, because ZoomHorizontally moves the position itself and the shift below
  // counts from the old one.
  const int oldPosition = scroller->HorizontalPosition();
  ZoomHorizontally(factor);
  if (oldWidth <= 0) {
    return;
  }
  // The anchor moves in proportion to the width, and the position follows by the same distance. At
  // width 1000, position 200 and anchor 300 the anchor shows 100 into the viewport. Factor 0.5
  // moves it to 600, the shift is 300 and the position becomes 500, so it still shows at 100.
  const double shift = double(anchorX) / double(oldWidth) * double(Width() - oldWidth) + 0.5;
  scroller->SetHorizontalPosition(oldPosition + int(shift), false);
}

int TScrollableContentView::ContentXAt(int windowX) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TContentScroller* scroller = EnclosingScroller();
  if (!scroller) {
    return 0;
  }
  // At scroll position 200, window x 150 in a scroller whose left edge is at 50 is content x 300.
  return scroller->HorizontalPosition() + windowX - scroller->ScrollerView()->AbsolutePosition().mX;
}

// ---- TRackContentView

TRackContentView::TRackContentView(int orientation) : mOrientation(orientation) {}

bool TRackContentView::IsStacked(TView* child) const { return child->IsVisible() && !mExcluded.count(child); }

void TRackContentView::SetMargins(int left, int right, int top, int bottom) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mMargins.Set(left, right, top, bottom)) {
    LayoutChildren();
  }
}

// Along the stack the children decide and the request is ignored; across it the viewport decides,
// or the request where there is no viewport. A column with rows of 20 and 30 and margins of 5
// above and below answers a height of 60.
TPointT<int> TRackContentView::ConstrainSize(const TPointT<int>& requested) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  int sum = 0;
  for (const TPtr<TView>& child : Children()) {
    if (IsStacked(child.Get())) {
      sum += IsColumn() ? child->Height() : child->Width();
    }
  }
  // With nothing stacked there is no length to impose, so the request passes unchanged, margins
  // included.
  if (sum == 0) {
    return requested;
  }
  const TRectT<int> viewport = GetViewportRect();
  if (IsColumn()) {
    return {viewport.mWidth > 0 ? viewport.mWidth : requested.mX, mMargins.mTop + mMargins.mBottom + sum};
  }
  return {mMargins.mLeft + mMargins.mRight + sum, viewport.mHeight > 0 ? viewport.mHeight : requested.mY};
}

int TRackContentView::CrossSize() const {
  return IsColumn() ? std::max(Width() - mMargins.mRight - mMargins.mLeft, 0) : std::max(Height() - mMargins.mBottom - mMargins.mTop, 0);
}

void TRackContentView::LayoutChildren() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A rack without a size inside a scroller first takes one from the viewport and its children,
  // then returns. The stacking is left to the OnResized that the new size brings.
  if (IsUnsized()) {
    const TRectT<int> viewport = GetViewportRect();
    if (Scroller() && (viewport.mWidth != 0 || viewport.mHeight != 0)) {
      const TPointT<int> size = ConstrainSize({viewport.mWidth, viewport.mHeight});
      SetSize(size.mX, size.mY);
      return;
    }
    if (Width() < 1) {
      return;
    }
  }
  // A column of no height still stacks: its height follows from its children.
  if (Height() <= 0 && !IsColumn()) {
    return;
  }
  // Marks a layout in progress and ends the mark when the scope is left. It is a count and not a
  // flag because OnChildAdded and others start a layout without checking it, and a nested one must
  // not clear the mark of the outer one.
  struct TCounter {
    int& mCount;
    explicit TCounter(int& count) : mCount(count) { ++mCount; }
    ~TCounter() { --mCount; }
  } counter(mLayoutCounter);
  const TPtr<TView> keep = this;
  int p = IsColumn() ? mMargins.mTop : mMargins.mLeft;
  const int start = p;
  const int cross = CrossSize();
  // A copy: resizing a child may run its owner's hooks.
  const std::vector<TPtr<TView>> children = Children();
  for (const TPtr<TView>& child : children) {
    if (!IsStacked(child.Get())) {
      continue;
    }
    // The advance uses the child's length read after SetSize, as the child may settle on another
    // one at its new cross size. Rows of 20 and 30 under a top margin of 5 land at 5 and 25,
    // leaving p at 55.
    if (IsColumn()) {
      child->SetPosition(mMargins.mLeft, p);
      child->SetSize(cross, child->Height());
      p += child->Height();
    } else {
      child->SetPosition(p, mMargins.mTop);
      child->SetSize(child->Width(), cross);
      p += child->Width();
    }
  }
  // The far margin is added only when something took up room: 55 plus a bottom margin of 5 makes
  // 60. An empty stack collapses to 0 without margins and keeps its cross size.
  if (p > start) {
    IsColumn() ? SetSize(Width(), p + mMargins.mBottom) : SetSize(p + mMargins.mRight, Height());
  } else {
    IsColumn() ? SetSize(Width(), 0) : SetSize(0, Height());
  }
}

// mLayoutCounter is not raised here, so a child that changes size can start a full layout through
// OnChildResized.
void TRackContentView::StretchChildren() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int cross = CrossSize();
  const std::vector<TPtr<TView>> children = Children();
  for (const TPtr<TView>& child : children) {
    if (IsStacked(child.Get())) {
      IsColumn() ? child->SetSize(cross, child->Height()) : child->SetSize(child->Width(), cross);
    }
  }
}

void TRackContentView::OnChildAdded(TView* child) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A child meant to stay out of the stack has to be excluded before it is added. Exclude itself
  // starts no layout, so a child excluded later keeps the place and size it was given.
  if (!mExcluded.count(child)) {
    LayoutChildren();
  }
}

void TRackContentView::OnChildRemoved(TView* child) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The set holds plain pointers, so the entry must go with the child; a later child at the same
  // address would otherwise count as excluded. Only a child that was not excluded can leave a gap
  // to close.
  if (mExcluded.erase(child) == 0) {
    LayoutChildren();
  }
}

void TRackContentView::OnChildrenSwapped(TView* first, TView* second) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mExcluded.count(first) && !mExcluded.count(second)) {
    LayoutChildren();
  }
}

void TRackContentView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // LayoutChildren ends by resizing the rack, and without this test that would start the layout
  // over from inside itself.
  if (mLayoutCounter == 0) {
    StretchChildren();
    LayoutChildren();
  }
}

void TRackContentView::OnChildResized(TView* child) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The layout's own SetSize calls on the children are ignored in the same way.
  if (mLayoutCounter == 0 && !mExcluded.count(child)) {
    LayoutChildren();
  }
}

void TRackContentView::OnChildVisibilityChanged(TView* child) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Tests the excluded set and not IsStacked: a child just hidden no longer counts as stacked, yet
  // the room it leaves has to be closed.
  if (mLayoutCounter == 0 && !mExcluded.count(child)) {
    LayoutChildren();
  }
}

void TRackContentView::OnScrollBarsChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  StretchChildren();
}
