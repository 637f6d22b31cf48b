#pragma once

// TDistortion2DeviceView: the view of "Distortion 2": the mode row ("Mode", the "8x"
// oversampling switch, the four curve buttons "Razor", "Shape", "Fold" and "Shift" with the
// automation indicator of "Type") above sliders for "Drive", "Tone", "Wet Mix" and "Dry Mix".
// Oversampling is a plain member of the device, not a parameter: its switch has no automation
// indicator and no mapping frame, and reads "8x" in both states. Every control edits the
// device document, each edit one undo step. GUI thread only.

#include "base/core/Ptr.h"
#include "views/devices/FilterDeviceView.h"

class TColumnRack;
class TDistortion2Device;
class TFilterDeviceSwitchButtonField;
template <class T>
class TSwitchButton;

class TDistortion2DeviceView : public TFilterDeviceView {
public:
  explicit TDistortion2DeviceView(TDistortion2Device* device);

  TColumnRack* MainColumn() const { return mMainColumn.Get(); }
  TView* ModeRow() const { return mModeRow.Get(); }
  TSwitchButton<bool>* OversampleSwitch() const { return mOversampleSwitch.Get(); }
  TFilterDeviceSwitchButtonField* ModeField() const { return mModeField.Get(); }

private:
  TPtr<TColumnRack> mMainColumn;
  TPtr<TView> mModeRow;
  TPtr<TSwitchButton<bool>> mOversampleSwitch;
  TPtr<TFilterDeviceSwitchButtonField> mModeField;
};
