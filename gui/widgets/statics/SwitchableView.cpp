/*
 * Keeps a list of views with one current, and shows that one by toggling visibility or, once a
 * slide container is set, by sliding a row of views. In the row, view i belongs at i × width and
 * the container at minus the current index × width. ShowView lays out the whole row and starts the
 * slide; inserting, removing, swapping and resizing go through LayoutContainer, which places the
 * container and the current view at once.
 */
#include "gui/widgets/statics/SwitchableView.h"

#include "base/core/AssignIfChanged.h"
#include "base/threads/ThreadManager.h"
#include "gui/widgets/statics/SlideableView.h"

#include <algorithm>
#include <utility>

TSwitchableView::TSwitchableView() = default;

void TSwitchableView::SetSlideContainer(TSlideableView* container) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Views inserted earlier stay with the parent they have, so the container belongs here before
  // the first InsertView.
  mSlideContainer = container;
}

TView& TSwitchableView::ViewParent() {
  if (mSlideContainer) {
    return *mSlideContainer;
  }
  return *this;
}

int TSwitchableView::IndexOf(const TView* view) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (size_t i = 0; i < mViews.size(); ++i) {
    if (mViews[i].Get() == view) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void TSwitchableView::InsertView(TView* view, int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!view) {
    return;
  }
  const TPtr<TView> keep(view);
  // An index outside the list appends: with 3 views both -1 and 7 become 3.
  if (index < 0 || index > ViewCount()) {
    index = ViewCount();
  }
  mViews.insert(mViews.begin() + index, keep);
  view->SetVisible(false);
  if (!IsUnsized()) {
    view->SetSize(Width(), Height());
  }
  TView& parent = ViewParent();
  parent.InsertChild(view, std::min(index, parent.ChildCount()));
  if (mSlideContainer) {
    LayoutContainer();
  }
}

void TSwitchableView::RemoveView(TView* view) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int index = IndexOf(view);
  if (index < 0) {
    return;
  }
  // Holds the view while its parent and the list let go of it.
  const TPtr<TView> keep(view);
  if (view->Parent()) {
    view->Parent()->RemoveChild(view);
  }
  mViews.erase(mViews.begin() + index);
  if (mCurrentView == view) {
    // No neighbour takes over; nothing is current until the next ShowView.
    mCurrentView = nullptr;
  }
  if (mSlideContainer) {
    LayoutContainer();
  }
}

void TSwitchableView::SwapViews(TView* first, TView* second) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int a = IndexOf(first);
  const int b = IndexOf(second);
  if (a < 0 || b < 0 || a == b) {
    return;
  }
  std::swap(mViews[size_t(a)], mViews[size_t(b)]);
  ViewParent().SwapChildren(first, second);
  if (mSlideContainer) {
    LayoutContainer();
  }
}

void TSwitchableView::ShowView(TView* view) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!AssignIfChanged(mCurrentView, view)) {
    return;
  }
  if (!mSlideContainer) {
    if (view) {
      if (!IsUnsized()) {
        view->SetSize(Width(), Height());
      }
      view->SetVisible(true);
    }
    for (const TPtr<TView>& other : mViews) {
      if (other.Get() != view) {
        other->SetVisible(false);
      }
    }
    return;
  }
  const int width = Width();
  for (size_t i = 0; i < mViews.size(); ++i) {
    TView* each = mViews[i].Get();
    each->SetPosition(static_cast<int>(i) * width, 0);
    each->SetSize(width, Height());
    // Views passed on the way must be visible during the slide.
    each->SetVisible(true);
  }
  // Index 2 at width 300 slides to -600. A null view has index -1 and sends the container to +300,
  // one width to the right.
  mSlideContainer->SlideTo({-IndexOf(view) * width, 0});
}

void TSwitchableView::LayoutContainer() {
  if (mSlideContainer->IsSliding()) {
    // This puts the container back at the slide's start, which the placement below then
    // overwrites.
    mSlideContainer->StopSlide();
    for (const TPtr<TView>& each : mViews) {
      each->SetVisible(each.Get() == mCurrentView);
    }
  }
  const int k = IndexOf(mCurrentView);
  mSlideContainer->SetSize(ViewCount() * Width(), Height());
  mSlideContainer->SetPosition(-k * Width(), 0);
  if (mCurrentView) {
    mCurrentView->SetPosition(k * Width(), 0);
    // The other views get their place and size at the next ShowView.
    mCurrentView->SetSize(Width(), Height());
  }
}

void TSwitchableView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mSlideContainer) {
    LayoutContainer();
  } else if (mCurrentView) {
    mCurrentView->SetSize(Width(), Height());
  }
}
