#pragma once

// TContentScroller: the scroller that shows a content view (TScrollerView), as the content
// (ScrollableContentView.h) reaches it: the viewport, the positions and sizes on both axes, the
// bars whose steps the wheel takes. GUI thread only.

#include "base/values/Rect.h"

class TScrollBarBase;
class TScrollerView;
class TView;

class TContentScroller {
public:
  virtual ~TContentScroller() = default;

  // The scroller itself, as the scroller and as a view of the window.
  virtual TScrollerView* AsScrollerView() = 0;
  virtual TView* ScrollerView() = 0;
  virtual const TView* ScrollerView() const = 0;
  // The clip view's window rectangle; zeros while it has no area.
  virtual TRectT<int> GetViewportRect() const = 0;

  virtual int HorizontalPosition() const = 0;
  virtual void SetHorizontalPosition(int position, bool animate) = 0;
  virtual int VisibleWidth() const = 0;
  virtual int ContentWidth() const = 0;
  virtual void SetContentWidth(int width) = 0;
  virtual int VerticalPosition() const = 0;
  virtual void SetVerticalPosition(int position, bool animate) = 0;
  virtual int VisibleHeight() const = 0;
  virtual int ContentHeight() const = 0;

  // Null for an axis without a bar.
  virtual TScrollBarBase* HorizontalBar() const = 0;
  virtual TScrollBarBase* VerticalBar() const = 0;
};
