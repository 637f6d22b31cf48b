#pragma once

// TSequencerSendTrack: a track that receives audio from send devices; sends follow the master.
// It takes no note columns, shows one effect column and hosts no device that follows notes.

#include "model/tracks/SequencerTrack.h"

class TSequencerSendTrack : public TSequencerTrack {
public:
  TSequencerSendTrack() {
    SetDefaultsOfTracksWithoutNotes();
    InitTypeName();
  }

  TTrackKind TrackKind() const override { return kTrackKindSend; }
  // Not "*Velocity Tracker" and "*Key Tracker": no notes reach the track.
  bool CanHostDevice(const TFilterDevice& device) const override;
};
