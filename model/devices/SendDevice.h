#pragma once

// TSendDevice ("#Send"): routes the signal at its place in a chain to one receiver, a send
// track (from a track's chain) or a later sample effect chain of the instrument. One output;
// saved members after the device's own: "SendAmount", "SendPan", "DestSendTrack",
// "MuteSource", "SmoothParameterChanges", "ApplyPostVolume".
//
// The old binary formats stored it as a chunk ("SendDevice2": active, amount, receiver, mute;
// "SendDevice1": amount, receiver, mute; no name: an amount twice as large and the receiver).
// A chunk cut short throws "Unexpected end of file!" and leaves the parameters as they were,
// except the active state of "SendDevice2", applied as soon as it is read.
//
// GUI thread.

#include "model/devices/MultiSendDevice.h"

class TSendDevice : public TMultiSendDevice {
public:
  TSendDevice();

  void ReadLegacyChunk(TFile& file) override;
  // One byte: the mute-source flag.
  void ReadLegacyExtrasChunk(TFile& file) override;
};
