#pragma once

// TSampleMixerDevice: the fixed mixer at index 0 of every sample effect chain of an
// instrument, "InstrumentVolPan", shown as "Mixer"; it carries the chain's volume and panning
// before and after its effects.
//
// This form is the document class the audio side recognises the chain's mixer by; its
// parameters come with the device model's sample mixer.

#include "model/devices/EffectDevice.h"

class TSampleMixerDevice : public TEffectDevice {
public:
  TSampleMixerDevice() : TEffectDevice(TString(u"InstrumentVolPan"), TString(), TString()) { InitTypeName(); }
};
