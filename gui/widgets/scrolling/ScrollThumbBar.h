#pragma once

// TScrollThumbBar: a scroll bar as its thumb control (ScrollBarButtons.h) reaches it: the
// values it shows, its axis and state, the moves of its position and, for a zoomable bar, the
// zoom of its handles. The bars of ScrollBar.h implement it; the thumb watches the bar's view
// weakly and asks nothing once it died. GUI thread only.

class TView;

class TScrollThumbBar {
public:
  virtual ~TScrollThumbBar() = default;

  // The bar itself, as the view the thumb's weak link watches.
  virtual TView* BarView() = 0;

  virtual int ScrollPosition() const = 0;
  virtual int VisibleSize() const = 0;
  virtual int TotalSize() const = 0;
  virtual bool IsVertical() const = 0;
  virtual bool IsCollapsed() const = 0;
  // The share of the visible size that a click beside the thumb pages.
  virtual float PageFactor() const = 0;
  virtual void SetScrollPosition(int value) = 0;
  virtual void ScrollBy(int delta) = 0;

  // ---- the zoomable bar's (TZoomableScrollBar); a plain bar does nothing
  virtual void SetVisibleSize(int visible) {}
  // Runs the owner's zoom reset action; false, and nothing run, without one.
  virtual bool RunZoomResetAction() { return false; }
};
