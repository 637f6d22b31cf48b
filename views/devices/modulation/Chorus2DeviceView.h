#pragma once

// TChorus2DeviceView and TFlanger2DeviceView: the views of "Chorus 2" and "Flanger 2", built by
// one procedure; they differ only in the top margin of the filter type's automation indicator.
// Five sliders on the left; on the right, reaching into the header row, a framed column with
// the LFO's "Phase", the "Reset" button over the LFO position bar, the filter type chooser
// (first entry "No Filter") and the filter's "Filter Freq.", "Filter Reso." and "Filter Drive"
// controls, shown only while a filter is chosen. A type change makes the device rename and
// reconvert those three; the view then replaces their racks at the end of the column, in
// order. GUI thread only.

#include "base/core/Ptr.h"
#include "views/devices/modulation/LfoResetControls.h"

#include <vector>

class TChorus2Device;
class TColumnRack;
class TFilterBankPopUpMenu;
class TFilterDeviceParameter;
class TFlanger2Device;
class TObservable;
class TSweptFilterDevice;
template <class T>
class TLinkedViewValue;

class TChorus2DeviceView : public TLfoResetDeviceView {
public:
  static constexpr int kFilterControlWidth = 102;
  static constexpr int kResetButtonWidth = 38;

  explicit TChorus2DeviceView(TChorus2Device* device);
  ~TChorus2DeviceView() override;

  // Shows the filter controls while the type's audio value is above 0.5.
  void UpdateFilterControls();
  void OnFilterTypeChanged(TObservable* sender, int code);
  void OnFilterParametersChanged(TObservable* sender, int code);
  TFilterBankPopUpMenu* FilterTypeMenu() const { return mFilterTypeMenu.Get(); }
  TColumnRack* FilterTypeIndicatorRack() const { return mFilterTypeIndicator.Get(); }
  // "Filter Freq.", "Filter Reso.", "Filter Drive".
  std::vector<TColumnRack*> FilterControls() const;

protected:
  TChorus2DeviceView(TSweptFilterDevice* device, const std::vector<TFilterDeviceParameter*>& sliders,
                     TFilterDeviceParameter& phase, int indicatorTopMargin);

private:
  TSweptFilterDevice* Swept() const;
  void BuildFilterControls();
  int FilterTypeIndex() const;
  void ChooseFilterType(int index);

  // Owned by the view, as its linked values are.
  TLinkedViewValue<int>* mFilterTypeIndex = nullptr;
  TPtr<TFilterBankPopUpMenu> mFilterTypeMenu;
  TPtr<TColumnRack> mFilterTypeIndicator;
  TPtr<TColumnRack> mFilterFreqRack;
  TPtr<TColumnRack> mFilterResoRack;
  TPtr<TColumnRack> mFilterDriveRack;
};

class TFlanger2DeviceView : public TChorus2DeviceView {
public:
  explicit TFlanger2DeviceView(TFlanger2Device* device);
};
