#pragma once

// TSequencerSendTrack: a track that receives audio from send devices; sends follow the master.
// It takes no note columns and shows one effect column.

#include "model/tracks/SequencerTrack.h"

class TSequencerSendTrack : public TSequencerTrack {
public:
  TSequencerSendTrack() {
    SetDefaultsOfTracksWithoutNotes();
    InitTypeName();
  }

  TTrackKind TrackKind() const override { return kTrackKindSend; }
};
