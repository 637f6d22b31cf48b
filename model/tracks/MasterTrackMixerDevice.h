#pragma once

// TMasterTrackMixerDevice: the mixer device at the front of the master track's chain.

#include "model/devices/EffectDevice.h"

class TMasterTrackMixerDevice : public TEffectDevice {
public:
  TMasterTrackMixerDevice()
      : TEffectDevice(TString(u"MasterTrackVolPan"), TString(u"Mixer & Transport"), TString()) {
    InitTypeName();
  }
};
