#pragma once

// Scroll bars. A bar shows which part of a range is visible and lets the user move it. It works
// on three integer values it does not own: the position P, the visible size V and the total T.
// TScrollBar only reads the sizes; TZoomableScrollBar may also write one of them (the visible
// size or the total), so dragging the ends of its thumb zooms.
//
//   TPtr<TScrollBar> bar = new TScrollBar(&position, &visible, &total, 1, kBackgroundStyleFlat);
//   bar->mStep = 16;
//   bar->AddCollapseListener([this] { Relayout(); });
//
// The bar is a track background, two auto-repeating arrow buttons (shown only with
// mShowArrows) and a thumb control over the whole track that draws the thumb and takes drags
// and page clicks. Positions are always clamped to [0, max(T − V, 0)]. A bar with auto-hide
// collapses while everything is visible: it hides its parts, takes no mouse input and tells
// its collapse listeners, once per change. A value that died reads 0. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "gui/widgets/Control.h"
#include "gui/widgets/scrolling/ScrollThumbBar.h"

#include <functional>
#include <vector>

class TBackgroundView;
class TButton;
class TObservable;
class TScrollBarButtonBase;
template <class T>
class TConstValue;
template <class T>
class TValue;

class TScrollBarBase : public TControl, public TScrollThumbBar {
public:
  using TListener = std::function<void()>;

  ~TScrollBarBase() override;

  // The bar never captures; its thumb control and arrows do.
  bool WantsMouseCapture(int x, int y, int modifiers) override { return false; }
  bool OnWheelUp(int x, int y, int modifiers) override;
  bool OnWheelDown(int x, int y, int modifiers) override;
  bool ContainsPoint(int x, int y) const override;
  void OnResized() override;
  void OnEnabledChanged() override;

  // Binds the values (any may be null) and observes them; the previous ones are let go. The
  // visible size and the total are read from the read-only form when given, else from the
  // writable one.
  void BindValues(TValue<int>* position, TConstValue<int>* visibleConst, TValue<int>* visibleWritable,
                  TConstValue<int>* totalConst, TValue<int>* totalWritable);

  int ScrollPosition() const override;
  int VisibleSize() const override;
  int TotalSize() const override;
  TValue<int>* WritableVisibleSize() const { return mVisibleWritable.Get(); }
  TValue<int>* WritableTotalSize() const { return mTotalWritable.Get(); }
  bool HasReadOnlyVisibleSize() const { return mVisibleConst.Get() != nullptr; }
  bool HasReadOnlyTotalSize() const { return mTotalConst.Get() != nullptr; }

  // Writes clamp(value, 0, max(T − V, 0)); nothing without a position.
  void SetScrollPosition(int value) override;
  void ScrollBy(int delta) override;

  int Orientation() const { return mOrientation; }
  // Orientation 1, or orientation 2 while the bar is narrower than high.
  bool IsVertical() const override;
  // Collapsed, or neither the arrows nor the thumb can be shown.
  bool IsCollapsed() const override;
  bool ArrowsFit() const { return mArrowsFit; }
  bool ThumbFits() const { return mThumbFits; }
  // Collapses or expands after the values or the auto-hide setting changed; a change of the
  // collapsed state runs the listeners in order.
  void UpdateVisibility();
  void AddCollapseListener(TListener listener);

  TBackgroundView* TrackBackground() const { return mTrackBackground.Get(); }
  TButton* DecrementArrow() const { return mDecrementArrow.Get(); }
  TButton* IncrementArrow() const { return mIncrementArrow.Get(); }
  TScrollBarButtonBase* ThumbControl() const { return mThumb.Get(); }
  TView* BarView() override { return this; }
  float PageFactor() const override { return mPageFactor; }

  // Public settings; after changing mAutoHide or mShowArrows the owner calls UpdateVisibility
  // (mShowArrows also needs a layout: a resize).
  int mStep = 1;
  float mPageFactor = 1.0f;
  bool mAutoHide = false;
  bool mShowArrows = false;

protected:
  TScrollBarBase(int orientation, int trackStyle);
  // Builds the children; the thumb control is made by the subclass.
  void BuildParts(TScrollBarButtonBase* thumb);

private:
  void ApplyArrowBitmaps();
  void OnValueChanged(TObservable* sender, int code);
  void ObserveValues(bool observe);

  TWeakPtr<TValue<int>> mPosition;
  TWeakPtr<TConstValue<int>> mVisibleConst;
  TWeakPtr<TValue<int>> mVisibleWritable;
  TWeakPtr<TConstValue<int>> mTotalConst;
  TWeakPtr<TValue<int>> mTotalWritable;
  int mOrientation;
  bool mCollapsed = false;
  std::vector<TListener> mCollapseListeners;
  bool mArrowsFit = true;
  bool mThumbFits = true;
  int mAppliedVertical = -1;
  TPtr<TBackgroundView> mTrackBackground;
  TPtr<TButton> mDecrementArrow;
  TPtr<TScrollBarButtonBase> mThumb;
  TPtr<TButton> mIncrementArrow;
};

class TScrollBar : public TScrollBarBase {
public:
  // Sized 16 × 60 for orientation 1, else 60 × 16.
  TScrollBar(TValue<int>* position, TConstValue<int>* visible, TConstValue<int>* total, int orientation,
             int trackStyle);
};

class TZoomableScrollBar : public TScrollBarBase {
public:
  // Dragging a handle changes the total; track style 1.
  TZoomableScrollBar(TValue<int>* position, TConstValue<int>* visible, TValue<int>* total, int orientation);
  // Dragging a handle changes the visible size; always horizontal, track style 0.
  TZoomableScrollBar(TValue<int>* position, TValue<int>* visible, TConstValue<int>* total);

  // A writable visible size takes v. Otherwise, with a writable total and V ≠ 0, the total is
  // divided by the zoom factor v / V (kept inside [0, 2147483646]) and the position follows so
  // that the thumb keeps its place. A visible size of 0 or a factor of 1 changes nothing.
  void SetVisibleSize(int visible) override;
  bool RunZoomResetAction() override;

  // Run by a double click on the thumb; without one the double click shows everything.
  std::function<void()> mZoomResetAction;
};
