#pragma once

// TSequencerSendTrack: a track that receives audio from send devices; sends follow the master.
// It takes no note columns, shows one effect column and hosts no device that follows notes.

#include "model/tracks/SequencerTrack.h"

class TSequencerSendTrack : public TSequencerTrack {
public:
  TSequencerSendTrack() : TSequencerTrack(kTrackKindSend) { InitTypeName(); }
};
