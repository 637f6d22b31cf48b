#pragma once

// TResizeSeparator: a thin bar between two panels that the user drags to resize them. It only
// reports the movement; its owner resizes the panels. A drag is reported only while the pointer
// lies beyond the bar's leading edge in the direction of motion, so after the owner stopped
// moving the bar (at the end of its range) it does not run ahead of the pointer on the way back.
//
//   TPtr<TResizeSeparator> bar = new TResizeSeparator(1, 0);   // vertical bar, raised look
//   bar->mOnDrag = [this](int delta, int y, int position) { ResizeLeftPanel(delta); };
//
// GUI thread only.

#include "gui/widgets/Control.h"

#include <functional>

class TResizeSeparator : public TControl {
public:
  // Orientation 1: a vertical bar dragged left and right (4 × 18, horizontal resize cursor);
  // 0: a horizontal bar dragged up and down (18 × 4, vertical resize cursor). Styles 0 raised
  // box, 1 dark box, 2 dark body fill, 3 line colour fill; others draw nothing.
  TResizeSeparator(int orientation, int style);

  bool WantsMouseCapture(int x, int y, int modifiers) override;
  void OnCaptureStarted(int x, int y, int modifiers) override;
  void OnCaptureReleased(int x, int y, int modifiers) override;
  bool OnMouseDrag(int x, int y, int modifiers) override;
  void Draw(TSurface& port) override;

  int Orientation() const { return mOrientation; }
  int Style() const { return mStyle; }
  void SetStyle(int style) { mStyle = style; }

  // Width of the drawn part across the bar, centred; -1 draws the whole bar.
  int mThickness = -1;
  bool mLocked = false;
  std::function<void(int delta, int y, int position)> mOnDrag;
  std::function<void(int position, int y, int modifiers)> mOnDragStart;
  std::function<void(int x, int y, int modifiers)> mOnDragEnd;

private:
  int mOrientation;
  int mStyle;
  int mLastPosition = 0;
};
