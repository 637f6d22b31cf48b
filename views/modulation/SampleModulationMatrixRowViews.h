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
#include "gui/core/View.h"
#include "views/instrument/SampleDeviceChainViews.h"

class TInstrumentSampleGenerator;
class TObservable;
class TSampleModulationSet;
class TSampleModulationView;
class TSurface;

class TSampleModulationMatrixSetHeaderView : public TSampleDeviceChainHeaderView {
public:
  // The drag source is the row's list (drops come back to it); the set dragged is the
  // generator's set at the index value.
  TSampleModulationMatrixSetHeaderView(TView* dragSource, TInstrumentSampleGenerator* generator,
                                       TConstValue<int>* index, TValue<TString>* name, TValue<bool>* selected);
  ~TSampleModulationMatrixSetHeaderView() override;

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
