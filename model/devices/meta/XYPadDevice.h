#pragma once

// TXYPadDevice ("*XY Pad"): a meta device whose pad position drives two destination
// parameters: "X-Axis" through output 1, "Y-Axis" through output 2, each with its own
// destination, range and curve. The view's pad snaps back to the snap-back values on every
// release of the mouse button while mResetOnRelease is on; the device only keeps the settings.
//
// Parameters: "IsActive", "X-Axis", "Y-Axis", then Out1 Track ... Out1 Max, Out2 Track ...
// Out2 Max. Saved members in this order: "SlidersVisible", "ResetOnRelease",
// "ResetSnapBackValueX", "ResetSnapBackValueY", "ValueX", "ValueY", then per output n
// "Out<n>DestTrack", "Out<n>DestEffect", "Out<n>DestParameter", "Out<n>Min", "Out<n>Max",
// "Out<n>Scaling". GUI thread.

#include "document/ObservableValue.h"
#include "model/devices/MetaDevice.h"

class TFilterDeviceParameter;

class TXYPadDevice : public TMetaDevice {
public:
  // "*XY Pad".
  static TString DisplayName();
  // "*XY".
  static TString LinkTargetText();

  TXYPadDevice();

  // "*XY", whatever the outputs point at.
  void UpdateDisplayName() override;
  // Auto reset off, both snap-back values 0.5. The link scalings, the sliders' visibility and
  // the axis setup selector stay.
  void ResetPropertiesToDefaults() override;

  TFilterDeviceParameter& ValueX() const { return *mpValueX; }
  TFilterDeviceParameter& ValueY() const { return *mpValueY; }

  TObservableBaseType<bool> mSlidersVisible{true};
  TObservableBaseType<bool> mResetOnRelease{false};
  TObservableBaseType<float> mResetSnapBackValueX{0.5f};
  TObservableBaseType<float> mResetSnapBackValueY{0.5f};
  // Which output's destination setup the view shows (true: X). Neither saved nor undoable.
  TObservableBaseType<bool>& XAxisSetupShown() { return mXAxisSetupShown; }

private:
  TObservableBaseType<bool> mXAxisSetupShown{true};
  TPtr<TFilterDeviceParameter> mpValueX;
  TPtr<TFilterDeviceParameter> mpValueY;
};
