#include "gui/widgets/racks/Racks.h"

#include "base/core/AssignIfChanged.h"
#include "base/threads/ThreadManager.h"
#include "gui/widgets/statics/StaticViews.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<TView*> RacksVisibleChildren(const TView& view) {
  std::vector<TView*> result;
  for (const TPtr<TView>& child : view.Children()) {
    if (child->IsVisible()) {
      result.push_back(child.Get());
    }
  }
  return result;
}

// Aligners are measured by what they want, not by what they have.
TPointT<int> RacksMeasuredSize(TView* child) {
  if (auto* aligner = dynamic_cast<TAlignerRack*>(child)) {
    return aligner->PreferredSize();
  }
  return child->Size();
}

}  // namespace

TRackView::TRackView(int orientation, int keepSizes, int wrap, int wrapLength)
    : mOrientation(orientation),
      mKeepSizes(keepSizes),
      mWrap(wrap),
      mWrapLength(wrapLength),
      mBackground(new TBackgroundView(0)) {}

void TRackView::SetMargins(int left, int right, int top, int bottom) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mMargins.Set(left, right, top, bottom) && !IsUnsized()) {
    LayoutChildren();
  }
}

void TRackView::SetUniformMargin(int margin) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mUniformMargin = margin;
  SetMargins(margin, margin, margin, margin);
}

void TRackView::SetSpacing(int horizontalGap, int verticalGap) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (horizontalGap == mHorizontalGap && verticalGap == mVerticalGap) {
    return;
  }
  mHorizontalGap = horizontalGap;
  mVerticalGap = verticalGap;
  if (!IsUnsized()) {
    LayoutChildren();
  }
}

void TRackView::SetBackgroundStyle(int style) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mBackground->SetStyle(style);
  Invalidate();
}

int TRackView::BackgroundStyle() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mBackground->Style();
}

void TRackView::LayoutChildren() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mLayingOut) {
    return;
  }
  const std::vector<TView*> children = RacksVisibleChildren(*this);
  if (children.empty()) {
    return;
  }
  mLayingOut = true;
  int x = mMargins.mLeft;
  int y = mMargins.mTop;
  int rightExtent = mMargins.mLeft + mMargins.mRight;
  int bottomExtent = mMargins.mTop + mMargins.mBottom;
  int largest = 0;
  int contentWidth = 0;
  int contentHeight = 0;
  if (mOrientation == 1) {
    for (TView* child : children) {
      const TPointT<int> size = RacksMeasuredSize(child);
      if (mWrap && mWrapLength < y + size.mY + mMargins.mBottom) {
        y = mMargins.mTop;
        x = rightExtent + mHorizontalGap;
      }
      child->SetPosition(x, y);
      rightExtent = std::max(rightExtent, x + size.mX);
      bottomExtent = std::max(bottomExtent, y + size.mY);
      if (!mKeepSizes) {
        largest = std::max(largest, size.mX);
      }
      y += size.mY + mVerticalGap;
    }
    contentWidth = std::max(rightExtent, x);
    contentHeight = std::max(bottomExtent, y - mVerticalGap);
    if (!mKeepSizes) {
      for (TView* child : children) {
        child->SetSize(largest, child->Height());
      }
    }
  } else {
    for (TView* child : children) {
      const TPointT<int> size = RacksMeasuredSize(child);
      if (mWrap && mWrapLength < x + size.mX + mMargins.mRight) {
        x = mMargins.mLeft;
        y = bottomExtent + mVerticalGap;
      }
      child->SetPosition(x, y);
      rightExtent = std::max(rightExtent, x + size.mX);
      bottomExtent = std::max(bottomExtent, y + size.mY);
      if (!mKeepSizes) {
        largest = std::max(largest, size.mY);
      }
      x += size.mX + mHorizontalGap;
    }
    contentWidth = std::max(rightExtent, x - mHorizontalGap);
    contentHeight = std::max(bottomExtent, y);
    if (!mKeepSizes) {
      for (TView* child : children) {
        child->SetSize(child->Width(), largest);
      }
    }
  }
  const int width = contentWidth + mMargins.mRight;
  const int height = contentHeight + mMargins.mBottom;
  if (width > 0 && height > 0) {
    SetSize(width, height);
  }
  mLayingOut = false;
}

void TRackView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mBackground->DrawIn(port, AbsoluteRect());
}

void TRackView::OnChildAdded(TView* child) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  LayoutChildren();
}
void TRackView::OnChildRemoved(TView* child) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  LayoutChildren();
}
void TRackView::OnChildrenSwapped(TView* first, TView* second) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  LayoutChildren();
}
void TRackView::OnChildVisibilityChanged(TView* child) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  LayoutChildren();
}

void TRackView::OnChildResized(TView* child) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mLayingOut) {
    LayoutChildren();
  }
}

TAlignerRack::TAlignerRack(int mode) : mMode(mode), mBackground(new TBackgroundView(0)) {}

void TAlignerRack::SetMargins(int left, int right, int top, int bottom) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mMargins.Set(left, right, top, bottom) && !IsUnsized()) {
    LayoutChildren();
  }
}

void TAlignerRack::SetSpacing(int spacing) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!AssignIfChanged(mSpacing, spacing)) {
    return;
  }
  if (!IsUnsized()) {
    LayoutChildren();
  }
}

void TAlignerRack::SetBackgroundStyle(int style) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mBackground->SetStyle(style);
  Invalidate();
}

TPointT<int> TAlignerRack::PreferredSize() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const std::vector<TView*> children = RacksVisibleChildren(*this);
  int along = 0;
  int across = 0;
  for (TView* child : children) {
    along += mOrientation == 0 ? child->Width() : child->Height();
    across = std::max(across, mOrientation == 0 ? child->Height() : child->Width());
  }
  if (children.size() > 1) {
    along += int(children.size() - 1) * mSpacing;
  }
  if (mOrientation == 0) {
    return {mMargins.mLeft + along + mMargins.mRight, mMargins.mTop + across + mMargins.mBottom};
  }
  return {mMargins.mLeft + across + mMargins.mRight, mMargins.mTop + along + mMargins.mBottom};
}

void TAlignerRack::AdaptSize() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mFitting) {
    return;
  }
  mFitting = true;
  const TPointT<int> preferred = PreferredSize();
  if (preferred.mX > 0 && preferred.mY > 0) {
    if (IsUnsized()) {
      SetSize(preferred.mX, preferred.mY);
    } else {
      SetSize(std::max(Width(), preferred.mX), std::max(Height(), preferred.mY));
    }
  }
  mFitting = false;
}

void TAlignerRack::LayoutChildren() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const std::vector<TView*> children = RacksVisibleChildren(*this);
  const int count = int(children.size());
  if (count == 0) {
    return;
  }
  const int width = Width();
  int sum = 0;
  for (TView* child : children) {
    sum += child->Width();
  }
  switch (mMode) {
    case 0: {
      int x = mMargins.mLeft;
      for (TView* child : children) {
        child->SetPosition(x, mMargins.mTop);
        x += child->Width() + mSpacing;
      }
      break;
    }
    case 1: {
      int x = width - mMargins.mRight;
      for (int i = count - 1; i >= 0; --i) {
        children[size_t(i)]->SetPosition(x - children[size_t(i)]->Width(), mMargins.mTop);
        x -= children[size_t(i)]->Width() + mSpacing;
      }
      break;
    }
    case 2: {
      int x = width - mMargins.mRight;
      for (TView* child : children) {
        child->SetPosition(x - child->Width(), mMargins.mTop);
        x -= child->Width() + mSpacing;
      }
      break;
    }
    case 3: {
      if (count == 1) {
        children[0]->SetPosition(mMargins.mLeft + (width - mMargins.mLeft - mMargins.mRight) / 2 - children[0]->Width() / 2, mMargins.mTop);
        break;
      }
      const int gap = (width - mMargins.mRight - mMargins.mLeft - sum) / (count - 1);
      int x = mMargins.mLeft;
      for (int i = 0; i < count - 1; ++i) {
        children[size_t(i)]->SetPosition(x, mMargins.mTop);
        x += children[size_t(i)]->Width() + gap;
      }
      children[size_t(count - 1)]->SetPosition(width - mMargins.mRight - children[size_t(count - 1)]->Width(), mMargins.mTop);
      break;
    }
    case 4: {
      int x = mMargins.mLeft + (width - (count - 1) * mSpacing - mMargins.mRight - mMargins.mLeft - sum) / 2;
      for (TView* child : children) {
        child->SetPosition(x, mMargins.mTop);
        x += child->Width() + mSpacing;
      }
      break;
    }
    case 5: {
      const int free = std::max(0, width - mMargins.mRight - mMargins.mLeft - sum);
      const float gap = float(free) / float(count + 1);
      float position = float(mMargins.mLeft) + gap;
      for (TView* child : children) {
        child->SetPosition(int(position), mMargins.mTop);
        position += float(child->Width()) + gap;
      }
      break;
    }
    case 6: {
      const float step = float(width - mMargins.mRight - mMargins.mLeft) / float(count + 1);
      for (int k = 1; k <= count; ++k) {
        TView* child = children[size_t(k - 1)];
        child->SetPosition(int(float(mMargins.mLeft) + float(k) * step) - child->Width() / 2, mMargins.mTop);
      }
      break;
    }
    default:
      break;
  }
}

void TAlignerRack::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mBackground->DrawIn(port, AbsoluteRect());
}

void TAlignerRack::AdaptAndLayout() {
  AdaptSize();
  if (!IsUnsized()) {
    LayoutChildren();
  }
}

void TAlignerRack::OnChildAdded(TView* child) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  AdaptAndLayout();
}
void TAlignerRack::OnChildRemoved(TView* child) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  AdaptAndLayout();
}
void TAlignerRack::OnChildVisibilityChanged(TView* child) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  AdaptAndLayout();
}

void TAlignerRack::OnChildrenSwapped(TView* first, TView* second) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsUnsized()) {
    LayoutChildren();
  }
}

void TAlignerRack::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsUnsized()) {
    LayoutChildren();
  }
}

void TAlignerRack::OnChildResized(TView* child) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mFitting) {
    AdaptAndLayout();
  }
}
