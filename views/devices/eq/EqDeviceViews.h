#pragma once

// TEq5DeviceView and TEq10DeviceView: the views of "EQ 5" and "EQ 10". One row a band (the
// frequency box, the gain slider without its name, the bandwidth box, each box with its
// automation indicator), the multi-band response graph, a vertical input switch ("L", "R",
// "+-", "LR", "M", "S") and, on the header row, the chooser of what shows: "Graph Only",
// "Sliders Only" or "Full Display". EQ 10 puts its bands into two racks of five, either side
// of the graph.
//
// The device's "mVisualizationMode" alone decides what shows; the view keeps no copy of it and
// lays itself out again (racks, graph, frame width, chooser place) after every change of it,
// from the chooser, undo or a preset alike. GUI thread only.

#include "base/core/Ptr.h"
#include "views/devices/FilterDeviceView.h"

#include <vector>

class TColumnRack;
class TEqBandsDevice;
class TEq5Device;
class TEq10Device;
class TMultiBandFilterResponseView;
class TObservable;
class TPopUpMenu;
template <class T>
class TSwitchButtonField;

class TEqBandsDeviceView : public TFilterDeviceView {
public:
  static constexpr int kBandsPerRack = 5;
  static constexpr int kGraphHeight = 90;
  static constexpr int kSwitchWidth = 22;
  static constexpr int kSwitchHeight = 90;
  static constexpr int kChooserWidth = 100;
  static constexpr int kChooserHeight = 18;
  static constexpr int kChooserRightMargin = 4;
  static constexpr int kChooserY = 4;
  static constexpr int kFrequencyBoxWidth = 56;
  static constexpr int kBandwidthBoxWidth = 34;
  static constexpr int kIndicatorWidth = 12;
  static constexpr int kRowHeight = 18;
  // Header title width: the frame width less these while building, less these afterwards.
  static constexpr int kBuildTitleReserve = 194;
  static constexpr int kTitleReserve = 190;

  ~TEqBandsDeviceView() override;

  // Shows and hides racks and graph for "mVisualizationMode" and resizes the frame.
  void UpdateVisualization();

  TColumnRack* MainColumn() const { return mMainColumn.Get(); }
  int BandRackCount() const { return int(mBandRacks.size()); }
  TColumnRack* BandRack(int index) const { return mBandRacks.at(size_t(index)).Get(); }
  TMultiBandFilterResponseView* Graph() const { return mGraph.Get(); }
  TSwitchButtonField<int>* InputSwitch() const { return mInputSwitch.Get(); }
  TPopUpMenu* VisualizationChooser() const { return mVisualizationChooser.Get(); }

protected:
  TEqBandsDeviceView(TEqBandsDevice* device, int rackCount);

private:
  TEqBandsDevice* Eq() const;

  TPtr<TColumnRack> mMainColumn;
  std::vector<TPtr<TColumnRack>> mBandRacks;
  TPtr<TMultiBandFilterResponseView> mGraph;
  TPtr<TSwitchButtonField<int>> mInputSwitch;
  TPtr<TPopUpMenu> mVisualizationChooser;
};

class TEq5DeviceView : public TEqBandsDeviceView {
public:
  explicit TEq5DeviceView(TEq5Device* device);
};

class TEq10DeviceView : public TEqBandsDeviceView {
public:
  explicit TEq10DeviceView(TEq10Device* device);
};
