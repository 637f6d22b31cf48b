/*
 * Arranges the visible children along one axis in two steps: DistributeSizes turns their size
 * policies into lengths and returns the space that none of them took, and PlaceChildren turns that
 * rest into positions. The hooks for children, size and policies lead to DoLayout, where mInLayout
 * keeps the resizes of a running pass from starting another one inside it. While mFollowsContent
 * is set, the content bounds are also published as the layout's own policy, which lets an
 * enclosing layout react. Lengths are handled as main and cross values and mapped to width and
 * height by mOrientation.
 */
#include "gui/core/layout/DynamicLayoutView.h"

#include "base/core/AssignIfChanged.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/skin/BackgroundStyles.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"

#include <algorithm>
#include <cmath>

namespace {
// Adding up fractions such as 1/3 three times may end just below 1.0; within this tolerance it
// still counts as a full pixel.
constexpr double kDynamicLayoutAccumulatorEpsilon = 0.0001;

// A manual length pins the child to its current size, as both minimum and maximum. A kind that is
// neither dynamic nor manual gets 0 here and -1, no limit, as its maximum.
int DynamicLayoutMinimum(const TLengthPolicy& length, int current) {
  return length.IsDynamic() ? length.Minimum() : length.IsManual() ? current : 0;
}

int DynamicLayoutMaximum(const TLengthPolicy& length, int current) {
  return length.IsDynamic() ? length.Maximum() : length.IsManual() ? current : -1;
}

int DynamicLayoutRound(double value) { return int(std::lround(value)); }
}  // namespace

TDynamicLayoutView::TSpring::TSpring() {
  SetLengthPolicies(TLengthPolicy::SharedDynamicLength(), TLengthPolicy::SharedDynamicLength());
}

TDynamicLayoutView::THorizontalSpring::THorizontalSpring() {
  // The temporary TPtr holds the new length until the call has ended.
  SetLengthPolicies(TLengthPolicy::SharedDynamicLength(), TPtr<TLengthPolicy>(new TFixedLength(0)).Get());
}

TDynamicLayoutView::TVerticalSpring::TVerticalSpring() {
  SetLengthPolicies(TPtr<TLengthPolicy>(new TFixedLength(0)).Get(), TLengthPolicy::SharedDynamicLength());
}

// Any value other than 1 gives a row.
TDynamicLayoutView::TDynamicLayoutView(int orientation) : mOrientation(orientation == 1 ? 1 : 0) {}

TDynamicLayoutView::TChildBounds TDynamicLayoutView::BoundsOf(const TView& child) const {
  const TLengthPolicy& horizontal = child.SizePolicy().Horizontal();
  const TLengthPolicy& vertical = child.SizePolicy().Vertical();
  const TLengthPolicy& main = mOrientation == 0 ? horizontal : vertical;
  const TLengthPolicy& cross = mOrientation == 0 ? vertical : horizontal;
  const int mainLength = mOrientation == 0 ? child.Width() : child.Height();
  const int crossLength = mOrientation == 0 ? child.Height() : child.Width();
  return {DynamicLayoutMinimum(main, mainLength), DynamicLayoutMaximum(main, mainLength),
          DynamicLayoutMinimum(cross, crossLength), DynamicLayoutMaximum(cross, crossLength)};
}

std::vector<TView*> TDynamicLayoutView::VisibleChildren() const {
  std::vector<TView*> children;
  children.reserve(Children().size());
  for (const TPtr<TView>& child : Children()) {
    if (child->IsVisible()) {
      children.push_back(child.Get());
    }
  }
  return children;
}

int TDynamicLayoutView::InnerMain() const { return mOrientation == 0 ? Width() - mMargins.mLeft - mMargins.mRight : Height() - mMargins.mTop - mMargins.mBottom; }
int TDynamicLayoutView::InnerCross() const { return mOrientation == 0 ? Height() - mMargins.mTop - mMargins.mBottom : Width() - mMargins.mLeft - mMargins.mRight; }
int TDynamicLayoutView::MainStart() const { return mOrientation == 0 ? mMargins.mLeft : mMargins.mTop; }
int TDynamicLayoutView::CrossStart() const { return mOrientation == 0 ? mMargins.mTop : mMargins.mLeft; }

TRectT<int> TDynamicLayoutView::ContentRect() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return {AbsolutePosition().mX + mMargins.mLeft, AbsolutePosition().mY + mMargins.mTop, std::max(0, Width() - mMargins.mLeft - mMargins.mRight),
          std::max(0, Height() - mMargins.mTop - mMargins.mBottom)};
}

TPointT<int> TDynamicLayoutView::ContentSize() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  int main = 0;
  int cross = 0;
  for (TView* child : VisibleChildren()) {
    const TChildBounds bounds = BoundsOf(*child);
    // Each child brings one gap, and the surplus one is taken off after the loop. Minimums 20 and
    // 30 with spacing 2 give 22 + 32 - 2 = 52.
    main += bounds.mMainMinimum + mSpacing;
    cross = std::max(cross, bounds.mCrossMinimum);
  }
  if (main != 0) {
    main -= mSpacing;
  }
  return mOrientation == 0 ? TPointT<int>(mMargins.mLeft + mMargins.mRight + main, mMargins.mTop + mMargins.mBottom + cross)
                           : TPointT<int>(mMargins.mLeft + mMargins.mRight + cross, mMargins.mTop + mMargins.mBottom + main);
}

TPointT<int> TDynamicLayoutView::MaxContentSize() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  int main = 0;
  int cross = 0;
  for (TView* child : VisibleChildren()) {
    const TChildBounds bounds = BoundsOf(*child);
    // Once a child without a maximum has set an axis to -1, it stays -1 whatever the later
    // children allow.
    if (main != -1) {
      main = bounds.mMainMaximum == -1 ? -1 : main + bounds.mMainMaximum + mSpacing;
    }
    if (cross != -1) {
      cross = bounds.mCrossMaximum == -1 ? -1 : std::max(cross, bounds.mCrossMaximum);
    }
  }
  if (main > 0) {
    main -= mSpacing;
  }
  const int mainMargins = mOrientation == 0 ? mMargins.mLeft + mMargins.mRight : mMargins.mTop + mMargins.mBottom;
  const int crossMargins = mOrientation == 0 ? mMargins.mTop + mMargins.mBottom : mMargins.mLeft + mMargins.mRight;
  // Margins must not be added to -1: with 4 on both sides it would become 7 and read as a real
  // limit.
  main = main == -1 ? -1 : main + mainMargins;
  cross = cross == -1 ? -1 : cross + crossMargins;
  return mOrientation == 0 ? TPointT<int>(main, cross) : TPointT<int>(cross, main);
}

TPtr<TSizePolicy> TDynamicLayoutView::ContentSizePolicy() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPointT<int> size = ContentSize();
  const TPointT<int> maximum = MaxContentSize();
  return new TSizePolicy(TPtr<TLengthPolicy>(new TDynamicLength(size.mX, maximum.mX)).Get(),
                         TPtr<TLengthPolicy>(new TDynamicLength(size.mY, maximum.mY)).Get());
}

// Needed wherever the content bounds may have changed. A layout whose policy was set to something
// else keeps that policy.
void TDynamicLayoutView::RenewContentPolicy() {
  if (mFollowsContent) {
    SetSizePolicy(ContentSizePolicy().Get());
  }
}

void TDynamicLayoutView::DoLayout() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsUnsized() || mInLayout) {
    return;
  }
  // Resizing and moving children runs their hooks, which might release the last reference to this
  // layout in the middle of the pass.
  const TPtr<TView> keep = this;
  mInLayout = true;
  ++mLayoutPasses;
  try {
    const std::vector<TView*> children = VisibleChildren();
    const int remaining = DistributeSizes(children);
    PlaceChildren(children, remaining);
  } catch (...) {
    mInLayout = false;
    throw;
  }
  mInLayout = false;
}

// Computes all lengths in local vectors before the first child is resized, so a child's reaction
// to its new size cannot disturb the bounds still in use.
int TDynamicLayoutView::DistributeSizes(const std::vector<TView*>& children) {
  const size_t count = children.size();
  std::vector<TChildBounds> bounds(count);
  std::vector<int> main(count);
  std::vector<int> cross(count);
  const int innerCross = InnerCross();
  for (size_t i = 0; i < count; ++i) {
    bounds[i] = BoundsOf(*children[i]);
    main[i] = bounds[i].mMainMinimum;
    // The child fills the inner cross length, but its maximum is applied last and wins. With 40
    // inside, a maximum of 18 gives 18, while a minimum of 50 without a maximum gives 50 and
    // overhangs.
    cross[i] = std::max(innerCross, bounds[i].mCrossMinimum);
    if (bounds[i].mCrossMaximum != -1) {
      cross[i] = std::min(cross[i], bounds[i].mCrossMaximum);
    }
  }
  // Summed in 64 bits, as many large lengths could overflow an int. Minimums that need more than
  // the inner length give 0, so the children keep them and run past the end.
  const auto remainingSpace = [&]() {
    long long used = count > 0 ? (long long)(count - 1) * mSpacing : 0;
    for (int length : main) {
      used += length;
    }
    return int(std::max(0LL, InnerMain() - used));
  };
  int remaining = remainingSpace();
  // Each round shares the rest equally among children below their maximum, and what capped
  // children leave over goes into the next round. With 100 to share, no spacing, three minimums of
  // 0 and a maximum of 10 on the first, round one gives 10, 33 and 34; the remaining 23 are split
  // 11 and 12, ending at 10, 44 and 46.
  while (remaining > 0) {
    std::vector<size_t> growing;
    for (size_t i = 0; i < count; ++i) {
      if (bounds[i].mMainMaximum == -1 || main[i] < bounds[i].mMainMaximum) {
        growing.push_back(i);
      }
    }
    if (growing.empty()) {
      break;
    }
    const double share = double(remaining) / double(growing.size());
    const int whole = int(share);
    const double fraction = share - whole;
    double accumulator = 0.0;
    for (size_t i : growing) {
      int length = main[i] + whole;
      // Carries the fractions from child to child, so the odd pixels are spread out. Sharing 2
      // pixels among 4 children gives a fraction of 0.5, and the second and fourth get one each.
      accumulator += fraction;
      if (accumulator > 1.0 || std::fabs(accumulator - 1.0) < kDynamicLayoutAccumulatorEpsilon) {
        ++length;
        accumulator -= 1.0;
      }
      if (bounds[i].mMainMaximum != -1) {
        length = std::min(length, bounds[i].mMainMaximum);
      }
      main[i] = length;
    }
    const int next = remainingSpace();
    // A round that used up nothing would repeat forever.
    if (next >= remaining) {
      break;
    }
    remaining = next;
  }
  for (size_t i = 0; i < count; ++i) {
    if (mOrientation == 0) {
      children[i]->SetSize(main[i], cross[i]);
    } else {
      children[i]->SetSize(cross[i], main[i]);
    }
  }
  return remaining;
}

void TDynamicLayoutView::PlaceChildren(const std::vector<TView*>& children, int remaining) {
  const int count = int(children.size());
  if (count == 0) {
    return;
  }
  const int start = MainStart();
  const int end = mOrientation == 0 ? Width() - mMargins.mRight : Height() - mMargins.mBottom;
  const int innerCross = InnerCross();
  const auto mainLength = [&](TView* child) { return mOrientation == 0 ? child->Width() : child->Height(); };
  const auto place = [&](TView* child, int mainPosition) {
    const int crossLength = mOrientation == 0 ? child->Height() : child->Width();
    int crossPosition = CrossStart();
    // A child longer than the inner cross length makes the difference negative: with 20 inside and
    // a child of 30, code 1 moves it 10 before the start edge.
    if (mCrossAlignment == 1) {
      crossPosition += innerCross - crossLength;
    } else if (mCrossAlignment == 4) {
      crossPosition += (innerCross - crossLength) / 2;
    }
    if (mOrientation == 0) {
      child->SetPosition(mainPosition, crossPosition);
    } else {
      child->SetPosition(crossPosition, mainPosition);
    }
  };
  int alignment = mMainAlignment;
  // With one child, mode 3 would divide by zero, and equal gaps or equal divisions amount to
  // centring anyway.
  if (count == 1 && (alignment == 3 || alignment == 5 || alignment == 6)) {
    alignment = 4;
  }
  switch (alignment) {
    case 1:
    case 2: {
      // Starts one gap past the end because every step subtracts a gap with the length. With the
      // end at 100, spacing 2 and lengths 20 and 30, code 1 puts the last child at 70 and the
      // first at 48; code 2 puts the first at 80 and the second at 48.
      int position = end + mSpacing;
      for (int k = 0; k < count; ++k) {
        TView* child = children[size_t(alignment == 1 ? count - 1 - k : k)];
        position -= mainLength(child) + mSpacing;
        place(child, position);
      }
      break;
    }
    case 3: {
      // The extra gap comes on top of the spacing. The position stays a double and is rounded only
      // for placing, so rounding errors do not add up along the row.
      const double gap = double(remaining) / double(count - 1);
      double position = start;
      for (TView* child : children) {
        place(child, DynamicLayoutRound(position));
        position += mainLength(child) + mSpacing + gap;
      }
      break;
    }
    case 5: {
      const double gap = double(remaining) / double(count + 1);
      double position = start + gap;
      for (TView* child : children) {
        place(child, DynamicLayoutRound(position));
        position += mainLength(child) + mSpacing + gap;
      }
      break;
    }
    case 6: {
      // Uses neither the remaining space nor the spacing. Between 0 and 90 two children are
      // centred on 30 and 60, so with length 20 they start at 20 and 50.
      const double step = double(end - start) / double(count + 1);
      for (int k = 1; k <= count; ++k) {
        TView* child = children[size_t(k - 1)];
        place(child, DynamicLayoutRound(start + k * step) - mainLength(child) / 2);
      }
      break;
    }
    default: {
      // Codes without a case of their own are placed from the start, like 0.
      int position = alignment == 4 ? start + remaining / 2 : start;
      for (TView* child : children) {
        place(child, position);
        position += mainLength(child) + mSpacing;
      }
      break;
    }
  }
}

void TDynamicLayoutView::OnChildAdded(TView* child) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A nested layout that has neither a size nor a policy yet takes its content bounds as policy,
  // since manual lengths would pin it to its present size. One that was configured beforehand is
  // left as it is.
  if (auto* layout = dynamic_cast<TDynamicLayoutView*>(child);
      layout && layout->IsUnsized() && layout->SizePolicy().IsDefault()) {
    layout->SetSizePolicy(layout->ContentSizePolicy().Get());
  }
  RenewContentPolicy();
  // Still needed after the renewal, because a new policy need not change this layout's size.
  DoLayout();
}

void TDynamicLayoutView::OnChildRemoved(TView* child) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  RenewContentPolicy();
  DoLayout();
}

void TDynamicLayoutView::OnChildrenSwapped(TView* first, TView* second) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  DoLayout();
}

void TDynamicLayoutView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  DoLayout();
}

void TDynamicLayoutView::OnChildResized(TView* child) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Resizes made by the running pass are expected and ignored.
  if (mInLayout || !child) {
    return;
  }
  // Only a manual axis feeds the child's actual size into the bounds; dynamic bounds come from its
  // policy and are unaffected by a resize.
  if (child->SizePolicy().Horizontal().IsManual() || child->SizePolicy().Vertical().IsManual()) {
    RenewContentPolicy();
    DoLayout();
  }
}

void TDynamicLayoutView::OnSizePolicyChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Following content is not set directly but found by comparison: a policy equal to the current
  // content bounds turns it on, any other turns it off.
  mFollowsContent = SizePolicy().Equals(*ContentSizePolicy());
}

void TDynamicLayoutView::OnChildSizePolicyApplied(TView* child) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  RenewContentPolicy();
  DoLayout();
}

bool TDynamicLayoutView::ChildHasFlexibleSize(const TLengthPolicy& length) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return length.IsManual() || length.IsDynamic();
}

void TDynamicLayoutView::OnChildVisibilityChanged(TView* child) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  RenewContentPolicy();
  DoLayout();
}

// Alignment moves children without changing the content bounds, so the policy needs no renewal.
void TDynamicLayoutView::SetHorizontalAlignment(int code) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  int& target = mOrientation == 0 ? mMainAlignment : mCrossAlignment;
  if (target != code) {
    target = code;
    DoLayout();
  }
}

void TDynamicLayoutView::SetVerticalAlignment(int code) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  int& target = mOrientation == 0 ? mCrossAlignment : mMainAlignment;
  if (target != code) {
    target = code;
    DoLayout();
  }
}

void TDynamicLayoutView::SetMargins(int left, int right, int top, int bottom) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mMargins.Set(left, right, top, bottom)) {
    return;
  }
  DoLayout();
  // The margins are part of the content size, so a published policy has to be renewed too.
  RenewContentPolicy();
}

void TDynamicLayoutView::SetSpacing(int spacing) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!AssignIfChanged(mSpacing, spacing)) {
    return;
  }
  DoLayout();
  RenewContentPolicy();
}

void TDynamicLayoutView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mBackgroundStyle == kBackgroundStyleNone) {
    return;
  }
  // Without a skin or its colours nothing is painted; IsCoveredOpaque asks for the same two before
  // it counts the background as cover.
  if (TSkin* skin = TSkin::Current(); skin && TSkinColors::Instance()) {
    DrawBackgroundStyle(*skin, port, AbsoluteRect(), mBackgroundStyle, TString(), TBackgroundCaption());
  }
}

bool TDynamicLayoutView::IsCoveredOpaque(const TRectT<int>& rect) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mBackgroundStyle != kBackgroundStyleNone && TSkinColors::Instance()) {
    if (TSkin* skin = TSkin::Current(); skin && BackgroundStyleCoversOpaque(*skin, mBackgroundStyle, AbsoluteRect(), rect)) {
      return true;
    }
  }
  return TView::IsCoveredOpaque(rect);
}

bool TDynamicLayoutView::PaintsUnderChildren() const { return mBackgroundStyle != kBackgroundStyleNone; }

void TDynamicLayoutView::SetBackgroundStyle(int style) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (AssignIfChanged(mBackgroundStyle, style)) {
    Invalidate();
  }
}
