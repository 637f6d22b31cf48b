#pragma once

// The parts of a modulation matrix row that know about modulation sets:
//
//   TSampleModulationMatrixSetHeaderView   the chain header of a set row, which also drags
//                                          the set (TSampleModulationSetDragContent) once the
//                                          pointer moved far or long enough;
//   TSampleModulationTargetOverviewView    one cell per target of a set row: a filled dot
//                                          while the set has an active device for the target,
//                                          a dark one for inactive devices only, a line across
//                                          for filter targets of a set without filter, and the
//                                          selection frame on the page's current target of the
//                                          selected set. A click makes its target current.
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/values/Point.h"
#include "gui/core/View.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "views/common/SampleDeviceChainViews.h"

#include <array>
#include <functional>
#include <optional>
#include <vector>

class TInstrumentSampleGenerator;
class TDragContent;
class TObservable;
class TRackContentView;
class TSample;
class TSampleModulationSet;
class TSampleModulationView;
class TSurface;

class TSampleModulationMatrixSetHeaderView : public TSampleDeviceChainHeaderView {
public:
  // The drag source is the row's list (drops come back to it); the set dragged is the
  // generator's set at the index value.
  TSampleModulationMatrixSetHeaderView(TView* dragSource, TInstrumentSampleGenerator* generator,
                                       TConstValue<int>* index, TValue<TString>* name, TValue<bool>* selected);

  bool OnMouseDrag(int x, int y, int modifiers) override;

private:
  TWeakPtr<TView> mDragSource;
  TPtr<TInstrumentSampleGenerator> mGenerator;
};

class TSampleModulationTargetOverviewView : public TView {
public:
  static constexpr int kWidth = 28;
  static constexpr int kHeight = 20;

  // What the cell's dot shows of the set's devices at its target.
  enum EDevices : int { kNoDevices = 0, kInactiveDevices = 1, kActiveDevices = 2 };

  TSampleModulationTargetOverviewView(TSampleModulationView* page, TInstrumentSampleGenerator* generator,
                                      TSampleModulationSet* set, int target);
  ~TSampleModulationTargetOverviewView() override;

  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  void Draw(TSurface& port) override;
  void OnFocusChanged(TFocusRootView* previous, TFocusRootView* next, bool inFocusChain) override;

  int Target() const { return mTarget; }
  EDevices DeviceState() const;
  // The set has no filter, so a filter target cannot be modulated.
  bool IsCrossedOut() const;
  // The page's current target and the instrument's selected set.
  bool IsFramed() const;

private:
  void OnChanged(TObservable* sender, int code);
  void Watch(bool watch);
  bool IsSelectedSet() const;

  TWeakPtr<TSampleModulationView> mPage;
  TPtr<TInstrumentSampleGenerator> mGenerator;
  TPtr<TSampleModulationSet> mSet;
  int mTarget = 0;
};

// One row of the matrix: the lamp that assigns the selected samples to the row's set, the
// set's header and, for a set, its six target cells. Row 0 of each list is the "None" row
// (no set). A press selects the row's set and goes on to the header below it (for renaming
// and dragging). The list selection is what the linked sample list selects, or none when the
// matrix has no linked list. The row menu opener is its matrix's (it opens the set menu at the
// press), passed down by the matrix that makes the rows; a row without one opens no menu.
class TSampleModulationMatrixSetView : public TView {
public:
  using TListSelection = std::function<std::optional<std::vector<TSample*>>()>;
  using TRowMenuOpener = std::function<void(TView& row, const TPointT<int>& at)>;

  static constexpr int kChooserWidth = 18;
  static constexpr int kHeaderWidth = 96;
  static constexpr int kRowHeight = 20;
  // The rows' spacing below them: one row is one vertical scroll step of 23.
  static constexpr int kBottomMargin = 3;

  TSampleModulationMatrixSetView(TView* list, TInstrumentSampleGenerator* generator,
                                 TSampleModulationSet* set, TSampleModulationView* page,
                                 TListSelection listSelection, TRowMenuOpener openRowMenu = nullptr);
  ~TSampleModulationMatrixSetView() override;

  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  // A right click on a set row (not a right drag) opens the matrix's set menu.
  bool OnRightButtonUp(int x, int y, int modifiers) override;
  void OnResized() override;

  // The row's set's index, -1 for the "None" row or a set that has gone.
  int SetIndex() const;
  TSampleModulationSet* Set() const { return mSet.Get(); }
  TSampleDeviceChainChooserView* Chooser() const { return mChooser.Get(); }
  TSampleModulationMatrixSetHeaderView* Header() const { return mHeader.Get(); }
  // Null in the "None" row.
  TSampleModulationTargetOverviewView* Cell(int target) const { return mCells[size_t(target)].Get(); }

private:
  bool IsAssigned();
  void Assign(bool);
  bool IsSelected();
  void Select(bool);
  std::optional<std::vector<TSample*>> ListSelection() const;
  bool HasReferenceSample() const;

  TPtr<TInstrumentSampleGenerator> mGenerator;
  TPtr<TSampleModulationSet> mSet;
  TListSelection mListSelection;
  TRowMenuOpener mOpenRowMenu;
  TPtr<TSampleDeviceChainChooserView> mChooser;
  TPtr<TSampleModulationMatrixSetHeaderView> mHeader;
  std::array<TPtr<TSampleModulationTargetOverviewView>, 6> mCells;
  TPointT<int> mPressPoint;
};

// The rows of one instrument's sets, scrolled by whole rows: the "None" row, then one row per
// set, following the set list. Dragged sets of the same instrument drop between the rows (a
// marker shows where), moved or, with Control, copied.
class TSampleModulationMatrixSetScrollerView : public TScrollerView {
public:
  static constexpr int kRowStep = TSampleModulationMatrixSetView::kRowHeight + TSampleModulationMatrixSetView::kBottomMargin;

  TSampleModulationMatrixSetScrollerView(
      TInstrumentSampleGenerator* generator, TSampleModulationView* page,
      TSampleModulationMatrixSetView::TListSelection listSelection,
      TSampleModulationMatrixSetView::TRowMenuOpener openRowMenu = nullptr);
  ~TSampleModulationMatrixSetScrollerView() override;

  bool AcceptsDrop(int x, int y, TDragContent* content, int operation) override;
  void OnDrop(int x, int y, TDragContent* content, int operation) override;
  void OnDragMove(int x, int y, TDragContent* content) override;
  void OnDragLeave(int x, int y, TDragContent* content) override;
  void OnDragEnded(TDragContent* content) override;
  void Draw(TSurface& port) override;
  void DrawOverlay(TSurface& port) override;

  TInstrumentSampleGenerator* Generator() const { return mGenerator.Get(); }
  int RowCount() const { return int(mRows.size()); }
  // Row 0 is the "None" row, row i + 1 shows set i.
  TSampleModulationMatrixSetView* Row(int position) const;
  // Where a drop would insert (0 … set count), -1 outside a drag.
  int DropInsertionIndex() const { return mDropIndex; }

private:
  void RebuildRows();
  void OnSetListChanged(TObservable* sender, int code);
  int InsertionIndexAt(int y) const;
  void SetDropIndex(int index);

  TPtr<TInstrumentSampleGenerator> mGenerator;
  TWeakPtr<TSampleModulationView> mPage;
  TSampleModulationMatrixSetView::TListSelection mListSelection;
  TSampleModulationMatrixSetView::TRowMenuOpener mOpenRowMenu;
  TPtr<TRackContentView> mContent;
  std::vector<TPtr<TSampleModulationMatrixSetView>> mRows;
  int mDropIndex = -1;
};
