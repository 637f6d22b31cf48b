#pragma once

// TSequencerGroupTrack: sums the tracks placed in it, which stand directly before it.
// It takes no note columns and shows one effect column; it hosts the devices a send track
// hosts.

#include "model/tracks/SequencerTrack.h"

class TSequencerGroupTrack : public TSequencerTrack {
public:
  TSequencerGroupTrack() : TSequencerTrack(kTrackKindGroup) { InitTypeName(); }
};
