#pragma once

// The thumb controls of the scroll bars. A thumb control covers the bar's track (between the
// arrows), draws the thumb where the values put it, drags it, and pages when the track beside
// it is clicked: once per click, a held button does not repeat.
//
// Geometry along the axis, with T the total, V the visible size, P the position and the
// control's own extent as the track:
//   thumb length        round(V / T × track) when V < T, else the track
//   shown thumb length  the same, at least MinimumThumbLength
//   thumb start         track start + clamp(round((track − length) × P / (T − V)), 0, track − length)
//   value per pixel     T / track, 1 while the control has no area
// Drawing and hit tests use the shown values, grab offsets the exact ones.
//
// The zoomable thumb has a handle at each end, max(12, round(shown length / 12)) long;
// dragging a handle zooms (TZoomableScrollBar::SetVisibleSize), dragging the body moves.
// A thumb reaches its bar through TScrollThumbBar (ScrollThumbBar.h), which the bars implement.
// GUI thread only.

#include "base/core/WeakPtr.h"
#include "gui/widgets/Control.h"

class TScrollThumbBar;

class TScrollBarButtonBase : public TControl {
public:
  explicit TScrollBarButtonBase(TScrollThumbBar* bar);
  ~TScrollBarButtonBase() override;

  bool WantsMouseCapture(int x, int y, int modifiers) override;
  void OnCaptureStarted(int x, int y, int modifiers) override;
  void OnCaptureReleased(int x, int y, int modifiers) override;
  bool OnLeftButtonUp(int x, int y, int modifiers) override;
  void OnMouseEnter(int x, int y, int modifiers) override;
  void OnMouseLeave(int x, int y, int modifiers) override;

  // ---- slots, in order
  virtual int MinimumThumbLength() const = 0;
  virtual void UpdateHoverCursor(int x, int y) = 0;

  // ---- geometry (window coordinates along the bar's axis)
  int TrackStart() const;
  int TrackLength() const;
  int ThumbLength() const;
  int ShownThumbLength() const;
  int ThumbStart() const;
  int ShownThumbStart() const;
  double ValuePerPixel() const;
  // The pointer's coordinate on the bar's axis.
  int AxisCoordinate(int x, int y) const;
  bool IsVerticalBar() const;

  bool IsHovered() const { return mHovered; }
  bool IsDragging() const { return mDragging; }

protected:
  // The bar while it lives, else null.
  TScrollThumbBar* Bar() const { return mBarView ? mBar : nullptr; }
  // The move drag: the position follows the pointer, keeping the grab offset.
  void DragThumbTo(int c);
  void SetHovered(bool hovered);

  bool mHovered = false;
  bool mDragging = false;
  int mGrabOffset = 0;
  int mDistanceToEnd = 0;

private:
  TScrollThumbBar* mBar;
  TWeakPtr<TView> mBarView;
};

class TScrollBarButton : public TScrollBarButtonBase {
public:
  explicit TScrollBarButton(TScrollThumbBar* bar);

  bool OnMouseDrag(int x, int y, int modifiers) override;
  void Draw(TSurface& port) override;
  int MinimumThumbLength() const override { return 12; }
  void UpdateHoverCursor(int x, int y) override;
};

class TZoomableScrollBarButton : public TScrollBarButtonBase {
public:
  // Drag modes.
  enum EDragMode : int { kUndecided = -1, kStartHandle = 0, kMove = 1, kEndHandle = 2 };

  // The bar zooms (TScrollThumbBar::SetVisibleSize).
  explicit TZoomableScrollBarButton(TScrollThumbBar* bar);

  void OnCaptureReleased(int x, int y, int modifiers) override;
  bool OnLeftDoubleClick(int x, int y, int modifiers) override;
  bool OnMouseDrag(int x, int y, int modifiers) override;
  bool OnMouseMove(int x, int y, int modifiers) override;
  void Draw(TSurface& port) override;
  int MinimumThumbLength() const override { return 40; }
  void UpdateHoverCursor(int x, int y) override;

  int HandleLength() const;
  int DragMode() const { return mDragMode; }

private:
  bool IsOverStartHandle(int c) const;
  bool IsOverEndHandle(int c) const;
  void DragStartHandle(int c);
  void DragEndHandle(int c);

  int mDragMode = kUndecided;
};
