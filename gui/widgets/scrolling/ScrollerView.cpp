/*
 * Turns bar drags, programmatic scrolling and zooming into a new position or size for one content
 * view, and hands wheel steps to that view. Positions are stored as positive offsets, while the
 * content is placed at the negated, snapped value. Moves and resizes of the content come back
 * through the clip view, and a resize lays out the bars and clamps the positions again. When the
 * scroller is resized or a bar collapses, the clip view has to be sized before the bars, because
 * the clamping reads its size. Owner callbacks can run inside these paths, so several methods hold
 * a strong pointer while they work.
 */
#include "gui/widgets/scrolling/ScrollerView.h"

#include "base/core/AssignIfChanged.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/lists/ListView.h"
#include "gui/widgets/scrolling/ScrollBar.h"
#include "gui/widgets/scrolling/ScrollableContentView.h"
#include "gui/widgets/statics/SlideableView.h"
#include "gui/widgets/statics/StaticViews.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kScrollerBar = TScrollerView::kBarThickness;
constexpr float kScrollerPageFactor = 0.75f;
constexpr float kScrollerWheelZoomIn = 0.85f;
constexpr float kScrollerWheelZoomOut = 1.15f;

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. Scaling a negated content
// position therefore rounds the same way as scaling the positive offset.
int ScrollerNearest(double value) { return int(std::lround(value)); }

// The default wheel and arrow step of an axis: 5 % of the scroller's extent.
int ScrollerDefaultStep(int extent) { return std::max(1, int(double(extent) * 0.05)); }

// The deepest view of the class under the point: topmost child first, depth first, the view
// itself last.
template <class TFound>
TFound* ScrollerFindIn(TView* view, int x, int y) {
  // The highest index is the topmost child, hence the backward loop. A child that contains the
  // point but holds no match does not end the search; the siblings below it are tried next. The
  // starting view itself is not tested against the point, so it can be returned for a point
  // outside it, and the result is null when no view on the way has the wanted type.
  for (int i = view->ChildCount(); i-- > 0;) {
    TView* child = view->ChildAt(i);
    if (child->ContainsPoint(x, y)) {
      if (TFound* found = ScrollerFindIn<TFound>(child, x, y)) {
        return found;
      }
    }
  }
  return dynamic_cast<TFound*>(view);
}

}  // namespace

// ---- TScrollerContentClipperView

TScrollerContentClipperView::TScrollerContentClipperView(TScrollerView* scroller) : mScroller(scroller) {
  mBackground = new TBackgroundView(3);
  // Index 0 puts the background below the content, which SetContentView inserts after it.
  InsertChild(mBackground.Get(), 0);
}

void TScrollerContentClipperView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mBackground->SetSize(Width(), Height());
}

void TScrollerContentClipperView::OnChildMoved(TView* child) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The background is a child too, but its moves and resizes are not the scroller's concern. The
  // weak pointer makes this a no-op once the scroller is gone.
  if (TScrollerView* scroller = mScroller.Get(); scroller && child != mBackground.Get()) {
    scroller->OnChildMoved(child);
  }
}

void TScrollerContentClipperView::OnChildResized(TView* child) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TScrollerView* scroller = mScroller.Get(); scroller && child != mBackground.Get()) {
    scroller->OnChildResized(child);
  }
}

// ---- TScrollerView: construction and bars

TScrollerView::TScrollerView(int horizontalKind, int horizontalMode, int verticalKind, int verticalMode)
    : mHorizontalKind(horizontalKind),
      mHorizontalMode(horizontalMode),
      mVerticalKind(verticalKind),
      mVerticalMode(verticalMode) {
  if (horizontalMode != kNoBar) {
    mHorizontalBar = MakeBar(true, horizontalKind);
    InsertChild(mHorizontalBar.Get(), ChildCount());
    ConfigureBar(mHorizontalBar.Get(), horizontalMode);
  }
  if (verticalMode != kNoBar) {
    mVerticalBar = MakeBar(false, verticalKind);
    InsertChild(mVerticalBar.Get(), ChildCount());
    ConfigureBar(mVerticalBar.Get(), verticalMode);
  }
  // The bars are bound and configured before the clip view and the corner exist. That works
  // because VisibleWidth and VisibleHeight answer 0 without a clip view, and because
  // OnBarCollapsedChanged returns early while there is no content.
  mClipView = new TScrollerContentClipperView(this);
  InsertChild(mClipView.Get(), ChildCount());
  mCorner = new TBackgroundView(1);
  mCorner->SetSize(kScrollerBar, kScrollerBar);
  InsertChild(mCorner.Get(), ChildCount());
  UpdateCorner();
}

// Binds a new bar to one axis through delegates, so the bar holds no position of its own to keep
// in step: it reads the scroller's getters and writes through the FromBar setters, which scroll
// without animation. The caller inserts and configures the bar.
TScrollBarBase* TScrollerView::MakeBar(bool horizontal, int kind) {
  using TGetter = TDelegate<int()>;
  using TSetter = TDelegate<void(int)>;
  TScrollBarBase* bar = nullptr;
  const TGetter position(this, horizontal ? &TScrollerView::HorizontalPosition : &TScrollerView::VerticalPosition);
  const TSetter setPosition(this, horizontal ? &TScrollerView::SetHorizontalPositionFromBar
                                             : &TScrollerView::SetVerticalPositionFromBar);
  const TGetter visible(this, horizontal ? &TScrollerView::VisibleWidth : &TScrollerView::VisibleHeight);
  const TGetter total(this, horizontal ? &TScrollerView::ContentWidth : &TScrollerView::ContentHeight);
  const int orientation = horizontal ? 0 : 1;
  if (kind == kZoomableBar) {
    TZoomableScrollBar* zoomable =
        new TZoomableScrollBar(nullptr, static_cast<TConstValue<int>*>(nullptr), nullptr, orientation);
    const TSetter setTotal(this, horizontal ? &TScrollerView::SetContentWidthFromBar
                                            : &TScrollerView::SetContentHeightFromBar);
    // The total is bound as a writable value here, so that the handles can change the content
    // size. The visible extent stays read-only.
    zoomable->BindValues(new TLinkedViewValue<int>(zoomable, position, setPosition),
                         new TConstLinkedViewValue<int>(zoomable, visible), nullptr, nullptr,
                         new TLinkedViewValue<int>(zoomable, total, setTotal));
    const TWeakPtr<TScrollerView> weak(this);
    // The action holds the scroller weakly, so the bar does not keep its own parent alive, and a
    // reset that arrives after the scroller is gone does nothing.
    zoomable->mZoomResetAction = [weak, horizontal] {
      if (TScrollerView* scroller = weak.Get()) {
        horizontal ? scroller->ResetHorizontalZoom() : scroller->ResetVerticalZoom();
      }
    };
    bar = zoomable;
  } else {
    bar = new TScrollBar(nullptr, nullptr, nullptr, orientation, 1);
    // A plain bar can write the position alone; both the visible extent and the total are constant
    // values to it.
    bar->BindValues(new TLinkedViewValue<int>(bar, position, setPosition), new TConstLinkedViewValue<int>(bar, visible),
                    nullptr, new TConstLinkedViewValue<int>(bar, total), nullptr);
  }
  return bar;
}

void TScrollerView::ConfigureBar(TScrollBarBase* bar, int mode) {
  bar->mAutoHide = mode == kAutoHideBar;
  bar->mPageFactor = kScrollerPageFactor;
  const TWeakPtr<TScrollerView> weak(this);
  // The listener is added before UpdateVisibility, so that a collapse caused by that first call is
  // already reported.
  bar->AddCollapseListener([weak] {
    if (TScrollerView* scroller = weak.Get()) {
      scroller->OnBarCollapsedChanged();
    }
  });
  bar->UpdateVisibility();
}

// Swaps the horizontal bar for a zoomable one with different writable values. The mode is stored
// even without a bar, since ResetHorizontalZoom and OnResized read it too. The initial mode is 0,
// so asking for 0 on a new scroller counts as no change and leaves the bar as it was built.
void TScrollerView::SetHorizontalZoomMode(int mode) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!AssignIfChanged(mHorizontalZoomTarget, mode)) {
    return;
  }
  if ((mode != 0 && mode != 1) || !mHorizontalBar) {
    return;
  }
  using TGetter = TDelegate<int()>;
  using TSetter = TDelegate<void(int)>;
  const TGetter position(this, &TScrollerView::HorizontalPosition);
  const TSetter setPosition(this, &TScrollerView::SetHorizontalPositionFromBar);
  TZoomableScrollBar* bar = nullptr;
  if (mode == 1) {
    bar = new TZoomableScrollBar(nullptr, static_cast<TValue<int>*>(nullptr), nullptr);
    // Mode 1 reverses the roles: the visible width is writable and the content width is read-only.
    bar->BindValues(new TLinkedViewValue<int>(bar, position, setPosition), nullptr,
                    new TLinkedViewValue<int>(bar, TGetter(this, &TScrollerView::VisibleWidth),
                                              TSetter(this, &TScrollerView::SetVisibleWidthFromBar)),
                    new TConstLinkedViewValue<int>(bar, TGetter(this, &TScrollerView::ContentWidth)), nullptr);
  } else {
    bar = new TZoomableScrollBar(nullptr, static_cast<TConstValue<int>*>(nullptr), nullptr, 0);
    bar->BindValues(new TLinkedViewValue<int>(bar, position, setPosition),
                    new TConstLinkedViewValue<int>(bar, TGetter(this, &TScrollerView::VisibleWidth)), nullptr, nullptr,
                    new TLinkedViewValue<int>(bar, TGetter(this, &TScrollerView::ContentWidth),
                                              TSetter(this, &TScrollerView::SetContentWidthFromBar)));
  }
  const TWeakPtr<TScrollerView> weak(this);
  bar->mZoomResetAction = [weak] {
    if (TScrollerView* scroller = weak.Get()) {
      scroller->ResetHorizontalZoom();
    }
  };
  // This strong reference keeps the old bar alive after RemoveChild and after the member is
  // overwritten. Step, hiding, page factor and geometry are copied because neither ConfigureBar
  // nor LayoutBars runs for the replacement here.
  const TPtr<TScrollBarBase> old = mHorizontalBar;
  bar->mStep = old->mStep;
  bar->mAutoHide = old->mAutoHide;
  bar->mPageFactor = old->mPageFactor;
  bar->SetPosition(old->Position().mX, old->Position().mY);
  bar->SetSize(old->Width(), old->Height());
  RemoveChild(old.Get());
  mHorizontalBar = bar;
  // OnResized scales the content width for zoomable bars alone, so the kind has to follow the
  // swap.
  mHorizontalKind = kZoomableBar;
  InsertChild(bar, ChildCount());
  // The replacement gets the listener every bar has, so that its collapsing lays out the
  // clip view and the corner like the bar it replaces.
  bar->AddCollapseListener([weak] {
    if (TScrollerView* scroller = weak.Get()) {
      scroller->OnBarCollapsedChanged();
    }
  });
  bar->UpdateVisibility();
  if (mode == 0 && mContent) {
    // In mode 1 OnResized moves the content without updating the stored position, so it is read
    // back from the content: content at x = -120 gives position 120.
    mHorizontalPosition = -mContent->Position().mX;
  }
}

// The quantum doubles as the step of the bar, until LayoutBars reaches UpdateDefaultSteps: if both
// quanta are 1, the default steps replace the ones set here. With (1, 16) the steps stay 1 and 16.
// Content that is still in range is not snapped anew until its position is next set.
void TScrollerView::SetScrollQuantum(int horizontal, int vertical) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (horizontal == mHorizontalQuantum && vertical == mVerticalQuantum) {
    return;
  }
  mHorizontalQuantum = horizontal;
  mVerticalQuantum = vertical;
  if (mHorizontalBar) {
    mHorizontalBar->mStep = horizontal;
  }
  if (mVerticalBar) {
    mVerticalBar->mStep = vertical;
  }
  LayoutBars();
}

// ---- content

TScrollableContentView* TScrollerView::ScrollableContent() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Null for a content view of another class. Such content can still be positioned and resized,
  // but the wheel handlers decline it.
  return dynamic_cast<TScrollableContentView*>(mContent.Get());
}

void TScrollerView::SetContentView(TView* view) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (view == mContent.Get()) {
    return;
  }
  if (mContent) {
    mClipView->RemoveChild(mContent.Get());
  }
  // The old view is detached while mContent still holds it, and the new one is recorded before it
  // is inserted, so that a move or resize reported during the insertion is recognised as the
  // content's.
  mContent = view;
  if (view) {
    mClipView->InsertChild(view, mClipView->ChildCount());
  }
}

TRectT<int> TScrollerView::GetViewportRect() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A clip view hidden by LayoutClipper keeps its last size, so VisibleWidth can still be positive
  // while this rectangle is all zeros.
  if (!mClipView || mClipView->IsUnsized() || !mClipView->IsVisible()) {
    return {0, 0, 0, 0};
  }
  return mClipView->AbsoluteRect();
}

void TScrollerView::SetBackgroundStyle(int style) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mClipView->Background()->SetStyle(style);
}

// ---- positions and sizes

int TScrollerView::VisibleWidth() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mClipView ? mClipView->Width() : 0;
}
int TScrollerView::VisibleHeight() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mClipView ? mClipView->Height() : 0;
}
int TScrollerView::ContentWidth() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mContent ? mContent->Width() : 0;
}
int TScrollerView::ContentHeight() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mContent ? mContent->Height() : 0;
}

void TScrollerView::SetHorizontalPosition(int position, bool animate) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int maximum = std::max(ContentWidth() - VisibleWidth(), 0);
  // The unsnapped value is stored so that small steps add up. With a quantum of 16 and steps of 5,
  // the stored 5 is shown at 0 and the stored 10 at 16; storing the snapped value would return to
  // 0 after each step.
  mHorizontalPosition = std::clamp(position, 0, maximum);
  ShowPosition(true, SnapPosition(mHorizontalPosition, mHorizontalQuantum, ContentWidth(), VisibleWidth()), animate);
}

void TScrollerView::SetVerticalPosition(int position, bool animate) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int maximum = std::max(ContentHeight() - VisibleHeight(), 0);
  mVerticalPosition = std::clamp(position, 0, maximum);
  ShowPosition(false, SnapPosition(mVerticalPosition, mVerticalQuantum, ContentHeight(), VisibleHeight()), animate);
}

void TScrollerView::ShowPosition(bool horizontal, int snapped, bool animate) {
  TView* content = mContent.Get();
  if (!content) {
    return;
  }
  TSlideableView* slideable = dynamic_cast<TSlideableView*>(content);
  // For a slideable view the comparison uses the slide's target, so asking again for the place it
  // is already heading to does not restart the slide.
  const TPointT<int> target = slideable ? slideable->TargetPosition() : content->Position();
  if ((horizontal ? target.mX : target.mY) == -snapped) {
    return;
  }
  if (animate && slideable) {
    const TPointT<int> current = content->Position();
    // The other axis is given its current coordinate. This path returns before the OnScrolled
    // calls below, which follow direct moves.
    slideable->SlideTo(horizontal ? TPointT<int>{-snapped, current.mY} : TPointT<int>{current.mX, -snapped});
    return;
  }
  // A slide left running would carry the content away from the position set below, so it is
  // stopped before the current coordinates are read.
  if (slideable && slideable->IsSliding()) {
    slideable->StopSlide();
  }
  const TPointT<int> current = content->Position();
  // Moving the content can reach mContentMovedCallback, where the owner may replace the content.
  // The reference keeps the view alive for the calls that follow.
  const TPtr<TView> keep = content;
  if (horizontal) {
    content->SetPosition(-snapped, current.mY);
  } else {
    content->SetPosition(current.mX, -snapped);
  }
  if (TScrollableContentView* scrollable = dynamic_cast<TScrollableContentView*>(content)) {
    horizontal ? scrollable->OnScrolledHorizontally() : scrollable->OnScrolledVertically();
  }
}

// Rounds to the nearest multiple of the quantum, but lets the end win when the result comes within
// half a quantum of it. With quantum 16, content 995 and visible 300 the maximum is 695: position
// 100 becomes 96, while 680 rounds to 688 and, as 688 + 8 reaches 695, becomes 695.
int TScrollerView::SnapPosition(int position, int quantum, int content, int visible) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int maximum = std::max(content - visible, 0);
  // A quantum of 0 must not reach the modulo below, and 1 has nothing to round.
  if (quantum == 0 || quantum == 1) {
    return std::clamp(position, 0, maximum);
  }
  if (position == 0) {
    return 0;
  }
  if (position >= maximum) {
    return maximum;
  }
  const int half = quantum / 2;
  // Widened because a position near the top of the int range would overflow when half a quantum is
  // added.
  const long long raised = static_cast<long long>(position) + half;
  const long long snapped = raised - raised % quantum;
  if (snapped + half >= maximum) {
    return maximum;
  }
  return int(std::clamp<long long>(snapped, 0, maximum));
}

void TScrollerView::SetContentWidth(int width) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TView* content = mContent.Get();
  if (!content) {
    return;
  }
  TScrollableContentView* scrollable = ScrollableContent();
  const int viewport = GetViewportRect().mWidth;
  // The limit is raised to the viewport, so the viewport wins over a smaller maximum size. With a
  // viewport of 300 and a maximum of 250, each requested width ends up as 300; with a maximum of
  // 2000, a request for 5000 gives 2000 and one for 100 gives 300.
  const int limit = std::max(scrollable ? scrollable->MaximumSize().mX : TScrollableContentView::kMaximumExtent, viewport);
  const int bounded = width > limit ? limit : (width < viewport ? viewport : width);
  const TPointT<int> requested{bounded, content->Height()};
  // ConstrainSize comes last and may change the bounded width as well as the height.
  const TPointT<int> size = scrollable ? scrollable->ConstrainSize(requested) : requested;
  // The resize can lead through LayoutBars to owner callbacks, so the content is held until its
  // zoom hook has run.
  const TPtr<TView> keep = content;
  content->SetSize(size.mX, size.mY);
  if (scrollable) {
    scrollable->OnContentWidthZoomed();
  }
}

void TScrollerView::SetContentHeight(int height) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TView* content = mContent.Get();
  if (!content) {
    return;
  }
  TScrollableContentView* scrollable = ScrollableContent();
  const int viewport = GetViewportRect().mHeight;
  const int limit = std::max(scrollable ? scrollable->MaximumSize().mY : TScrollableContentView::kMaximumExtent, viewport);
  const int bounded = height > limit ? limit : (height < viewport ? viewport : height);
  const TPointT<int> requested{content->Width(), bounded};
  const TPointT<int> size = scrollable ? scrollable->ConstrainSize(requested) : requested;
  const TPtr<TView> keep = content;
  content->SetSize(size.mX, size.mY);
  if (scrollable) {
    scrollable->OnContentHeightZoomed();
  }
}

void TScrollerView::ResetHorizontalZoom() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TScrollableContentView* scrollable = ScrollableContent();
  // Scrolling to the start comes first, so that the content can then shrink without leaving the
  // position beyond its new end.
  SetHorizontalPosition(0, scrollable && scrollable->AnimatesScrolling());
  if (mHorizontalZoomTarget == 1) {
    // SetVisibleWidth does nothing in this class; a derived scroller gives the reset its effect in
    // mode 1.
    SetVisibleWidth(ContentWidth());
  } else {
    SetContentWidth(VisibleWidth());
  }
}

void TScrollerView::ResetVerticalZoom() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TScrollableContentView* scrollable = ScrollableContent();
  SetVerticalPosition(0, scrollable && scrollable->AnimatesScrolling());
  SetContentHeight(VisibleHeight());
}

// ---- layout

bool TScrollerView::IsBarShown(const TScrollBarBase* bar) const { return bar && !bar->IsCollapsed(); }

// The bars sit at the right and bottom edges, so the clip view needs a new size but no new
// position. A 300 by 200 scroller showing both bars leaves 284 by 184. A width of 16 with the
// vertical bar shown leaves 0, and the clip view is hidden instead of being given an empty size.
void TScrollerView::LayoutClipper() {
  if (Width() <= 0 || Height() <= 0) {
    return;
  }
  const int width = Width() - (IsBarShown(mVerticalBar.Get()) ? kScrollerBar : 0);
  const int height = Height() - (IsBarShown(mHorizontalBar.Get()) ? kScrollerBar : 0);
  if (width > 0 && height > 0) {
    mClipView->SetVisible(true);
    mClipView->SetSize(width, height);
  } else {
    mClipView->SetVisible(false);
  }
  UpdateDefaultSteps();
}

void TScrollerView::UpdateDefaultSteps() {
  // If either quantum differs from 1, both bars keep the steps from SetScrollQuantum. Otherwise
  // the steps follow the scroller's size: 300 by 200 gives 15 and 10.
  if (mHorizontalQuantum != 1 || mVerticalQuantum != 1) {
    return;
  }
  if (mHorizontalBar) {
    mHorizontalBar->mStep = ScrollerDefaultStep(Width());
  }
  if (mVerticalBar) {
    mVerticalBar->mStep = ScrollerDefaultStep(Height());
  }
}

// Clamps the positions first, then places the bars. For 300 by 200 with both bars shown, the
// horizontal bar is 284 wide at (0, 184), the vertical one is 184 high at (284, 0), and the corner
// fills the square at (284, 184).
void TScrollerView::LayoutBars() {
  const int width = Width();
  const int height = Height();
  if (width <= 0 || height <= 0) {
    return;
  }
  // The clamping can run owner callbacks that drop the last outside reference to this scroller.
  const TPtr<TView> keep = this;
  // Catches content that shrank or a window that grew. At position 700 with 300 visible, content
  // cut from 1000 to 800 moves the position back to 500.
  if (HorizontalPosition() + VisibleWidth() > ContentWidth()) {
    SetHorizontalPosition(std::max(ContentWidth() - VisibleWidth(), 0), false);
  }
  if (VerticalPosition() + VisibleHeight() > ContentHeight()) {
    SetVerticalPosition(std::max(ContentHeight() - VisibleHeight(), 0), false);
  }
  if (TScrollBarBase* bar = mHorizontalBar.Get()) {
    // Undoes an earlier hiding for lack of room. Visibility is separate from the collapsed state,
    // which is what IsBarShown tests.
    bar->SetVisible(true);
    bar->SetPosition(0, height - kScrollerBar);
    if (!IsBarShown(mVerticalBar.Get())) {
      bar->SetSize(width, kScrollerBar);
    } else if (width - kScrollerBar < 1) {
      bar->SetVisible(false);
    } else {
      bar->SetSize(width - kScrollerBar, kScrollerBar);
    }
  }
  if (TScrollBarBase* bar = mVerticalBar.Get()) {
    bar->SetVisible(true);
    bar->SetPosition(width - kScrollerBar, 0);
    if (!IsBarShown(mHorizontalBar.Get())) {
      bar->SetSize(kScrollerBar, height);
    } else if (height - kScrollerBar < 1) {
      bar->SetVisible(false);
    } else {
      bar->SetSize(kScrollerBar, height - kScrollerBar);
    }
  }
  UpdateDefaultSteps();
  mCorner->SetPosition(width - kScrollerBar, height - kScrollerBar);
}

void TScrollerView::UpdateCorner() {
  mCorner->SetVisible(mHorizontalBar && mVerticalBar && !mHorizontalBar->IsCollapsed() &&
                      !mVerticalBar->IsCollapsed());
}

// Has to run after the layout, so that the receivers find the new rectangle in GetViewportRect.
// The content is looked up after the virtual hook, which may have replaced it. The callback is
// tested because calling an empty std::function throws.
void TScrollerView::NotifyViewportChanged(const TRectT<int>& oldViewport) {
  OnViewportChanged(oldViewport);
  if (TScrollableContentView* scrollable = ScrollableContent()) {
    scrollable->OnViewportChanged();
  }
  if (mViewportChangedCallback) {
    mViewportChangedCallback();
  }
}

void TScrollerView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TView* content = mContent.Get();
  if (!content) {
    LayoutClipper();
    LayoutBars();
    return;
  }
  const TPtr<TView> keep = content;
  TScrollableContentView* scrollable = ScrollableContent();
  // Taken before LayoutClipper, since the comparison at the end needs the rectangle from before
  // the resize.
  const TRectT<int> oldViewport = GetViewportRect();
  LayoutClipper();
  // mLastLaidOutSize starts at -1, so the first layout with content scales nothing. Later ones
  // keep the zoom in proportion: growing from 300 to 450 gives a ratio of 1.5, which takes
  // position 200 to 300 and a content width of 900 to 1350, within the usual bounds.
  if (mLastLaidOutSize.mX > 0 && mHorizontalKind == kZoomableBar) {
    const double ratio = double(Width()) / double(mLastLaidOutSize.mX);
    if (ratio != 1.0) {
      if (mHorizontalZoomTarget == 1) {
        // The content is moved and resized directly here, without the snapping and the viewport
        // bounds of SetHorizontalPosition and SetContentWidth.
        content->SetPosition(ScrollerNearest(content->Position().mX * ratio), content->Position().mY);
        const TPointT<int> requested{ScrollerNearest(content->Width() * ratio), content->Height()};
        const TPointT<int> size = scrollable ? scrollable->ConstrainSize(requested) : requested;
        content->SetSize(size.mX, size.mY);
        if (scrollable) {
          scrollable->OnContentWidthZoomed();
        }
      } else {
        SetHorizontalPosition(ScrollerNearest(HorizontalPosition() * ratio), false);
        SetContentWidth(ScrollerNearest(ContentWidth() * ratio));
      }
    }
  }
  if (mLastLaidOutSize.mY > 0 && mVerticalKind == kZoomableBar) {
    const double ratio = double(Height()) / double(mLastLaidOutSize.mY);
    if (ratio != 1.0) {
      SetVerticalPosition(ScrollerNearest(VerticalPosition() * ratio), false);
      SetContentHeight(ScrollerNearest(ContentHeight() * ratio));
    }
  }
  // Updated after both axes, because each ratio divides by the previous size.
  mLastLaidOutSize = Size();
  const TRectT<int> viewport = GetViewportRect();
  // Content without a size yet takes that of the viewport; other content keeps its own, subject to
  // ConstrainSize.
  const TPointT<int> base = content->IsUnsized() ? TPointT<int>{viewport.mWidth, viewport.mHeight} : content->Size();
  const TPointT<int> size = scrollable ? scrollable->ConstrainSize(base) : base;
  content->SetSize(size.mX, size.mY);
  // Called even if the content kept its size, because the bars also depend on the scroller's own
  // size.
  LayoutBars();
  if (GetViewportRect() != oldViewport) {
    NotifyViewportChanged(oldViewport);
  }
}

void TScrollerView::OnBarCollapsedChanged() {
  TView* content = mContent.Get();
  if (!content) {
    return;
  }
  const TPtr<TView> keep = content;
  const TRectT<int> oldViewport = GetViewportRect();
  LayoutClipper();
  LayoutBars();
  if (TScrollableContentView* scrollable = ScrollableContent()) {
    const TPointT<int> size = scrollable->ConstrainSize(content->Size());
    content->SetSize(size.mX, size.mY);
    scrollable->OnScrollBarsChanged();
  }
  if (GetViewportRect() != oldViewport) {
    NotifyViewportChanged(oldViewport);
  }
  // Comes after the layout and the content's hook, so the corner reflects the bars' state at the
  // end.
  UpdateCorner();
}

void TScrollerView::OnChildResized(TView* child) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Bars, clip view and corner are children as well. Reacting to them would re-enter LayoutBars,
  // which resizes the bars itself; the content's resizes arrive through the clip view.
  if (child && child == mContent.Get()) {
    LayoutBars();
  }
}

void TScrollerView::OnChildMoved(TView* child) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (child && child == mContent.Get() && mContentMovedCallback) {
    mContentMovedCallback();
  }
}

// ---- wheel

TScrollerView* TScrollerView::FindScrollerAt(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return ScrollerFindIn<TScrollerView>(this, x, y);
}

bool TScrollerView::ListUnderPointerTakesWheel(int x, int y) {
  const TListView* list = ScrollerFindIn<TListView>(this, x, y);
  // A list whose items all fit does not claim the wheel, so 10 items in 10 rows let this scroller
  // move.
  return list && list->ItemCount() > list->VisibleRowCount();
}

bool TScrollerView::InnerScrollerTakesWheel(int x, int y) {
  TScrollerView* inner = FindScrollerAt(x, y);
  // FindScrollerAt falls back to this scroller when nothing deeper matches, so that result means
  // there is no inner one.
  if (!inner || inner == this || !inner->mWheelScrolls) {
    return false;
  }
  const TScrollableContentView* content = inner->ScrollableContent();
  return content && content->ExceedsViewport();
}

bool TScrollerView::WheelScroll(bool horizontal, int delta) {
  TScrollableContentView* content = ScrollableContent();
  if (!content) {
    return false;
  }
  // A negative delta goes towards the start. At the far end a positive delta moves nothing, but
  // the test of the opposite direction below still succeeds and the wheel counts as consumed.
  if (horizontal ? content->CanScrollHorizontally(delta) : content->CanScrollVertically(delta)) {
    horizontal ? content->ScrollHorizontallyBy(delta) : content->ScrollVerticallyBy(delta);
    return true;
  }
  // At an end: keep the wheel from the parents as long as this scroller can scroll at all.
  return horizontal ? content->CanScrollHorizontally(-delta) : content->CanScrollVertically(-delta);
}

bool TScrollerView::VerticalWheel(int x, int y, int modifiers, bool up) {
  TScrollableContentView* content = ScrollableContent();
  if (!content || InnerScrollerTakesWheel(x, y)) {
    return false;
  }
  if (mWheelScrolls) {
    // A list that scrolls itself takes the wheel.
    if (ListUnderPointerTakesWheel(x, y)) {
      return false;
    }
    bool vertical = false;
    if (mHorizontalBar && mVerticalBar) {
      // The comparison works as an exclusive or, so Alt flips the preference: without a preference
      // the plain wheel gives false, hence horizontal, and Alt gives true.
      vertical = ((modifiers & kMouseAlt) != 0) != mWheelPrefersVertical;
    } else {
      // With a single bar its axis is used, and with no bar at all the wheel scrolls horizontally.
      vertical = mVerticalBar != nullptr;
    }
    const TPointT<int> steps = content->ScrollSteps();
    const int step = vertical ? steps.mY : steps.mX;
    return WheelScroll(!vertical, up ? -step : step);
  }
  // Reached when mWheelScrolls is off, so scrolling takes precedence if both flags are set. The
  // pointer's x is converted to a content coordinate as the anchor of the zoom.
  if (mWheelZooms) {
    content->ZoomHorizontallyAt(up ? kScrollerWheelZoomIn : kScrollerWheelZoomOut, content->ContentXAt(x));
  }
  return false;
}

// Unlike the vertical wheel, this one needs a horizontal bar and is declined without it. With both
// bars Alt alone decides: plain scrolls vertically, Alt horizontally.
bool TScrollerView::HorizontalWheel(int x, int y, int modifiers, bool left) {
  TScrollableContentView* content = ScrollableContent();
  if (!mWheelScrolls || !content || InnerScrollerTakesWheel(x, y)) {
    return false;
  }
  bool vertical = false;
  if (mVerticalBar) {
    if (!mHorizontalBar) {
      return false;
    }
    vertical = (modifiers & kMouseAlt) == 0;
  } else if (!mHorizontalBar) {
    return false;
  }
  const TPointT<int> steps = content->ScrollSteps();
  const int step = vertical ? steps.mY : steps.mX;
  return WheelScroll(!vertical, left ? -step : step);
}

bool TScrollerView::OnWheelUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return VerticalWheel(x, y, modifiers, true);
}
bool TScrollerView::OnWheelDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return VerticalWheel(x, y, modifiers, false);
}
bool TScrollerView::OnWheelLeft(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return HorizontalWheel(x, y, modifiers, true);
}
bool TScrollerView::OnWheelRight(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return HorizontalWheel(x, y, modifiers, false);
}
