#pragma once

// TPlayerGroupTrackMixerDspDevice: the mixer of a group track, a kind of its own that behaves
// as the send track mixer (tracks routed into the group arrive through its send slots).

#include "model/tracks/GroupTrackMixerDevice.h"
#include "player/chains/PlayerSendTrackMixerDspDevice.h"

class TPlayerGroupTrackMixerDspDevice : public TPlayerSendTrackMixerDspDevice {
public:
  explicit TPlayerGroupTrackMixerDspDevice(TGroupTrackMixerDevice* document)
      : TPlayerSendTrackMixerDspDevice(document) {}
};
