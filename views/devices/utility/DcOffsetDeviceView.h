#pragma once

// TDcOffsetDeviceView: the view of "DC Offset": the "DC Offset" slider above the "Auto DC"
// switch, captioned by the parameter's name (a click on the caption toggles the switch) and
// followed by its automation indicator. While "Auto DC" is on the blocker replaces the offset,
// so the slider is greyed out and takes no input; its enable condition reads the switch's
// audio value and is watched, so it follows every change of the switch (a click, automation,
// undo) in the next update pass. Each edit is one undo step. GUI thread only.

#include "base/core/Ptr.h"
#include "views/devices/FilterDeviceView.h"

class TColumnRack;
class TDcOffsetDevice;
class TFilterDeviceSlider;
class TFilterDeviceSwitchButton;
template <class T>
class TSwitchButtonViewPair;

class TDcOffsetDeviceView : public TFilterDeviceView {
public:
  explicit TDcOffsetDeviceView(TDcOffsetDevice* device);

  // The offset counts only while "Auto DC" is off: its audio value below 0.5 (0.5 is on here).
  bool IsOffsetSliderEnabled() const;

  TColumnRack* MainColumn() const { return mMainColumn.Get(); }
  TFilterDeviceSlider* OffsetSlider() const { return mOffsetSlider.Get(); }
  TFilterDeviceSwitchButton* AutoDcSwitch() const { return mAutoDcSwitch.Get(); }
  TSwitchButtonViewPair<float>* AutoDcPair() const { return mAutoDcPair.Get(); }

private:
  TPtr<TColumnRack> mMainColumn;
  TPtr<TFilterDeviceSlider> mOffsetSlider;
  TPtr<TFilterDeviceSwitchButton> mAutoDcSwitch;
  TPtr<TSwitchButtonViewPair<float>> mAutoDcPair;
};
