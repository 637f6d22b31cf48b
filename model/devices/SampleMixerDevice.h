#pragma once

// TSampleMixerDevice: the fixed mixer at the start of every sample effect chain.

#include "model/devices/EffectDevice.h"

class TSampleMixerDevice : public TEffectDevice {
public:
  TSampleMixerDevice() : TEffectDevice(TString(u"InstrumentVolPan"), TString(), TString()) { InitTypeName(); }
};
