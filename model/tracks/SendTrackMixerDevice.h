#pragma once

// TSendTrackMixerDevice: the mixer of a send track; a track mixer under its own kind name.

#include "model/tracks/TrackMixerDevice.h"

class TSendTrackMixerDevice : public TTrackMixerDevice {
public:
  TSendTrackMixerDevice() : TSendTrackMixerDevice(TString(u"SendTrackVolPan")) {}

protected:
  explicit TSendTrackMixerDevice(const TString& deviceName) : TTrackMixerDevice(deviceName) { InitTypeName(); }
};
