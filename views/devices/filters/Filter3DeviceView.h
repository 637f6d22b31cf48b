#pragma once

// TFilter3DeviceView: the view of "Filter 3": a row of six short type buttons ("LP" .. "HP")
// followed by the full name of the current type, sliders for "Frequency", "Q", "Gain" and
// "Inertia", the response graph and, at the top right, the model chooser whose tool tip
// explains the four models.
//
// Sliders that mean nothing for the type and model are hidden: "Gain" only shows for the shelf
// types (an 18 x 18 spacer holds its place otherwise), and the Butterworth models have no "Q"
// except for "BandPass" and "BandStop". The type is read rounded (trunc(v + 0.5), 3.6 is
// "LowShelf"). The device renames and re-converts its parameters for each model and type; the
// sliders take the new converters without a rebuild. Every control edits the device's document
// values, so each edit is one undo step. GUI thread only.

#include "views/devices/FilterDeviceView.h"

class TColumnRack;
class TFilter3Device;
class TFilter3ResponseView;
class TFilterDeviceSlider;
class TFilterDeviceSwitchButtonField;
class TPopUpMenu;

class TFilter3DeviceView : public TFilterDeviceView {
public:
  // The header leaves room for the model chooser.
  static constexpr int kHeaderReserve = 240;
  static constexpr int kResponseWidth = 144;
  static constexpr int kResponseHeight = 90;

  explicit TFilter3DeviceView(TFilter3Device* device);
  ~TFilter3DeviceView() override;

  // The display text of the Type's audio value, "BandStop" for instance.
  TString GetTypeText() const;

  TColumnRack* MainColumn() const { return mMainColumn.Get(); }
  TFilterDeviceSwitchButtonField* TypeField() const { return mTypeField.Get(); }
  TView* TypeRow() const { return mTypeRow.Get(); }
  TFilterDeviceSlider* FrequencySlider() const { return mFrequencySlider.Get(); }
  TFilterDeviceSlider* QSlider() const { return mQSlider.Get(); }
  TFilterDeviceSlider* GainSlider() const { return mGainSlider.Get(); }
  TFilterDeviceSlider* InertiaSlider() const { return mInertiaSlider.Get(); }
  TView* GainSpacer() const { return mGainSpacer.Get(); }
  TFilter3ResponseView* ResponseView() const { return mResponseView.Get(); }
  TPopUpMenu* ModelChooser() const { return mModelChooser.Get(); }
  TView* ModelPair() const { return mModelPair.Get(); }

private:
  TFilter3Device* Filter3() const;
  void OnConvertersChanged();
  void UpdateParameterVisibility();

  TPtr<TColumnRack> mMainColumn;
  TPtr<TFilterDeviceSwitchButtonField> mTypeField;
  TPtr<TView> mTypeRow;
  TPtr<TView> mGainSpacer;
  TPtr<TFilterDeviceSlider> mFrequencySlider;
  TPtr<TFilterDeviceSlider> mQSlider;
  TPtr<TFilterDeviceSlider> mGainSlider;
  TPtr<TFilterDeviceSlider> mInertiaSlider;
  TPtr<TFilter3ResponseView> mResponseView;
  TPtr<TPopUpMenu> mModelChooser;
  TPtr<TView> mModelPair;
};
