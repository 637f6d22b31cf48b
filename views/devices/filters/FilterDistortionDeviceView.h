#pragma once

// TFilterDistortionDeviceView: the view of "Scream Filter": the top row holds the "8x" toggle
// of the device's oversampling, the two filter types ("LowPass", "HighPass") and the type's
// automation indicator; below are sliders for "Distortion", "Cutoff", "Resonance" and
// "Inertia". The toggle belongs to the device's option, not to a parameter: it has no mapping
// frame and reports no parameter edit; a left or a right click flips it. Toggle and type
// buttons together are as wide as the single switch fields of the other filter views. Every
// control edits the device's document, each edit one undo step. GUI thread only.

#include "views/devices/FilterDeviceView.h"

class TColumnRack;
class TFilterDistortionDevice;
class TFilterDeviceSwitchButtonField;
template <class T>
class TSwitchButton;

class TFilterDistortionDeviceView : public TFilterDeviceView {
public:
  static constexpr int kHeaderReserve = 96;
  static constexpr int kOversampleToggleWidth = 27;

  explicit TFilterDistortionDeviceView(TFilterDistortionDevice* device);

  TColumnRack* MainColumn() const { return mMainColumn.Get(); }
  TSwitchButton<bool>* OversampleToggle() const { return mOversampleToggle.Get(); }
  TFilterDeviceSwitchButtonField* TypeField() const { return mTypeField.Get(); }

private:
  TPtr<TColumnRack> mMainColumn;
  TPtr<TSwitchButton<bool>> mOversampleToggle;
  TPtr<TFilterDeviceSwitchButtonField> mTypeField;
};
