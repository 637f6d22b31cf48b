#pragma once

// TRepeaterDevicePadView: the playing surface of the "Repeater": an 8 x 4 grid of the "Free"
// strip on top and the "Even", "Triplet" and "Dotted" rows of the divisions 1/1 .. 1/128 below.
// A press sets "Mode" (the row) and "Divisor" (the column, or the position along the Free
// strip) at once; without Hold the release switches the repeater off again, with Hold a cell
// latches until it is pressed again or another one is. While the button is held the pointer is
// hidden and a dot stands for it: the dot follows the pointer's motion, at most 10 pixels a
// step, a tenth with Control, along its row with Shift, and stays on the pad. Every divisor cell
// carries the MIDI mapping frame of its trigger parameter; while mapping frames are shown the
// pad takes no presses. GUI thread only.

#include "base/core/Ptr.h"
#include "base/values/Point.h"
#include "base/values/Rect.h"
#include "gui/core/View.h"
#include "views/devices/graphs/RelativeDrag.h"

#include <vector>

class TControl;
class TObservable;
class TRepeaterDevice;
class TString;

class TRepeaterDevicePadView : public TView {
public:
  static constexpr int kColumns = 8;
  static constexpr int kRows = 4;
  // The highest divisor a cell sets: the last column's.
  static constexpr float kTopDivisor = 0.875f;
  static constexpr int kDotRadius = 3;

  explicit TRepeaterDevicePadView(TRepeaterDevice* device);
  ~TRepeaterDevicePadView() override;

  // Sets "Mode" and "Divisor" from the dot and reports both to the parameter-edit hook.
  void ApplyPointer(int modifiers);

  // (column, row); (-1, -1) for none. The Free strip's column is the divisor's.
  const TPointT<int>& ActiveCell() const { return mActiveCell; }
  const TPointT<int>& HoverCell() const { return mHoverCell; }
  const TPointT<float>& VirtualPointer() const { return mVirtual; }
  bool PointerHidden() const { return mPointerHidden; }
  bool Hold() const { return mHold; }
  int CellWidth() const { return mCellWidth; }
  int CellHeight() const { return mCellHeight; }
  // The cell's rectangle in window coordinates (the whole strip for row 0).
  TRectT<int> CellRect(const TPointT<int>& cell) const;
  // "1/4T" and the like: the label of a divisor cell.
  static TString CellLabel(int column, int row);
  const std::vector<TPtr<TControl>>& Cells() const { return mCells; }
  TRelativeDrag& Drag() { return mDrag; }

  bool WantsMouseCapture(int x, int y, int modifiers) override;
  void OnCaptureStarted(int x, int y, int modifiers) override;
  void OnCaptureReleased(int x, int y, int modifiers) override;
  bool OnMouseDrag(int x, int y, int modifiers) override;
  bool OnMouseMove(int x, int y, int modifiers) override;
  void OnMouseEnter(int x, int y, int modifiers) override;
  void OnMouseLeave(int x, int y, int modifiers) override;
  void Draw(TSurface& port) override;
  void OnResized() override;

private:
  void OnParameterChanged(TObservable* sender, int code);
  void DrawGrid(TSurface& port);
  TPointT<int> CellOf(int dx, int dy) const;
  void SetVirtualPointer(float x, float y);
  void SetActiveColumnFromDivisor();
  TPointT<int> DotPosition() const;

  bool mPointerHidden = false;
  bool mRightButton = false;
  bool mHold = false;
  TPointT<float> mVirtual{0.0f, 0.0f};
  TPointT<int> mActiveCell{-1, -1};
  TPointT<int> mHoverCell{-1, -1};
  int mInnerWidth = 0;
  int mInnerHeight = 0;
  int mCellWidth = 0;
  int mCellHeight = 0;
  std::vector<TPtr<TControl>> mCells;
  TPtr<TRepeaterDevice> mDevice;
  TRelativeDrag mDrag;
};
