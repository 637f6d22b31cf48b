#pragma once

// TRewireInDevice ("#ReWire Input", short "#ReWire-In"): the input of an outside program that
// songs of older versions could hold. Such sources are no longer opened: the device keeps its
// settings so that those songs load and save unchanged, and passes the chain's signal on as it
// is. Not offered in sample effect chains.
//
// Saved members after "IsActive": "DeviceName" (the source), "ChannelIndex" (its channel
// pair), "ChannelMode" ("L", "R", "L+R"), then the parameters "Panning" and "Volume", as the
// line input has them.
//
// GUI thread.

#include "document/ObservableEnum.h"
#include "model/AudioTypes.h"
#include "model/devices/EffectDevice.h"

class TFilterDeviceParameter;

class TRewireInDevice : public TEffectDevice {
public:
  static TString DeviceName();

  TRewireInDevice();

  TFilterDeviceParameter& Panning() const { return *mpPanning; }
  TFilterDeviceParameter& Volume() const { return *mpVolume; }

  TObservableBaseType<TString> mDeviceName;
  TObservableBaseType<int> mChannelIndex{0};
  TObservableEnum<TAudioTypes::TChannelMixMode> mChannelMode{TAudioTypes::kChannelMixLeftAndRight};

private:
  TPtr<TFilterDeviceParameter> mpPanning;
  TPtr<TFilterDeviceParameter> mpVolume;
};
