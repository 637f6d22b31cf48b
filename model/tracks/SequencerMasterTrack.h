#pragma once

// TSequencerMasterTrack: the one master track, standing after the sequencer tracks.
// It takes no note columns and shows one effect column.

#include "model/tracks/SequencerTrack.h"

class TSequencerMasterTrack : public TSequencerTrack {
public:
  TSequencerMasterTrack() {
    SetDefaultsOfTracksWithoutNotes();
    InitTypeName();
  }

  TTrackKind TrackKind() const override { return kTrackKindMaster; }
};
