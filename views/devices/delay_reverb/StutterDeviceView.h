#pragma once

// TStutterDeviceView: the view of "Stutter": sliders for "Repeat", "Skew", "Wet" and "Dry" and
// the mode row ("Free", "Sync"). A mode change makes the device reconfigure its buffer
// parameter and bang; the view then hands the current converters of "Repeat" and "Skew" (and
// only those) to their sliders, without a rebuild. Because the bang is also heard on
// attachment, a view made in "Sync" mode converts the synchronised way at once. Every control
// edits the device's parameters, each edit one undo step. GUI thread only.

#include "views/devices/FilterDeviceView.h"

class TColumnRack;
class TFilterDeviceSlider;
class TFilterDeviceSwitchButtonField;
class TStutterDevice;

class TStutterDeviceView : public TFilterDeviceView {
public:
  explicit TStutterDeviceView(TStutterDevice* device);
  ~TStutterDeviceView() override;

  TColumnRack* SliderColumn() const { return mSliderColumn.Get(); }
  TFilterDeviceSlider* RepeatSlider() const { return mRepeatSlider.Get(); }
  TFilterDeviceSlider* SkewSlider() const { return mSkewSlider.Get(); }
  TFilterDeviceSwitchButtonField* ModeField() const { return mModeField.Get(); }

private:
  TStutterDevice* Stutter() const;
  void FollowConverters();

  TPtr<TColumnRack> mSliderColumn;
  TPtr<TFilterDeviceSlider> mRepeatSlider;
  TPtr<TFilterDeviceSlider> mSkewSlider;
  TPtr<TFilterDeviceSwitchButtonField> mModeField;
};
