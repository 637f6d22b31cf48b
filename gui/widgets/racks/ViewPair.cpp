/*
 * Lays out two views left to right and sizes the pair around them. The constructors fill mFirst
 * and mSecond, then Build inserts both and calls Arrange. Two flags keep the directions apart:
 * mArranging stops the pair's own SetSize from refitting the label, and mFitting stops a label
 * refit from arranging again.
 */
#include "gui/widgets/racks/ViewPair.h"

#include "base/threads/ThreadManager.h"
#include "gui/widgets/statics/StaticViews.h"

#include <algorithm>

namespace {

TTextView* ViewPairMakeLabel(const TString& text) { return new TTextView(text, 1, 0, 0); }

}  // namespace

TViewPair::TViewPair(const TString& text, TView* view, int width) {
  mLabel = ViewPairMakeLabel(text);
  mFirst = mLabel.Get();
  mSecond = view;
  Build(width);
}

TViewPair::TViewPair(TView* view, const TString& text, int width) {
  mLabel = ViewPairMakeLabel(text);
  mFirst = view;
  mSecond = mLabel.Get();
  Build(width);
}

TViewPair::TViewPair(TView* first, TView* second, int gap) : mGap(gap), mFirst(first), mSecond(second) {
  Build(-1);
}

void TViewPair::Build(int width) {
  if (mLabel && width != -1) {
    TView* other = mLabel.Get() == mFirst.Get() ? mSecond.Get() : mFirst.Get();
    mLabel->SetSize(width, other->Height());
  }
  // Hooks fired by the inserts return early while this is set, so the layout runs once, with both
  // views in place.
  mArranging = true;
  InsertChild(mFirst.Get(), ChildCount());
  InsertChild(mSecond.Get(), ChildCount());
  mArranging = false;
  Arrange();
}

void TViewPair::Arrange() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mArranging) {
    return;
  }
  mArranging = true;
  int width = 0;
  const bool firstShown = mFirst->IsVisible();
  const bool secondShown = mSecond->IsVisible();
  if (firstShown && secondShown) {
    mFirst->SetPosition(0, 0);
    mSecond->SetPosition(mFirst->Width() + mGap, 0);
    width = mFirst->Width() + mGap + mSecond->Width();
  } else if (secondShown) {
    mSecond->SetPosition(0, 0);
    width = mSecond->Width();
  } else if (firstShown) {
    mFirst->SetPosition(0, 0);
    width = mFirst->Width();
  }
  // A hidden view still counts for the height, so hiding one changes only the width.
  SetSize(width, std::max(mFirst->Height(), mSecond->Height()));
  mArranging = false;
}

void TViewPair::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mArranging) {
    return;
  }
  mFitting = true;
  // The second view is tried first, so of two text views the second one stretches. In a pair 200
  // wide beside a first view of 60, it becomes 140 wide.
  if (auto* second = dynamic_cast<TTextView*>(mSecond.Get())) {
    second->SetSize(std::max(0, Width() - mFirst->Width()), second->Height());
  } else if (auto* first = dynamic_cast<TTextView*>(mFirst.Get())) {
    first->SetSize(std::max(0, Width() - mSecond->Width()), first->Height());
  }
  mFitting = false;
}

void TViewPair::OnChildResized(TView* child) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mFitting) {
    Arrange();
  }
}

void TViewPair::OnChildVisibilityChanged(TView* child) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  Arrange();
}
