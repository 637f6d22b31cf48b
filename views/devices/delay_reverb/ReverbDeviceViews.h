#pragma once

// The views of the two reverbs:
// - TReverb2DeviceView ("reVoduri"), always 378 wide: five sliders and the quality chooser
//   ("Good", "Excellent", "Premium") bound to the device's quality setting;
// - TReverbDeviceView ("Reverb"): five sliders in a column that wraps after five rows; the
//   frame is as wide as the column.
// The controls change the device only through its parameters and its quality value, so every
// edit is an undo step of the device's document. GUI thread only.

#include "views/devices/FilterDeviceView.h"

class TColumnRack;
class TReverb2Device;
class TReverbDevice;
template <class T>
class TSwitchButtonField;

class TReverb2DeviceView : public TFilterDeviceView {
public:
  static constexpr int kWidth = 378;

  explicit TReverb2DeviceView(TReverb2Device* device);

  TColumnRack* SliderColumn() const { return mSliderColumn.Get(); }
  TSwitchButtonField<int>* QualityField() const { return mQualityField.Get(); }

private:
  TPtr<TColumnRack> mSliderColumn;
  TPtr<TSwitchButtonField<int>> mQualityField;
};

class TReverbDeviceView : public TFilterDeviceView {
public:
  explicit TReverbDeviceView(TReverbDevice* device);

  TColumnRack* SliderColumn() const { return mSliderColumn.Get(); }

private:
  TPtr<TColumnRack> mSliderColumn;
};
