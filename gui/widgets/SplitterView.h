#pragma once

// TSplitterView: two views side by side (orientation 0) or one above the other (1) with a
// draggable separator between them. Dragging the separator to within 20 pixels of an end
// collapses the view there; a drag back opens it again at 20 pixels. One view, the anchored one
// (the second for anchor 1, else the first), keeps its size when the splitter is resized; its
// size can be limited and is published as an observable value so that an owner can store it.
//
//   TPtr<TSplitterView> split = new TSplitterView();
//   split->SetFirstView(editor);
//   split->SetSecondView(sidePanel);
//   split->mAnchoredSize.SetValue(storedWidth);
//   split->SetSize(600, 400);                 // the side panel is storedWidth wide
//
// Collapsed states are the position alone: 0 (first view collapsed) and length − gap (second
// view collapsed). GUI thread only.

#include "base/core/Ptr.h"
#include "document/ObservableValue.h"
#include "gui/core/View.h"

class TResizeSeparator;

class TSplitterView : public TView {
public:
  // Views closer than this to an end collapse; a collapsed view opens at this size.
  static constexpr int kCollapseDistance = 20;

  TSplitterView();

  void OnResized() override;

  // The old view leaves; a new one is added below the separator and the splitter lays out.
  void SetFirstView(TView* view);
  void SetSecondView(TView* view);
  // Clamped to the splitter's length (less the gap) once it has an area; minimum and maximum
  // do not apply.
  void SetSplitPosition(int position);
  // 0 side by side, 1 one above the other; the separator follows (dragged across the split).
  void SetOrientation(int orientation);
  // The space between the views, also the separator's drawn thickness.
  void SetGap(int gap);

  // The drag of the separator by the delta along the split axis.
  void OnSeparatorDragged(int delta);
  // The position limited to the splitter and to the anchored view's minimum and maximum.
  int ClampPosition(int position) const;

  int Orientation() const { return mOrientation; }
  int Gap() const { return mGap; }
  int SplitPosition() const { return mPosition; }
  TView* FirstView() const { return mFirstView.Get(); }
  TView* SecondView() const { return mSecondView.Get(); }
  TResizeSeparator* Separator() const { return mSeparator.Get(); }

  // 1: the second view keeps its size when the splitter is resized; any other: the first.
  int mAnchor = 1;
  // The anchored view's size after every layout (−1 before the first).
  TObservableBaseType<int> mAnchoredSize{-1};
  TObservableBaseType<int> mMinimum{0};
  // −1: no limit.
  TObservableBaseType<int> mMaximum{-1};

private:
  void Layout();
  void InstallSeparator();
  void RaiseSeparator();
  // Takes the pane's old view out and puts the new one (none for null) below the separator.
  void ReplacePane(TPtr<TView>& pane, TView* view);
  int SplitLength() const;
  int CrossLength() const;
  // Places a view at the offset along the split axis with the length along it, the whole
  // cross size across.
  void PlaceAlongAxis(TView* view, int offset, int length);

  int mOrientation = 0;
  TPtr<TResizeSeparator> mSeparator;
  TPtr<TView> mFirstView;
  TPtr<TView> mSecondView;
  int mPosition = -1;
  int mGap = 4;
  TPointT<int> mLastSize{0, 0};
};
