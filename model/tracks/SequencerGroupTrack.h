#pragma once

// TSequencerGroupTrack: sums the tracks placed in it, which stand directly before it.
// It takes no note columns and shows one effect column.

#include "model/tracks/SequencerTrack.h"

class TSequencerGroupTrack : public TSequencerTrack {
public:
  TSequencerGroupTrack() {
    SetDefaultsOfTracksWithoutNotes();
    InitTypeName();
  }

  TTrackKind TrackKind() const override { return kTrackKindGroup; }
};
