#pragma once

// TCabinetSimulatorDeviceView: the view of the "Cabinet Simulator". A main column holds the
// cabinet and routing menus (each with its previous and next step buttons and its automation
// indicator) over the "Gain", "Wet Mix" and "Dry Mix" sliders; at its right the equaliser
// section holds one row per band: the band's frequency in whole hertz, its gain mini slider and
// its width. The "Mono" / "Stereo" field of "mStereo" stands right-aligned in the header row.
//
// The band frequencies and widths are plain members of the device, not parameters: their boxes
// have no automation indicator and no mapping frame, and their edits are undo steps of the
// device's document like the parameters'. GUI thread only.

#include "base/core/Ptr.h"
#include "views/devices/FilterDeviceView.h"

#include <vector>

class TCabinetSimulatorDevice;
class TColumnRack;
class TFilterDeviceMiniSlider;
class TFilterDevicePopUpMenu;
class TRackView;
class TString;
template <class T>
class TSwitchButtonField;
template <class T>
class TValueBox;

class TCabinetSimulatorDeviceView : public TFilterDeviceView {
public:
  static constexpr int kBandCount = 5;
  static constexpr int kMenuWidth = 220;
  static constexpr int kFrequencyBoxWidth = 56;
  static constexpr int kWidthBoxWidth = 34;
  static constexpr int kModeFieldWidth = 100;
  static constexpr int kEqualizerY = 8;
  // The widest band of the shelves and of the peaking bands.
  static constexpr float kShelfMaximumWidth = 1.0f;
  static constexpr float kPeakMaximumWidth = 4.0f;

  explicit TCabinetSimulatorDeviceView(TCabinetSimulatorDevice* device);

  // The cabinet models' names and the six processing orders, in value order.
  static std::vector<TString> CabinetNames();
  static std::vector<TString> RoutingNames();

  TFilterDevicePopUpMenu* CabinetMenu() const { return mCabinetMenu.Get(); }
  TFilterDevicePopUpMenu* RoutingMenu() const { return mRoutingMenu.Get(); }
  TColumnRack* MainColumn() const { return mMainColumn.Get(); }
  TRackView* EqualizerSection() const { return mEqualizer.Get(); }
  TSwitchButtonField<bool>* ModeField() const { return mModeField.Get(); }
  TValueBox<float>* FrequencyBox(int band) const { return mFrequencyBoxes[band].Get(); }
  TValueBox<float>* WidthBox(int band) const { return mWidthBoxes[band].Get(); }
  TFilterDeviceMiniSlider* GainSlider(int band) const { return mGainSliders[band].Get(); }

private:
  TPtr<TView> BuildMenuRow(const TString& label, TPtr<TFilterDevicePopUpMenu>& menu);
  TPtr<TView> BuildBandRow(TCabinetSimulatorDevice& device, int band);

  TPtr<TFilterDevicePopUpMenu> mCabinetMenu;
  TPtr<TFilterDevicePopUpMenu> mRoutingMenu;
  TPtr<TColumnRack> mMainColumn;
  TPtr<TRackView> mEqualizer;
  TPtr<TSwitchButtonField<bool>> mModeField;
  TPtr<TValueBox<float>> mFrequencyBoxes[kBandCount];
  TPtr<TValueBox<float>> mWidthBoxes[kBandCount];
  TPtr<TFilterDeviceMiniSlider> mGainSliders[kBandCount];
};
