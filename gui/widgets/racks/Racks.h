#pragma once

// Racks: containers that stack their visible children in a column (top to bottom) or a row
// (left to right) with margins and gaps, optionally wrapping into further columns or rows at a
// length limit, optionally giving all children the widest width (column) or tallest height
// (row), and then sizing themselves to what they hold. Aligners place a row of children by an
// alignment mode without resizing them, and only ever grow.
//
//   TPtr<TColumnRack> rack = new TColumnRack(false, 0);
//   rack->SetSpacing(0, 2);
//   rack->InsertChild(label, rack->ChildCount());    // laid out and sized at once
//
// Both lay out synchronously in the hook that triggered them and guard against the resize
// notifications of their own placement. GUI thread only.

#include "base/core/Ptr.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/core/View.h"

class TBackgroundView;

class TRackView : public TView {
public:
  // orientation 1 a column, 0 a row; keepSizes 0 gives every child the largest cross size.
  TRackView(int orientation, int keepSizes, int wrap, int wrapLength);

  void SetMargins(int left, int right, int top, int bottom);
  void SetUniformMargin(int margin);
  int UniformMargin() const { return mUniformMargin; }
  // The horizontal gap separates neighbours in a row and the wrapped columns of a column; the
  // vertical gap neighbours in a column and the wrapped rows of a row.
  void SetSpacing(int horizontalGap, int verticalGap);
  void SetBackgroundStyle(int style);
  int BackgroundStyle() const;
  // The length at which a wrapping rack starts a new row or column; the owner lays out again.
  int WrapLength() const { return mWrapLength; }
  void SetWrapLength(int length) { mWrapLength = length; }

  void LayoutChildren();

  void Draw(TSurface& port) override;
  void OnChildAdded(TView* child) override;
  void OnChildRemoved(TView* child) override;
  void OnChildrenSwapped(TView* first, TView* second) override;
  void OnChildVisibilityChanged(TView* child) override;
  void OnChildResized(TView* child) override;

private:
  int mUniformMargin = 4;
  TMargins mMargins{4, 4, 4, 4};
  int mHorizontalGap = 0;
  int mVerticalGap = 0;
  int mOrientation;
  int mKeepSizes;
  int mWrap;
  int mWrapLength;
  TPtr<TBackgroundView> mBackground;
  bool mLayingOut = false;
};

class TColumnRack : public TRackView {
public:
  TColumnRack(int wrap = 0, int wrapLength = 0) : TRackView(1, 1, wrap, wrapLength) {}
};

class TRowRack : public TRackView {
public:
  TRowRack(int wrap = 0, int wrapLength = 0) : TRackView(0, 1, wrap, wrapLength) {}
};

class TUniformedColumnRack : public TRackView {
public:
  TUniformedColumnRack() : TRackView(1, 0, 0, 0) {}
};

class TUniformedRowRack : public TRackView {
public:
  TUniformedRowRack() : TRackView(0, 0, 0, 0) {}
};

// Alignment modes: 0 packed left, 1 packed right (last child rightmost), 2 packed right (first
// child rightmost), 3 first and last against the margins with equal gaps between, a single
// child centred, 4 the packed group centred, 5 spread with equal free space around every
// child, 6 centred on equal steps. Children keep their sizes and sit at the top margin.
class TAlignerRack : public TView {
public:
  explicit TAlignerRack(int mode);

  void SetMargins(int left, int right, int top, int bottom);
  void SetSpacing(int spacing);
  void SetBackgroundStyle(int style);
  int Mode() const { return mMode; }

  TPointT<int> PreferredSize() const;
  // Takes the preferred size when unsized; else grows to it. Never shrinks.
  void AdaptSize();
  void LayoutChildren();

  void Draw(TSurface& port) override;
  void OnChildAdded(TView* child) override;
  void OnChildRemoved(TView* child) override;
  void OnChildVisibilityChanged(TView* child) override;
  void OnChildrenSwapped(TView* first, TView* second) override;
  void OnResized() override;
  void OnChildResized(TView* child) override;

private:
  void AdaptAndLayout();

  int mOrientation = 0;
  int mMode;
  TMargins mMargins;
  int mSpacing = 0;
  bool mFitting = false;
  TPtr<TBackgroundView> mBackground;
};

class THorizontalAligner : public TAlignerRack {
public:
  explicit THorizontalAligner(int mode) : TAlignerRack(mode) {}
};
