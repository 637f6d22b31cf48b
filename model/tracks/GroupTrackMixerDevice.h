#pragma once

// TGroupTrackMixerDevice: the mixer of a group track; a send track mixer under its own kind
// name.

#include "model/tracks/SendTrackMixerDevice.h"

class TGroupTrackMixerDevice : public TSendTrackMixerDevice {
public:
  TGroupTrackMixerDevice() : TSendTrackMixerDevice(TString(u"GroupTrackVolPan")) { InitTypeName(); }
};
