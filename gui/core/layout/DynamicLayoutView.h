#pragma once

// TDynamicLayoutView: arranges its visible children in one row (orientation 0) or one column
// (1). Every child gets its main-axis minimum, the remaining space is shared among the children
// that may still grow, children are stretched across within their cross bounds, then placed by
// the alignment mode with margins and a uniform gap. A layout can publish its content size as
// its own size policy ("follows content"), so nests of rows and columns size themselves bottom
// up: a change deep inside propagates until a layout that does not follow content absorbs it.
//
//   TPtr<TDynamicRowLayoutView> row = new TDynamicRowLayoutView();
//   row->SetMargins(4, 4, 2, 2);
//   row->SetSpacing(2);
//   row->InsertChild(button, row->ChildCount());                 // laid out at once when sized
//   row->InsertChild(new TDynamicLayoutView::THorizontalSpring(), row->ChildCount());
//
// Alignment codes (main / cross): 0 from the start / start; 1 packed at the end / end; 2 at the
// end in reverse order / start; 3 spread with the ends touching / start; 4 centred / centred;
// 5 equal gaps around / start; 6 centres at equal divisions / start.
//
// Every layout compares before it sets and guards against re-entry: a child that answers a
// resize by calling back in does not lay the layout out again inside itself. GUI thread only.

#include "gui/core/layout/SizePolicy.h"
#include "gui/core/View.h"

#include <vector>

class TDynamicLayoutView : public TView {
public:
  // An empty view that soaks up space on both axes (dynamic 0, no maximum).
  class TSpring : public TView {
  public:
    TSpring();
  };
  // Dynamic along a row, fixed 0 across.
  class THorizontalSpring : public TView {
  public:
    THorizontalSpring();
  };
  class TVerticalSpring : public TView {
  public:
    TVerticalSpring();
  };

  explicit TDynamicLayoutView(int orientation);

  void OnChildAdded(TView* child) override;
  void OnChildRemoved(TView* child) override;
  void OnChildrenSwapped(TView* first, TView* second) override;
  void OnResized() override;
  void OnChildResized(TView* child) override;
  void OnSizePolicyChanged() override;
  void OnChildSizePolicyApplied(TView* child) override;
  bool ChildHasFlexibleSize(const TLengthPolicy& length) const override;
  void OnChildVisibilityChanged(TView* child) override;
  // The background style under the children (none for style 0).
  void Draw(TSurface& port) override;
  // Its background style's inner area, or a child's.
  bool IsCoveredOpaque(const TRectT<int>& rect) const override;
  // Only its background style paints.
  bool PaintsUnderChildren() const override;

  int Orientation() const { return mOrientation; }
  int MainAlignment() const { return mMainAlignment; }
  int CrossAlignment() const { return mCrossAlignment; }
  // The main alignment of a row, the cross alignment of a column.
  void SetHorizontalAlignment(int code);
  void SetVerticalAlignment(int code);
  void SetMargins(int left, int right, int top, int bottom);
  void SetSpacing(int spacing);
  int Spacing() const { return mSpacing; }
  void SetBackgroundStyle(int style);
  int BackgroundStyle() const { return mBackgroundStyle; }
  bool FollowsContent() const { return mFollowsContent; }

  // Absolute, inside the margins.
  TRectT<int> ContentRect() const;
  // The preferred size: margins plus the children's minimums and gaps.
  TPointT<int> ContentSize() const;
  // The same for the maximums; -1 on an axis where a child has none.
  TPointT<int> MaxContentSize() const;
  TPtr<TSizePolicy> ContentSizePolicy() const;

  // Runs a layout pass now (nothing while unsized or already laying out).
  void DoLayout();
  // How many passes ran (tests and diagnostics).
  int LayoutPassCount() const { return mLayoutPasses; }

private:
  struct TChildBounds {
    int mMainMinimum, mMainMaximum, mCrossMinimum, mCrossMaximum;
  };
  TChildBounds BoundsOf(const TView& child) const;
  std::vector<TView*> VisibleChildren() const;
  int InnerMain() const;
  int InnerCross() const;
  int MainStart() const;
  int CrossStart() const;
  // Sets the own policy to the content policy while following content.
  void RenewContentPolicy();
  int DistributeSizes(const std::vector<TView*>& children);
  void PlaceChildren(const std::vector<TView*>& children, int remaining);

  const int mOrientation;
  int mMainAlignment = 0;
  int mCrossAlignment = 0;
  TMargins mMargins;
  int mSpacing = 0;
  bool mFollowsContent = false;
  int mBackgroundStyle = 0;
  bool mInLayout = false;
  int mLayoutPasses = 0;
};

class TDynamicRowLayoutView : public TDynamicLayoutView {
public:
  TDynamicRowLayoutView() : TDynamicLayoutView(0) {}
};

class TDynamicColumnLayoutView : public TDynamicLayoutView {
public:
  TDynamicColumnLayoutView() : TDynamicLayoutView(1) {}
};
