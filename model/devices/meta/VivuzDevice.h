#pragma once

// TVivuzDevice ("*Vivuz"): a meta device that writes one control value, its "Input", to up to
// nine destination parameters at once, each output with its own destination, range and curve.
// It keeps its own name as link target text, whatever the outputs point at.
//
// Parameters: "IsActive", "Input", then Out1 Track, Out1 Effect, Out1 Parameter, Out1 Min,
// Out1 Max ... Out9 Max (47 in all; indices 0 .. 35 take automation slots). Saved members in
// this order: "InputValue", "VisiblePages", then per output n "Out<n>DestTrack",
// "Out<n>DestEffect", "Out<n>DestParameter", "Out<n>Min", "Out<n>Max", "Out<n>Scaling".
// GUI thread.

#include "document/ObservableValue.h"
#include "model/devices/MetaDevice.h"

class TFilterDeviceParameter;

class TVivuzDevice : public TMetaDevice {
public:
  static constexpr int kOutputCount = 9;

  // "*Vivuz".
  static TString DisplayName();

  TVivuzDevice();

  // "*Vivuz".
  void UpdateDisplayName() override;

  TFilterDeviceParameter& Input() const { return *mpInputValue; }

  // Pages of destination rows the view shows: 0 none, 1 outputs 1 .. 4, 2 all nine.
  TObservableBaseType<int> mVisiblePages{1};

private:
  TPtr<TFilterDeviceParameter> mpInputValue;
};
