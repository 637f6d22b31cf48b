#pragma once

// Relative dragging of a graph's handle: while a handle is dragged the pointer is hidden, the
// values follow the pointer's motion since the last event (each step limited to 10 pixels a
// direction), the system pointer is put back onto the handle whenever it strays more than 10
// pixels from it, and at the end it is put onto the handle and the default shape returns.
//
// TDragPointer is the system pointer as the drag sees it, in the view's window coordinates;
// tests give the drag a fake one that records its warps. TRelativeDrag keeps the drag's state
// and restores the pointer on every exit (a lost capture and a destroyed view included).
//
//   void OnCaptureStarted(...) { mDrag.Begin(*this); }
//   bool OnMouseDrag(int x, int y, int) {
//     const TPointT<int> motion = mDrag.Motion(*this);
//     ... change the values by the motion ...
//     mDrag.Settle(*this, {x, y}, HandlePosition());
//   }
//   void OnCaptureReleased(...) { mDrag.End(*this, HandlePosition()); }
//
// GUI thread only.

#include "base/values/Point.h"

class TView;

class TDragPointer {
public:
  // Cursor shapes by index: the default arrow and the empty (hidden) cursor.
  static constexpr int kDefaultShape = 0;
  static constexpr int kHiddenShape = 9;

  virtual ~TDragPointer() = default;

  // The pointer in the view's window coordinates, (-1, -1) when the view has no window.
  virtual TPointT<int> Position(const TView& view) const = 0;
  // Moves the system pointer to the point in the view's window coordinates.
  virtual void MoveTo(TView& view, const TPointT<int>& point) = 0;
  virtual void SetShape(TView& view, int shape) = 0;

  // The system's pointer (TCursor through the view's window).
  static TDragPointer& System();
};

class TRelativeDrag {
public:
  // The largest motion one step takes in each direction, and how far the pointer may stray
  // from the handle before it is put back.
  static constexpr int kStepLimit = 10;
  static constexpr int kStrayLimit = 10;

  TRelativeDrag() = default;
  ~TRelativeDrag() = default;
  TRelativeDrag(const TRelativeDrag&) = delete;
  TRelativeDrag& operator=(const TRelativeDrag&) = delete;

  // Null returns to the system pointer.
  void SetPointer(TDragPointer* pointer) { mPointer = pointer; }
  TDragPointer& Pointer() const { return mPointer ? *mPointer : TDragPointer::System(); }

  // Remembers the pointer and hides it.
  void Begin(TView& view);
  // The pointer's motion since the last step, each direction limited to +-kStepLimit.
  TPointT<int> Motion(const TView& view) const;
  // The same without the step limit, for graphs whose values take every step whole.
  TPointT<int> RawMotion(const TView& view) const;
  // After a step: the pointer goes onto the handle when the event lies more than kStrayLimit
  // from it in x or y; then the pointer's position is the next step's start.
  void Settle(TView& view, const TPointT<int>& event, const TPointT<int>& handle);
  // Puts the pointer onto the handle and shows the default shape; nothing without a drag.
  void End(TView& view, const TPointT<int>& handle);
  // Shows the default shape without moving the pointer; nothing without a drag.
  void Cancel(TView& view);

  bool IsActive() const { return mActive; }
  const TPointT<int>& LastPosition() const { return mLast; }

private:
  TDragPointer* mPointer = nullptr;
  TPointT<int> mLast{-1, -1};
  bool mActive = false;
};
