#pragma once

// TSequencerMasterTrack: the one master track, standing after the sequencer tracks.
// It takes no note columns and shows one effect column; it hosts neither the devices that send
// to other tracks nor those that follow notes.

#include "model/tracks/SequencerTrack.h"

class TSequencerMasterTrack : public TSequencerTrack {
public:
  TSequencerMasterTrack() : TSequencerTrack(kTrackKindMaster) { InitTypeName(); }
};
