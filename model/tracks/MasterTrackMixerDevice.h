#pragma once

// TMasterTrackMixerDevice: the mixer device at the front of the master track's chain.

#include "model/devices/FilterDevice.h"

class TMasterTrackMixerDevice : public TFilterDevice {
public:
  TMasterTrackMixerDevice() { InitTypeName(); }
};
