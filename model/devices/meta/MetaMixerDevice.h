#pragma once

// TMetaMixerDevice ("*Meta Mixer"): a meta device that mixes three control inputs by three
// weights into one value (their weighted average), bends it by the link's curve and sends it
// into the link's range.
//
// Parameters: "IsActive", the link's "Dest. Track" ... "Dest. Max" (1 .. 5), "Input A",
// "Input B", "Input C", "Weight A", "Weight B", "Weight C" (6 .. 11). Saved members in this
// order: "DestScaling", "DestTrack" ... "DestMax", "InputA" ... "InputC", "WeightA" ...
// "WeightC". GUI thread.

#include "model/devices/MetaDevice.h"

class TFilterDeviceParameter;

class TMetaMixerDevice : public TMetaDevice {
public:
  // "*Meta Mixer".
  static TString DisplayName();

  TMetaMixerDevice();

  // "*MMix>" and the destination parameter's name, or "None".
  void UpdateDisplayName() override;

  // 0 .. 2: A, B, C.
  TFilterDeviceParameter& InputParameter(int index) const { return *mInputs[index]; }
  TFilterDeviceParameter& WeightParameter(int index) const { return *mWeights[index]; }

private:
  TPtr<TFilterDeviceParameter> mInputs[3];
  TPtr<TFilterDeviceParameter> mWeights[3];
};
