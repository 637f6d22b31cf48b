#pragma once

// TScrollerView: the toolkit's scroll container. It shows a window (the clip view) onto a
// larger content view, keeps a horizontal and a vertical scroll position, lays out up to two
// scroll bars and the corner patch between them, turns wheel events into scrolling or zooming
// and keeps everything clamped when the content, the scroller or the zoom changes.
//
//   TPtr<TScrollerView> scroller = new TScrollerView(TScrollerView::kPlainBar, TScrollerView::kAutoHideBar,
//                                                    TScrollerView::kPlainBar, TScrollerView::kAlwaysShownBar);
//   scroller->SetContentView(rack.Get());     // a TScrollableContentView
//   scroller->SetSize(300, 200);
//   scroller->SetScrollQuantum(1, 16);        // vertical positions snap to rows of 16
//
// Bar modes: 0 the bar hides itself while everything is visible, 1 always shown, 2 no bar.
// Bar kinds: 0 a TScrollBar, 1 a TZoomableScrollBar whose handles change the content size.
// Scrolling moves the content view and lets the clip view cut it; nothing is buffered. The
// getters return the stored, unsnapped positions; the content sits at the snapped ones.
//
// Wheel: the deepest scroller under the pointer that can scroll gets the wheel; a scroller
// that stopped at an end keeps consuming it (so its parents do not move) while one that cannot
// scroll at all passes it on. With both bars the vertical wheel scrolls horizontally unless
// Alt or mWheelPrefersVertical says otherwise. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/values/Rect.h"
#include "gui/core/View.h"
#include "gui/widgets/scrolling/ContentScroller.h"

#include <functional>

class TBackgroundView;
class TScrollBarBase;
class TScrollableContentView;
class TScrollerView;

// The scroller's clip view: the content's parent, cutting it at the visible area, with a
// background view of its own behind the content. It forwards the content's moves and resizes
// to its scroller.
class TScrollerContentClipperView : public TView {
public:
  explicit TScrollerContentClipperView(TScrollerView* scroller);

  void OnResized() override;
  void OnChildMoved(TView* child) override;
  void OnChildResized(TView* child) override;

  TBackgroundView* Background() const { return mBackground.Get(); }

private:
  TWeakPtr<TScrollerView> mScroller;
  TPtr<TBackgroundView> mBackground;
};

class TScrollerView : public TView, public TContentScroller {
public:
  enum EBarKind : int { kPlainBar = 0, kZoomableBar = 1 };
  enum EBarMode : int { kAutoHideBar = 0, kAlwaysShownBar = 1, kNoBar = 2 };

  static constexpr int kBarThickness = 16;

  TScrollerView(int horizontalKind, int horizontalMode, int verticalKind, int verticalMode);

  bool OnWheelUp(int x, int y, int modifiers) override;
  bool OnWheelDown(int x, int y, int modifiers) override;
  bool OnWheelLeft(int x, int y, int modifiers) override;
  bool OnWheelRight(int x, int y, int modifiers) override;
  void OnResized() override;
  void OnChildResized(TView* child) override;
  void OnChildMoved(TView* child) override;

  // ---- slots, in order
  int HorizontalPosition() const override { return mHorizontalPosition; }
  void SetHorizontalPosition(int position, bool animate) override;
  int VisibleWidth() const override;
  // Nothing here; a scroller whose zoomable bar changes the visible width implements it.
  virtual void SetVisibleWidth(int width) {}
  int ContentWidth() const override;
  // Bounded by the viewport width and the content's maximum size.
  void SetContentWidth(int width) override;
  virtual void ResetHorizontalZoom();
  int VerticalPosition() const override { return mVerticalPosition; }
  void SetVerticalPosition(int position, bool animate) override;
  int VisibleHeight() const override;
  virtual void SetVisibleHeight(int height) {}
  int ContentHeight() const override;
  virtual void SetContentHeight(int height);
  virtual void ResetVerticalZoom();
  // The position the content is shown at: a multiple of the quantum, the ends kept.
  virtual int SnapPosition(int position, int quantum, int content, int visible) const;
  virtual void OnViewportChanged(const TRectT<int>& oldViewport) {}

  // ---- content
  TView* ContentView() const { return mContent.Get(); }
  TScrollableContentView* ScrollableContent() const;
  void SetContentView(TView* view);
  TScrollerContentClipperView* ClipView() const { return mClipView.Get(); }
  // The clip view's window rectangle; zeros while it has no area.
  TRectT<int> GetViewportRect() const override;
  TScrollerView* AsScrollerView() override { return this; }
  TView* ScrollerView() override { return this; }
  const TView* ScrollerView() const override { return this; }
  void SetBackgroundStyle(int style);

  // ---- bars
  TScrollBarBase* HorizontalBar() const override { return mHorizontalBar.Get(); }
  TScrollBarBase* VerticalBar() const override { return mVerticalBar.Get(); }
  TBackgroundView* Corner() const { return mCorner.Get(); }
  int HorizontalQuantum() const { return mHorizontalQuantum; }
  int VerticalQuantum() const { return mVerticalQuantum; }
  void SetScrollQuantum(int horizontal, int vertical);
  // What a zoomable horizontal bar changes: 0 the content width, 1 the visible width. Either
  // rebuilds the horizontal bar.
  void SetHorizontalZoomMode(int mode);
  int HorizontalZoomMode() const { return mHorizontalZoomTarget; }

  // The deepest scroller under the point (topmost child first, depth first), this one last.
  TScrollerView* FindScrollerAt(int x, int y);

  // Set by the owner.
  std::function<void()> mViewportChangedCallback;
  std::function<void()> mContentMovedCallback;
  bool mWheelScrolls = true;
  bool mWheelPrefersVertical = false;
  bool mWheelZooms = false;

private:
  TScrollBarBase* MakeBar(bool horizontal, int kind);
  void ConfigureBar(TScrollBarBase* bar, int mode);
  void SetHorizontalPositionFromBar(int position) { SetHorizontalPosition(position, false); }
  void SetVerticalPositionFromBar(int position) { SetVerticalPosition(position, false); }
  void SetContentWidthFromBar(int width) { SetContentWidth(width); }
  void SetContentHeightFromBar(int height) { SetContentHeight(height); }
  void SetVisibleWidthFromBar(int width) { SetVisibleWidth(width); }
  bool IsBarShown(const TScrollBarBase* bar) const;
  void LayoutClipper();
  void LayoutBars();
  void UpdateDefaultSteps();
  void OnBarCollapsedChanged();
  void UpdateCorner();
  void NotifyViewportChanged(const TRectT<int>& oldViewport);
  // Moves the content to the snapped position on one axis.
  void ShowPosition(bool horizontal, int snapped, bool animate);
  // The wheel on one axis: scrolls when it can, and answers whether the wheel was consumed.
  bool WheelScroll(bool horizontal, int delta);
  bool InnerScrollerTakesWheel(int x, int y);
  bool ListUnderPointerTakesWheel(int x, int y);
  bool VerticalWheel(int x, int y, int modifiers, bool up);
  bool HorizontalWheel(int x, int y, int modifiers, bool left);

  TPtr<TScrollerContentClipperView> mClipView;
  TPtr<TView> mContent;
  TPtr<TBackgroundView> mCorner;
  TPtr<TScrollBarBase> mHorizontalBar;
  TPtr<TScrollBarBase> mVerticalBar;
  int mHorizontalKind;
  int mHorizontalMode;
  int mHorizontalZoomTarget = 0;
  int mVerticalKind;
  int mVerticalMode;
  int mHorizontalPosition = 0;
  int mVerticalPosition = 0;
  TPointT<int> mLastLaidOutSize{-1, -1};
  int mHorizontalQuantum = 1;
  int mVerticalQuantum = 1;
};
