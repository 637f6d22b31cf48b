#pragma once

// TDistortionDeviceView: the view of "Distortion": four sliders and the mode row ("Amp" and
// "Fuzz" side by side, then the caption and toggle of "Gate/Filter"). Two sliders and the
// toggle mean different things per mode, so their labels follow "Type": "Drive",
// "Filter Freq." and "Filter" for Amp (a Type above 0.5), "Threshold", "Clamp" and "Gate" for
// Fuzz (0.5 included). The parameters keep their own names. A label that already reads right
// is left alone, but its tool tip is refreshed. Every control edits the device's parameters,
// each edit one undo step; automation reaches the labels through the parameter's GUI value.
// GUI thread only.

#include "views/devices/FilterDeviceView.h"

class TBackgroundView;
class TColumnRack;
class TDistortionDevice;
class TFilterDeviceSlider;
class TFilterDeviceSwitchButton;

class TDistortionDeviceView : public TFilterDeviceView {
public:
  static constexpr int kWidth = 311;

  explicit TDistortionDeviceView(TDistortionDevice* device);
  ~TDistortionDeviceView() override;

  TColumnRack* SliderColumn() const { return mSliderColumn.Get(); }
  TFilterDeviceSlider* FirstSlider() const { return mFirstSlider.Get(); }
  TFilterDeviceSlider* SecondSlider() const { return mSecondSlider.Get(); }
  TBackgroundView* ToggleCaption() const { return mToggleCaption.Get(); }
  TFilterDeviceSwitchButton* ModeSwitch() const { return mModeSwitch.Get(); }
  TFilterDeviceSwitchButton* GateOrFilterToggle() const { return mGateOrFilterToggle.Get(); }

private:
  TDistortionDevice* Distortion() const;
  void FollowType();

  TPtr<TColumnRack> mSliderColumn;
  TPtr<TFilterDeviceSlider> mFirstSlider;
  TPtr<TFilterDeviceSlider> mSecondSlider;
  TPtr<TBackgroundView> mToggleCaption;
  TPtr<TFilterDeviceSwitchButton> mModeSwitch;
  TPtr<TFilterDeviceSwitchButton> mGateOrFilterToggle;
};
