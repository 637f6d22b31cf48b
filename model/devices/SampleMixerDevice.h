#pragma once

// TSampleMixerDevice: the fixed mixer at the start of every sample effect chain, shown as
// "Mixer" (its device name stays "InstrumentVolPan"). It carries the chain's volume and panning
// before the chain's effects and after them. Only the first pair can be automated, mapped or
// modulated: the post pair and the on/off parameter have no capability flags.

#include "base/core/Ptr.h"
#include "model/devices/EffectDevice.h"

class TFilterDeviceParameter;

class TSampleMixerDevice : public TEffectDevice {
public:
  TSampleMixerDevice();

  // +3 dB as a linear gain, the top of both volume ranges.
  static float MaximumVolume();

  TFilterDeviceParameter& Volume() const { return *mpVolume; }
  TFilterDeviceParameter& Panning() const { return *mpPanning; }
  TFilterDeviceParameter& PostVolume() const { return *mpPostVolume; }
  TFilterDeviceParameter& PostPanning() const { return *mpPostPanning; }

private:
  TPtr<TFilterDeviceParameter> mpVolume;
  TPtr<TFilterDeviceParameter> mpPanning;
  TPtr<TFilterDeviceParameter> mpPostVolume;
  TPtr<TFilterDeviceParameter> mpPostPanning;
};
