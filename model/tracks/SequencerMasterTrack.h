#pragma once

// TSequencerMasterTrack: the one master track, standing after the sequencer tracks.
// It takes no note columns and shows one effect column; it hosts neither the devices that send
// to other tracks nor those that follow notes.

#include "model/tracks/SequencerTrack.h"

class TSequencerMasterTrack : public TSequencerTrack {
public:
  TSequencerMasterTrack() {
    SetDefaultsOfTracksWithoutNotes();
    InitTypeName();
  }

  TTrackKind TrackKind() const override { return kTrackKindMaster; }
  // Not "#Send", "#Sidechain", "#Multiband Send", "*Velocity Tracker", "*Key Tracker".
  bool CanHostDevice(const TFilterDevice& device) const override;
};
