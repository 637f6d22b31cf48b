#pragma once

// TSplitterDevice ("Splitter"): two inner device chains fed from the device's input in one of
// three ways, each chain's output with its own gain, added back together: "Parallel" (both get
// the input, the output is their average), "Mid/Side" (mid and side, decoded back) and
// "Frequency" (the bands below and above the split, summed). A monitored chain
// (mMonitorVisibleChain 0 or 1; -1 none) is heard alone. 16 macros drive parameters inside.
// Saved members, in order: "Macros0" ... "Macros15", "NumActiveMacros", "ShowDevices",
// "CurrentlyVisibleChain", "MonitorVisibleChain", "Type", "VolumeChain1", "VolumeChain2",
// "SplitFrequency", "DeviceChains0", "DeviceChains1". The gain parameters and the chains are
// named after the type; with a selected preset the link-target text is "S:" and its name.
//
// GUI thread.

#include "document/ObservableEnum.h"
#include "model/devices/SubChainDevice.h"

class TSplitterDevice : public TSubChainDevice {
public:
  enum TType : int { kParallel = 0, kMidSide = 1, kFrequency = 2 };
  static constexpr int kMacroCount = 16;
  // +3 dB as a linear gain, the top of both gain ranges.
  static float MaximumGain();
  // The normalised position of 800 Hz on the 0 .. 22050 Hz curve.
  static constexpr float kDefaultSplitFrequency = 0.33099312f;

  TSplitterDevice();

  void OnAfterLoading(bool succeeded) override;
  void ResetPropertiesToDefaults() override;
  void UpdateLinkTargetName();
  void UpdateNamesForType();

  TFilterDeviceParameter& VolumeChain1() const { return *mpVolumeChain1; }
  TFilterDeviceParameter& VolumeChain2() const { return *mpVolumeChain2; }
  TFilterDeviceParameter& SplitFrequency() const { return *mpSplitFrequency; }

  TObservableEnum<TType> mType{kParallel};

private:
  TPtr<TFilterDeviceParameter> mpVolumeChain1;
  TPtr<TFilterDeviceParameter> mpVolumeChain2;
  TPtr<TFilterDeviceParameter> mpSplitFrequency;
};

template <>
struct TEnumValueNames<TSplitterDevice::TType> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Parallel", "Mid/Side", "Frequency"};
    return kNames;
  }
};
