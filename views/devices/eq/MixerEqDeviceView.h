#pragma once

// TMixerEqDeviceView: the view of "Mixer EQ". A slider for every parameter but "IsActive",
// then the response graph, which wraps into a second column beside them; on the header row the
// input switch ("L", "R", "L+R"). Sliders and graph always show. GUI thread only.

#include "base/core/Ptr.h"
#include "views/devices/FilterDeviceView.h"

class TColumnRack;
class TMixerEqDevice;
class TMixerEqResponseView;
template <class T>
class TSwitchButtonField;

class TMixerEqDeviceView : public TFilterDeviceView {
public:
  static constexpr int kGraphWidth = 144;
  static constexpr int kGraphHeight = 90;
  static constexpr int kSwitchWidth = 100;
  static constexpr int kSwitchHeight = 16;
  static constexpr int kSwitchRightReserve = 104;
  static constexpr int kSwitchY = 4;
  static constexpr int kTitleReserve = 196;

  explicit TMixerEqDeviceView(TMixerEqDevice* device);

  TColumnRack* MainColumn() const { return mMainColumn.Get(); }
  TMixerEqResponseView* Graph() const { return mGraph.Get(); }
  TSwitchButtonField<int>* InputSwitch() const { return mInputSwitch.Get(); }

private:
  TPtr<TColumnRack> mMainColumn;
  TPtr<TMixerEqResponseView> mGraph;
  TPtr<TSwitchButtonField<int>> mInputSwitch;
};
