#pragma once

// TScrollableContentView: the base of what a TScrollerView scrolls. It lives in the scroller's
// clip view (content → clip view → scroller) and offers the scroller's operations from the
// content's side: the viewport, the scroll position, stepping and zooming; it reaches the
// scroller through TContentScroller (ContentScroller.h), which the scroller implements. Every operation
// does nothing (or answers zeros or false) while the view is not inside a scroller.
//
//   TPtr<TRackContentView> rack = new TRackContentView(1);   // a column
//   scroller->SetContentView(rack.Get());
//   rack->InsertChild(row, rack->ChildCount());              // stacked, the rack grows
//   if (rack->CanScrollVertically(20)) rack->ScrollVerticallyBy(20);
//
// A scrolled content sits at (−x, −y) in the clip view. Its slide speed is 1 (scrolling jumps)
// unless the owner raises it; then ScrollTo slides while visual effects are on.
//
// TRackContentView stacks its visible children in a column (orientation 1) or a row (any other
// value) between its margins and takes the viewport's cross size; children in the excluded set
// are left where their owner puts them. A layout counter keeps it from re-entering its own
// layout when it resizes its children or itself. GUI thread only.

#include "base/values/Point.h"
#include "base/values/Rect.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/widgets/statics/SlideableView.h"

#include <set>

class TContentScroller;
class TScrollerView;

class TScrollableContentView : public TSlideableView {
public:
  TScrollableContentView();

  // The view's own test, and inside the viewport: the parts cut off by the clip view are not hit.
  bool ContainsPoint(int x, int y) const override;
  void OnSlid(bool xChanged, bool yChanged) override;

  // ---- slots, in order
  virtual TPointT<int> ConstrainSize(const TPointT<int>& requested) const { return requested; }
  virtual TPointT<int> MaximumSize() const { return {kMaximumExtent, kMaximumExtent}; }
  virtual void OnScrolledHorizontally() {}
  virtual void OnScrolledVertically() {}
  virtual void OnContentWidthZoomed() {}
  virtual void OnContentHeightZoomed() {}
  virtual void OnScrollBarsChanged() {}
  virtual void OnViewportChanged() {}

  static constexpr int kMaximumExtent = 8388608;

  // The enclosing scroller: the parent's parent, when it is one.
  TScrollerView* Scroller() const;
  TRectT<int> GetViewportRect() const;
  // False for a content without area; else whether the viewport is narrower or lower.
  bool ExceedsViewport() const;
  // The negated target position: where the content is, or where its slide will end.
  TPointT<int> GetScrollPosition() const;
  void ScrollTo(const TPointT<int>& point);
  // The wheel step per axis: the bar's step, or 5 % of the content without a bar (at least 1).
  TPointT<int> ScrollSteps() const;
  bool CanScrollHorizontally(int delta) const;
  bool CanScrollVertically(int delta) const;
  // Without animation; the distance actually moved.
  int ScrollHorizontallyBy(int delta);
  int ScrollVerticallyBy(int delta);
  // The content width becomes width / factor and the position keeps its share; 0 is ignored.
  void ZoomHorizontally(float factor);
  // The same, keeping the content point under the anchor (content x) in place.
  void ZoomHorizontallyAt(float factor, int anchorX);
  // The content x under a window x (what the device chain views call ToContentX).
  int ContentXAt(int windowX) const;
  // Whether ScrollTo and zoom resets slide rather than jump: a raised slide speed, sliding
  // not switched off, and visual effects on.
  bool AnimatesScrolling() const;

private:
  // The enclosing scroller as the content's operations reach it.
  TContentScroller* EnclosingScroller() const;
  // Moves one axis of the enclosing scroller by delta (kept at 0 or more); how far it went.
  int ScrollBy(int delta, int (TContentScroller::*position)() const,
               void (TContentScroller::*setPosition)(int, bool));
};

class TRackContentView : public TScrollableContentView {
public:
  explicit TRackContentView(int orientation);

  void OnChildAdded(TView* child) override;
  void OnChildRemoved(TView* child) override;
  void OnChildrenSwapped(TView* first, TView* second) override;
  void OnResized() override;
  void OnChildResized(TView* child) override;
  void OnChildVisibilityChanged(TView* child) override;
  TPointT<int> ConstrainSize(const TPointT<int>& requested) const override;
  void OnScrollBarsChanged() override;

  bool IsColumn() const { return mOrientation == 1; }
  void SetMargins(int left, int right, int top, int bottom);
  // Excluded children are not stacked; removing one drops it from the set.
  void Exclude(TView* child) { mExcluded.insert(child); }
  bool IsExcluded(TView* child) const { return mExcluded.count(child) != 0; }
  int LayoutCounter() const { return mLayoutCounter; }

  void LayoutChildren();
  // Every stacked child takes the cross size without being moved.
  void StretchChildren();

  TMargins mMargins;

private:
  bool IsStacked(TView* child) const;
  int CrossSize() const;

  std::set<TView*> mExcluded;
  const int mOrientation;
  int mLayoutCounter = 0;
};
