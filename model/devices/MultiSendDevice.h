#pragma once

// TMultiSendDevice: the base of the routing devices that send to several send tracks (the
// send and the multiband send devices). This form holds only what the chains ask: its kind.

#include "model/devices/EffectDevice.h"

class TMultiSendDevice : public TEffectDevice {
public:
  using TEffectDevice::TEffectDevice;
};
