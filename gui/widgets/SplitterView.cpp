/*
 * Arranges two views around a separator from a single number, the split position. Dragging,
 * setting a position and resizing each adjust that number and then call Layout, which derives
 * visibility and bounds from it. Layout also publishes the anchored view's size, and OnResized
 * reads that value back to find the position for a new length, so the two must stay in step.
 */
#include "gui/widgets/SplitterView.h"

#include "base/core/AssignIfChanged.h"
#include "base/threads/ThreadManager.h"
#include "gui/widgets/ResizeSeparator.h"

#include <algorithm>

namespace {

// The separator's style: a dark body fill, drawn as thick as the gap.
constexpr int kSplitterSeparatorStyle = 2;
// The separator's style that overlays the views instead of sitting between them.
constexpr int kSplitterOverlaySeparatorStyle = 4;
// The separator's width across the split, wider than the gap so that it is easy to grab.
constexpr int kSplitterSeparatorHitThickness = 8;

}  // namespace

TSplitterView::TSplitterView() {
  InstallSeparator();
}

// A separator's orientation is fixed when it is built, so a change of orientation needs a new one.
void TSplitterView::InstallSeparator() {
  if (mSeparator) {
    RemoveChild(mSeparator.Get());
  }
  // A vertical bar (dragged left and right) between views side by side, a horizontal one
  // between views one above the other.
  mSeparator = new TResizeSeparator(mOrientation == 0 ? 1 : 0, kSplitterSeparatorStyle);
  mSeparator->mThickness = mGap;
  mSeparator->mOnDrag = [this](int delta, int, int) { OnSeparatorDragged(delta); };
  InsertChild(mSeparator.Get(), ChildCount());
}

// The separator's 8 pixels reach past the default gap of 4 into the second view, so it must stay
// the last child to be reachable there. It is removed first so that ChildCount gives the end of
// the shortened list.
void TSplitterView::RaiseSeparator() {
  TPtr<TResizeSeparator> separator = mSeparator;
  RemoveChild(separator.Get());
  InsertChild(separator.Get(), ChildCount());
}

int TSplitterView::SplitLength() const {
  return mOrientation == 1 ? Height() : Width();
}

int TSplitterView::CrossLength() const {
  return mOrientation == 1 ? Width() : Height();
}

void TSplitterView::SetFirstView(TView* view) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ReplacePane(mFirstView, view);
  if (view) {
    Layout();
  }
}

void TSplitterView::SetSecondView(TView* view) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ReplacePane(mSecondView, view);
  Layout();
}

void TSplitterView::ReplacePane(TPtr<TView>& pane, TView* view) {
  if (pane) {
    RemoveChild(pane.Get());
  }
  pane = view;
  if (view) {
    InsertChild(view, ChildCount());
    RaiseSeparator();
  }
}

void TSplitterView::SetSplitPosition(int position) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mPosition = position;
  // Without an area there is no length to clamp against, so the position is kept as given until
  // OnResized.
  if (!IsUnsized()) {
    mPosition = std::clamp(position, 0, std::max(0, SplitLength() - mGap));
    Layout();
  }
}

void TSplitterView::SetOrientation(int orientation) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!AssignIfChanged(mOrientation, orientation)) {
    return;
  }
  InstallSeparator();
  Layout();
}

void TSplitterView::SetGap(int gap) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mGap = gap;
  mSeparator->mThickness = gap;
  Layout();
}

int TSplitterView::ClampPosition(int position) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int length = SplitLength();
  int q = std::clamp(position, 0, std::max(0, length - mGap));
  // The limits apply to the anchored view. When that is the second one they swap sides: its
  // minimum caps the position and its maximum sets a floor. With length 600, gap 4, minimum 100
  // and maximum 300, the position stays between 296 and 496.
  if (mAnchor != 1) {
    q = std::max(q, mMinimum.Value());
    if (mMaximum.Value() != -1) {
      q = std::min(q, mMaximum.Value());
    }
  } else {
    q = std::min(q, std::max(length - mMinimum.Value() - mGap, 0));
    if (mMaximum.Value() != -1) {
      q = std::max(q, std::max(length - mMaximum.Value() - mGap, 0));
    }
  }
  return q;
}

// Works from the views' visibility as the last layout left it. With length 600 and gap 4, a drag
// to 15 collapses a shown first view to 0, and the next small drag to the right opens it at 20. At
// the other end, a drag beyond 580 collapses the second view to 596, and a drag back opens it at
// 580.
void TSplitterView::OnSeparatorDragged(int delta) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int d = ClampPosition(mPosition + delta);
  if (d == mPosition) {
    return;
  }
  const int length = SplitLength();
  const bool firstShown = mFirstView && mFirstView->IsVisible();
  if (firstShown) {
    mPosition = d < kCollapseDistance ? 0 : d;
  } else {
    mPosition = d <= 0 ? 0 : kCollapseDistance;
  }
  // This end is tested last, so it overrides the position chosen above when both apply.
  const bool secondShown = mSecondView && mSecondView->IsVisible();
  if (secondShown && d > length - kCollapseDistance) {
    mPosition = length - mGap;
  } else if (!secondShown && d < length - mGap) {
    mPosition = length - kCollapseDistance;
  }
  Layout();
}

void TSplitterView::PlaceAlongAxis(TView* view, int offset, int length) {
  if (mOrientation == 1) {
    view->SetPosition(0, offset);
    view->SetSize(CrossLength(), length);
  } else {
    view->SetPosition(offset, 0);
    view->SetSize(length, CrossLength());
  }
}

void TSplitterView::Layout() {
  if (IsUnsized()) {
    return;
  }
  const int length = SplitLength();
  const int cross = CrossLength();
  const bool overlay = mSeparator->Style() == kSplitterOverlaySeparatorStyle;
  // Collapse is an exact match, so code that collapses the second view must set precisely this
  // position.
  const bool secondCollapsed = mPosition == length - mGap;
  if (mFirstView) {
    mFirstView->SetVisible(mPosition > 0);
  }
  if (mSecondView) {
    mSeparator->SetVisible(true);
    mSecondView->SetVisible(!secondCollapsed);
    if (mPosition > 0 && mFirstView) {
      if (overlay && !mSecondView->IsVisible()) {
        PlaceAlongAxis(mFirstView.Get(), 0, length);
      } else {
        PlaceAlongAxis(mFirstView.Get(), 0, mPosition);
      }
    }
  } else {
    // With no second view there is nothing to split, so the separator hides and the first view
    // takes the whole length.
    mSeparator->SetVisible(false);
    if (mFirstView) {
      PlaceAlongAxis(mFirstView.Get(), 0, length);
    }
  }
  if (mOrientation == 1) {
    mSeparator->SetPosition(0, mPosition);
    mSeparator->SetSize(cross, kSplitterSeparatorHitThickness);
  } else {
    mSeparator->SetPosition(mPosition, 0);
    mSeparator->SetSize(kSplitterSeparatorHitThickness, cross);
  }
  if (mSecondView && !secondCollapsed) {
    if (!overlay) {
      PlaceAlongAxis(mSecondView.Get(), mPosition + mGap, length - mPosition - mGap);
    } else if (mFirstView && mFirstView->IsVisible()) {
      PlaceAlongAxis(mSecondView.Get(), mPosition + mGap, length - mPosition);
    } else {
      PlaceAlongAxis(mSecondView.Get(), 0, length);
    }
  }
  // The next OnResized starts from this value when the second view is anchored.
  mAnchoredSize.SetValue(mAnchor == 1 ? length - mGap - mPosition : mPosition);
}

void TSplitterView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int half = SplitLength() / 2;
  // Without a stored size the split starts in the middle: for a length of 600 the anchored size
  // becomes 300. This must come before the position is derived from it below.
  if (mAnchoredSize.Value() == -1) {
    mAnchoredSize.SetValue(half);
  }
  if (mPosition == -1) {
    mPosition = half;
  }
  // Growing from 600 to 800 with an anchored size of 150 and gap 4 moves the position from 446 to
  // 646, and the second view stays 150 long. A collapsed second view has size 0 and stays
  // collapsed as long as the minimum is 0.
  if (mAnchor == 1) {
    mPosition = SplitLength() - mGap - mAnchoredSize.Value();
  }
  mPosition = ClampPosition(mPosition);
  Layout();
  mLastSize = Size();
}
